#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../../particles/ParticleTestSupport.h"
#include "ArmatureTestFiles.h"
#include "HeroArmature.h"
#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/animation/TSTween.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "Studio/Armature/display/TSSkin.h"
#include "Studio/Armature/physics/TSColliderDetector.h"
#include "Studio/Armature/utils/ArmatureMath.h"
#include "TextureTestFixture.h"
#include "director/TSDirector.h"
#include "particles/TSParticleSystemQuad.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A cart whose wheel slides right and shows a child armature, the spoke
// (an image 10 to the right of the wheel); its lamp shows a particle system (named beside the file).
const char* const kCartJson = R"({
 "armature_data": [
  {"name": "cart", "bone_data": [
    {"name": "wheel", "display_data": [{"displayType": 1, "name": "spoke"}]},
    {"name": "lamp", "parent": "wheel", "display_data": [{"displayType": 2, "plist": "fire.plist"}]}]},
  {"name": "spoke", "bone_data": [
    {"name": "tip", "display_data": [{"displayType": 0, "name": "arm.png"}]}]}],
 "animation_data": [
  {"name": "cart", "mov_data": [{"name": "roll", "dr": 4, "to": 0, "drTW": 4, "lp": true, "twE": 0,
    "mov_bone_data": [
     {"name": "wheel", "frame_data": [{"x": 0, "y": 40, "dr": 3}, {"x": 30, "y": 40, "dr": 1}]},
     {"name": "lamp", "frame_data": [{"x": 5, "y": 5, "dr": 4}]}]}]},
  {"name": "spoke", "mov_data": [{"name": "rest", "dr": 1, "mov_bone_data": [
    {"name": "tip", "frame_data": [{"x": 10, "dr": 1}]}]}]}]
})";

// Armatures that show themselves, bones whose parents form a cycle, a parent
// that does not exist and a colour beyond 0-255 (a version that keeps colours
// in "color" objects and gives frame ids).
const char* const kFaultsJson = R"({
 "armature_data": [
  {"name": "mirror", "bone_data": [{"name": "glass", "display_data": [{"displayType": 1, "name": "mirror"}]}]},
  {"name": "ping", "bone_data": [{"name": "p", "display_data": [{"displayType": 1, "name": "pong"}]}]},
  {"name": "pong", "bone_data": [{"name": "q", "display_data": [{"displayType": 1, "name": "ping"}]}]},
  {"name": "knot", "version": 1.1, "bone_data": [
    {"name": "a", "parent": "b", "display_data": [{"displayType": 0, "name": "arm.png"}]},
    {"name": "b", "parent": "a"},
    {"name": "c", "parent": "nobody"}]}],
 "animation_data": [
  {"name": "knot", "mov_data": [{"name": "glow", "dr": 2, "lp": true, "mov_bone_data": [
    {"name": "a", "frame_data": [{"x": 1, "fi": 0, "color": {"a": 255, "r": 300, "g": -5, "b": 128}}]},
    {"name": "c", "frame_data": [{"x": 2, "fi": 0}, {"x": 4, "fi": 1}]}]}]}]
})";

// A plate: one bone showing the 8 x 8 image arm.png centred on it, with a
// square contour of side 20 around it, and a bone showing nothing.
const char* const kPlateJson = R"({
 "armature_data": [{"name": "plate", "bone_data": [
   {"name": "disc", "display_data": [{"displayType": 0, "name": "arm.png"}]},
   {"name": "bare"}]}],
 "animation_data": [{"name": "plate", "mov_data": [{"name": "still", "dr": 1, "mov_bone_data": [
   {"name": "disc", "frame_data": [{"dr": 1}]}]}]}],
 "texture_data": [{"name": "arm.png", "pX": 0.5, "pY": 0.5, "contour_data": [{"vertex": [
   {"x": -10, "y": -10}, {"x": 10, "y": -10}, {"x": 10, "y": 10}, {"x": -10, "y": 10}]}]}]
})";

