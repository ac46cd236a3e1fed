/*
 * Captures a node's drawing in a texture and draws that texture back as a mesh of movable tiles.
 * Initialisation sets the texture, the tile step and the grabber, then has the subclass lay out
 * its mesh through calculateVertexPoints. Each frame runs beforeDraw, the node's own drawing, then
 * afterDraw, which restores the outer state and calls blit. TSTiledGrid3D keeps the current
 * corners, which setTile changes and blit draws, apart from the originals, which change only on a
 * new layout or through reuse.
 */
#include "effects/TSGrid.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>

#include "director/TSDirector.h"
#include "effects/TSGrabber.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"
#include "scene/TSCamera.h"
#include "scene/TSNode.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"

namespace tessera {

// ---------------------------------------------------------------------------
// TSGridBase

TSGridBase::TSGridBase()
    : m_active(false), m_reuseGrid(0), m_gridSize(), m_texture(nullptr), m_step(), m_grabber(nullptr),
      m_textureFlipped(false), m_shaderProgram(nullptr), m_directorProjection(kProjectionDefault)
{
}

// The shader program is borrowed from the shader cache without a retain, so it is not released
// here.
TSGridBase::~TSGridBase()
{
    TS_SAFE_RELEASE(m_texture);
    TS_SAFE_RELEASE(m_grabber);
}

bool TSGridBase::initWithSize(const TSSize& gridSize)
{
    const TSSize size = TSDirector::sharedDirector()->getWinSizeInPixels();
    // An 800 by 480 window gets a 1024 by 512 texture, with the window size passed as its content
    // size; the rest is padding.
    const unsigned int wide = tsNextPowerOfTwo(static_cast<unsigned int>(size.width));
    const unsigned int high = tsNextPowerOfTwo(static_cast<unsigned int>(size.height));
    const size_t bytes = static_cast<size_t>(wide) * high * 4;
    // Asks for at least one byte, because calloc may return null for zero bytes and that would
    // look like a failure.
    void* zeroes = std::calloc(bytes ? bytes : 1, 1);
    if (!zeroes) {
        return false;
    }
    auto* texture = new TSTexture2D();
    texture->initWithData(zeroes, kTexturePixelFormatRGBA8888, wide, high, size);
    std::free(zeroes);
    const bool ok = initWithSize(gridSize, texture, false);
    // The grid took its own reference in the call above, so this drops the one from new and leaves
    // the grid as owner.
    texture->release();
    return ok;
}

bool TSGridBase::initWithSize(const TSSize& gridSize, TSTexture2D* texture, bool flipped)
{
    m_active = false;
    m_reuseGrid = 0;
    m_gridSize = gridSize;
    // Retaining before releasing keeps the texture alive when the same one is passed in again.
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(m_texture);
    m_texture = texture;
    m_textureFlipped = flipped;
    const TSSize content = texture ? texture->getContentSize() : TSSize();
    // Content of 800 by 480 over a 16 by 12 grid gives tiles of 50 by 40.
    m_step = TSPoint(content.width / gridSize.width, content.height / gridSize.height);
    TS_SAFE_RELEASE(m_grabber);
    m_grabber = new TSGrabber();
    m_grabber->grab(m_texture);
    m_shaderProgram = TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTexture);
    // Must come after the texture, its flip flag and the step are set, since the layout reads them
    // all. The result is not reported: this method returns true even if the subclass could not
    // build its mesh.
    calculateVertexPoints();
    return true;
}

void TSGridBase::setActive(bool active)
{
    m_active = active;
    if (!active) {
        TSDirector* director = TSDirector::sharedDirector();
        // Setting the projection to its current value is done for the side effect: it loads again
        // the matrices that set2DProjection replaced.
        director->setProjection(director->getProjection());
    }
}

void TSGridBase::set2DProjection()
{
    const TSSize size = TSDirector::sharedDirector()->getWinSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    mxGLMatrixMode(MX_GL_PROJECTION);
    mxGLLoadIdentity();
    mxMat4 ortho;
    mxMat4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1, 1);
    mxGLMultMatrix(&ortho);
    // Leaves model-view as the current matrix, so that transforms made by the drawing that follows
    // do not land on the projection.
    mxGLMatrixMode(MX_GL_MODELVIEW);
    mxGLLoadIdentity();
    tsSetProjectionMatrixDirty();
}

