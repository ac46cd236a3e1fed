/*
 * Checks that a batch node keeps a texture atlas in step with a tree of sprites and draws the
 * whole tree in one call. Adding a sprite appends its quad, and those of its descendants, to the
 * atlas straight away; the next visit puts the slots in drawing order and brings the quads up to
 * date. The fixture loads one 16 x 16 picture of four coloured quadrants, so a single pixel read
 * back from the frame tells which part of which sprite landed there. Tests look at tags in slot
 * order, at slot indices and raw quads, or at pixels and the draw call counter. Checks on quads
 * and pixels therefore need a visit or draw after the last change, while slot counts can be read
 * at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "TextureTestFixture.h"
#include "core/TSArray.h"
#include "director/TSDirector.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteBatchNode.h"
#include "sprites/TSSpriteFrame.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlack{0, 0, 0, 255};
// Quadrants of quadrants_16x16.png, in texture pixels (rows from the top).
const Rect kRedRect(0, 0, 8, 8);
const Rect kGreenRect(8, 0, 8, 8);

class SpriteBatchNode : public TextureTestFixture {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use the texture
    // without checking it again.
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        texture = TSTextureCache::sharedTextureCache()->addImage(texturePath("quadrants_16x16.png").c_str());
        ASSERT_NE(nullptr, texture);
    }

    // The default rect is the whole picture. A tag is only needed where atlasOrder() has to tell
    // sprites apart.
    TSSprite* sprite(int tag = -1, const Rect& rect = Rect(0, 0, 16, 16))
    {
        TSSprite* s = TSSprite::createWithSpriteFrame(TSSpriteFrame::createWithTexture(texture, rect));
        s->setTag(tag);
        return s;
    }

    // A capacity of 0 asks for the default, which CapacityGrowsByAThird pins at 29 quads.
    TSSpriteBatchNode* batch(unsigned int capacity = 0)
    {
        return TSSpriteBatchNode::createWithTexture(texture, capacity);
    }

    /** Tags of the batched sprites in atlas order. */
    static std::vector<int> atlasOrder(TSSpriteBatchNode* node)
    {
        std::vector<int> tags;
        // The unchecked cast below relies on the batch node accepting nothing but sprites, which
        // RefusesWhatItCannotHold tests.
        for (TSObject* object : *node->getDescendants())
            tags.push_back(static_cast<TSSprite*>(object)->getTag());
        return tags;
    }

    /** Every batched sprite knows its slot, and after a draw the slot holds its quad. */
    static ::testing::AssertionResult consistent(TSSpriteBatchNode* node)
    {
        TSTextureAtlas* atlas = node->getTextureAtlas();
        TSArray* descendants = node->getDescendants();
        // Comparing the counts first also keeps the loop below within the quads in use.
        if (atlas->getTotalQuads() != descendants->count())
            return ::testing::AssertionFailure()
                   << atlas->getTotalQuads() << " quads for " << descendants->count() << " sprites";
        const tsTexturedQuad* quads = atlas->getQuads();
        for (unsigned int i = 0; i < descendants->count(); ++i) {
            auto* s = static_cast<TSSprite*>(descendants->objectAtIndex(i));
            if (s->getAtlasIndex() != i || s->getBatchNode() != node)
                return ::testing::AssertionFailure()
                       << "sprite " << s->getTag() << " at " << i << " has index " << s->getAtlasIndex();
            // The comparison is bytewise over positions, colours and texture coordinates, so even
            // a rounding difference between the sprite's quad and the atlas copy counts as a
            // mismatch.
            if (std::memcmp(&quads[i], &s->getQuad(), sizeof(tsTexturedQuad)) != 0)
                return ::testing::AssertionFailure() << "quad " << i << " is not that of sprite " << s->getTag();
        }
        return ::testing::AssertionSuccess();
    }

    TSTexture2D* texture = nullptr;
};

} // namespace

