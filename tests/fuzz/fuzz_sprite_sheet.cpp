// Sprite-sheet frames: any property list handed to the sprite-frame cache as
// a sheet adds, finds and removes frames and aliases without crashing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "fuzz_scratch.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"

using namespace tessera;

namespace {

/** Looks up every name the sheet's frames and format-3 aliases mention. */
void lookUpAll(TSSpriteFrameCache* cache, TSDictionary* frames)
{
    TSDICT_FOREACH(frames, element)
    {
        if (TSSpriteFrame* frame = cache->spriteFrameByName(element->getStrKey())) {
            if (frame->getTexture())
                abort(); // no texture was given
        }
        auto* desc = dynamic_cast<TSDictionary*>(element->getObject());
        auto* aliases = desc ? dynamic_cast<TSArray*>(desc->objectForKey("aliases")) : nullptr;
        if (aliases) {
            for (TSObject* alias : *aliases)
                if (auto* text = dynamic_cast<TSString*>(alias))
                    cache->spriteFrameByName(text->getCString());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = fuzz::scratchFolder("sprite_sheet") + "sheet.plist";
    if (!fuzz::writeFile(input, data, size))
        return 0;
    TSDictionary* sheet = TSDictionary::createWithContentsOfFileThreadSafe(input.c_str());
    if (!sheet)
        return 0;
    // What the cache autoreleases goes with this input.
    AutoreleasePoolManager::sharedPoolManager()->push();
    TSSpriteFrameCache* cache = TSSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithDictionary(sheet, nullptr);
    cache->addSpriteFramesWithDictionary(sheet, nullptr); // a second time: every name is taken
    auto* frames = dynamic_cast<TSDictionary*>(sheet->objectForKey("frames"));
    lookUpAll(cache, frames);

    // Remove by alias or name, then the whole sheet.
    TSDICT_FOREACH(frames, element)
    {
        cache->removeSpriteFrameByName(element->getStrKey());
    }
    cache->addSpriteFramesWithDictionary(sheet, nullptr);
    cache->removeSpriteFramesFromDictionary(sheet);
    lookUpAll(cache, frames);

    sheet->release();
    TSSpriteFrameCache::purgeSharedSpriteFrameCache();
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