void TSGridBase::beforeDraw()
{
    // Remembered so that afterDraw can reinstate it once the capture is over.
    m_directorProjection = TSDirector::sharedDirector()->getProjection();
    set2DProjection();
    m_grabber->beforeRender(m_texture);
}

void TSGridBase::afterDraw(TSNode* target)
{
    // The capture has to end first: the tiles belong in the outer framebuffer, and sampling a
    // texture while it is also the render target is undefined in GL.
    m_grabber->afterRender(m_texture);
    TSDirector::sharedDirector()->setProjection(m_directorProjection);
    TSCamera* camera = target->getCamera();
    if (camera->isDirty()) {
        // The two translations put the anchor point at the origin for the camera and move it back
        // afterwards, so the view turns about the anchor and not about the node's corner.
        const TSPoint& offset = target->getAnchorPointInPoints();
        mxGLTranslatef(offset.x, offset.y, 0);
        camera->applyLookAt();
        mxGLTranslatef(-offset.x, -offset.y, 0);
    }
    tsGLBindTexture2D(m_texture ? m_texture->getName() : 0);
    blit();
}

// ---------------------------------------------------------------------------
// TSTiledGrid3D

TSTiledGrid3D::TSTiledGrid3D()
    : m_texCoordinates(nullptr), m_vertices(nullptr), m_originalVertices(nullptr), m_indices(nullptr),
      m_tileCount(0)
{
}

TSTiledGrid3D::~TSTiledGrid3D()
{
    freeArrays();
}

TSTiledGrid3D* TSTiledGrid3D::create(const TSSize& gridSize)
{
    // Whole tiles only; the corners of every tile must be reachable with
    // 16-bit indices.
    const float tiles = gridSize.width * gridSize.height;
    // Written as a negated test so that a NaN size is refused too. A 128 by 128 grid has exactly
    // 16384 tiles and still passes.
    if (!(gridSize.width >= 1 && gridSize.height >= 1 && tiles <= static_cast<float>(kTiledGridMaxTiles))) {
        return nullptr;
    }
    auto* grid = new TSTiledGrid3D();
    // A mesh that could not be allocated shows only as a tile count of zero, so both are checked.
    if (!grid->initWithSize(gridSize) || (grid->m_tileCount == 0)) {
        delete grid;
        return nullptr;
    }
    grid->autorelease();
    return grid;
}

// Clears the pointers and the count together. A second call is then harmless, blit draws nothing
// and tileIndex finds no entry.
void TSTiledGrid3D::freeArrays()
{
    std::free(m_texCoordinates);
    std::free(m_vertices);
    std::free(m_originalVertices);
    std::free(m_indices);
    m_texCoordinates = nullptr;
    m_vertices = nullptr;
    m_originalVertices = nullptr;
    m_indices = nullptr;
    m_tileCount = 0;
}

