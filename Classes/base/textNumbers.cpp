/*
 * Reads a number from the whole of a text and writes `out` only on success, so a refused text
 * leaves the caller's value alone.
 */
#include "base/textNumbers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

bool parseWholeNumber(const std::string& text, unsigned long long max, unsigned long long& out)
{
    // Nineteen digits reach at most 9999999999999999999, which fits in 64 bits, so the sum below
    // cannot overflow.
    if (text.empty() || text.size() > 19)
        return false;
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    if (value > max)
        return false;
    out = value;
    return true;
}

bool parseFiniteNumber(const std::string& text, double& out)
{
    // strtod would skip leading blanks without a word.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}
