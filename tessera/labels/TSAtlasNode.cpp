/*
 * Draws the first quads of a texture atlas with one shader and one colour uniform, and works out
 * how many cells of a given size the texture holds. Init builds the atlas, then derives blend
 * function, opacity mode, cell counts and shader from it, in that order, because the later steps
 * read the texture back through the atlas. Colour changes keep the colour as set beside the one
 * shown, which may be multiplied by the opacity. The quads themselves are left to subclasses,
 * through updateAtlasValues.
 */
#include "labels/TSAtlasNode.h"

#include <GLES2/gl2.h>

#include "labels/tsCharMapLayout.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"

namespace tessera {

TSAtlasNode::TSAtlasNode()
    : m_itemsPerRow(0), m_itemsPerColumn(0), m_itemWidth(0), m_itemHeight(0), m_colorUnmodified{255, 255, 255},
      m_textureAtlas(nullptr), m_isOpacityModifyRGB(false), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_quadsToDraw(0), m_uniformColor(0), m_ignoreContentScaleFactor(false)
{
}

TSAtlasNode::~TSAtlasNode()
{
    TS_SAFE_RELEASE(m_textureAtlas);
}

bool TSAtlasNode::initWithTexture(TSTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                                  unsigned int itemsToRender)
{
    if (!texture) {
        return false;
    }
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_colorUnmodified = {255, 255, 255};
    m_isOpacityModifyRGB = true;
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    // Built in a local first: when it fails, only the new atlas is released and the node still
    // holds the one it had.
    auto* atlas = new TSTextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        return false;
    }
    // A second init replaces what the first one made.
    TS_SAFE_RELEASE(m_textureAtlas);
    m_textureAtlas = atlas;

    // Finds the texture through m_textureAtlas, so it must follow the assignment. For a
    // premultiplied texture it changes nothing and the GL_ONE function set above stands.
    updateBlendFunc();
    m_isOpacityModifyRGB = texture->hasPremultipliedAlpha();

    computeCellCounts();
    // Cell arithmetic divides by the cells per row: a texture narrower than
    // one cell (or a cell of width 0) has no cell to show.
    if (m_itemsPerRow == 0) {
        return false;
    }
    m_quadsToDraw = itemsToRender;

    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTexture_uColor));
    // Without a program the location is -1, which OpenGL ignores on upload; draw() returns before
    // using it anyway.
    m_uniformColor = m_shaderProgram ? m_shaderProgram->getUniformLocationForName("u_color") : -1;
    return true;
}

void TSAtlasNode::computeCellCounts()
{
    TSTexture2D* texture = m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
    if (!texture) {
        m_itemsPerRow = m_itemsPerColumn = 0;
        return;
    }
    // The size must be in the same unit as the cell size: texture pixels when the scale factor is
    // ignored, points otherwise. Mixing them would give wrong counts on scaled content.
    const TSSize size = m_ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    m_itemsPerColumn = tsCharMapCellCount(size.height, m_itemHeight);
    m_itemsPerRow = tsCharMapCellCount(size.width, m_itemWidth);
}

void TSAtlasNode::updateBlendFunc()
{
    TSTexture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha()) {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void TSAtlasNode::updateAtlasValues() {}

void TSAtlasNode::draw()
{
    // Both are null until an init has succeeded far enough, so an unprepared node draws nothing.
    if (!m_textureAtlas || !m_shaderProgram) {
        return;
    }
    tsGLEnable(m_glServerState);
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    // Bytes become the 0 to 1 range the shader works in: 255 gives 1.0 and 51 gives 0.2.
    const GLfloat color[4] = {m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f,
                              m_displayedColor.b / 255.0f, m_displayedOpacity / 255.0f};
    m_shaderProgram->setUniformLocationWith4fv(m_uniformColor, color, 1);
    m_textureAtlas->drawNumberOfQuads(m_quadsToDraw, 0);
}

// ---------------------------------------------------------------------------
// Colour and opacity

const tsColorRGB8& TSAtlasNode::getColor()
{
    return m_isOpacityModifyRGB ? m_colorUnmodified : m_realColor;
}

void TSAtlasNode::setColor(const tsColorRGB8& color)
{
    m_colorUnmodified = color;
    tsColorRGB8 shown = color;
    if (m_isOpacityModifyRGB) {
        // Integer arithmetic that rounds down: a component of 200 at opacity 128 becomes 25600 /
        // 255 = 100.
        shown.r = static_cast<unsigned char>(color.r * m_displayedOpacity / 255);
        shown.g = static_cast<unsigned char>(color.g * m_displayedOpacity / 255);
        shown.b = static_cast<unsigned char>(color.b * m_displayedOpacity / 255);
    }
    TSNodeRGBA::setColor(shown);
}

void TSAtlasNode::setOpacity(unsigned char opacity)
{
    TSNodeRGBA::setOpacity(opacity);
    if (m_isOpacityModifyRGB) {
        // Starts again from the unmultiplied colour, so repeated fades do not darken it step by
        // step. The base setter runs first because setColor() multiplies by the displayed opacity.
        setColor(m_colorUnmodified);
    }
}

void TSAtlasNode::setOpacityModifyRGB(bool modify)
{
    // Read before the flag changes, since getColor() chooses its source by that flag; setColor()
    // then applies the colour under the new mode.
    const tsColorRGB8 color = getColor();
    m_isOpacityModifyRGB = modify;
    setColor(color);
}

bool TSAtlasNode::isOpacityModifyRGB()
{
    return m_isOpacityModifyRGB;
}

// ---------------------------------------------------------------------------
// Texture and atlas

TSTextureAtlas* TSAtlasNode::getTextureAtlas()
{
    return m_textureAtlas;
}

void TSAtlasNode::setTextureAtlas(TSTextureAtlas* textureAtlas)
{
    // Retaining first keeps the atlas alive when the same one is passed in again.
    TS_SAFE_RETAIN(textureAtlas);
    TS_SAFE_RELEASE(m_textureAtlas);
    m_textureAtlas = textureAtlas;
}

_tsBlendFunc TSAtlasNode::getBlendFunc()
{
    return m_blendFunc;
}

void TSAtlasNode::setBlendFunc(_tsBlendFunc blendFunc)
{
    m_blendFunc = blendFunc;
}

unsigned int TSAtlasNode::getQuadsToDraw()
{
    return m_quadsToDraw;
}

void TSAtlasNode::setQuadsToDraw(unsigned int quadsToDraw)
{
    m_quadsToDraw = quadsToDraw;
}

TSTexture2D* TSAtlasNode::getTexture()
{
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void TSAtlasNode::setTexture(TSTexture2D* texture)
{
    if (!m_textureAtlas) {
        return;
    }
    m_textureAtlas->setTexture(texture);
    updateBlendFunc();
    m_isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

} // namespace tessera