// Discards the old mesh and builds a new one from the current grid size, step and texture. The
// setters for these do not touch the mesh, so a change reaches it only when this runs again. On an
// early return the grid is left with no tiles.
void TSTiledGrid3D::calculateVertexPoints()
{
    freeArrays();
    if (!m_texture) {
        return;
    }
    // Texture coordinates are divided by the full texture size, padding included. With content 800
    // wide in a 1024 texture, the right edge is at 800 / 1024 = 0.78125, so the padding is never
    // reached.
    const float wide = static_cast<float>(m_texture->getPixelsWide());
    const float high = static_cast<float>(m_texture->getPixelsHigh());
    const float imageHeight = m_texture->getContentSizeInPixels().height;
    const unsigned int tiles = static_cast<unsigned int>(m_gridSize.width * m_gridSize.height);
    // Checked here as well as in create, because the base initialiser and setGridSize accept sizes
    // that create would refuse.
    if (tiles == 0 || tiles > kTiledGridMaxTiles) {
        return;
    }
    m_vertices = static_cast<tsQuad3D*>(std::malloc(tiles * sizeof(tsQuad3D)));
    m_originalVertices = static_cast<tsQuad3D*>(std::malloc(tiles * sizeof(tsQuad3D)));
    m_texCoordinates = static_cast<tsVertex2F*>(std::malloc(tiles * 4 * sizeof(tsVertex2F)));
    m_indices = static_cast<unsigned short*>(std::malloc(tiles * 6 * sizeof(unsigned short)));
    if (!m_vertices || !m_originalVertices || !m_texCoordinates || !m_indices) {
        freeArrays();
        return;
    }
    m_tileCount = tiles;

    unsigned int tile = 0;
    for (int x = 0; static_cast<float>(x) < m_gridSize.width; ++x) {
        for (int y = 0; static_cast<float>(y) < m_gridSize.height; ++y, ++tile) {
            const float x1 = static_cast<float>(x) * m_step.x;
            const float x2 = x1 + m_step.x;
            const float y1 = static_cast<float>(y) * m_step.y;
            const float y2 = y1 + m_step.y;
            m_vertices[tile] = tsQuad3D{{x1, y1, 0}, {x2, y1, 0}, {x1, y2, 0}, {x2, y2, 0}};
            // Rows that run top-down are mirrored within the image, not the whole texture: with an
            // image height of 480 in a 512 texture, y = 0 maps to 480 / 512 = 0.9375.
            const float ty1 = m_textureFlipped ? imageHeight - y1 : y1;
            const float ty2 = m_textureFlipped ? imageHeight - y2 : y2;
            tsVertex2F* tex = m_texCoordinates + tile * 4;
            tex[0] = {x1 / wide, ty1 / high};
            tex[1] = {x2 / wide, ty1 / high};
            tex[2] = {x1 / wide, ty2 / high};
            tex[3] = {x2 / wide, ty2 / high};
            unsigned short* index = m_indices + tile * 6;
            // Tiles share no corners, so each takes four indices of its own. The last allowed
            // tile, 16383, starts at 65532 and ends at 65535, the largest 16-bit value.
            const unsigned short base = static_cast<unsigned short>(tile * 4);
            // Two triangles, bl-br-tl and br-tl-tr, meet along the diagonal. They wind in opposite
            // directions, so face culling must be off for whole tiles to show.
            index[0] = base;
            index[1] = static_cast<unsigned short>(base + 1);
            index[2] = static_cast<unsigned short>(base + 2);
            index[3] = static_cast<unsigned short>(base + 1);
            index[4] = static_cast<unsigned short>(base + 2);
            index[5] = static_cast<unsigned short>(base + 3);
        }
    }
    std::memcpy(m_originalVertices, m_vertices, tiles * sizeof(tsQuad3D));
}

void TSTiledGrid3D::blit()
{
    if (m_tileCount == 0) {
        return;
    }
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    tsGLEnableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagTexCoords);
    // GL reads both arrays from this object's memory at the draw call, so corners changed by
    // setTile show in the next blit without an upload. A tsQuad3D is read as four consecutive
    // float triples.
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, 0, m_vertices);
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_texCoordinates);
    tsGLDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_tileCount * 6), GL_UNSIGNED_SHORT, m_indices);
    ++tsDrawCallCounter;
}

// Makes the deformed corners the new starting shape, so a following action continues from where
// the last one ended. Each call uses up one reuse: after setReuseGrid(2), two calls copy and a
// third does nothing.
void TSTiledGrid3D::reuse()
{
    if (m_reuseGrid > 0) {
        if (m_tileCount) {
            std::memcpy(m_originalVertices, m_vertices, m_tileCount * sizeof(tsQuad3D));
        }
        --m_reuseGrid;
    }
}

// With a height of 12, position (2, 3) gives entry 12 * 2 + 3 = 27. The range is tested on the
// float, before the cast, so a negative, NaN or too large entry gives -1. Fractions are cut off.
long TSTiledGrid3D::tileIndex(const TSPoint& position) const
{
    const float entry = m_gridSize.height * position.x + position.y;
    if (!(entry >= 0 && entry < static_cast<float>(m_tileCount))) {
        return -1;
    }
    return static_cast<long>(entry);
}

tsQuad3D TSTiledGrid3D::tile(const TSPoint& position) const
{
    const long index = tileIndex(position);
    // An entry of -1 yields a quad with all corners at zero, which a caller cannot tell from a
    // tile collapsed onto the origin.
    return index < 0 ? tsQuad3D{} : m_vertices[index];
}

tsQuad3D TSTiledGrid3D::originalTile(const TSPoint& position) const
{
    const long index = tileIndex(position);
    return index < 0 ? tsQuad3D{} : m_originalVertices[index];
}

// Leaves the original corners alone, so an action can compute each step from originalTile without
// errors adding up.
void TSTiledGrid3D::setTile(const TSPoint& position, const tsQuad3D& quad)
{
    const long index = tileIndex(position);
    if (index >= 0) {
        m_vertices[index] = quad;
    }
}

} // namespace tessera
