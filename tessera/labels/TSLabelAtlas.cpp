/*
 * Shows a text by turning each byte into one quad over a grid of character cells. Both init
 * overloads end in setString(), which grows the atlas if needed, stores the text, has
 * updateAtlasValues() write the quads, and then sets the content size and the number of quads to
 * draw. The inherited draw() uses that number, so quads left from a longer text stay in the atlas
 * unseen.
 */
#include "labels/TSLabelAtlas.h"

#include <cstring>

#include "director/TSDirector.h"
#include "labels/tsCharMapLayout.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

namespace tessera {

TSLabelAtlas* TSLabelAtlas::create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                   unsigned int itemHeight, unsigned int startCharMap)
{
    auto* label = new TSLabelAtlas();
    if (label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

TSLabelAtlas::TSLabelAtlas() : m_mapStartChar(0) {}

TSLabelAtlas::~TSLabelAtlas() = default;

bool TSLabelAtlas::initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap)
{
    // A null file name gives a null texture, which initWithTexture() refuses, so both cases end in
    // false.
    TSTexture2D* texture = charMapFile ? TSTextureCache::sharedTextureCache()->addImage(charMapFile) : nullptr;
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool TSLabelAtlas::initWithString(const char* string, TSTexture2D* texture, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap)
{
    if (!string) {
        string = "";
    }
    // The text's byte length is the atlas's first size, one quad per byte.
    if (!TSAtlasNode::initWithTexture(texture, itemWidth, itemHeight,
                                      static_cast<unsigned int>(std::strlen(string)))) {
        return false;
    }
    // Must be set before setString(), which fills the quads and reads the start character for it.
    m_mapStartChar = startCharMap;
    setString(string);
    return true;
}

void TSLabelAtlas::setString(const char* label)
{
    if (!label) {
        label = "";
    }
    const size_t length = std::strlen(label);
    if (m_textureAtlas && length > m_textureAtlas->getTotalQuads()) {
        // When the atlas cannot grow that far it keeps its slots, and only
        // the characters that have one are shown.
        m_textureAtlas->resizeCapacity(
            static_cast<unsigned int>(length < kTextureAtlasMaxCapacity ? length : kTextureAtlasMaxCapacity));
    }
    // Stored before the update, because updateAtlasValues() reads m_string and not the argument.
    m_string = label;
    updateAtlasValues();

    const unsigned int count = static_cast<unsigned int>(length);
    // Counts every byte, even one without a slot: five characters in cells of 20 x 32 give 100 x
    // 32.
    setContentSize(TSSize(static_cast<float>(count * m_itemWidth), static_cast<float>(m_itemHeight)));
    const unsigned int capacity = m_textureAtlas ? m_textureAtlas->getCapacity() : 0;
    // Never more than the atlas has room for, whatever the text length.
    m_quadsToDraw = count < capacity ? count : capacity;
}

const char* TSLabelAtlas::getString()
{
    return m_string.c_str();
}

void TSLabelAtlas::updateAtlasValues()
{
    TSTexture2D* texture = getTexture();
    if (!texture || !m_textureAtlas) {
        return;
    }
    const unsigned int capacity = m_textureAtlas->getCapacity();
    // The limit keeps the fill within the quad array when the atlas could not grow to the text.
    const size_t length = m_string.size() < capacity ? m_string.size() : capacity;

    tsCharMapLayout layout;
    layout.itemWidth = m_itemWidth;
    layout.itemHeight = m_itemHeight;
    layout.itemsPerRow = m_itemsPerRow;
    layout.textureWide = static_cast<float>(texture->getPixelsWide());
    layout.textureHigh = static_cast<float>(texture->getPixelsHigh());
    layout.mapStartChar = m_mapStartChar;
    // Turns the cell size from points into texture pixels, the unit of textureWide and
    // textureHigh: an item width of 16 at scale 2 covers 32 pixels.
    const float scale = m_ignoreContentScaleFactor ? 1.0f : TSDirector::sharedDirector()->getContentScaleFactor();
    layout.cellWidth = static_cast<float>(m_itemWidth) * scale;
    layout.cellHeight = static_cast<float>(m_itemHeight) * scale;

    const tsColorRGBA8 color{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    tsCharMapFillQuads(layout, m_string.data(), length, color, m_textureAtlas->getQuads());

    const unsigned int count = static_cast<unsigned int>(length);
    const unsigned int total = m_textureAtlas->getTotalQuads();
    // The quads were written straight into the array, so the atlas's count is raised by hand. It
    // is not lowered for a shorter text.
    if (count > total) {
        m_textureAtlas->increaseTotalQuadsWith(count - total);
    }
}

} // namespace tessera
