/*
 * Loads sprite sheets and hands out their frames by name from one shared cache. A sheet is read
 * into a dictionary, its texture is fetched from the texture cache, and each entry's geometry
 * becomes a frame in m_spriteFrames; format 3 entries may also add aliases that map another name
 * to the frame's name. Sheets loaded by file name alone are remembered in m_loadedFileNames, so a
 * repeated request returns at once, and removing frames clears or trims that record so they can be
 * loaded again.
 */
#include "sprites/TSSpriteFrameCache.h"

#include <cmath>

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSGeometry.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "sprites/TSSpriteFrame.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

namespace tessera {

namespace {

TSSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

/** A frame's place in the texture, in pixels, as a sheet describes it. */
struct FrameGeometry {
    Rect rect;
    bool rotated = false;
    TSPoint offset;
    TSSize originalSize;
};

float floatOf(TSDictionary* desc, const char* key)
{
    // The result is used without a null test, so this relies on valueForKey giving an object for a
    // missing key as well.
    return desc->valueForKey(key)->floatValue();
}

const char* textOf(TSDictionary* desc, const char* key)
{
    return desc->valueForKey(key)->getCString();
}

/** The geometry of one frame entry; false for a format this cache does not know. */
bool readGeometry(TSDictionary* desc, int format, FrameGeometry& out)
{
    switch (format) {
    case 0: {
        out.rect = Rect(floatOf(desc, "x"), floatOf(desc, "y"), floatOf(desc, "width"), floatOf(desc, "height"));
        out.offset = TSPoint(floatOf(desc, "offsetX"), floatOf(desc, "offsetY"));
        // Negative sizes count by their magnitude (taken in float: no overflow at INT_MIN).
        const float width = std::fabs(static_cast<float>(desc->valueForKey("originalWidth")->intValue()));
        const float height = std::fabs(static_cast<float>(desc->valueForKey("originalHeight")->intValue()));
        out.originalSize = TSSize(width, height);
        return true;
    }
    case 1:
    case 2:
        out.rect = tsRectFromString(textOf(desc, "frame"));
        // Only format 2 looks at the rotated key; a format 1 sheet that carries one still gives an
        // upright frame.
        out.rotated = format == 2 && desc->valueForKey("rotated")->boolValue();
        out.offset = tsPointFromString(textOf(desc, "offset"));
        out.originalSize = tsSizeFromString(textOf(desc, "sourceSize"));
        return true;
    case 3: {
        const TSSize spriteSize = tsSizeFromString(textOf(desc, "spriteSize"));
        const Rect textureRect = tsRectFromString(textOf(desc, "textureRect"));
        // The position comes from textureRect but the size from spriteSize. A textureRect at (2,
        // 4) sized 20 by 10 with a spriteSize of 10 by 20 gives a rect at (2, 4) sized 10 by 20.
        out.rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
        out.rotated = desc->valueForKey("textureRotated")->boolValue();
        out.offset = tsPointFromString(textOf(desc, "spriteOffset"));
        out.originalSize = tsSizeFromString(textOf(desc, "spriteSourceSize"));
        return true;
    }
    default:
        return false;
    }
}

/** A string-keyed dictionary under `key`, or null. */
TSDictionary* dictionaryFor(TSDictionary* dictionary, const char* key)
{
    // A null dictionary is accepted, so callers need not test first. Integer-keyed dictionaries
    // are turned away because the entries are read by string key.
    auto* value = dictionary ? dynamic_cast<TSDictionary*>(dictionary->objectForKey(key)) : nullptr;
    return value && value->getKeyType() != kDictKeyInt ? value : nullptr;
}

/** The sheet's property list read from its full path (count 1), or null. */
TSDictionary* readSheet(const char* sheet)
{
    if (!sheet) {
        return nullptr;
    }
    const std::string path = TSFileUtils::sharedFileUtils()->fullPathForFilename(sheet);
    return TSDictionary::createWithContentsOfFileThreadSafe(path.c_str());
}

/** The texture beside a sheet without a texture name: the sheet's file name with ".png". */
std::string defaultTexturePath(const std::string& sheet)
{
    const size_t slash = sheet.find_last_of('/');
    const size_t dot = sheet.find_last_of('.');
    // Only a dot in the file name ends the stem, not one in a folder name.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    // "ui.v2/buttons.plist" becomes "ui.v2/buttons.png". For "ui.v2/buttons" the last dot lies
    // before the slash, so nothing is cut and the result is the same.
    return (hasExtension ? sheet.substr(0, dot) : sheet) + ".png";
}

} // namespace

TSSpriteFrameCache* TSSpriteFrameCache::sharedSpriteFrameCache()
{
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new TSSpriteFrameCache();
        s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void TSSpriteFrameCache::purgeSharedSpriteFrameCache()
{
    // The pointer is nulled as well, so the next sharedSpriteFrameCache call builds a new, empty
    // cache.
    TS_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache);
}

TSSpriteFrameCache::~TSSpriteFrameCache()
{
    TS_SAFE_RELEASE(m_spriteFrames);
    TS_SAFE_RELEASE(m_spriteFramesAliases);
}

bool TSSpriteFrameCache::init()
{
    TS_SAFE_RELEASE(m_spriteFrames);
    TS_SAFE_RELEASE(m_spriteFramesAliases);
    m_spriteFrames = new TSDictionary();
    m_spriteFramesAliases = new TSDictionary();
    // The loaded names go with the frames; if they stayed, addSpriteFramesWithFile would skip
    // sheets whose frames are gone.
    m_loadedFileNames.clear();
    return true;
}

void TSSpriteFrameCache::addSpriteFramesWithDictionary(TSDictionary* dictionary, TSTexture2D* texture)
{
    TSDictionary* metadata = dictionaryFor(dictionary, "metadata");
    TSDictionary* frames = dictionaryFor(dictionary, "frames");
    if (!frames) {
        return;
    }
    // A sheet without metadata is read as format 0.
    const int format = metadata ? metadata->valueForKey("format")->intValue() : 0;

    TSDICT_FOREACH(frames, element)
    {
        const std::string& name = element->getStringKey();
        auto* desc = dynamic_cast<TSDictionary*>(element->getObject());
        // The first frame under a name stays. A later sheet with the same name changes neither the
        // frame nor its aliases, because the entry is skipped before both are read.
        if (!desc || m_spriteFrames->objectForKey(name)) {
            continue;
        }
        FrameGeometry geometry;
        if (!readGeometry(desc, format, geometry)) {
            continue;
        }
        if (format == 3) {
            if (auto* aliases = dynamic_cast<TSArray*>(desc->objectForKey("aliases"))) {
                TSString* frameName = nullptr;
                for (TSObject* object : *aliases) {
                    auto* alias = dynamic_cast<TSString*>(object);
                    if (!alias) {
                        continue;
                    }
                    if (!frameName) {
                        // Made at the first usable alias and then shared by all aliases of this
                        // frame.
                        frameName = TSString::create(name);
                    }
                    m_spriteFramesAliases->setObject(frameName, alias->getString());
                }
            }
        }
        auto* frame = new TSSpriteFrame();
        frame->initWithTexture(texture, geometry.rect, geometry.rotated, geometry.offset, geometry.originalSize);
        m_spriteFrames->setObject(frame, name);
        // The dictionary keeps the frame alive from here on; this gives up the reference from new.
        frame->release();
    }
}

void TSSpriteFrameCache::addSpriteFramesWithFile(const char* sheet)
{
    // The name is compared as the caller wrote it, not as a full path, so two spellings of one
    // sheet count as two sheets.
    if (!sheet || m_loadedFileNames.count(sheet)) {
        return;
    }
    TSDictionary* dictionary = readSheet(sheet);
    if (!dictionary) {
        return;
    }
    std::string texturePath;
    if (TSDictionary* metadata = dictionaryFor(dictionary, "metadata")) {
        texturePath = metadata->valueForKey("textureFileName")->getString();
    }
    if (!texturePath.empty()) {
        texturePath = TSFileUtils::sharedFileUtils()->fullPathFromRelativeFile(texturePath.c_str(), sheet);
    } else {
        texturePath = defaultTexturePath(sheet);
    }
    if (TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(texturePath.c_str())) {
        addSpriteFramesWithDictionary(dictionary, texture);
        // Recorded only once the texture has loaded, so a call that failed can be tried again.
        m_loadedFileNames.insert(sheet);
    }
    dictionary->release();
}

void TSSpriteFrameCache::addSpriteFramesWithFile(const char* sheet, TSTexture2D* texture)
{
    if (TSDictionary* dictionary = readSheet(sheet)) {
        // This overload leaves m_loadedFileNames alone: each call reads the sheet again, and
        // frames already present are skipped.
        addSpriteFramesWithDictionary(dictionary, texture);
        dictionary->release();
    }
}

void TSSpriteFrameCache::addSpriteFramesWithFile(const char* sheet, const char* textureFileName)
{
    if (!textureFileName) {
        return;
    }
    // The texture comes first; when it cannot be had, the sheet is not read at all.
    if (TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(textureFileName)) {
        addSpriteFramesWithFile(sheet, texture);
    }
}

void TSSpriteFrameCache::removeSpriteFrameByName(const char* name)
{
    if (!name) {
        return;
    }
    if (auto* frameName = dynamic_cast<TSString*>(m_spriteFramesAliases->objectForKey(name))) {
        // The frame goes before the alias, because removing the alias may free frameName, which is
        // still needed here. Other aliases of the same frame stay, and looking them up then gives
        // null.
        m_spriteFrames->removeObjectForKey(frameName->getString());
        m_spriteFramesAliases->removeObjectForKey(name);
    } else {
        m_spriteFrames->removeObjectForKey(name);
    }
    // The sheet a frame came from is not recorded: every sheet may be added again.
    m_loadedFileNames.clear();
}

void TSSpriteFrameCache::removeSpriteFramesFromFile(const char* sheet)
{
    // The sheet is read again to learn its frame names, so the file must still be readable;
    // otherwise nothing is removed.
    TSDictionary* dictionary = readSheet(sheet);
    if (!dictionary) {
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    m_loadedFileNames.erase(sheet);
    dictionary->release();
}

void TSSpriteFrameCache::removeSpriteFramesFromDictionary(TSDictionary* dictionary)
{
    TSDictionary* frames = dictionaryFor(dictionary, "frames");
    TSArray* keys = TSArray::create();
    // Names are collected first and removed afterwards, since removing entries during the walk
    // would disturb the dictionary being searched. Matching is by name alone, so a frame of the
    // same name from another sheet goes too. Aliases are left in place.
    TSDICT_FOREACH(frames, element)
    {
        if (m_spriteFrames->objectForKey(element->getStringKey())) {
            keys->addObject(TSString::create(element->getStringKey()));
        }
    }
    m_spriteFrames->removeObjectsForKeys(keys);
}

TSSpriteFrame* TSSpriteFrameCache::spriteFrameByName(const char* name)
{
    if (!name) {
        return nullptr;
    }
    // A frame's own name wins over an equal alias. An alias is followed one step only, and gives
    // null once its frame has been removed. The returned frame is not retained for the caller.
    if (auto* frame = static_cast<TSSpriteFrame*>(m_spriteFrames->objectForKey(name))) {
        return frame;
    }
    if (auto* frameName = dynamic_cast<TSString*>(m_spriteFramesAliases->objectForKey(name))) {
        return static_cast<TSSpriteFrame*>(m_spriteFrames->objectForKey(frameName->getString()));
    }
    return nullptr;
}

} // namespace tessera
