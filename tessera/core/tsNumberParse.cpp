/*
 * Reads the number at the start of a text; the int and double readers stand alone, and the float
 * reader narrows the double one's result, clamping what a float cannot hold.
 */
#include "core/tsNumberParse.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace tessera {

namespace {

locale_t cNumericLocale()
{
    static locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

} // namespace

int tsParseInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    // strtoll saturates at the long long limits, so even a huge digit run ends up clamped here:
    // "99999999999" gives INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double tsParseDouble(const char* text)
{
    if (!text)
        return 0.0;
    locale_t locale = cNumericLocale();
    const double value = locale ? strtod_l(text, nullptr, locale) : std::strtod(text, nullptr);
    return value;
}

float tsParseFloat(const char* text)
{
    const double value = tsParseDouble(text);
    if (std::isnan(value))
        return static_cast<float>(value);
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

} // namespace tessera
