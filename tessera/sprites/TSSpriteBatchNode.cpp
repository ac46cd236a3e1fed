/*
 * Batches sprites so that a whole tree goes out in one drawQuads call. Adding a sprite reserves
 * room, gives it and its sprite descendants slots at the end, and marks the order stale; visit
 * then sorts the tree, swaps slots into drawing order and draws. A sprite's atlas index, its place
 * in m_descendants and its quad's slot have to move together. A successful initWithTexture must
 * come before sprites are added.
 */
#include "sprites/TSSpriteBatchNode.h"

#include "core/TSArray.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "sprites/TSSprite.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

namespace tessera {

namespace {

/** The sprite and its sprite descendants. */
unsigned int countSprites(TSSprite* sprite)
{
    // This is the same walk that appendSprite makes, so the room reserved matches the slots taken.
    // A sprite with two sprite children and one plain node gives 3; whatever hangs below the plain
    // node is skipped.
    unsigned int count = 1;
    if (TSArray* children = sprite->getChildren()) {
        for (TSObject* object : *children) {
            if (auto* child = dynamic_cast<TSSprite*>(object)) {
                count += countSprites(child);
            }
        }
    }
    return count;
}

} // namespace

TSSpriteBatchNode* TSSpriteBatchNode::createWithTexture(TSTexture2D* texture, unsigned int capacity)
{
    auto* node = new TSSpriteBatchNode();
    if (!node->initWithTexture(texture, capacity)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

TSSpriteBatchNode* TSSpriteBatchNode::create(const char* fileImage, unsigned int capacity)
{
    return createWithTexture(TSTextureCache::sharedTextureCache()->addImage(fileImage), capacity);
}

TSSpriteBatchNode::TSSpriteBatchNode()
    : m_textureAtlas(nullptr), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, m_descendants(nullptr)
{
}

TSSpriteBatchNode::~TSSpriteBatchNode()
{
    // Sprites that outlive the node must not keep pointing at it.
    if (m_descendants) {
        for (TSObject* object : *m_descendants) {
            static_cast<TSSprite*>(object)->setBatchNode(nullptr);
        }
    }
    TS_SAFE_RELEASE(m_textureAtlas);
    TS_SAFE_RELEASE(m_descendants);
}

bool TSSpriteBatchNode::init()
{
    auto* texture = new TSTexture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool TSSpriteBatchNode::initWithTexture(TSTexture2D* texture, unsigned int capacity)
{
    if (!texture) {
        return false;
    }
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    if (capacity == 0) {
        capacity = kDefaultCapacity;
    }
    // The new atlas is complete before the old one is released, so a failed call leaves the former
    // atlas and lists in place.
    auto* atlas = new TSTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    TS_SAFE_RELEASE(m_textureAtlas);
    m_textureAtlas = atlas;
    updateBlendFunc();

    TS_SAFE_RELEASE(m_children);
    m_children = new TSArray();
    m_children->initWithCapacity(capacity);
    TS_SAFE_RELEASE(m_descendants);
    m_descendants = new TSArray();
    m_descendants->initWithCapacity(capacity);

    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor));
    return true;
}

// ---------------------------------------------------------------------------
// Texture and blending

TSTexture2D* TSSpriteBatchNode::getTexture()
{
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void TSSpriteBatchNode::setTexture(TSTexture2D* texture)
{
    if (m_textureAtlas) {
        m_textureAtlas->setTexture(texture);
        updateBlendFunc();
    }
}

void TSSpriteBatchNode::updateBlendFunc()
{
    TSTexture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha()) {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

// ---------------------------------------------------------------------------
// Children

void TSSpriteBatchNode::addChild(TSNode* child, int zOrder, int tag)
{
    auto* sprite = dynamic_cast<TSSprite*>(child);
    // Room for the whole subtree is secured before the base class links the child, so a refusal
    // leaves the tree unchanged. The same check in appendChild serves its direct callers.
    if (!sprite || !reserveQuads(countSprites(sprite))) {
        return;
    }
    TSNode::addChild(child, zOrder, tag);
    appendChild(sprite);
}

bool TSSpriteBatchNode::reserveQuads(unsigned int count)
{
    const unsigned int needed = m_textureAtlas->getTotalQuads() + count;
    unsigned int capacity = m_textureAtlas->getCapacity();
    if (needed <= capacity) {
        return true;
    }
    // The steps appends one at a time would take, in one resize.
    while (capacity < needed) {
        // The added 1 keeps small capacities growing: 1 * 4 / 3 stays 1 in integer arithmetic, (1
        // + 1) * 4 / 3 gives 2. With 29 slots full and 12 more wanted, needed is 41 and the steps
        // are 40, then 54.
        capacity = (capacity + 1) * 4 / 3;
    }
    return m_textureAtlas->resizeCapacity(capacity);
}

bool TSSpriteBatchNode::appendChild(TSSprite* sprite)
{
    if (!sprite || !reserveQuads(countSprites(sprite))) {
        return false;
    }
    appendSprite(sprite);
    return true;
}

// Places a parent ahead of all its descendants, whatever their z order; the dirty flag makes
// sortAllChildren correct that before drawing. Callers must have reserved the room, because the
// outcome of insertQuad is not looked at.
void TSSpriteBatchNode::appendSprite(TSSprite* sprite)
{
    m_reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    m_descendants->addObject(sprite);
    const unsigned int index = m_descendants->count() - 1;
    sprite->setAtlasIndex(index);
    const tsTexturedQuad quad = sprite->getQuad();
    m_textureAtlas->insertQuad(&quad, index);

    if (TSArray* children = sprite->getChildren()) {
        for (TSObject* object : *children) {
            if (auto* child = dynamic_cast<TSSprite*>(object)) {
                appendSprite(child);
            }
        }
    }
}

void TSSpriteBatchNode::removeChild(TSNode* child, bool cleanup)
{
    if (!child || !m_children || !m_children->containsObject(child)) {
        return;
    }
    // The cast holds because addChild lets only sprites in. Slots are given up first, since the
    // base call may drop the last reference to the child.
    removeSpriteFromAtlas(static_cast<TSSprite*>(child));
    TSNode::removeChild(child, cleanup);
}

void TSSpriteBatchNode::removeSpriteFromAtlas(TSSprite* sprite)
{
    if (!sprite || sprite->getBatchNode() != this) {
        return;
    }
    m_textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);

    const unsigned int index = m_descendants->indexOfObject(sprite);
    if (index != TS_INVALID_INDEX) {
        m_descendants->removeObjectAtIndex(index);
        TSObject** items = m_descendants->data->arr;
        const unsigned int count = m_descendants->count();
        // Later entries have moved down by one and their stored indices must follow: with slots 0
        // to 3 in use, taking out slot 1 turns 2 and 3 into 1 and 2. The order is unchanged, so no
        // new sort is needed.
        for (unsigned int i = index; i < count; ++i) {
            auto* later = static_cast<TSSprite*>(items[i]);
            later->setAtlasIndex(later->getAtlasIndex() - 1);
        }
    }

    // Descendants go after the shift, so the index each one reports is already its current slot.
    if (TSArray* children = sprite->getChildren()) {
        for (TSObject* object : *children) {
            if (auto* child = dynamic_cast<TSSprite*>(object)) {
                removeSpriteFromAtlas(child);
            }
        }
    }
}

void TSSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!m_descendants) {
        return;
    }
    for (TSObject* object : *m_descendants) {
        static_cast<TSSprite*>(object)->setBatchNode(nullptr);
    }
    TSNode::removeAllChildrenWithCleanup(cleanup);
    m_descendants->removeAllObjects();
    m_textureAtlas->removeAllQuads();
}

void TSSpriteBatchNode::reorderChild(TSNode* child, int zOrder)
{
    if (!child || zOrder == child->getZOrder()) {
        return;
    }
    TSNode::reorderChild(child, zOrder);
}

// ---------------------------------------------------------------------------
// Atlas order

void TSSpriteBatchNode::sortAllChildren()
{
    if (!m_reorderChildDirty) {
        return;
    }
    // Sorting comes first for all children and numbering second, because updateAtlasIndex takes
    // siblings as they come and never compares them. The one index runs on from child to child.
    TSNode::sortAllChildren();
    const unsigned int count = m_children ? m_children->count() : 0;
    if (count > 0) {
        TSObject** children = m_children->data->arr;
        for (unsigned int i = 0; i < count; ++i) {
            static_cast<TSNode*>(children[i])->sortAllChildren();
        }
        unsigned int index = 0;
        for (unsigned int i = 0; i < count; ++i) {
            updateAtlasIndex(static_cast<TSSprite*>(children[i]), &index);
        }
    }
    m_reorderChildDirty = false;
}

void TSSpriteBatchNode::updateAtlasIndex(TSSprite* sprite, unsigned int* index)
{
    TSArray* children = sprite->getChildren();
    bool placed = false;
    if (children) {
        // Children with negative z order come before their parent, the others after it.
        for (TSObject* object : *children) {
            auto* child = dynamic_cast<TSSprite*>(object);
            if (!child) {
                continue;
            }
            // Children with z order -1, 0 and 2 give the slots child -1, parent, child 0, child 2:
            // the first child that is not negative puts the parent in just ahead of itself.
            if (!placed && child->getZOrder() >= 0) {
                placeInAtlas(sprite, index);
                placed = true;
            }
            updateAtlasIndex(child, index);
        }
    }
    // Still unplaced when there are no sprite children or all of them are negative, so the parent
    // comes last.
    if (!placed) {
        placeInAtlas(sprite, index);
    }
}

// Slots below *index are final, so each call is one step of a selection sort. To turn A, B, C into
// C, A, B: C swaps with A, giving C, B, A; then A, now in slot 2, swaps with B; B is then in place
// already.
void TSSpriteBatchNode::placeInAtlas(TSSprite* sprite, unsigned int* index)
{
    const unsigned int oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*index);
    sprite->setArrivalOrder(0);
    if (oldIndex != *index) {
        swapSlots(oldIndex, *index);
    }
    ++*index;
}