TEST_F(SpriteBatchNode, DrawsAllSpritesInOneCallLikeSpritesDrawnOneByOne)
{
    // The same small scene: overlapping, scaled, turned, flipped and tinted
    // sprites, one with children in front and behind.
    auto build = [this](TSNode* parent) {
        TSSprite* a = sprite();
        a->setPosition(TSPoint(100, 100));
        a->setScale(3);
        a->setRotation(90);
        TSSprite* behind = sprite();
        behind->setPosition(TSPoint(4, 4));
        behind->setColor(tsColorRGB8{255, 128, 64});
        // At half opacity this sprite blends with what lies under it, so a wrong order between it
        // and its parent changes the pixels.
        TSSprite* front = sprite(-1, kGreenRect);
        front->setPosition(TSPoint(16, 2));
        front->setScaleY(2);
        front->setOpacity(128);
        a->addChild(behind, -1);
        a->addChild(front, 1);
        TSSprite* b = sprite();
        b->setPosition(TSPoint(140, 120));
        b->setScale(2);
        b->setFlipX(true);
        TSSprite* c = sprite();
        c->setAnchorPoint(TSPoint(0, 0));
        c->setPosition(TSPoint(30, 170));
        c->setScaleX(4);
        c->setFlipY(true);
        parent->addChild(a, 1);
        parent->addChild(b, 2);
        parent->addChild(c, -3);
    };

    TSNode* plain = TSNode::create();
    build(plain);
    clear(0, 0, 0);
    unsigned int before = tsDrawCallCounter;
    plain->visit();
    // Five sprites that draw themselves cost five calls: a, its two children, b and c.
    EXPECT_EQ(before + 5, tsDrawCallCounter);
    // The block holds the whole scene: b reaches x = 140 + 16 = 156 and c reaches y = 170 + 16 =
    // 186.
    const std::vector<uint8_t> expected = readPixels(0, 0, 240, 240);
    EXPECT_TRUE(rgbAt(108, 108, kRed)); // a turned clockwise: its red quadrant at the top right

    TSSpriteBatchNode* node = batch();
    build(node);
    // Without this clear the batch would draw over the first run's pixels, and the
    // half-transparent sprite would blend twice.
    clear(0, 0, 0);
    before = tsDrawCallCounter;
    node->visit();
    EXPECT_EQ(before + 1, tsDrawCallCounter);
    // Every byte must match, so the batch has to transform, tint and order its quads just as
    // self-drawn sprites do.
    EXPECT_EQ(expected, readPixels(0, 0, 240, 240));
    EXPECT_TRUE(consistent(node));
    EXPECT_EQ(GL_NO_ERROR, glGetError());

    // Nothing at all when the node is invisible.
    node->setVisible(false);
    before = tsDrawCallCounter;
    node->visit();
    EXPECT_EQ(before, tsDrawCallCounter);
}

TEST_F(SpriteBatchNode, AtlasFollowsTheDrawingOrder)
{
    TSSpriteBatchNode* node = batch();
    TSSprite* a = sprite(1);
    TSSprite* b = sprite(2);
    node->addChild(a);
    node->addChild(b);
    node->addChild(sprite(3), -1);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), atlasOrder(node)); // appended until the next visit
    node->visit();
    EXPECT_EQ((std::vector<int>{3, 1, 2}), atlasOrder(node));
    EXPECT_TRUE(consistent(node));

    // Children of a batched sprite join it: negative z before their parent.
    TSSprite* a1 = sprite(11);
    a->addChild(a1, 1);
    a->addChild(sprite(12), -2);
    a1->addChild(sprite(111), 0);
    node->visit();
    // Within a subtree, children with negative z come first, then the sprite, then the rest. For
    // tag 1 that gives 12 (z -2), 1, 11 (z 1) and 11's own child 111, all before the sibling 2.
    EXPECT_EQ((std::vector<int>{3, 12, 1, 11, 111, 2}), atlasOrder(node));
    EXPECT_TRUE(consistent(node));

    // Reordering, in the batch node and inside a sprite.
    node->reorderChild(b, -5);
    a->reorderChild(a1, -3);
    node->visit();
    // Tag 2 leads with z -5, then 3 with -1, then the subtree of tag 1 with 0. Inside it 11 (z -3)
    // now precedes 12 (z -2) and takes its child 111 along.
    EXPECT_EQ((std::vector<int>{2, 3, 11, 111, 12, 1}), atlasOrder(node));
    EXPECT_TRUE(consistent(node));

    // Removing a sprite takes its children out too; the later slots close up.
    node->removeChild(a, true);
    // Read without a visit in between: a removal closes the gap at once, whereas sorting waits for
    // the visit.
    EXPECT_EQ((std::vector<int>{2, 3}), atlasOrder(node));
    EXPECT_EQ(nullptr, a->getBatchNode());
    EXPECT_EQ(kAtlasIndexNone, a1->getAtlasIndex());
    node->visit();
    EXPECT_TRUE(consistent(node));

    // Equal z keeps the order of arrival.
    node->addChild(sprite(4), 0);
    node->addChild(sprite(5), -1);
    node->addChild(sprite(6), 0);
    node->visit();
    // Tags 3 and 5 share z -1, so 5 follows 3 although it was added after 4.
    EXPECT_EQ((std::vector<int>{2, 3, 5, 4, 6}), atlasOrder(node));
    EXPECT_TRUE(consistent(node));
}

