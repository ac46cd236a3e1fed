// Strings-file parser: any bytes parse without crashing; keys and values are
// trimmed as documented, no entry comes from nothing, and substituting
// numbers into any value reads only the values given.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "state/LocalizedStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::map<std::string, std::string> entries;
    parseLocalizedStrings(text, size, entries);

    const size_t lines = static_cast<size_t>(std::count(text, text + size, '\n')) + 1;
    if (entries.size() > lines)
        abort();
    for (const auto& [key, value] : entries) {
        if (key.find_first_of("=\n") != std::string::npos)
            abort();
        if (!key.empty() && (key.front() == '"' || key.back() == '"'))
            abort();
        if (!value.empty() && (value.front() == '"' || value.back() == '"'))
            abort();
        const std::string formatted = substituteNumbers(value, {-2147483647 - 1, 7});
        if (formatted.size() > value.size() + 2 * 11)
            abort();
    }
    return 0;
}
