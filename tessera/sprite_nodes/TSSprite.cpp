/*
 * Draws a textured rectangle, either by itself or as one quad in a batch node's texture atlas. An
 * init method sets shader, texture and rect; setTextureRect then turns the rect into texture
 * coordinates, a trim offset and corner positions in m_sQuad. A self-drawn sprite keeps local
 * positions there, and draw hands them to GL. A batched sprite keeps positions in the batch's
 * space: transform setters only mark it dirty, and updateTransform later recomputes the corners
 * and passes the quad to the atlas. Colour changes write into the same quad. m_pobBatchNode
 * decides which of the two paths is taken.
 */
#include "sprite_nodes/TSSprite.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <utility>

#include "base/TSArray.h"
#include "base/TSDirector.h"
#include "platform/TSImage.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "sprite_nodes/TSSpriteBatchNode.h"
#include "sprite_nodes/TSSpriteFrame.h"
#include "sprite_nodes/TSSpriteFrameCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

namespace tessera {

namespace {

// Cache key of the fallback texture that setTexture looks up, and builds if the lookup fails, so
// sprites without a texture share one.
const char* const kWhiteTextureKey = "ts_2x2_white_image";

// Shared body of the create functions. The new sprite goes to the autorelease pool only after init
// succeeds; on failure nobody else holds it, so it is deleted directly and the caller gets null.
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

// A name that yields no frame ends as a null result, because createWithSpriteFrame checks for null
// before it allocates anything.
TSSprite* TSSprite::createWithSpriteFrameName(const char* spriteFrameName)
{
    TSSpriteFrame* frame = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    return createWithSpriteFrame(frame);
}

// Sets defaults only. Shader, texture and quad corners come from an init method, which is why the
// create functions run one before they hand out the sprite.
TSSprite::TSSprite()
    : m_pobTextureAtlas(nullptr), m_uAtlasIndex(kAtlasIndexNone), m_pobBatchNode(nullptr), m_bDirty(false),
      m_bRecursiveDirty(false), m_bHasChildren(false), m_bShouldBeHidden(false),
      m_transformToBatch(tsAffineTransformMakeIdentity()), m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_pobTexture(nullptr), m_obRect(), m_bRectRotated(false), m_obOffsetPosition(),
      m_obUnflippedOffsetPositionFromCenter(), m_sQuad(), m_bOpacityModifyRGB(true), m_bFlipX(false),
      m_bFlipY(false)
{
}

// The texture is the one reference released here. The batch node and the atlas are stored as plain
// pointers without a retain, so they must not be released.
TSSprite::~TSSprite()
{
    TS_SAFE_RELEASE(m_pobTexture);
}

// ------------------------------------------------------------ inits

bool TSSprite::init()
{
    return initWithTexture(nullptr, Rect());
}

// A null texture is a failure here, whereas init() passes null straight to the overload with a
// rect and so gets the white fallback texture from setTexture.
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
    // Must be cleared before setTexture below, which returns early for a batched sprite and would
    // leave the new texture unset.
    m_pobBatchNode = nullptr;
    m_bRecursiveDirty = false;
    setDirty(false);

    m_bOpacityModifyRGB = true;
    m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_bFlipX = m_bFlipY = false;

    TSNode::setAnchorPoint(TSPoint(0.5f, 0.5f));
    m_obOffsetPosition = TSPoint(0, 0);
    m_bHasChildren = false;

    std::memset(&m_sQuad, 0, sizeof(m_sQuad));
    // Full white leaves the texture's own colours unchanged when the shader multiplies by the
    // vertex colour.
    const tsColorRGBA8 white = {255, 255, 255, 255};
    m_sQuad.bl.colors = white;
    m_sQuad.br.colors = white;
    m_sQuad.tl.colors = white;
    m_sQuad.tr.colors = white;

    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor));

    // The texture has to be in place before setTextureRect, because setTextureCoords divides by
    // its pixel size.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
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
    // This sets up the sprite with an unrotated, untrimmed rect. setDisplayFrame then applies the
    // frame's rotation, offset and untrimmed size on top.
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
    if (m_pobBatchNode) {
        return;
    }
    // Null selects a shared 2 by 2 white texture, so the sprite still has something to bind and
    // shows as a plain coloured area. Four pixels of four bytes each make up the 16 bytes below.
    if (!texture) {
        TSTextureCache* cache = TSTextureCache::sharedTextureCache();
        texture = cache->textureForKey(kWhiteTextureKey);
        if (!texture) {
            static const unsigned char kWhite[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            TSImage* image = new TSImage();
            if (image->initWithImageData(kWhite, sizeof(kWhite), kImageFormatRawData, 2, 2, 8)) {
                texture = cache->addImage(image, kWhiteTextureKey);
            }
            image->release();
        }
    }
    // The sprite owns one reference to its texture, so the new one is retained and the old one
    // released. Setting the same texture again skips the block, which also leaves a blend function
    // chosen by the caller untouched.
    if (m_pobTexture != texture) {
        TS_SAFE_RETAIN(texture);
        TS_SAFE_RELEASE(m_pobTexture);
        m_pobTexture = texture;
        updateBlendFunc();
    }
}