void TSSpriteBatchNode::swapSlots(unsigned int oldIndex, unsigned int newIndex)
{
    const unsigned int count = m_descendants->count();
    if (oldIndex >= count || newIndex >= count || oldIndex >= m_textureAtlas->getTotalQuads() ||
        newIndex >= m_textureAtlas->getTotalQuads()) {
        return;
    }
    TSObject** sprites = m_descendants->data->arr;
    // Through getQuads, which marks the atlas changed: the new order is uploaded at the next draw.
    tsTexturedQuad* quads = m_textureAtlas->getQuads();

    TSObject* keptSprite = sprites[oldIndex];
    const tsTexturedQuad keptQuad = quads[oldIndex];
    // The displaced sprite learns its new slot here; the other got its index in placeInAtlas.
    // Pointers only trade places in the raw array, so reference counts stay as they are.
    static_cast<TSSprite*>(sprites[newIndex])->setAtlasIndex(oldIndex);
    sprites[oldIndex] = sprites[newIndex];
    quads[oldIndex] = quads[newIndex];
    sprites[newIndex] = keptSprite;
    quads[newIndex] = keptQuad;
}

bool TSSpriteBatchNode::insertQuadFromSprite(TSSprite* sprite, unsigned int index)
{
    // An index at most the quads in use fits once one more quad does.
    if (!sprite || index > m_textureAtlas->getTotalQuads() || !reserveQuads(1)) {
        return false;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    const tsTexturedQuad quad = sprite->getQuad();
    m_textureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    // This sprite joins neither m_children nor m_descendants, so draw will not update it; its
    // transform is applied here instead, once the slot exists.
    sprite->updateTransform();
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

void TSSpriteBatchNode::visit()
{
    // A hidden node skips the sort too; the dirty flag stays set, and the sort happens at the
    // first visit after it is shown again.
    if (!m_visible) {
        return;
    }
    sortAllChildren();
    const bool gridCapturing = openOwnVisit();
    draw();
    closeOwnVisit(gridCapturing);
    m_arrivalOrder = 0;
}

void TSSpriteBatchNode::draw()
{
    if (!m_textureAtlas || m_textureAtlas->getTotalQuads() == 0) {
        return;
    }
    tsGLEnable(m_glServerState);
    if (m_shaderProgram) {
        m_shaderProgram->use();
        m_shaderProgram->setUniformsForBuiltins();
    }
    TSObject** children = m_children->data->arr;
    const unsigned int count = m_children->count();
    for (unsigned int i = 0; i < count; ++i) {
        // Only direct children are called; anything deeper is left to each child's own
        // updateTransform. This precedes drawQuads so that moved sprites are drawn from current
        // quads.
        static_cast<TSNode*>(children[i])->updateTransform();
    }
    tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_textureAtlas->drawQuads();
}

} // namespace tessera
