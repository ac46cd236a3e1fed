#ifndef TESSERA_PLATFORM_TSCOMMON_H
#define TESSERA_PLATFORM_TSCOMMON_H

namespace tessera {

/** The engine's log: printf-style, one line on stderr with the "Tessera: " prefix. */
void tsLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace tessera

#endif
