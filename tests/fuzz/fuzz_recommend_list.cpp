// The promoted-apps list: any bytes are read as a list document (text that
// is not one gives no entries); every entry that comes out has a store
// identifier of 1 to 20 digits and image files of safe names in the given
// folder, taken from its own URLs; a forced app comes alone. The input is
// also taken as an image URL, whose stored name must be safe.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "services/RecommendManage.h"

using namespace tessera;

namespace {

const std::string kFolder = "/writable/";

std::string text(TSDictionary* entry, const char* key)
{
    const TSString* value = entry->valueForKey(key);
    if (!value)
        std::abort();
    return value->getString();
}

void checkName(const std::string& name)
{
    if (name.empty())
        return;
    if (name.size() > RecommendManage::kMaxImageNameLength || name[0] == '.')
        std::abort();
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            std::abort();
    for (const std::string& own : RecommendManage::ownFileNames())
        if (name == own)
            std::abort();
}

/** The file an entry stores an image of `url` in: "" for none, else the folder and the URL's name. */
void checkFile(const std::string& url, const std::string& file, bool required)
{
    if (url.empty() && !required) {
        if (!file.empty())
            std::abort();
        return;
    }
    const std::string name = RecommendManage::imageFileName(url);
    if (name.empty() || file != kFolder + name)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    AutoreleasePoolManager::sharedPoolManager()->push();

    checkName(RecommendManage::imageFileName(input));

    // Apps whose URL name has an odd length count as installed.
    TSArray* apps = RecommendManage::appsFromList(input, kFolder,
                                                  [](const std::string& name) { return name.size() % 2 == 1; });
    if (apps) {
        for (TSObject* object : *apps) {
            auto* entry = dynamic_cast<TSDictionary*>(object);
            if (!entry)
                std::abort();
            const std::string aid = text(entry, "aid");
            if (aid.empty() || aid.size() > RecommendManage::kMaxAppIdLength ||
                !std::all_of(aid.begin(), aid.end(), [](char c) { return c >= '0' && c <= '9'; }))
                std::abort();
            if (text(entry, "force_recommend") == "1" && apps->count() != 1)
                std::abort();
            checkFile(text(entry, "iconUrl"), text(entry, "iconFileName"), true);
            checkFile(text(entry, "posterUrl"), text(entry, "posterFileName"), false);
        }
    }

    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
