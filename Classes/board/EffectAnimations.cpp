/*
 * Builds frame animations from two sources: numbered names looked up in the sprite-frame cache, or
 * the cells of one texture. Both builders collect their frames in an array first and then hand it
 * over with a single delay. Names that are not found are skipped, so an animation can come out
 * shorter than asked for.
 */
#include "board/EffectAnimations.h"

#include <cstdio>
#include <string>

#include "core/TSArray.h"
#include "sprites/TSAnimation.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTexture2D.h"

using namespace tessera;

namespace {

// The frame name of `format` with `index`, whatever its length.
std::string frameName(const char* format, int index)
{
    char shortName[32];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // snprintf returns the length the whole name needs, even when the buffer cut it short, so this
    // one call both formats and measures.
    const int length = std::snprintf(shortName, sizeof shortName, format, index);
    if (length < 0)
        return std::string();
    // Strictly less, because the closing zero needs a place too: 31 characters fit, 32 take the
    // longer path.
    if (static_cast<size_t>(length) < sizeof shortName)
        return std::string(shortName, static_cast<size_t>(length));
    std::string name(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&name[0], name.size(), format, index);
#pragma GCC diagnostic pop
    // Drops the extra character that held the closing zero; otherwise the name would carry it as
    // part of its length.
    name.resize(static_cast<size_t>(length));
    return name;
}

} // namespace

TSAnimation* createAnimationWithFrameFormat(const char* format, int count, float delay)
{
    TSArray* frames = TSArray::createWithCapacity(count > 0 ? static_cast<unsigned int>(count) : 1u);
    TSSpriteFrameCache* cache = TSSpriteFrameCache::sharedSpriteFrameCache();
    // A null format skips the loop and leaves the animation without frames.
    for (int i = 0; format && i < count; ++i) {
        if (TSSpriteFrame* frame = cache->spriteFrameByName(frameName(format, i).c_str()))
            frames->addObject(frame);
    }
    return TSAnimation::createWithSpriteFrames(frames, delay);
}

TSAnimation* createAnimationWithTextureGrid(TSTexture2D* texture, int capacity, float delay, int columns, int rows,
                                            int startRow, int startIndex)
{
    // Columns and rows are divisors below, so zero must be turned away here.
    if (!texture || columns <= 0 || rows <= 0)
        return nullptr;
    if (startRow < 0)
        startRow = 0;
    const TSSize size = texture->getContentSize();
    const float width = size.width / static_cast<float>(columns);
    const float height = size.height / static_cast<float>(rows);
    TSArray* frames = TSArray::createWithCapacity(capacity > 0 ? static_cast<unsigned int>(capacity) : 1u);

    // First the cells from startIndex on, then (when it is above 0) those before it.
    for (int pass = 0; pass < (startIndex > 0 ? 2 : 1); ++pass) {
        for (int row = startRow; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const int index = row * columns + column;
                // Pass 0 keeps the cells from startIndex on, pass 1 the rest. With 12 columns, one
                // row and startIndex 5, that is 5 to 11, then 0 to 4.
                if ((index >= startIndex) != (pass == 0))
                    continue;
                const Rect rect(static_cast<float>(column) * width, static_cast<float>(row - startRow) * height,
                                width, height);
                frames->addObject(TSSpriteFrame::createWithTexture(texture, rect));
            }
        }
    }
    return TSAnimation::createWithSpriteFrames(frames, delay);
}
