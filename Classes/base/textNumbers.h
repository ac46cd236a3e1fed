#ifndef TESSERA_STARS_COMMON_TEXTNUMBERS_H
#define TESSERA_STARS_COMMON_TEXTNUMBERS_H

#include <string>

/**
 * Strict readers of numbers in the program's own inputs (options, scripts,
 * the journal): the whole text must be the number, or nothing is read.
 */

/** Decimal digits only (no sign, no blanks), at most `max`. */
bool parseWholeNumber(const std::string& text, unsigned long long max, unsigned long long& out);

/** A finite decimal number ("-5.5", "1e2"), no blanks around it. */
bool parseFiniteNumber(const std::string& text, double& out);

#endif
