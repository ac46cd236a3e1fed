#ifndef TESSERA_STARS_COMMON_DEVICE_H
#define TESSERA_STARS_COMMON_DEVICE_H

#include <string>

/** Facts about the device the program runs on: its family, its system version and the user's language. */
class Device {
public:
    /** A tablet rather than a phone; what the application reports as its target platform. */
    static void setTablet(bool tablet);
    static bool isTablet();

    /** The system version text, e.g. "7.0.4" (default "7.0"). */
    static void setSystemVersion(const std::string& version);
    static const std::string& getSystemVersion();
    /** The version read as a number, as far as it reads: "7.0.4" gives 7.0, "5.1" gives 5.1. */
    static float getSystemVersionNumber();

    /** The model's name as the system gives it: "phone" or "tablet". */
    static std::string getModelName();

    /**
     * The user's first preferred language as a locale text ("en", "pt-BR",
     * "zh-Hans"); empty: from the environment (the first entry of LANGUAGE,
     * else LC_ALL, LC_MESSAGES or LANG), English under the C locale. Also
     * what the application reports as its current language.
     */
    static void setPreferredLanguage(const std::string& locale);
    static std::string getPreferredLanguage();
    /** The language part of the preferred language, in small letters: "pt" for "pt-BR", "zh" for "zh_CN.UTF-8". */
    static std::string getPreferredLanguageCode();
};

#endif