TSTexture2D* TSSprite::getTexture()
{
    return m_pobTexture;
}

// Matches blending to the texture's alpha. Premultiplied texels already contain their alpha, so
// the source factor is GL_ONE and the vertex colour must be scaled by opacity as well; otherwise
// GL_SRC_ALPHA does that scaling during blending. A changed flag makes setOpacityModifyRGB refresh
// the quad's colours.
void TSSprite::updateBlendFunc()
{
    if (!m_pobTexture || !m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    } else {
        m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    }
}

void TSSprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

// Takes the rect and the untrimmed size in points. The order matters: setTextureCoords reads the
// rotation flag, and the offset below needs both the new content size and the new m_obRect.
void TSSprite::setTextureRect(const Rect& rect, bool rotated, const TSSize& untrimmedSize)
{
    m_bRectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    TSPoint relative = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX) {
        relative.x = -relative.x;
    }
    if (m_bFlipY) {
        relative.y = -relative.y;
    }
    // Centres the trimmed rect in the untrimmed size, then shifts it by the frame's offset. With
    // an untrimmed width of 100, a rect width of 60 and an offset of 5, x becomes 5 + 20 = 25;
    // flipped horizontally it becomes -5 + 20 = 15.
    m_obOffsetPosition.x = relative.x + (m_obContentSize.width - m_obRect.size.width) * 0.5f;
    m_obOffsetPosition.y = relative.y + (m_obContentSize.height - m_obRect.size.height) * 0.5f;

    // A batched quad needs batch-space corners, which updateTransform computes later; a self-drawn
    // one can take its local corners at once.
    if (m_pobBatchNode) {
        setDirty(true);
    } else {
        setSelfDrawnPositions();
    }
}

// Writes untransformed corners with z 0, relative to the sprite's own origin. setBatchNode calls
// this again when a sprite leaves its batch, because the quad may then still hold batch-space
// positions.
void TSSprite::setSelfDrawnPositions()
{
    const float x1 = m_obOffsetPosition.x;
    const float y1 = m_obOffsetPosition.y;
    const float x2 = x1 + m_obRect.size.width;
    const float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = {x1, y1, 0};
    m_sQuad.br.vertices = {x2, y1, 0};
    m_sQuad.tl.vertices = {x1, y2, 0};
    m_sQuad.tr.vertices = {x2, y2, 0};
}

void TSSprite::setVertexRect(const Rect& rect)
{
    m_obRect = rect;
}

// Turns a rect in points into texture coordinates between the corners of the quad. The rect is
// first scaled to pixels, since the texture size it is divided by is in pixels too.
void TSSprite::setTextureCoords(const Rect& rectInPoints)
{
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    const float x = rectInPoints.origin.x * scale;
    const float y = rectInPoints.origin.y * scale;
    const float width = rectInPoints.size.width * scale;
    const float height = rectInPoints.size.height * scale;

    // A batched sprite is drawn with the atlas's texture, so its coordinates must be relative to
    // that texture's size and not to m_pobTexture's. Without a texture the old coordinates stay.
    TSTexture2D* texture = m_pobBatchNode ? (m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr)
                                          : m_pobTexture;
    if (!texture) {
        return;
    }
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    float left, right, top, bottom;
    // In a rotated rect the sprite's width runs down the texture and its height runs across it.
    // For a rect at (32, 16) of 64 by 32 in a 256 by 128 texture at scale 1, right is (32 + 32) /
    // 256 = 0.25 and bottom is (16 + 64) / 128 = 0.625.
    if (m_bRectRotated) {
        left = x / atlasWidth;
        right = (x + height) / atlasWidth;
        top = y / atlasHeight;
        bottom = (y + width) / atlasHeight;
        // The axes are exchanged, so a horizontal flip has to swap top and bottom here, and a
        // vertical flip left and right.
        if (m_bFlipX) {
            std::swap(top, bottom);
        }
        if (m_bFlipY) {
            std::swap(left, right);
        }
        m_sQuad.bl.texCoords = {left, top};
        m_sQuad.br.texCoords = {left, bottom};
        m_sQuad.tl.texCoords = {right, top};
        m_sQuad.tr.texCoords = {right, bottom};
    } else {
        // The same rect stored unrotated gives left 0.125, right (32 + 64) / 256 = 0.375, top
        // 0.125 and bottom (16 + 32) / 128 = 0.375.
        left = x / atlasWidth;
        right = (x + width) / atlasWidth;
        top = y / atlasHeight;
        bottom = (y + height) / atlasHeight;
        if (m_bFlipX) {
            std::swap(left, right);
        }
        if (m_bFlipY) {
            std::swap(top, bottom);
        }
        m_sQuad.bl.texCoords = {left, bottom};
        m_sQuad.br.texCoords = {right, bottom};
        m_sQuad.tl.texCoords = {left, top};
        m_sQuad.tr.texCoords = {right, top};
    }
}