// An easel whose "hook" shows the plate as its child armature, a torch whose
// "flare" shows a particle system, and a stand with no bones of its own.
const char* const kEaselJson = R"({
 "armature_data": [
  {"name": "easel", "bone_data": [{"name": "hook", "display_data": [{"displayType": 1, "name": "plate"}]}]},
  {"name": "torch", "bone_data": [{"name": "flare", "display_data": [{"displayType": 2, "plist": "fire.plist"}]}]},
  {"name": "stand", "bone_data": []}]
})";

class ArmatureDisplays : public TextureTestFixture {
protected:
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        files().write("anim/hero_sheet.plist", kHeroSheet);
        files().write("anim/hero_sheet.png", readWhole(texturePath("quadrants_16x16.png")));
        files().write("anim/fire.plist", plistText(gravityDescription()));
        files().write("anim/white.png", whitePng());
        TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("anim/hero_sheet.plist");
        TSTextureCache::sharedTextureCache()->addImage("anim/hero_sheet.png")->setAliasTexParameters();
    }

    void TearDown() override
    {
        m_files.reset();
        TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureTestFixture::TearDown();
    }

    ArmatureFileSet& files() { return *m_files; }

    std::unique_ptr<ArmatureFileSet> m_files = std::make_unique<ArmatureFileSet>();
};

void expectPoint(const TSPoint& got, float x, float y, const std::string& what)
{
    EXPECT_NEAR(got.x, x, 1e-3) << what;
    EXPECT_NEAR(got.y, y, 1e-3) << what;
}

TSPoint originOf(const AffineTransform& t)
{
    return TSPoint(t.tx, t.ty);
}

} // namespace

TEST_F(ArmatureDisplays, ChildArmaturesAndParticleSystemsFollowTheirBone)
{
    files().load("anim/cart.ExportJson", kCartJson);
    TSArmature* cart = TSArmature::create("cart");
    ASSERT_NE(cart, nullptr);
    TSBone* wheel = cart->getBone("wheel");
    TSArmature* spoke = wheel->getChildArmature();
    ASSERT_NE(spoke, nullptr);
    EXPECT_EQ(spoke->getParentBone(), wheel);
    auto* fire = dynamic_cast<TSParticleSystemQuad*>(cart->getBone("lamp")->getDisplayRenderNode());
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getParent(), cart) << "drawn by the armature, not its child";

    cart->getAnimation()->play("roll");
    spoke->getAnimation()->play("rest");
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const TSPoint at = originOf(wheel->nodeToArmatureTransform());
        // The spoke's tip sits 10 right of the wheel, in the cart's space.
        expectPoint(originOf(spoke->getBone("tip")->nodeToArmatureTransform()), at.x + 10, at.y, "tip");
        expectPoint(fire->getPosition(), at.x + 5, at.y + 5, "lamp");
        cart->update(kFrame);
    }
    EXPECT_GT(originOf(wheel->nodeToArmatureTransform()).x, 0.0f) << "the wheel moved";

    // The child's skin joins the top armature's batch.
    auto* tip = static_cast<TSSkin*>(spoke->getBone("tip")->getDisplayRenderNode());
    EXPECT_EQ(tip->getTextureAtlas(), cart->getTextureAtlasWithTexture(tip->getTexture()));
    clear(0, 0, 0);
    cart->setPosition(TSPoint(40, 20));
    cart->getBone("lamp")->changeDisplayWithIndex(-1, true);
    const unsigned int before = tsDrawCallCounter;
    cart->visit();
    EXPECT_EQ(tsDrawCallCounter - before, 1u);

    // Switching the wheel to nothing lets the child armature go.
    wheel->changeDisplayWithIndex(-1, true);
    EXPECT_EQ(wheel->getChildArmature(), nullptr);
}