TEST_F(SpriteBatchNode, AReorderAloneIsDrawn)
{
    TSSpriteBatchNode* node = batch();
    TSSprite* red = sprite(1, kRedRect);
    TSSprite* green = sprite(2, kGreenRect);
    // Both sprites cover the same 32 x 32 pixels, so the one in the later slot decides the colour
    // at the centre.
    for (TSSprite* s : {red, green}) {
        s->setPosition(TSPoint(100, 100));
        s->setScale(4);
        node->addChild(s);
    }
    node->visit();
    EXPECT_TRUE(rgbAt(100, 100, kGreen));
    // Nothing but the order changes: the swapped quads must still reach the GL buffer.
    node->reorderChild(green, -1);
    // If the old vertices were drawn again, the pixel would still be green.
    clear(0, 0, 0);
    node->visit();
    EXPECT_TRUE(rgbAt(100, 100, kRed));
    node->reorderChild(red, -2);
    clear(0, 0, 0);
    node->visit();
    EXPECT_TRUE(rgbAt(100, 100, kGreen));
}

TEST_F(SpriteBatchNode, ChangesToBatchedSpritesReachTheScreen)
{
    TSSpriteBatchNode* node = batch();
    TSSprite* parent = sprite(1, kRedRect);
    TSSprite* child = sprite(2, kGreenRect);
    parent->setPosition(TSPoint(100, 100));
    parent->setScale(4);
    child->setPosition(TSPoint(12, 4)); // its centre 48 right of the parent's
    parent->addChild(child);
    node->addChild(parent);
    node->visit();
    EXPECT_TRUE(rgbAt(100, 100, kRed));
    // In the parent's space the child sits at x = 12, 8 right of the parent's centre at 4. Scaled
    // by 4 that is 32 pixels, so the child's centre is at x = 132.
    EXPECT_TRUE(rgbAt(100 + 32, 100, kGreen));

    // Moving the parent moves the child.
    parent->setPosition(TSPoint(60, 100));
    clear(0, 0, 0);
    node->visit();
    EXPECT_TRUE(rgbAt(60 + 32, 100, kGreen));
    EXPECT_TRUE(rgbAt(100 + 32, 100, kBlack));

    // Colour, frame and flip changes.
    parent->setColor(tsColorRGB8{0, 0, 0});
    child->setDisplayFrame(TSSpriteFrame::createWithTexture(texture, kRedRect));
    clear(0, 0, 0);
    node->visit();
    EXPECT_TRUE(rgbAt(60, 100, kBlack));
    // The child shows pure red under a black parent: colour is not handed down to children.
    EXPECT_TRUE(rgbAt(60 + 32, 100, kRed));

    // A hidden parent hides its child, which keeps its slot; shown again, both come back.
    parent->setVisible(false);
    clear(0, 0, 0);
    node->visit();
    EXPECT_TRUE(rgbAt(60 + 32, 100, kBlack));
    EXPECT_EQ(1u, child->getAtlasIndex());
    const tsTexturedQuad& hidden = node->getTextureAtlas()->getQuads()[1];
    // The visible child's right edge would be at 92 + 16 = 108. A zero here shows that the slot is
    // kept but its quad is collapsed, so no later index has to shift.
    EXPECT_EQ(0.0f, hidden.tr.vertices.x);
    parent->setVisible(true);
    clear(0, 0, 0);
    node->visit();
    EXPECT_TRUE(rgbAt(60 + 32, 100, kRed));
    EXPECT_TRUE(consistent(node));
}