// ------------------------------------------------------------ batch node

TSSpriteBatchNode* TSSprite::getBatchNode()
{
    return m_pobBatchNode;
}

// Switches between the two drawing paths. Null drops the atlas and its index, clears the dirty
// flags and restores local corners; a batch node supplies its atlas, and the transform restarts
// from identity. The node is not retained.
void TSSprite::setBatchNode(TSSpriteBatchNode* batchNode)
{
    m_pobBatchNode = batchNode;
    if (!batchNode) {
        m_pobTextureAtlas = nullptr;
        m_uAtlasIndex = kAtlasIndexNone;
        m_bRecursiveDirty = false;
        setDirty(false);
        setSelfDrawnPositions();
    } else {
        m_transformToBatch = tsAffineTransformMakeIdentity();
        m_pobTextureAtlas = batchNode->getTextureAtlas();
    }
}

// Brings a dirty batched sprite's quad up to date. It reads the parent sprite's m_transformToBatch
// and m_bShouldBeHidden, so a parent must be updated before its children.
void TSSprite::updateTransform()
{
    if (isDirty()) {
        // Stays null when the parent is the batch node itself or no sprite; the sprite's own
        // transform is then used as its transform to the batch.
        TSSprite* parentSprite =
            (m_pParent && m_pParent != static_cast<TSNode*>(m_pobBatchNode)) ? dynamic_cast<TSSprite*>(m_pParent)
                                                                              : nullptr;
        if (!m_bVisible || (parentSprite && parentSprite->m_bShouldBeHidden)) {
            // The quad keeps its place in the atlas, so hiding collapses all four corners to one
            // point, which covers no pixels. The flag passes the hidden state on to child sprites.
            m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = m_sQuad.bl.vertices = {0, 0, 0};
            m_bShouldBeHidden = true;
        } else {
            m_bShouldBeHidden = false;
            if (!m_pParent || m_pParent == static_cast<TSNode*>(m_pobBatchNode) || !parentSprite) {
                m_transformToBatch = nodeToParentTransform();
            } else {
                // Applies the sprite's own transform first and the parent's second, which carries
                // local points through the parent into the batch's space.
                m_transformToBatch =
                    tsAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            }
            const AffineTransform& t = m_transformToBatch;
            const float x1 = m_obOffsetPosition.x;
            const float y1 = m_obOffsetPosition.y;
            const float x2 = x1 + m_obRect.size.width;
            const float y2 = y1 + m_obRect.size.height;
            const float z = m_fVertexZ;
            // Each corner goes through the affine transform on the CPU, because the quads of a
            // batch share one draw. With a = d = 2, b = c = 0, tx = 10 and ty = 20, the corner (5,
            // 3) lands at (20, 26).
            m_sQuad.bl.vertices = {t.a * x1 + t.c * y1 + t.tx, t.b * x1 + t.d * y1 + t.ty, z};
            m_sQuad.br.vertices = {t.a * x2 + t.c * y1 + t.tx, t.b * x2 + t.d * y1 + t.ty, z};
            m_sQuad.tl.vertices = {t.a * x1 + t.c * y2 + t.tx, t.b * x1 + t.d * y2 + t.ty, z};
            m_sQuad.tr.vertices = {t.a * x2 + t.c * y2 + t.tx, t.b * x2 + t.d * y2 + t.ty, z};
        }
        if (m_pobTextureAtlas) {
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        }
        // Clearing this flag lets markDirtyAfterTransformChange react to the next change.
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    TSNode::updateTransform();
}

// ------------------------------------------------------------ drawing

void TSSprite::draw()
{
    tsGLEnable(m_eGLServerState);
    if (m_pShaderProgram) {
        m_pShaderProgram->use();
        m_pShaderProgram->setUniformsForBuiltins();
    }
    tsGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    tsGLBindTexture2D(m_pobTexture ? m_pobTexture->getName() : 0);
    tsGLEnableVertexAttribs(kVertexAttribFlagPosColorTex);

    constexpr GLsizei kStride = sizeof(tsTexturedVertex3D);
    // The attribute pointers start at tl and four vertices are read one stride apart, so tl must
    // come first in the quad and the corners must lie in triangle-strip order. These are client
    // memory addresses, so no GL_ARRAY_BUFFER may be bound, or GL would take them as buffer
    // offsets.
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride, &m_sQuad.tl.vertices);
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kStride, &m_sQuad.tl.texCoords);
    // GL_TRUE maps the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, &m_sQuad.tl.colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++tsDrawCallCounter;
}

