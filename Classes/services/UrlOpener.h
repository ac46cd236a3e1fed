#ifndef TESSERA_STARS_COMMON_URLOPENER_H
#define TESSERA_STARS_COMMON_URLOPENER_H

#include <string>

/**
 * Opening URLs on this platform. Every request is written to the journal
 * (service "url"). With --open-urls an http or https URL is handed to
 * xdg-open, started directly (no shell between), so that the desktop's
 * browser shows it; any other URL is only journaled. The apps that answer
 * to other schemes are configured (--installed-apps). Main thread only.
 */
class UrlOpener {
public:
    /** Asks the platform to open the URL; true when it was handed to the desktop. */
    static bool openURL(const std::string& url);
    /** Whether something on the device opens the URL: http and https links, and the installed apps' schemes. */
    static bool canOpenURL(const std::string& url);

    /** The URL's scheme in small letters ("" when it does not start with one). */
    static std::string schemeOf(const std::string& url);
};

#endif
