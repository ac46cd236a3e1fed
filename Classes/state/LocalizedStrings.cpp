/*
 * Serves texts by key from a table that is filled on demand. A lookup that finds the table empty
 * reads the file for the current language, cuts it into lines and stores each usable entry; later
 * lookups go straight to the table. The language matters only at that read, so a change takes
 * effect once the table has been purged. Formatted texts go through the same lookup before their
 * numbers are put in.
 */
#include "state/LocalizedStrings.h"

#include <cstring>

#include "files/TSFileUtils.h"
#include "state/GameUtilities.h"

using namespace tessera;

namespace {

/** Key -> text of the strings file read; empty until a file yields an entry. */
std::map<std::string, std::string> s_localizedStrings;
LanguageType s_language = kLanguageEnglish;

const char* stringsFileFor(LanguageType language)
{
    switch (language) {
    case kLanguageJapanese:
        return "Localized_jp";
    case kLanguageChinese:
        return "Localized_zh";
    default:
        return "Localized_en";
    }
}

bool holdsCommentMark(const std::string& line)
{
    // The marks count inside quotes too, so an entry such as "Path" = "a//b"; is dropped whole.
    return line.find("/*") != std::string::npos || line.find("//") != std::string::npos ||
           line.find("*/") != std::string::npos;
}

void parseLine(std::string line, std::map<std::string, std::string>& entries)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (holdsCommentMark(line))
        return;
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return;
    const std::string key = trimStringBoth(trimStringBoth(line.substr(0, equals), " \t"), "\"");
    std::string value = trimStringBoth(line.substr(equals + 1), " \t");
    value = trimString(value, kTrimLeading, "\"");
    // The semicolon must go before the closing quote, which it hides from the trim: Level %d";
    // becomes Level %d" and then Level %d.
    value = trimString(value, kTrimTrailing, ";");
    value = trimString(value, kTrimTrailing, "\"");
    // The two characters shrink to one, so the search goes on at + 1, just past the new line
    // break.
    for (size_t at = value.find("\\n"); at != std::string::npos; at = value.find("\\n", at + 1))
        value.replace(at, 2, "\n");
    entries.emplace(key, std::move(value));
}

void readStringsFile()
{
    const char* name = stringsFileFor(s_language);
    unsigned long size = 0;
    unsigned char* data = TSFileUtils::sharedFileUtils()->getFileData(name, "r", &size);
    if (!data)
        return;
    parseLocalizedStrings(reinterpret_cast<const char*>(data), size, s_localizedStrings);
    delete[] data;
}

} // namespace

void parseLocalizedStrings(const char* text, size_t length, std::map<std::string, std::string>& entries)
{
    if (!text)
        return;
    size_t start = 0;
    while (start < length) {
        const void* newline = std::memchr(text + start, '\n', length - start);
        // The last line may lack a newline: end is then length, and start = length + 1 ends the
        // loop.
        const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text) : length;
        parseLine(std::string(text + start, end - start), entries);
        start = end + 1;
    }
}

const char* getLocalizedString(const char* key, const char* /*comment*/)
{
    if (!key)
        return key;
    // A file that yielded nothing is tried again at the next lookup.
    if (s_localizedStrings.empty())
        readStringsFile();
    const auto found = s_localizedStrings.find(key);
    if (found == s_localizedStrings.end() || found->second.empty())
        return key;
    // Points into the string held by the map; adding entries to a std::map does not move it, but
    // purging destroys it.
    return found->second.c_str();
}

std::string substituteNumbers(const std::string& text, std::initializer_list<int> values)
{
    std::string out;
    out.reserve(text.size() + 16);
    auto next = values.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            // Both characters are consumed at once, so "%%d" comes out as "%d" and takes no value.
            // With the one value 3, "%d/%d" gives "3/%d".
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (text[i + 1] == 'd' && next != values.end()) {
                out += std::to_string(*next++);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string formatLocalizedString(const char* key, std::initializer_list<int> values)
{
    const char* text = getLocalizedString(key, "");
    // A null key comes back as null, from which a std::string must not be built.
    return substituteNumbers(text ? text : "", values);
}

LanguageType localizedStringsLanguage()
{
    return s_language;
}

void setLocalizedStringsLanguage(LanguageType language)
{
    s_language = language;
}

void purgeLocalizedStrings()
{
    s_localizedStrings.clear();
}
