/*
 * Loads a property list into one process-wide dictionary and answers lookups from it. load() has
 * to succeed first; until then the texts come back empty, except for addresses that the server
 * option overrides.
 */
#include "services/BundleInfo.h"

#include <sys/stat.h>

#include "base/ShellOptions.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"

using namespace tessera;

namespace {

TSDictionary* s_info = nullptr;

} // namespace

bool BundleInfo::load(const std::string& path, std::string* error)
{
    // The old values go first, so a failed load leaves none behind. Pointers from an earlier
    // getInfoDictionary() must not be used after this unless retained.
    TS_SAFE_RELEASE_NULL(s_info);
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        if (error)
            *error = "no " + std::string(kFileName) + " at " + path;
        return false;
    }
    TSDictionary* info = TSFileUtils::sharedFileUtils()->createTSDictionaryWithContentsOfFile(path);
    if (!info || info->count() == 0) {
        TS_SAFE_RELEASE(info);
        if (error)
            *error = path + " is not a property list of the product's values";
        return false;
    }
    // Takes over the reference the create call gave, hence no retain here.
    s_info = info;
    return true;
}

TSDictionary* BundleInfo::getInfoDictionary()
{
    return s_info;
}

std::string BundleInfo::getString(const char* key)
{
    if (!s_info)
        return "";
    // A missing key and a value of another type both end as null here, and so as "".
    auto* text = dynamic_cast<TSString*>(s_info->objectForKey(key));
    return text ? text->getString() : std::string();
}

std::string BundleInfo::getURLName()
{
    auto* types = s_info ? dynamic_cast<TSArray*>(s_info->objectForKey(kURLTypesKey)) : nullptr;
    auto* first = types && types->count() > 0 ? dynamic_cast<TSDictionary*>(types->objectAtIndex(0)) : nullptr;
    auto* name = first ? dynamic_cast<TSString*>(first->objectForKey(kURLNameKey)) : nullptr;
    return name ? name->getString() : std::string();
}

std::string BundleInfo::getServerAddress()
{
    const std::string& server = ShellOptions::current().server;
    return server.empty() ? getString(kServerAddressKey) : server;
}

std::string BundleInfo::getRecommendListURL()
{
    const std::string& server = ShellOptions::current().server;
    // The document name is joined on directly, so the server option must end with '/'.
    return server.empty() ? getString(kRecommendListURLKey) : server + kRecommendListDocument;
}
