/*
 * Keeps one textured quad per sprite in step with the node's state: corner positions, texture
 * coordinates and corner colours. The creators run an init, which sets the texture, then the rect,
 * then clears the batch link. A self-drawn sprite holds its corners in node space and draw sends
 * them to GL. A batched sprite mostly marks itself dirty when it changes, and updateTransform
 * later computes the corners in the batch node's space and writes them to the atlas at the
 * sprite's index.
 */
#include "sprites/TSSprite.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <utility>

#include "core/TSArray.h"
#include "director/TSDirector.h"
#include "math/GL/matrix.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "sprites/TSAnimation.h"
#include "sprites/TSAnimationCache.h"
#include "sprites/TSSpriteBatchNode.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

namespace tessera {

namespace {

// Runs the given init on a new sprite and returns it autoreleased, so a caller that wants to keep
// it must retain it. A sprite whose init fails is deleted and never enters the autorelease pool.
template <typename Init>
TSSprite* makeSprite(Init init)
{
    TSSprite* sprite = new TSSprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

} // namespace

// ------------------------------------------------------------ creators

TSSprite* TSSprite::create()
{
    return makeSprite([](TSSprite* s) { return s->init(); });
}

TSSprite* TSSprite::create(const char* fileName)
{
    return makeSprite([fileName](TSSprite* s) { return s->initWithFile(fileName); });
}

TSSprite* TSSprite::createWithTexture(TSTexture2D* texture)
{
    return makeSprite([texture](TSSprite* s) { return s->initWithTexture(texture); });
}

TSSprite* TSSprite::createWithSpriteFrame(TSSpriteFrame* spriteFrame)
{
    if (!spriteFrame) {
        return nullptr;
    }
    return makeSprite([spriteFrame](TSSprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

TSSprite* TSSprite::createWithSpriteFrameName(const char* spriteFrameName)
{
    TSSpriteFrame* frame = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    // A null frame from the lookup passes through as a null sprite.
    return createWithSpriteFrame(frame);
}

// Leaves the sprite without a texture and outside any batch; one of the inits has to run before it
// can show an image.
TSSprite::TSSprite()
    : m_textureAtlas(nullptr), m_atlasIndex(kAtlasIndexNone), m_batchNode(nullptr), m_dirty(false),
      m_recursiveDirty(false), m_hasChildren(false), m_shouldBeHidden(false),
      m_transformToBatch(tsAffineTransformMakeIdentity()), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_texture(nullptr), m_rect(), m_rectRotated(false), m_offsetPosition(),
      m_unflippedOffsetPositionFromCenter(), m_quad(), m_opacityModifyRGB(true), m_flipX(false), m_flipY(false)
{
}

TSSprite::~TSSprite()
{
    // Only the texture is released. The batch node and the atlas are stored without a retain, so
    // the sprite holds no reference to them.
    TS_SAFE_RELEASE(m_texture);
}

// ------------------------------------------------------------ inits

bool TSSprite::init()
{
    // Uses the rect overload because the one-argument overload refuses a null texture, while this
    // one lets setTexture put the white texture in its place.
    return initWithTexture(nullptr, Rect());
}

bool TSSprite::initWithTexture(TSTexture2D* texture)
{
    if (!texture) {
        return false;
    }
    const TSSize size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool TSSprite::initWithTexture(TSTexture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool TSSprite::initWithTexture(TSTexture2D* texture, const Rect& rect, bool rotated)
{
    if (!TSNodeRGBA::init()) {
        return false;
    }
    // Cleared before the calls below, since setTexture and setTextureRect both branch on it: with
    // a batch node left over from earlier use, setTexture would return without storing anything.
    m_batchNode = nullptr;
    m_recursiveDirty = false;
    setDirty(false);

    m_opacityModifyRGB = true;
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_flipX = m_flipY = false;

    // The qualified call goes straight to the base and skips this class's dirty marking, which has
    // nothing to do outside a batch.
    TSNode::setAnchorPoint(TSPoint(0.5f, 0.5f));
    m_offsetPosition = TSPoint(0, 0);
    m_hasChildren = false;

    std::memset(&m_quad, 0, sizeof(m_quad));
    // White, fully opaque corners stand until updateColor first writes the displayed colour; the
    // zeroing above would otherwise leave them transparent black.
    const tsColorRGBA8 white = {255, 255, 255, 255};
    m_quad.bl.colors = white;
    m_quad.br.colors = white;
    m_quad.tl.colors = white;
    m_quad.tr.colors = white;

    setShaderProgram(TSShaderCache::sharedShaderCache()->programForType(kTSShaderType_PositionTextureColor));

    // The texture has to be in place before the rect, because setTextureCoords divides by the
    // texture's pixel size.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    // Also resets the atlas index, so a sprite that is initialised again does not keep the number
    // of an old slot.
    setBatchNode(nullptr);
    return true;
}

bool TSSprite::initWithFile(const char* fileName)
{
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(fileName);
    if (!texture) {
        return false;
    }
    const TSSize size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool TSSprite::initWithFile(const char* fileName, const Rect& rect)
{
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(fileName);
    // A failed load has to stop here: passed on, the null would turn into the white texture and
    // the init would succeed.
    if (!texture) {
        return false;
    }
    return initWithTexture(texture, rect);
}

bool TSSprite::initWithSpriteFrame(TSSpriteFrame* spriteFrame)
{
    if (!spriteFrame) {
        return false;
    }
    // This overload sets a plain, unrotated rect. setDisplayFrame then applies the frame's
    // rotation, trim offset and original size on top, so it has to come second.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setDisplayFrame(spriteFrame);
    return result;
}

bool TSSprite::initWithSpriteFrameName(const char* spriteFrameName)
{
    return initWithSpriteFrame(TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName));
}

// ------------------------------------------------------------ texture and rect

void TSSprite::setTexture(TSTexture2D* texture)
{
    // A batched sprite draws with its batch node's texture.
    if (m_batchNode) {
        return;
    }
    if (!texture) {
        texture = TSTextureCache::sharedTextureCache()->whiteTexture();
    }
    if (m_texture != texture) {
        // Taking the new reference first keeps the new texture alive even if releasing the old one
        // drops the last other hold on it.
        TS_SAFE_RETAIN(texture);
        TS_SAFE_RELEASE(m_texture);
        m_texture = texture;
        // The blend pair follows the texture's alpha format, so a pair chosen through setBlendFunc
        // is replaced whenever the texture changes and has to be set again afterwards.
        updateBlendFunc();
    }
}

TSTexture2D* TSSprite::getTexture()
{
    return m_texture;
}

// Picks the blend pair by how the texture stores alpha. Premultiplied colours already contain
// their alpha, so the source factor is GL_ONE; straight colours are multiplied by GL_SRC_ALPHA
// during blending. The opacity flag moves with the pair so that the corner colours are in the same
// form as the texels. A missing texture counts as straight alpha.
void TSSprite::updateBlendFunc()
{
    if (!m_texture || !m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    } else {
        m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    }
}

void TSSprite::setTextureRect(const Rect& rect)
{
    // The short form assumes an unrotated, untrimmed rect: a rotation set earlier is dropped and
    // the content size becomes the size of the rect.
    setTextureRect(rect, false, rect.size);
}

void TSSprite::setTextureRect(const Rect& rect, bool rotated, const TSSize& untrimmedSize)
{
    // Stored before setTextureCoords runs, which chooses its corner mapping by this flag.
    m_rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // The trim offset is measured from the centre of the untrimmed image, so a flip mirrors it by
    // changing its sign. The unflipped value is kept in its own field, and repeated flips
    // therefore do not add up.
    TSPoint relative = m_unflippedOffsetPositionFromCenter;
    if (m_flipX) {
        relative.x = -relative.x;
    }
    if (m_flipY) {
        relative.y = -relative.y;
    }
    // Turns the offset from the centre into the lower left corner of the trimmed rect. With
    // content size 100 x 80, rect size 60 x 40 and offset (5, -10), x is 5 + 20 = 25 and y is -10
    // + 20 = 10; with flipX the x becomes -5 + 20 = 15.
    m_offsetPosition.x = relative.x + (m_contentSize.width - m_rect.size.width) * 0.5f;
    m_offsetPosition.y = relative.y + (m_contentSize.height - m_rect.size.height) * 0.5f;

    // Batched corners also need the matrix to the batch node, so they wait for updateTransform;
    // self-drawn corners are ready now.
    if (m_batchNode) {
        setDirty(true);
    } else {
        setSelfDrawnPositions();
    }
}

void TSSprite::setSelfDrawnPositions()
{
    // These corners are in node space with z at 0, and the model-view matrix places them at
    // drawing time. An offset of (25, 10) with a 60 x 40 rect gives corners from (25, 10) to (85,
    // 50). A rotated rect needs no swap here, since rotation only affects the texture coordinates.
    const float x1 = m_offsetPosition.x;
    const float y1 = m_offsetPosition.y;
    const float x2 = x1 + m_rect.size.width;
    const float y2 = y1 + m_rect.size.height;
    m_quad.bl.vertices = {x1, y1, 0};
    m_quad.br.vertices = {x2, y1, 0};
    m_quad.tl.vertices = {x1, y2, 0};
    m_quad.tr.vertices = {x2, y2, 0};
}

void TSSprite::setVertexRect(const Rect& rect)
{
    m_rect = rect;
}

// Converts a rect in points to texture coordinates: points times the content scale give pixels,
// and pixels divided by the texture's size give fractions. At scale 2 on a 256 x 256 texture,
// origin (10, 20) and size 30 x 40 give left 20/256, right 80/256, top 40/256 and bottom 120/256.
void TSSprite::setTextureCoords(const Rect& rectInPoints)
{
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    const float x = rectInPoints.origin.x * scale;
    const float y = rectInPoints.origin.y * scale;
    const float width = rectInPoints.size.width * scale;
    const float height = rectInPoints.size.height * scale;

    // A batched sprite samples the atlas texture, so that texture's size counts, not the size of
    // m_texture. With no texture to divide by, the old coordinates stay.
    TSTexture2D* texture = m_batchNode ? (m_textureAtlas ? m_textureAtlas->getTexture() : nullptr) : m_texture;
    if (!texture) {
        return;
    }
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    float left, right, top, bottom;
    // A rotated image lies on its side in the texture: its width runs along the texture's y axis
    // and its height along x. The same 30 x 40 rect at scale 2 then covers 80 pixels across and 60
    // down, giving right 100/256 and bottom 100/256. For the same reason flipX swaps top and
    // bottom here, and flipY swaps left and right.
    if (m_rectRotated) {
        left = x / atlasWidth;
        right = (x + height) / atlasWidth;
        top = y / atlasHeight;
        bottom = (y + width) / atlasHeight;
        if (m_flipX) {
            std::swap(top, bottom);
        }
        if (m_flipY) {
            std::swap(left, right);
        }
        m_quad.bl.texCoords = {left, top};
        m_quad.br.texCoords = {left, bottom};
        m_quad.tl.texCoords = {right, top};
        m_quad.tr.texCoords = {right, bottom};
    } else {
        left = x / atlasWidth;
        right = (x + width) / atlasWidth;
        top = y / atlasHeight;
        bottom = (y + height) / atlasHeight;
        if (m_flipX) {
            std::swap(left, right);
        }
        if (m_flipY) {
            std::swap(top, bottom);
        }
        // The sprite's y axis points up while the rect's runs down the image, so the lower corners
        // take the larger coordinate.
        m_quad.bl.texCoords = {left, bottom};
        m_quad.br.texCoords = {right, bottom};
        m_quad.tl.texCoords = {left, top};
        m_quad.tr.texCoords = {right, top};
    }
}

// ------------------------------------------------------------ batch node

TSSpriteBatchNode* TSSprite::getBatchNode()
{
    return m_batchNode;
}

// Switches between the two drawing modes. The atlas index is reset on leaving but not assigned on
// joining; it has to arrive through setAtlasIndex before the quad can be written to the right
// slot.
void TSSprite::setBatchNode(TSSpriteBatchNode* batchNode)
{
    m_batchNode = batchNode;
    if (!batchNode) {
        m_textureAtlas = nullptr;
        m_atlasIndex = kAtlasIndexNone;
        m_recursiveDirty = false;
        setDirty(false);
        // In a batch the corners were in the batch node's space; drawing alone needs them in node
        // space again.
        setSelfDrawnPositions();
    } else {
        m_transformToBatch = tsAffineTransformMakeIdentity();
        m_textureAtlas = batchNode->getTextureAtlas();
    }
}

void TSSprite::updateTransform()
{
    if (isDirty()) {
        // Only a sprite parent hands down a matrix and a hidden state. The batch node itself, or a
        // parent that is not a sprite, leaves this null.
        TSSprite* parentSprite = (m_parent && m_parent != static_cast<TSNode*>(m_batchNode))
                                     ? dynamic_cast<TSSprite*>(m_parent)
                                     : nullptr;
        if (!m_visible || (parentSprite && parentSprite->m_shouldBeHidden)) {
            // Four equal corners enclose no area, so a hidden sprite keeps its atlas slot and
            // draws no pixels. The flag set next passes the state on: a dirty child sprite reads
            // it from its parent and collapses too.
            m_quad.br.vertices = m_quad.tl.vertices = m_quad.tr.vertices = m_quad.bl.vertices = {0, 0, 0};
            m_shouldBeHidden = true;
        } else {
            m_shouldBeHidden = false;
            if (!m_parent || m_parent == static_cast<TSNode*>(m_batchNode) || !parentSprite) {
                m_transformToBatch = nodeToParentTransform();
            } else {
                // The parent's stored matrix already includes the sprites above it, so one
                // concatenation reaches the batch node's space. This relies on the parent having
                // been updated before its children.
                m_transformToBatch =
                    tsAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            }
            const AffineTransform& t = m_transformToBatch;
            const float x1 = m_offsetPosition.x;
            const float y1 = m_offsetPosition.y;
            const float x2 = x1 + m_rect.size.width;
            const float y2 = y1 + m_rect.size.height;
            const float z = m_vertexZ;
            // Applies the affine matrix to each corner. With scale 2 and translation (100, 50),
            // the corner (25, 10) lands at (150, 70). The matrix is two-dimensional, so z comes
            // straight from the node.
            m_quad.bl.vertices = {t.a * x1 + t.c * y1 + t.tx, t.b * x1 + t.d * y1 + t.ty, z};
            m_quad.br.vertices = {t.a * x2 + t.c * y1 + t.tx, t.b * x2 + t.d * y1 + t.ty, z};
            m_quad.tl.vertices = {t.a * x1 + t.c * y2 + t.tx, t.b * x1 + t.d * y2 + t.ty, z};
            m_quad.tr.vertices = {t.a * x2 + t.c * y2 + t.tx, t.b * x2 + t.d * y2 + t.ty, z};
        }
        if (m_textureAtlas) {
            m_textureAtlas->updateQuad(&m_quad, m_atlasIndex);
        }
        // Both flags have to be cleared, because markDirtyAfterTransformChange ignores further
        // changes while m_recursiveDirty is set.
        m_recursiveDirty = false;
        setDirty(false);
    }
    // Runs last, once this sprite's matrix and hidden flag are settled, and also when the sprite
    // itself was clean.
    TSNode::updateTransform();
}

// ------------------------------------------------------------ drawing

void TSSprite::draw()
{
    tsGLEnable(m_glServerState);
    if (m_shaderProgram && m_shaderProgram->usesPositionOnlyThroughMVP()) {
        drawInEyeSpace();
        return;
    }
    if (m_shaderProgram) {
        m_shaderProgram->use();
        m_shaderProgram->setUniformsForBuiltins();
    }
    tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    tsGLBindTexture2D(m_texture ? m_texture->getName() : 0);
    tsGLEnableVertexAttribs(kVertexAttribFlagPosColorTex);

    constexpr GLsizei kStride = sizeof(tsTexturedVertex3D);
    // GL starts at the tl corner and steps through the quad by the size of one vertex, so the
    // order of the corners in memory is the order of the strip. These are client memory addresses:
    // with a buffer object bound to GL_ARRAY_BUFFER, GL would take them as offsets into it.
    // Colours are normalised, so byte 255 arrives as 1.0.
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride, &m_quad.tl.vertices);
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kStride, &m_quad.tl.texCoords);
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, &m_quad.tl.colors);
    tsGLDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++tsDrawCallCounter;
}

namespace {

/** A corner of the sprite being drawn as GL reads it: the position already multiplied by the model-view matrix. */
struct EyeSpaceVertex {
    // The w of the product is kept, so this attribute is declared with four components, not the
    // three that draw uses.
    float position[4];
    tsColorRGBA8 color;
    tsTexCoord2F texCoords;
};

/**
 * The corners of the sprite being drawn. They always live here, so the
 * attribute pointers into them stay valid from sprite to sprite.
 */
EyeSpaceVertex s_eyeSpaceQuad[4];

} // namespace

void TSSprite::drawInEyeSpace()
{
    // The model-view matrix changes from sprite to sprite and the projection
    // only from frame to frame: multiplying the four corners here keeps the
    // program's uniforms the same for every sprite, so that the uniform
    // cache sends nothing and the driver does not take in a new set of
    // constants for each sprite. What is drawn stays the same:
    // P x (MV x corner) instead of (P x MV) x corner.
    mxMat4 modelView;
    mxGLGetMatrix(MX_GL_MODELVIEW, &modelView);
    const float* m = modelView.m;
    // Strip order: the first triangle is tl, bl, tr and the second bl, tr, br.
    const tsTexturedVertex3D* const corners[4] = {&m_quad.tl, &m_quad.bl, &m_quad.tr, &m_quad.br};
    for (int i = 0; i < 4; ++i) {
        const tsVertex3F& v = corners[i]->vertices;
        EyeSpaceVertex& out = s_eyeSpaceQuad[i];
        // The matrix is stored by columns, so one row is gathered from every fourth element, and
        // m[12 + row] adds the translation for a corner with w = 1. A pure translation by (100,
        // 50, 0) takes (25, 10, 0) to (125, 60, 0, 1).
        for (int row = 0; row < 4; ++row)
            out.position[row] = m[row] * v.x + m[4 + row] * v.y + m[8 + row] * v.z + m[12 + row];
        out.color = corners[i]->colors;
        out.texCoords = corners[i]->texCoords;
    }

    // Needs a program; draw has tested for one before it comes here.
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltinsInEyeSpace();
    tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    tsGLBindTexture2D(m_texture ? m_texture->getName() : 0);
    // The pointers are set again only when this call returns true. Otherwise GL still points at
    // the same array, whose contents were overwritten in place above, so the draw call picks up
    // the new corners.
    if (tsGLEnableVertexAttribsFor(s_eyeSpaceQuad, kVertexAttribFlagPosColorTex)) {
        constexpr GLsizei kStride = sizeof(EyeSpaceVertex);
        glVertexAttribPointer(kVertexAttribPosition, 4, GL_FLOAT, GL_FALSE, kStride, s_eyeSpaceQuad[0].position);
        glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kStride,
                              &s_eyeSpaceQuad[0].texCoords);
        glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, &s_eyeSpaceQuad[0].color);
    }
    tsGLDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++tsDrawCallCounter;
}

// ------------------------------------------------------------ transform setters

void TSSprite::markDirtyAfterTransformChange()
{
    // A self-drawn sprite needs no mark, since its corners do not depend on the transform. In a
    // batch, the first change marks the whole branch and later ones return at once: setPosition
    // followed by setRotation walks the children a single time before the next updateTransform.
    if (m_batchNode && !m_recursiveDirty) {
        m_recursiveDirty = true;
        setDirty(true);
        // Child sprites build their batch matrix from this one, so they are out of date as well.
        if (m_hasChildren) {
            setDirtyRecursively(true);
        }
    }
}

void TSSprite::setDirtyRecursively(bool value)
{
    m_recursiveDirty = value;
    setDirty(value);
    if (m_hasChildren && m_children) {
        // Children that are not sprites are skipped, together with whatever lies below them.
        for (TSObject* object : *m_children) {
            if (TSSprite* child = dynamic_cast<TSSprite*>(object)) {
                child->setDirtyRecursively(true);
            }
        }
    }
}

void TSSprite::setPosition(const TSPoint& position)
{
    // The base stores the value first and the mark follows; updateTransform reads the stored state
    // later. The setters below that mark the sprite keep the same order.
    TSNode::setPosition(position);
    markDirtyAfterTransformChange();
}

void TSSprite::setRotation(float rotation)
{
    TSNode::setRotation(rotation);
    markDirtyAfterTransformChange();
}

void TSSprite::setRotationX(float rotationX)
{
    TSNode::setRotationX(rotationX);
    markDirtyAfterTransformChange();
}

void TSSprite::setRotationY(float rotationY)
{
    TSNode::setRotationY(rotationY);
    markDirtyAfterTransformChange();
}

void TSSprite::setSkewX(float skewX)
{
    TSNode::setSkewX(skewX);
    markDirtyAfterTransformChange();
}

void TSSprite::setSkewY(float skewY)
{
    TSNode::setSkewY(skewY);
    markDirtyAfterTransformChange();
}

void TSSprite::setScaleX(float scaleX)
{
    TSNode::setScaleX(scaleX);
    markDirtyAfterTransformChange();
}

void TSSprite::setScaleY(float scaleY)
{
    TSNode::setScaleY(scaleY);
    markDirtyAfterTransformChange();
}

void TSSprite::setScale(float scale)
{
    TSNode::setScale(scale);
    markDirtyAfterTransformChange();
}

void TSSprite::setVertexZ(float vertexZ)
{
    // In a batch this value becomes the z of all four corners, so it needs a new quad just as a
    // move does.
    TSNode::setVertexZ(vertexZ);
    markDirtyAfterTransformChange();
}

void TSSprite::setAnchorPoint(const TSPoint& anchorPoint)
{
    TSNode::setAnchorPoint(anchorPoint);
    markDirtyAfterTransformChange();
}

void TSSprite::setIgnoreAnchorPoint(bool ignore)
{
    TSNode::setIgnoreAnchorPoint(ignore);
}

void TSSprite::setVisible(bool visible)
{
    // Visibility counts as a transform change in a batch: updateTransform collapses or restores
    // the corners, and the child sprites have to follow.
    TSNode::setVisible(visible);
    markDirtyAfterTransformChange();
}

void TSSprite::setFlipX(bool flipX)
{
    if (m_flipX != flipX) {
        m_flipX = flipX;
        // Running the current rect through again swaps the texture coordinates and mirrors the
        // trim offset; rotation and content size stay the same.
        setTextureRect(m_rect, m_rectRotated, m_contentSize);
    }
}

void TSSprite::setFlipY(bool flipY)
{
    if (m_flipY != flipY) {
        m_flipY = flipY;
        setTextureRect(m_rect, m_rectRotated, m_contentSize);
    }
}

// ------------------------------------------------------------ children

void TSSprite::addChild(TSNode* child)
{
    TSNode::addChild(child);
}

void TSSprite::addChild(TSNode* child, int zOrder)
{
    TSNode::addChild(child, zOrder);
}

void TSSprite::addChild(TSNode* child, int zOrder, int tag)
{
    if (!child) {
        return;
    }
    if (m_batchNode) {
        // In a batch only sprites the atlas has room for join the tree.
        auto* sprite = dynamic_cast<TSSprite*>(child);
        // The batch node is asked before the base adds the child, so a refusal leaves the tree as
        // it was.
        if (!sprite || !m_batchNode->appendChild(sprite)) {
            return;
        }
        // A new child can change the drawing order of the branch, so the sprites above are flagged
        // for sorting as well.
        if (!m_reorderChildDirty) {
            setReorderChildDirtyRecursively();
        }
    }
    TSNode::addChild(child, zOrder, tag);
    m_hasChildren = true;
}

void TSSprite::reorderChild(TSNode* child, int zOrder)
{
    // An unchanged z order returns early, so it does not cause a needless sort of the batch.
    if (!child || zOrder == child->getZOrder()) {
        return;
    }
    if (m_batchNode && !m_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_batchNode->reorderBatch(true);
    }
    TSNode::reorderChild(child, zOrder);
}

void TSSprite::removeChild(TSNode* child, bool cleanup)
{
    // The atlas slot is given up while the child is still in the tree, because the base call may
    // drop the last reference to it. The membership test keeps a sprite that belongs to another
    // parent from losing its slot.
    if (m_batchNode && child && m_children && m_children->containsObject(child)) {
        m_batchNode->removeSpriteFromAtlas(dynamic_cast<TSSprite*>(child));
    }
    TSNode::removeChild(child, cleanup);
}

void TSSprite::removeAllChildrenWithCleanup(bool cleanup)
{
    // As in removeChild, the slots go first, while the child list still keeps the sprites alive.
    if (m_batchNode && m_children) {
        for (TSObject* object : *m_children) {
            if (TSSprite* child = dynamic_cast<TSSprite*>(object)) {
                m_batchNode->removeSpriteFromAtlas(child);
            }
        }
    }
    TSNode::removeAllChildrenWithCleanup(cleanup);
    m_hasChildren = false;
}

void TSSprite::sortAllChildren()
{
    // Marking a reorder also flags the sprites above it, so the descent from the batch can stop at
    // a sprite without the flag.
    if (!m_reorderChildDirty) {
        return;
    }
    TSNode::sortAllChildren();
    // In a batch the children's own children are sorted here too.
    if (m_batchNode && m_children) {
        TSObject** items = m_children->data->arr;
        const unsigned int count = m_children->data->num;
        for (unsigned int i = 0; i < count; ++i) {
            static_cast<TSNode*>(items[i])->sortAllChildren();
        }
    }
}

// Flags this sprite and the sprites above it, up to but not including the batch node. A sprite
// that is already flagged returns at once, which keeps the recursion and the loop from repeating
// work on the same ancestors.
void TSSprite::setReorderChildDirtyRecursively()
{
    if (m_reorderChildDirty) {
        return;
    }
    m_reorderChildDirty = true;
    TSNode* node = m_parent;
    while (node && node != static_cast<TSNode*>(m_batchNode)) {
        if (TSSprite* sprite = dynamic_cast<TSSprite*>(node)) {
            sprite->setReorderChildDirtyRecursively();
        }
        node = node->getParent();
    }
}

// ------------------------------------------------------------ colour

void TSSprite::updateColor()
{
    tsColorRGBA8 color = {m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    // Premultiplies the colour for textures that are premultiplied themselves. Colour (200, 100,
    // 50) at opacity 128 gives a factor of about 0.502 and, with fractions cut off, (100, 50, 25);
    // alpha stays 128.
    if (m_opacityModifyRGB) {
        const float f = m_displayedOpacity / 255.0f;
        color.r = static_cast<unsigned char>(color.r * f);
        color.g = static_cast<unsigned char>(color.g * f);
        color.b = static_cast<unsigned char>(color.b * f);
    }
    m_quad.bl.colors = color;
    m_quad.br.colors = color;
    m_quad.tl.colors = color;
    m_quad.tr.colors = color;

    // Colours need no matrix, so a sprite with a slot writes its quad to the atlas at once.
    // Without a slot the change waits for updateTransform.
    if (m_batchNode) {
        if (m_atlasIndex != kAtlasIndexNone) {
            if (m_textureAtlas) {
                m_textureAtlas->updateQuad(&m_quad, m_atlasIndex);
            }
        } else {
            setDirty(true);
        }
    }
}

void TSSprite::setOpacity(unsigned char opacity)
{
    // updateColor reads the displayed opacity and colour, so the base call has to come before it.
    TSNodeRGBA::setOpacity(opacity);
    updateColor();
}

void TSSprite::setColor(const tsColorRGB8& color)
{
    TSNodeRGBA::setColor(color);
    updateColor();
}

void TSSprite::updateDisplayedOpacity(unsigned char parentOpacity)
{
    // Overridden so that a change coming down from the parent also reaches the corner colours.
    TSNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void TSSprite::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    TSNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void TSSprite::setOpacityModifyRGB(bool modify)
{
    if (m_opacityModifyRGB != modify) {
        m_opacityModifyRGB = modify;
        updateColor();
    }
}

bool TSSprite::isOpacityModifyRGB()
{
    return m_opacityModifyRGB;
}

// ------------------------------------------------------------ frames

void TSSprite::setDisplayFrame(TSSpriteFrame* frame)
{
    if (!frame) {
        return;
    }
    // Stored before setTextureRect below, which derives the corner offset from it.
    m_unflippedOffsetPositionFromCenter = frame->getOffset();
    TSTexture2D* texture = frame->getTexture();
    // In a batch setTexture does nothing, so there the frame has to come from the atlas texture;
    // only its rect, rotation and offset take effect.
    if (texture != m_texture) {
        setTexture(texture);
    }
    m_rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), m_rectRotated, frame->getOriginalSize());
}

// Compares by value, not by pointer: a different frame object with the same rect, GL texture name
// and offset counts as displayed. A missing texture is compared as name 0.
bool TSSprite::isFrameDisplayed(TSSpriteFrame* frame)
{
    if (!frame) {
        return false;
    }
    const unsigned int frameName = frame->getTexture() ? frame->getTexture()->getName() : 0;
    const unsigned int ownName = m_texture ? m_texture->getName() : 0;
    return frame->getRect().equals(m_rect) && frameName == ownName &&
           frame->getOffset().equals(m_unflippedOffsetPositionFromCenter);
}

TSSpriteFrame* TSSprite::displayFrame()
{
    // The sprite keeps its rect, offset and size in points, and they are handed over here in
    // pixels: at scale 2 a 30 x 40 rect is passed as 60 x 80.
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    return TSSpriteFrame::createWithTexture(
        m_texture,
        Rect(m_rect.origin.x * scale, m_rect.origin.y * scale, m_rect.size.width * scale,
             m_rect.size.height * scale),
        m_rectRotated,
        TSPoint(m_unflippedOffsetPositionFromCenter.x * scale, m_unflippedOffsetPositionFromCenter.y * scale),
        TSSize(m_contentSize.width * scale, m_contentSize.height * scale));
}

void TSSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex)
{
    TSAnimation* animation = TSAnimationCache::sharedAnimationCache()->animationByName(animationName);
    TSArray* frames = animation ? animation->getFrames() : nullptr;
    // An unknown animation, or one without frames, leaves the current image in place, as does an
    // index outside 0 to count - 1: with four frames, 0 to 3 are accepted.
    if (!frames || frameIndex < 0 || static_cast<unsigned int>(frameIndex) >= frames->count()) {
        return;
    }
    // Only the image is taken from the animation frame, not its delay. A null sprite frame is
    // ignored by setDisplayFrame.
    setDisplayFrame(static_cast<TSAnimationFrame*>(frames->objectAtIndex(frameIndex))->getSpriteFrame());
}

} // namespace tessera