TEST_F(ArmatureDisplays, ContoursFollowTheBoneAndTheArmatureInTheArmaturesParentSpace)
{
    files().load("anim/hero.ExportJson", kHeroJson);
    TSArmature* hero = TSArmature::create("hero");
    ASSERT_NE(hero, nullptr);
    TSBone* arm = hero->getBone("arm");
    TSArray* bodies = arm->getColliderBodyList();
    ASSERT_NE(bodies, nullptr);
    ASSERT_EQ(bodies->count(), 1u);
    TSArray* placed = static_cast<ColliderBody*>(bodies->objectAtIndex(0))->getCalculatedVertexList();
    ASSERT_EQ(placed->count(), 3u);
    EXPECT_EQ(hero->getBone("body")->getColliderBodyList(), nullptr) << "an image without contours";

    TSArray& contour = static_cast<ColliderBody*>(bodies->objectAtIndex(0))->getContourData()->vertexList;
    auto expectPlaced = [&](const std::string& when) {
        // The contour is given around the image's anchor, which the bone's origin holds.
        const AffineTransform t =
            tsAffineTransformConcat(arm->nodeToArmatureTransform(), hero->nodeToParentTransform());
        for (unsigned int i = 0; i < 3; ++i) {
            auto* given = static_cast<TSContourVertex2*>(contour.objectAtIndex(i));
            const TSPoint want = tsPointApplyAffineTransform(TSPoint(given->x, given->y), t);
            auto* got = static_cast<TSContourVertex2*>(placed->objectAtIndex(i));
            EXPECT_NEAR(got->x, want.x, 1e-3) << when << " vertex " << i;
            EXPECT_NEAR(got->y, want.y, 1e-3) << when << " vertex " << i;
        }
    };

    hero->setPosition(TSPoint(50, 50));
    hero->update(0);
    expectPlaced("moved armature");
    const float firstX = static_cast<TSContourVertex2*>(placed->objectAtIndex(0))->x;
    EXPECT_NEAR(firstX, 50 + 15 + 1, 1e-3) << "the first vertex, (1, -2), beside the arm at (15, 30)";

    hero->getAnimation()->play("walk", 0);
    for (int f = 0; f < 12; ++f) {
        hero->update(kFrame);
        expectPlaced("frame " + std::to_string(f));
    }

    // Switching to the other display deactivates the contour: it keeps its last place.
    arm->changeDisplayWithIndex(-1, true);
    EXPECT_EQ(arm->getColliderBodyList(), nullptr);
    const float kept = static_cast<TSContourVertex2*>(placed->objectAtIndex(0))->x;
    hero->setPosition(TSPoint(90, 50));
    hero->update(kFrame);
    EXPECT_EQ(static_cast<TSContourVertex2*>(placed->objectAtIndex(0))->x, kept);
}

