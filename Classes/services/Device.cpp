/*
 * Keeps the tablet flag, the system version and the preferred language in process-wide variables
 * that the setters fill and the getters read back. Setting the flag or the language also passes
 * the value on to TSApplication. While no language is set, each lookup goes to the environment,
 * and the language code is cut from whatever that lookup returns.
 */
#include "services/Device.h"

#include <cctype>
#include <cstdlib>

#include "platform/linux/TSApplication.h"

namespace {

std::string& systemVersion()
{
    static std::string* s_version = new std::string("7.0"); // lives for the whole process
    return *s_version;
}

std::string& preferredLanguage()
{
    static std::string* s_language = new std::string(); // lives for the whole process
    return *s_language;
}

bool s_tablet = false;

} // namespace

void Device::setTablet(bool tablet)
{
    s_tablet = tablet;
    tessera::TSApplication::setTabletDevice(tablet);
}

bool Device::isTablet()
{
    return s_tablet;
}

void Device::setSystemVersion(const std::string& version)
{
    systemVersion() = version;
}

const std::string& Device::getSystemVersion()
{
    return systemVersion();
}

float Device::getSystemVersionNumber()
{
    return std::strtof(systemVersion().c_str(), nullptr);
}

std::string Device::getModelName()
{
    return s_tablet ? "tablet" : "phone";
}

void Device::setPreferredLanguage(const std::string& locale)
{
    preferredLanguage() = locale;
    tessera::TSApplication::setPreferredLanguage(locale);
}

std::string Device::getPreferredLanguage()
{
    if (!preferredLanguage().empty())
        return preferredLanguage();
    // The order of precedence of the C library's message catalogues; LANGUAGE lists several.
    static const char* const kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        if (!value || value[0] == '\0')
            continue;
        std::string locale(value);
        // Only the first entry of a list counts: "pt_BR:en" is cut to "pt_BR". A value such as
        // ":en" is cut to nothing, and the next variable is tried.
        locale.resize(locale.find(':') == std::string::npos ? locale.size() : locale.find(':'));
        if (locale.empty())
            continue;
        return locale == "C" || locale.compare(0, 2, "C.") == 0 || locale == "POSIX" ? "en" : locale;
    }
    return "en";
}

std::string Device::getPreferredLanguageCode()
{
    std::string code;
    for (char c : getPreferredLanguage()) {
        if (c == '-' || c == '_' || c == '.' || c == '@')
            break;
        // tolower is undefined for negative values other than EOF, and a plain char can be
        // negative, hence the step through unsigned char.
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code.empty() ? "en" : code;
}