TEST_F(SpriteBatchNode, CapacityGrowsByAThird)
{
    TSSpriteBatchNode* node = batch(0);
    TSTextureAtlas* atlas = node->getTextureAtlas();
    EXPECT_EQ(29u, atlas->getCapacity());
    // The sprite counts are running totals. A full atlas of n quads grows to (n + 1) * 4 / 3,
    // rounded down: 29 gives 40, and 40 gives 54 (164 / 3).
    const struct {
        unsigned int sprites;
        unsigned int capacity;
    } steps[] = {{29, 29}, {30, 40}, {40, 40}, {41, 54}};
    unsigned int added = 0;
    for (const auto& step : steps) {
        while (added < step.sprites) {
            node->addChild(sprite(static_cast<int>(added)));
            ++added;
        }
        EXPECT_EQ(step.capacity, atlas->getCapacity()) << step.sprites << " sprites";
    }
    // A sprite tree larger than the room left grows the atlas once, as far as one-by-one appends would.
    TSSprite* tree = sprite();
    for (int i = 0; i < 30; ++i)
        tree->addChild(sprite());
    node->addChild(tree);
    // 41 sprites plus a tree of 31 make 72. One growth step from 54 gives 55 * 4 / 3 = 73, which
    // is enough.
    EXPECT_EQ(72u, atlas->getTotalQuads());
    EXPECT_EQ(73u, atlas->getCapacity());
    node->visit();
    EXPECT_TRUE(consistent(node));
}