// ------------------------------------------------------------ transform setters

void TSSprite::markDirtyAfterTransformChange()
{
    // Does nothing without a batch. m_bRecursiveDirty makes repeated setters cheap: after
    // setPosition has marked the subtree, a following setRotation stops here until updateTransform
    // clears the flag.
    if (m_pobBatchNode && !m_bRecursiveDirty) {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren) {
            setDirtyRecursively(true);
        }
    }
}

// Child sprites build their batch transform from this one, so they go stale with it and are marked
// too. Children that are not sprites are passed over along with everything below them.
void TSSprite::setDirtyRecursively(bool value)
{
    m_bRecursiveDirty = value;
    setDirty(value);
    if (m_bHasChildren && m_pChildren) {
        for (TSObject* object : *m_pChildren) {
            if (TSSprite* child = dynamic_cast<TSSprite*>(object)) {
                child->setDirtyRecursively(true);
            }
        }
    }
}

void TSSprite::setPosition(const TSPoint& position)
{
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
    TSNode::setVisible(visible);
    markDirtyAfterTransformChange();
}

void TSSprite::setFlipX(bool flipX)
{
    if (m_bFlipX != flipX) {
        m_bFlipX = flipX;
        // The whole rect is applied again, not just the texture coordinates, because a flip also
        // mirrors the trim offset and so moves the corners.
        setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
    }
}

void TSSprite::setFlipY(bool flipY)
{
    if (m_bFlipY != flipY) {
        m_bFlipY = flipY;
        setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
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
    if (m_pobBatchNode) {
        // The cast is unchecked, so a child added to a batched sprite has to be a TSSprite itself.
        m_pobBatchNode->appendChild(static_cast<TSSprite*>(child));
        if (!m_bReorderChildDirty) {
            setReorderChildDirtyRecursively();
        }
    }
    TSNode::addChild(child, zOrder, tag);
    m_bHasChildren = true;
}

// An unchanged z order returns early, so the child keeps its place among its siblings. The dirty
// marks are set only once until the flag is cleared.
void TSSprite::reorderChild(TSNode* child, int zOrder)
{
    if (!child || zOrder == child->getZOrder()) {
        return;
    }
    if (m_pobBatchNode && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    TSNode::reorderChild(child, zOrder);
}

void TSSprite::removeChild(TSNode* child, bool cleanup)
{
    if (m_pobBatchNode && child) {
        // Runs before the base class drops the child, which may give up the last reference to it.
        m_pobBatchNode->removeSpriteFromAtlas(static_cast<TSSprite*>(child));
    }
    TSNode::removeChild(child, cleanup);
}

void TSSprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_pobBatchNode && m_pChildren) {
        // The batch node is told about the child sprites first, while the child array is still
        // filled.
        for (TSObject* object : *m_pChildren) {
            if (TSSprite* child = dynamic_cast<TSSprite*>(object)) {
                m_pobBatchNode->removeSpriteFromAtlas(child);
            }
        }
    }
    TSNode::removeAllChildrenWithCleanup(cleanup);
    m_bHasChildren = false;
}

void TSSprite::sortAllChildren()
{
    // A clean flag ends the descent here, so a change deeper down is reached only if the sprites
    // above it are marked as well; setReorderChildDirtyRecursively does that.
    if (!m_bReorderChildDirty) {
        return;
    }
    TSNode::sortAllChildren();
    // In a batch the children's own children are sorted here too.
    if (m_pobBatchNode && m_pChildren) {
        TSObject** items = m_pChildren->data->arr;
        const unsigned int count = m_pChildren->data->num;
        for (unsigned int i = 0; i < count; ++i) {
            static_cast<TSNode*>(items[i])->sortAllChildren();
        }
    }
}

