// Links the game opens and app names it tests (both may come from the
// cross-promotion list on the server): any bytes are handled without
// crashing, a scheme found is the URL's own text before its colon, and
// nothing is started (opening links is off).
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/PlatformBridgeIOS.h"
#include "services/UrlOpener.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string scheme = UrlOpener::schemeOf(url);
    if (!scheme.empty()) {
        if (url.size() <= scheme.size() || url[scheme.size()] != ':')
            std::abort();
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != static_cast<unsigned char>(scheme[i]) ||
                std::isupper(static_cast<unsigned char>(scheme[i])))
                std::abort();
    }
    if (UrlOpener::openURL(url))
        std::abort();
    const bool web = scheme == "http" || scheme == "https";
    if (UrlOpener::canOpenURL(url) != web)
        std::abort();
    PlatformBridgeIOS::canOpenApp(url.c_str());
    return 0;
}
