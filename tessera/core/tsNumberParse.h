#ifndef TESSERA_BASE_TSNUMBERPARSE_H
#define TESSERA_BASE_TSNUMBERPARSE_H

namespace tessera {

/**
 * Number conversions of outside text (property lists, saves, settings).
 * They read like atoi/atof (leading blanks skipped, the longest numeric
 * prefix used, 0 when there is none) but never depend on the process
 * locale, and values out of range are clamped instead of being undefined.
 */
int tsParseInt(const char* text);
double tsParseDouble(const char* text);
float tsParseFloat(const char* text);

} // namespace tessera

#endif