TEST_F(ArmatureDisplays, BadDataIsLoggedAndShowsNothingWithoutCrashing)
{
    files().load("anim/faults.ExportJson", kFaultsJson);

    // No records at all: an empty armature that draws nothing.
    TSArmature* ghost = TSArmature::create("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->getBoneDic()->count(), 0u);
    ghost->getAnimation()->play("walk");
    ghost->update(kFrame);
    ghost->visit();

    // Armatures that show themselves stop where they would repeat.
    TSArmature* mirror = TSArmature::create("mirror");
    ASSERT_NE(mirror, nullptr);
    mirror->getBone("glass")->changeDisplayWithIndex(0, false);
    EXPECT_EQ(mirror->getBone("glass")->getChildArmature(), nullptr);
    TSArmature* ping = TSArmature::create("ping");
    ASSERT_NE(ping, nullptr);
    ping->getBone("p")->changeDisplayWithIndex(0, false);
    TSArmature* pong = ping->getBone("p")->getChildArmature();
    ASSERT_NE(pong, nullptr);
    pong->getBone("q")->changeDisplayWithIndex(0, false);
    EXPECT_EQ(pong->getBone("q")->getChildArmature(), nullptr);

    // Parents in a cycle or missing: every bone is built and one of the
    // cycle and the orphan become top bones.
    TSArmature* knot = TSArmature::create("knot");
    ASSERT_NE(knot, nullptr);
    ASSERT_EQ(knot->getBoneDic()->count(), 3u);
    TSBone* a = knot->getBone("a");
    TSBone* b = knot->getBone("b");
    EXPECT_TRUE((a->getParentBone() == b) != (b->getParentBone() == a));
    EXPECT_EQ(knot->getBone("c")->getParentBone(), nullptr);

    // A display index past the end shows nothing.
    a->changeDisplayWithIndex(3, false);
    EXPECT_EQ(a->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(a->getDisplayManager()->getCurrentDisplayIndex(), -1);

    // Colour channels beyond 0-255 are kept to it.
    knot->getAnimation()->play("glow", 0);
    knot->update(kFrame);
    auto* skin = dynamic_cast<TSSkin*>(a->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getColor().r, 255);
    EXPECT_EQ(skin->getColor().g, 0);
    EXPECT_EQ(skin->getColor().b, 128);

    // A bone removed while the animation steps its tween: the tween outlives it safely.
    TSBone* c = knot->getBone("c");
    TSTween* tween = c->getTween();
    tween->retain();
    knot->removeBone(c, true);
    for (int f = 0; f < 5; ++f)
        knot->update(kFrame);
    EXPECT_FALSE(knot->getAnimation()->getTweenList()->containsObject(tween));
    tween->release();
}

TEST_F(ArmatureDisplays, ContoursAreOutlinedWhereTheyStandInTheArmaturesParentSpace)
{
    files().load("anim/plate.ExportJson", kPlateJson);
    TSArmature* plate = TSArmature::create("plate");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->getBatchNode(), nullptr);
    // The square's corners fall on pixel centres: (20.5, 20.5) to (40.5, 40.5).
    plate->setPosition(TSPoint(30.5f, 30.5f));
    plate->update(0);

    const Pixel kWhite{255, 255, 255, 255};
    const Pixel kBlack{0, 0, 0, 255};
    const struct {
        int x, y;
        Pixel want;
    } outline[] = {
        {30, 20, kWhite}, {40, 30, kWhite}, {30, 40, kWhite}, {20, 30, kWhite}, // the four sides
        {30, 30, kBlack}, {30, 45, kBlack}, {15, 30, kBlack},                   // inside and beside: not filled
    };
    clear(0, 0, 0);
    plate->drawContour();
    for (const auto& pixel : outline)
        EXPECT_TRUE(rgbAt(pixel.x, pixel.y, pixel.want));

    // A display not shown has no contour to draw.
    plate->getBone("disc")->changeDisplayWithIndex(-1, true);
    clear(0, 0, 0);
    plate->drawContour();
    for (const auto& pixel : outline)
        EXPECT_TRUE(rgbAt(pixel.x, pixel.y, kBlack));
}

TEST_F(ArmatureDisplays, AnImageContainsTheWorldPointsOnItHoweverTheArmatureIsTurnedAndScaled)
{
    files().load("anim/plate.ExportJson", kPlateJson);
    TSArmature* plate = TSArmature::create("plate");
    ASSERT_NE(plate, nullptr);
    plate->setPosition(TSPoint(100, 80));
    plate->setRotation(30);
    plate->setScaleX(2);
    plate->setScaleY(3);
    TSDisplayManager* disc = plate->getBone("disc")->getDisplayManager();
    auto* skin = dynamic_cast<TSSkin*>(disc->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);

    // (u, v) from the image's centre, in the image's units: the image spans
    // -4 to 4 both ways; the armature turns it 30 degrees clockwise after
    // scaling it by (2, 3).
    const float turn = -30 * 3.14159265f / 180;
    auto world = [&](float u, float v) {
        return TSPoint(100 + 2 * u * std::cos(turn) - 3 * v * std::sin(turn),
                       80 + 2 * u * std::sin(turn) + 3 * v * std::cos(turn));
    };
    const struct {
        float u, v;
        bool inside;
    } points[] = {
        {0, 0, true},        {3.5f, 3.5f, true},   {-3.5f, -3.5f, true}, {3.5f, -3.5f, true},
        {-3.5f, 3.9f, true}, {4.5f, 0, false},     {0, -4.5f, false},    {-4.3f, 3.5f, false},
        {5, 5, false},       {-3.5f, 4.4f, false}, {0, 9, false},        {-6, 0, false},
    };
    for (const auto& p : points) {
        SCOPED_TRACE("(" + std::to_string(p.u) + ", " + std::to_string(p.v) + ")");
        const TSPoint at = world(p.u, p.v);
        TSPoint onImage;
        EXPECT_EQ(ArmatureMath::isSpriteContainPoint(skin, at, onImage), p.inside);
        expectPoint(onImage, p.u + 4, p.v + 4, "in the image's space");
        EXPECT_EQ(disc->containPoint(at), p.inside);
        EXPECT_EQ(disc->containPoint(at.x, at.y), p.inside);
    }

    TSPoint unmoved;
    EXPECT_FALSE(ArmatureMath::isSpriteContainPoint(nullptr, world(0, 0), unmoved)) << "no sprite";

    // Hidden, or showing nothing, the bone contains no point.
    disc->setVisible(false);
    EXPECT_FALSE(disc->containPoint(world(0, 0)));
    disc->setVisible(true);
    EXPECT_TRUE(disc->containPoint(world(0, 0)));
    disc->changeDisplayWithIndex(-1, true);
    EXPECT_FALSE(disc->containPoint(world(0, 0)));
    EXPECT_FALSE(plate->getBone("bare")->getDisplayManager()->containPoint(world(0, 0)));
}

TEST_F(ArmatureDisplays, ABoneKeptAfterItsArmatureIsGoneHitTestsAndDrawsInTheArmatureItJoins)
{
    files().load("anim/plate.ExportJson", kPlateJson);
    files().load("anim/easel.ExportJson", kEaselJson);
    const Pixel kRed{255, 0, 0, 255};
    const Pixel kBlack{0, 0, 0, 255};
    enum Shows { kImage, kChildArmature, kParticles };
    const struct {
        const char* armature;
        const char* bone;
        Shows shows;
        bool removedFirst;
    } cases[] = {
        {"plate", "disc", kImage, false},
        {"plate", "disc", kImage, true},
        {"easel", "hook", kChildArmature, false}, // the plate, which shows the image
        {"torch", "flare", kParticles, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bone) + (c.removedFirst ? ", removed first" : ""));
        TSArmature* first = TSArmature::create(c.armature);
        ASSERT_NE(first, nullptr);
        TSBone* bone = first->getBone(c.bone);
        bone->changeDisplayWithIndex(0, true);
        first->setPosition(TSPoint(200, 200));
        first->update(kFrame);
        bone->retain();
        if (c.removedFirst)
            first->removeBone(bone, false);
        // The armature goes with the pool; the bone stays.
        AutoreleasePoolManager::purgePoolManager();
        EXPECT_EQ(bone->getArmature(), nullptr);
        EXPECT_EQ(bone->getDisplayRenderNode()->getParent(), nullptr);

        // An image now stands where the bone's own transform puts it; other
        // displays are no hit for their bone.
        TSDisplayManager* shown = bone->getDisplayManager();
        EXPECT_EQ(shown->containPoint(TSPoint(1, 1)), c.shows == kImage);
        EXPECT_FALSE(shown->containPoint(TSPoint(201, 201)));

        // Joined to a stand at (60, 40), the bone's display is drawn there.
        TSArmature* stand = TSArmature::create("stand");
        ASSERT_NE(stand, nullptr);
        stand->setPosition(TSPoint(60, 40));
        stand->addBone(bone, "");
        bone->release();
        for (int f = 0; f < 3; ++f)
            stand->update(kFrame);
        EXPECT_EQ(shown->containPoint(TSPoint(61, 41)), c.shows == kImage);
        clear(0, 0, 0);
        stand->visit();
        if (c.shows == kParticles) {
            EXPECT_EQ(bone->getDisplayRenderNode()->getParent(), stand);
        } else {
            EXPECT_TRUE(rgbAt(60, 40, kRed));
            EXPECT_TRUE(rgbAt(70, 40, kBlack));
        }
        AutoreleasePoolManager::purgePoolManager();
    }
}