// Marks this sprite and the sprites above it, up to the batch node. Each marked parent climbs
// further itself, and the early return stops the walk from repeating work on sprites already
// marked.
void TSSprite::setReorderChildDirtyRecursively()
{
    if (m_bReorderChildDirty) {
        return;
    }
    m_bReorderChildDirty = true;
    TSNode* node = m_pParent;
    while (node && node != static_cast<TSNode*>(m_pobBatchNode)) {
        if (TSSprite* sprite = dynamic_cast<TSSprite*>(node)) {
            sprite->setReorderChildDirtyRecursively();
        }
        node = node->getParent();
    }
}

// ------------------------------------------------------------ colour

void TSSprite::updateColor()
{
    tsColorRGBA8 color = {m_sDisplayedColor.r, m_sDisplayedColor.g, m_sDisplayedColor.b, m_cDisplayedOpacity};
    // Premultiplied colours need opacity in the RGB channels as well. A red of 200 at opacity 128
    // gives 200 * 128 / 255 = 100.4, cut to 100.
    if (m_bOpacityModifyRGB) {
        const float f = m_cDisplayedOpacity / 255.0f;
        color.r = static_cast<unsigned char>(color.r * f);
        color.g = static_cast<unsigned char>(color.g * f);
        color.b = static_cast<unsigned char>(color.b * f);
    }
    m_sQuad.bl.colors = color;
    m_sQuad.br.colors = color;
    m_sQuad.tl.colors = color;
    m_sQuad.tr.colors = color;

    if (m_pobBatchNode) {
        // With a place in the atlas the new colours are passed on at once; without one the sprite
        // is marked dirty, so that updateTransform handles the quad.
        if (m_uAtlasIndex != kAtlasIndexNone) {
            if (m_pobTextureAtlas) {
                m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
            }
        } else {
            setDirty(true);
        }
    }
}

// updateColor reads the displayed colour and opacity, so here and in the three methods below it
// must follow the base class call.
void TSSprite::setOpacity(unsigned char opacity)
{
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
    if (m_bOpacityModifyRGB != modify) {
        m_bOpacityModifyRGB = modify;
        updateColor();
    }
}

bool TSSprite::isOpacityModifyRGB()
{
    return m_bOpacityModifyRGB;
}

// ------------------------------------------------------------ frames

void TSSprite::setDisplayFrame(TSSpriteFrame* frame)
{
    if (!frame) {
        return;
    }
    // Has to be stored before setTextureRect, which derives the corner offset from it.
    m_obUnflippedOffsetPositionFromCenter = frame->getOffset();
    TSTexture2D* texture = frame->getTexture();
    // Skipped for an unchanged texture. For a batched sprite setTexture ignores the call, so the
    // frame's rect is then read against the atlas's texture.
    if (texture != m_pobTexture) {
        setTexture(texture);
    }
    m_bRectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), m_bRectRotated, frame->getOriginalSize());
}

// Compares rect, GL texture name and offset; rotation and untrimmed size play no part. A missing
// texture counts as name 0 on either side.
bool TSSprite::isFrameDisplayed(TSSpriteFrame* frame)
{
    if (!frame) {
        return false;
    }
    const unsigned int frameName = frame->getTexture() ? frame->getTexture()->getName() : 0;
    const unsigned int ownName = m_pobTexture ? m_pobTexture->getName() : 0;
    return frame->getRect().equals(m_obRect) && frameName == ownName &&
           frame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

// Builds a new frame from the current state. The values are multiplied back to pixels because
// createWithTexture expects pixels and divides by the same factor: at scale 2 a width of 50 points
// goes in as 100 and comes out as 50.
TSSpriteFrame* TSSprite::displayFrame()
{
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    return TSSpriteFrame::createWithTexture(
        m_pobTexture,
        Rect(m_obRect.origin.x * scale, m_obRect.origin.y * scale, m_obRect.size.width * scale,
             m_obRect.size.height * scale),
        m_bRectRotated,
        TSPoint(m_obUnflippedOffsetPositionFromCenter.x * scale, m_obUnflippedOffsetPositionFromCenter.y * scale),
        TSSize(m_obContentSize.width * scale, m_obContentSize.height * scale));
}

void TSSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex)
{
    // No animation can be looked up yet: nothing changes.
    (void)animationName;
    (void)frameIndex;
}

} // namespace tessera
