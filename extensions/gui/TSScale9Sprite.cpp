/*
 * Draws an image at any size by cutting a region of its texture into nine slices, all children of
 * one batch node. updateWithBatchNode makes the cut, and the init functions, setSpriteFrame,
 * setCapInsets and the four inset setters lead to it. It gives the node the region's size and
 * marks the positions dirty; the next visit then lets updatePositions place the slices and stretch
 * the edges and centre. Until an image has been given there are no slices to lay out or colour.
 */
#include "gui/TSScale9Sprite.h"

#include <algorithm>

#include "gui/layoutNumbers.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteBatchNode.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTexture2D.h"

namespace tessera {
namespace extension {

namespace {

// The nine slices share one batch node: one quad each.
constexpr unsigned int kSliceCapacity = 9;

/** The insets cut back to a region of `width` x `height`: nothing reaches outside it. */
Rect clampedToRegion(const Rect& insets, float width, float height)
{
    // The origin is clamped first because it decides how much width and height is left. In a 100 x
    // 40 region, insets of x 80, y 10, width 50, height 20 become x 80, y 10, width 20, height 20,
    // which leaves the right column 0 wide and the bottom row 10 high.
    const float w = std::max(width, 0.0f);
    const float h = std::max(height, 0.0f);
    const float x = std::min(std::max(insets.origin.x, 0.0f), w);
    const float y = std::min(std::max(insets.origin.y, 0.0f), h);
    return Rect(x, y, std::min(std::max(insets.size.width, 0.0f), w - x),
                std::min(std::max(insets.size.height, 0.0f), h - y));
}

} // namespace

TSScale9Sprite::TSScale9Sprite()
    : m_insetLeft(0), m_insetTop(0), m_insetRight(0), m_insetBottom(0), m_spritesGenerated(false),
      m_spriteFrameRotated(false), m_positionsAreDirty(false), m_scale9Image(nullptr), m_topLeft(nullptr),
      m_top(nullptr), m_topRight(nullptr), m_left(nullptr), m_centre(nullptr), m_right(nullptr),
      m_bottomLeft(nullptr), m_bottom(nullptr), m_bottomRight(nullptr), m_opacityModifyRGB(false),
      m_opacity(255), m_color{255, 255, 255}
{
}

TSScale9Sprite::~TSScale9Sprite()
{
    releaseSlices();
    if (m_scale9Image) {
        m_scale9Image->release();
    }
}

// Gives up the references that updateWithBatchNode took when it created the slices. The pointers
// are cleared too, so a second call does nothing and updatePositions can tell that no slices
// exist.
void TSScale9Sprite::releaseSlices()
{
    TSSprite** slices[] = {&m_topLeft, &m_top,        &m_topRight, &m_left,       &m_centre,
                           &m_right,   &m_bottomLeft, &m_bottom,   &m_bottomRight};
    for (TSSprite** slice : slices) {
        if (*slice) {
            (*slice)->release();
            *slice = nullptr;
        }
    }
}

TSScale9Sprite* TSScale9Sprite::create()
{
    TSScale9Sprite* sprite = new TSScale9Sprite();
    if (!sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool TSScale9Sprite::init()
{
    return TSNodeRGBA::init() && initWithBatchNode(nullptr, RectZero, RectZero);
}

TSSize TSScale9Sprite::getOriginalSize()
{
    return m_originalSize;
}

TSSize TSScale9Sprite::getPreferredSize()
{
    return m_preferredSize;
}

void TSScale9Sprite::setPreferredSize(TSSize size)
{
    setContentSize(size);
    m_preferredSize = size;
}

Rect TSScale9Sprite::getCapInsets()
{
    return m_capInsets;
}

// Cuts the current image again with the same region and rotation, which replaces all nine slice
// sprites. Without an image the insets are dropped, not kept for a later one.
void TSScale9Sprite::setCapInsets(Rect capInsets)
{
    if (!m_scale9Image) {
        return;
    }
    // A new cut sets the region's size; the size the node was given stays.
    const TSSize contentSize = m_contentSize;
    updateWithBatchNode(m_scale9Image, m_spriteRect, m_spriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

float TSScale9Sprite::getInsetLeft()
{
    return m_insetLeft;
}

// Each inset setter recuts at once from all four distances. With left set to 10 and the others
// still 0 on a region 100 wide, the centre runs to the right edge and the right column is 0 wide
// until the right inset is set.
void TSScale9Sprite::setInsetLeft(float insetLeft)
{
    m_insetLeft = insetLeft;
    updateCapInset();
}

float TSScale9Sprite::getInsetTop()
{
    return m_insetTop;
}

void TSScale9Sprite::setInsetTop(float insetTop)
{
    m_insetTop = insetTop;
    updateCapInset();
}

float TSScale9Sprite::getInsetRight()
{
    return m_insetRight;
}

void TSScale9Sprite::setInsetRight(float insetRight)
{
    m_insetRight = insetRight;
    updateCapInset();
}

float TSScale9Sprite::getInsetBottom()
{
    return m_insetBottom;
}

void TSScale9Sprite::setInsetBottom(float insetBottom)
{
    m_insetBottom = insetBottom;
    updateCapInset();
}

void TSScale9Sprite::updateCapInset()
{
    Rect insets;
    // Turns distances from the edges into the centre rectangle: a 100 x 60 region with left 10,
    // top 5, right 20 and bottom 15 gives x 10, y 5, width 70, height 40.
    if (m_insetLeft != 0 || m_insetTop != 0 || m_insetRight != 0 || m_insetBottom != 0) {
        // The cap insets are cut in the region as shown, rotated in its texture or not.
        insets = Rect(m_insetLeft, m_insetTop, m_spriteRect.size.width - m_insetLeft - m_insetRight,
                      m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

// A null batch node counts as success: that is how init makes a node without an image. With a
// batch node, a refusal by updateWithBatchNode is passed on as false. The anchor is set to the
// middle here and not in updateWithBatchNode, so a later change of image or insets leaves a
// caller's anchor alone.
bool TSScale9Sprite::initWithBatchNode(TSSpriteBatchNode* batchNode, Rect rect, bool rotated, Rect capInsets)
{
    if (batchNode) {
        if (!updateWithBatchNode(batchNode, rect, rotated, capInsets)) {
            return false;
        }
        setAnchorPoint(TSPoint(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

bool TSScale9Sprite::initWithBatchNode(TSSpriteBatchNode* batchNode, Rect rect, Rect capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool TSScale9Sprite::initWithFile(const char* file, Rect rect, Rect capInsets)
{
    TSSpriteBatchNode* batchNode = TSSpriteBatchNode::create(file, kSliceCapacity);
    if (!batchNode) {
        return false;
    }
    return initWithBatchNode(batchNode, rect, capInsets);
}

bool TSScale9Sprite::initWithFile(const char* file, Rect rect)
{
    return initWithFile(file, rect, RectZero);
}

bool TSScale9Sprite::initWithFile(Rect capInsets, const char* file)
{
    return initWithFile(file, RectZero, capInsets);
}

bool TSScale9Sprite::initWithFile(const char* file)
{
    return initWithFile(file, RectZero, RectZero);
}

bool TSScale9Sprite::initWithSpriteFrame(TSSpriteFrame* spriteFrame, Rect capInsets)
{
    if (!spriteFrame) {
        return false;
    }
    TSSpriteBatchNode* batchNode = TSSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kSliceCapacity);
    if (!batchNode) {
        return false;
    }
    return initWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool TSScale9Sprite::initWithSpriteFrame(TSSpriteFrame* spriteFrame)
{
    return initWithSpriteFrame(spriteFrame, RectZero);
}

bool TSScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName, Rect capInsets)
{
    if (!spriteFrameName) {
        return false;
    }
    TSSpriteFrame* frame = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    if (!frame) {
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool TSScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName)
{
    return initWithSpriteFrameName(spriteFrameName, RectZero);
}

// The checks come before the first change, so a refused batch node leaves the old image and slices
// in place. The region's size is given as shown, even when it is stored rotated.
bool TSScale9Sprite::updateWithBatchNode(TSSpriteBatchNode* batchNode, Rect rect, bool rotated, Rect capInsets)
{
    // A batch node made without an image holds an empty texture: nothing to
    // cut. One that belongs to another parent is not ours to take.
    TSTexture2D* texture = batchNode ? batchNode->getTexture() : nullptr;
    if (!texture || texture->getName() == 0 || (batchNode->getParent() && batchNode->getParent() != this)) {
        return false;
    }

    const unsigned char opacity = getOpacity();
    const tsColorRGB8 color = getColor();
    m_spriteFrameRotated = rotated;

    // The node's own reference keeps the image alive here when the same batch node is being cut
    // again, as setCapInsets does. All children of the node go, including ones a caller added.
    removeAllChildrenWithCleanup(true);
    releaseSlices();
    if (batchNode != m_scale9Image) {
        batchNode->retain();
        if (m_scale9Image) {
            m_scale9Image->release();
        }
        m_scale9Image = batchNode;
    }
    m_scale9Image->removeAllChildrenWithCleanup(true);

    // Kept as requested for getCapInsets; the cut uses m_capInsetsInternal, which has the default
    // filled in and is clamped.
    m_capInsets = capInsets;
    if (rect.equals(RectZero)) {
        const TSSize whole = texture->getContentSize();
        rect = Rect(0, 0, whole.width, whole.height);
    }
    m_spriteRect = rect;
    m_originalSize = rect.size;
    m_preferredSize = m_originalSize;

    const float width = rect.size.width;
    const float height = rect.size.height;
    Rect insets = capInsets;
    // Zero insets mean thirds: a 30 x 60 region gets a centre of x 10, y 20, width 10, height 20.
    if (insets.equals(RectZero)) {
        insets = Rect(width / 3, height / 3, width / 3, height / 3);
    }
    m_capInsetsInternal = clampedToRegion(insets, width, height);

    // Columns and rows of the cut, in the region as shown: y grows downwards from its top edge.
    const float leftWidth = m_capInsetsInternal.origin.x;
    const float centreWidth = m_capInsetsInternal.size.width;
    const float topHeight = m_capInsetsInternal.origin.y;
    const float centreHeight = m_capInsetsInternal.size.height;
    const float columnX[3] = {0, leftWidth, leftWidth + centreWidth};
    const float columnWidth[3] = {leftWidth, centreWidth, width - (leftWidth + centreWidth)};
    const float rowY[3] = {0, topHeight, topHeight + centreHeight};
    const float rowHeight[3] = {topHeight, centreHeight, height - (topHeight + centreHeight)};

    struct Slice {
        TSSprite* TSScale9Sprite::*sprite;
        int column;
        int row;
        int tag;
        int zOrder;
    };
    // Added in drawing order: the centre, the edges over it, the corners over those.
    static const Slice slices[] = {
        {&TSScale9Sprite::m_centre, 1, 1, 0, 0},      {&TSScale9Sprite::m_top, 1, 0, 1, 1},
        {&TSScale9Sprite::m_bottom, 1, 2, 4, 1},      {&TSScale9Sprite::m_left, 0, 1, 2, 1},
        {&TSScale9Sprite::m_right, 2, 1, 3, 1},       {&TSScale9Sprite::m_topLeft, 0, 0, 6, 2},
        {&TSScale9Sprite::m_topRight, 2, 0, 5, 2},    {&TSScale9Sprite::m_bottomLeft, 0, 2, 8, 2},
        {&TSScale9Sprite::m_bottomRight, 2, 2, 7, 2},
    };
    for (const Slice& slice : slices) {
        // Example for a rotated 30 x 60 region stored at (100, 50) and cut into thirds: the top
        // left slice has x 0, y 0, w 10, h 20, so it is read from (100 + 60 - 0 - 20, 50 + 0) =
        // (140, 50). The bottom left slice has y 40 and is read from (100, 50).
        const float x = columnX[slice.column];
        const float y = rowY[slice.row];
        const float w = columnWidth[slice.column];
        const float h = rowHeight[slice.row];
        // A region stored turned a quarter clockwise: the shown top row is the
        // stored right column, the shown left column the stored top row.
        const Rect textureRect = rotated ? Rect(rect.origin.x + height - y - h, rect.origin.y + x, w, h)
                                         : Rect(rect.origin.x + x, rect.origin.y + y, w, h);
        // The reference from new belongs to the member pointer, apart from the batch node's hold
        // on its child; releaseSlices gives it up.
        auto* sprite = new TSSprite();
        sprite->initWithTexture(texture, textureRect, rotated);
        this->*slice.sprite = sprite;
        m_scale9Image->addChild(sprite, slice.zOrder, slice.tag);
    }

    setContentSize(rect.size);
    addChild(m_scale9Image);

    if (m_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    m_spritesGenerated = true;
    return true;
}

// The new frame starts with a cut into thirds. The four insets are zeroed directly, not through
// their setters, since each setter would rebuild the slices again.
void TSScale9Sprite::setSpriteFrame(TSSpriteFrame* spriteFrame)
{
    if (!spriteFrame) {
        return;
    }
    TSSpriteBatchNode* batchNode = TSSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kSliceCapacity);
    if (!batchNode) {
        return;
    }
    updateWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), RectZero);
    m_insetLeft = 0;
    m_insetTop = 0;
    m_insetRight = 0;
    m_insetBottom = 0;
}

void TSScale9Sprite::setContentSize(const TSSize& contentSize)
{
    TSNode::setContentSize(contentSize);
    m_positionsAreDirty = true;
}

void TSScale9Sprite::visit()
{
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
    TSNode::visit();
}

void TSScale9Sprite::updatePositions()
{
    if (!m_topLeft || !m_topRight || !m_bottomRight || !m_bottomLeft || !m_centre) {
        return;
    }
    const TSSize& centre = m_centre->getContentSize();
    // The corners keep their size and the centre takes the rest. A 30 x 30 region cut into thirds
    // and shown at 100 x 50 has 80 x 30 to fill, so the scales are 8 and 3, rightX is 90 and topY
    // is 40.
    const float sizableWidth =
        m_contentSize.width - m_topLeft->getContentSize().width - m_topRight->getContentSize().width;
    const float sizableHeight =
        m_contentSize.height - m_topLeft->getContentSize().height - m_bottomRight->getContentSize().height;
    // A centre without width or height has nothing to stretch: the middle
    // stays empty and the outer slices still reach the node's edges. A size
    // smaller than the corners gives negative scales: the slices overlap.
    const float horizontalScale = centre.width != 0 ? ui::finiteLength(sizableWidth / centre.width) : 0;
    const float verticalScale = centre.height != 0 ? ui::finiteLength(sizableHeight / centre.height) : 0;
    const float leftWidth = m_bottomLeft->getContentSize().width;
    const float bottomHeight = m_bottomLeft->getContentSize().height;
    const float rightX = leftWidth + sizableWidth;
    const float topY = bottomHeight + sizableHeight;

    // The nine are built together: with these five, the edges exist too.
    TSSprite* slices[] = {m_bottomLeft, m_bottomRight, m_topLeft, m_topRight, m_left,
                          m_right,      m_top,         m_bottom,  m_centre};
    for (TSSprite* slice : slices) {
        // With the anchor at the lower left corner, a position is where a slice starts, and a
        // positive scale grows it right and up from there.
        slice->setAnchorPoint(TSPoint(0, 0));
    }
    m_bottomLeft->setPosition(TSPoint(0, 0));
    m_bottomRight->setPosition(TSPoint(rightX, 0));
    m_topLeft->setPosition(TSPoint(0, topY));
    m_topRight->setPosition(TSPoint(rightX, topY));
    m_left->setPosition(TSPoint(0, bottomHeight));
    // The side edges stretch only in height, and the top and bottom edges only in width, which
    // keeps a border's thickness.
    m_left->setScaleY(verticalScale);
    m_right->setPosition(TSPoint(rightX, bottomHeight));
    m_right->setScaleY(verticalScale);
    m_bottom->setPosition(TSPoint(leftWidth, 0));
    m_bottom->setScaleX(horizontalScale);
    m_top->setPosition(TSPoint(leftWidth, topY));
    m_top->setScaleX(horizontalScale);
    m_centre->setPosition(TSPoint(leftWidth, bottomHeight));
    m_centre->setScaleX(horizontalScale);
    m_centre->setScaleY(verticalScale);
}

template <typename Apply>
void TSScale9Sprite::forEachSlice(Apply apply)
{
    // Goes through the batch node's children, not the nine members, and skips any that has no
    // colour and opacity interface. Without an image or a child list it does nothing.
    TSArray* children = m_scale9Image ? m_scale9Image->getChildren() : nullptr;
    if (!children) {
        return;
    }
    for (TSObject* child : *children) {
        if (auto* rgba = dynamic_cast<TSRGBAProtocol*>(child)) {
            apply(rgba);
        }
    }
}

unsigned char TSScale9Sprite::getOpacity()
{
    return m_opacity;
}

// An image must be set first: without one the value is not stored, and getOpacity keeps its former
// answer. setColor and setOpacityModifyRGB follow the same rule.
void TSScale9Sprite::setOpacity(unsigned char opacity)
{
    if (!m_scale9Image) {
        return;
    }
    m_opacity = opacity;
    forEachSlice([opacity](TSRGBAProtocol* slice) { slice->setOpacity(opacity); });
}

void TSScale9Sprite::updateDisplayedOpacity(unsigned char parentOpacity)
{
    TSNodeRGBA::updateDisplayedOpacity(parentOpacity);
    setOpacity(parentOpacity);
}

const tsColorRGB8& TSScale9Sprite::getColor()
{
    return m_color;
}

void TSScale9Sprite::setColor(const tsColorRGB8& color)
{
    if (!m_scale9Image) {
        return;
    }
    m_color = color;
    // forEachSlice calls the lambda before it returns, so the captured reference does not outlive
    // the caller's colour.
    forEachSlice([&color](TSRGBAProtocol* slice) { slice->setColor(color); });
}

void TSScale9Sprite::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    TSNodeRGBA::updateDisplayedColor(parentColor);
    setColor(parentColor);
}

void TSScale9Sprite::setOpacityModifyRGB(bool value)
{
    if (!m_scale9Image) {
        return;
    }
    m_opacityModifyRGB = value;
    forEachSlice([value](TSRGBAProtocol* slice) { slice->setOpacityModifyRGB(value); });
}

bool TSScale9Sprite::isOpacityModifyRGB()
{
    return m_opacityModifyRGB;
}

} // namespace extension
} // namespace tessera