TEST_F(SpriteBatchNode, RemovingEverythingMakesTheSpritesSelfDrawn)
{
    TSSpriteBatchNode* node = batch();
    TSSprite* a = sprite(1);
    TSSprite* grandchild = sprite(3);
    TSSprite* child = sprite(2);
    child->addChild(grandchild);
    a->addChild(child);
    // The subtree was built before it joined, so this one call has to bring in three quads.
    node->addChild(a);
    node->addChild(sprite(4));
    EXPECT_EQ(4u, node->getTextureAtlas()->getTotalQuads());

    // The removal goes through a batched sprite rather than the node, and the atlas must still
    // lose the grandchild's quad.
    child->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(3u, node->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(nullptr, grandchild->getBatchNode());

    node->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(0u, node->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(0u, node->getDescendants()->count());
    for (TSSprite* s : {a, child}) {
        EXPECT_EQ(nullptr, s->getBatchNode());
        EXPECT_EQ(kAtlasIndexNone, s->getAtlasIndex());
        EXPECT_EQ(nullptr, s->getTextureAtlas());
    }
    // Self-drawn again, a former batched sprite draws where it stands.
    a->setPosition(TSPoint(50, 50));
    a->setScale(2);
    clear(0, 0, 0);
    a->visit();
    // The sprite covers 34 to 66 on both axes, so this point lies in its top-left quadrant, the
    // red one.
    EXPECT_TRUE(rgbAt(44, 56, kRed));

    // An empty batch draws nothing.
    const unsigned int before = tsDrawCallCounter;
    node->visit();
    EXPECT_EQ(before, tsDrawCallCounter);
}

TEST_F(SpriteBatchNode, RefusesWhatItCannotHold)
{
    EXPECT_EQ(nullptr, TSSpriteBatchNode::createWithTexture(nullptr));
    EXPECT_EQ(nullptr, TSSpriteBatchNode::create(texturePath("no_such_file.png").c_str()));
    TSSpriteBatchNode* fromFile = TSSpriteBatchNode::create(texturePath("quadrants_16x16.png").c_str(), 5);
    ASSERT_NE(nullptr, fromFile);
    // The same path yields the same cached texture object, not a second copy.
    EXPECT_EQ(texture, fromFile->getTexture());
    EXPECT_EQ(5u, fromFile->getTextureAtlas()->getCapacity());

    TSSpriteBatchNode* node = batch();
    TSSprite* member = sprite(1);
    node->addChild(member);

    // Only sprites join.
    TSNode* notASprite = TSNode::create();
    node->addChild(notASprite);
    member->addChild(TSNode::create());
    EXPECT_EQ(nullptr, notASprite->getParent());
    EXPECT_EQ(0u, member->getChildrenCount());

    // An atlas that cannot grow refuses the insert: nothing is written past its end.
    TSTextureAtlas* atlas = node->getTextureAtlas();
    ASSERT_TRUE(atlas->resizeCapacity(kTextureAtlasMaxCapacity));
    // Counts all the free room as used without adding sprites, so one more quad would need a
    // capacity above the maximum. From here on the quad count no longer matches the descendants.
    atlas->increaseTotalQuadsWith(kTextureAtlasMaxCapacity - atlas->getTotalQuads());
    TSSprite* extra = sprite(2);
    node->addChild(extra);
    // The refusal must also hold one level down, where the sprite is added to a batched sprite
    // instead of the node.
    member->addChild(sprite(3));
    EXPECT_EQ(nullptr, extra->getParent());
    EXPECT_EQ(nullptr, extra->getBatchNode());
    EXPECT_EQ(0u, member->getChildrenCount());
    EXPECT_EQ(1u, node->getDescendants()->count());
    EXPECT_EQ(kTextureAtlasMaxCapacity, atlas->getTotalQuads());
    EXPECT_FALSE(node->insertQuadFromSprite(extra, 0));

    // Removing a sprite that is not a child changes nothing.
    node->removeChild(extra, true);
    EXPECT_EQ(1u, node->getDescendants()->count());
}

TEST_F(SpriteBatchNode, TextureBlendAndDefaults)
{
    // A texture without premultiplied alpha blends with straight alpha.
    TSSpriteBatchNode* node = batch();
    EXPECT_EQ(static_cast<GLenum>(GL_ONE), node->getBlendFunc().src);
    TSTexture2D* straight = TSTextureCache::sharedTextureCache()->addImage(texturePath("quadrants.JPG").c_str());
    ASSERT_NE(nullptr, straight);
    ASSERT_FALSE(straight->hasPremultipliedAlpha());
    node->setTexture(straight);
    EXPECT_EQ(straight, node->getTexture());
    EXPECT_EQ(static_cast<GLenum>(GL_SRC_ALPHA), node->getBlendFunc().src);

    // Made with new, so the test owns it and must release it.
    auto* empty = new TSSpriteBatchNode();
    ASSERT_TRUE(empty->init());
    EXPECT_NE(nullptr, empty->getTexture());
    EXPECT_EQ(29u, empty->getTextureAtlas()->getCapacity());
    empty->release();

    // A sprite that outlives its batch node draws itself.
    TSSprite* survivor = sprite();
    // This reference keeps the sprite alive once both the batch node and the pool have let go of
    // it; the checks after the pool is cleared depend on it.
    survivor->retain();
    TSSpriteBatchNode* doomed = batch();
    doomed->retain();
    doomed->addChild(survivor);
    doomed->release();
    TSAutoreleasePool* pool = AutoreleasePoolManager::sharedPoolManager()->getCurrentPool();
    // The node's own retain and release cancel out, so it goes away only when the pool drops its
    // reference. Autoreleased objects made earlier in the test must not be used after this unless
    // retained.
    pool->clear();
    EXPECT_EQ(nullptr, survivor->getBatchNode());
    survivor->release();
}

TEST_F(SpriteBatchNode, QuadsOfSpritesThatAreNotChildren)
{
    TSSpriteBatchNode* node = batch(2);
    TSSprite* tile = sprite(7, kRedRect);
    tile->setPosition(TSPoint(100, 100));
    tile->setScale(2);
    EXPECT_FALSE(node->insertQuadFromSprite(tile, 1)); // past the quads in use
    // An index equal to the number of quads in use appends; anything higher is refused, as the
    // line above shows.
    ASSERT_TRUE(node->insertQuadFromSprite(tile, 0));
    EXPECT_EQ(node, tile->getBatchNode());
    EXPECT_EQ(0u, tile->getAtlasIndex());
    EXPECT_EQ(nullptr, tile->getParent());
    const tsTexturedQuad& quad = node->getTextureAtlas()->getQuads()[0];
    // The 8 x 8 tile at scale 2 reaches 8 pixels to each side of (100, 100), so its corners lie at
    // 92 and 108.
    EXPECT_FLOAT_EQ(92, quad.bl.vertices.x); // transformed in the node's space
    EXPECT_FLOAT_EQ(108, quad.tr.vertices.y);
    ASSERT_TRUE(node->insertQuadFromSprite(sprite(8), 1));
    // With both slots taken, the atlas grows from 2 to 3 * 4 / 3 = 4, and the tile's quad moves
    // from slot 0 to slot 1.
    ASSERT_TRUE(node->insertQuadFromSprite(sprite(9), 0)); // grows, shifts the others up
    EXPECT_EQ(3u, node->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(4u, node->getTextureAtlas()->getCapacity());
    clear(0, 0, 0);
    // The tile is no child of the node, so the red pixel can only come from its quad in the atlas.
    // The other two sprites stay around (0, 0), clear of the probe.
    node->draw();
    EXPECT_TRUE(rgbAt(100, 100, kRed));
}
