// A child armature kept after the armature it was shown in lets go of it
// (freed, initialised again, its bone showing something else, or the child
// taken by another armature's bone) draws in a running scene on its own,
// like a top armature of the same data: with atlases of its own, never with
// those of the armature it hung in.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArmatureTestFiles.h"
#include "HeroArmature.h"
#include "SceneTestFixture.h"
#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/display/TSSkin.h"
#include "TextureTestFixture.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

// A rig whose "socket" (30 right of its origin) shows the child armature
// "gem" beside the rig's own image; the gem shows the red arm image at its
// origin and the green and yellow body image 12 to the right of it.
const char* const kRigJson = R"({
 "armature_data": [
  {"name": "rig", "bone_data": [
    {"name": "body", "display_data": [{"displayType": 0, "name": "body.png"}]},
    {"name": "socket", "display_data": [{"displayType": 1, "name": "gem"}]}]},
  {"name": "gem", "bone_data": [
    {"name": "stone", "display_data": [{"displayType": 0, "name": "arm.png"}]},
    {"name": "glow", "display_data": [{"displayType": 0, "name": "body.png"}]}]}],
 "animation_data": [
  {"name": "rig", "mov_data": [{"name": "stand", "dr": 1, "mov_bone_data": [
    {"name": "body", "frame_data": [{"dr": 1}]},
    {"name": "socket", "frame_data": [{"x": 30, "dr": 1}]}]}]},
  {"name": "gem", "mov_data": [{"name": "rest", "dr": 1, "mov_bone_data": [
    {"name": "stone", "frame_data": [{"dr": 1}]},
    {"name": "glow", "frame_data": [{"x": 12, "dr": 1}]}]}]}]
})";

const TSPoint kRigPlace(100, 100);
/** Where the kept child, and then a top armature of its data, are drawn: the picture compared around it. */
const TSPoint kAlonePlace(400, 300);
constexpr int kAround = 40;

class KeptChildArmature : public SceneTestFixture {
protected:
    void SetUp() override
    {
        SceneTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_files = std::make_unique<ArmatureFileSet>();
        m_files->write("anim/hero_sheet.plist", kHeroSheet);
        m_files->write("anim/hero_sheet.png", readWhole(texturePath("quadrants_16x16.png")));
        TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("anim/hero_sheet.plist");
        TSTextureCache::sharedTextureCache()->addImage("anim/hero_sheet.png")->setAliasTexParameters();
        m_files->load("anim/rig.ExportJson", kRigJson);
    }

    void TearDown() override
    {
        if (m_scene)
            m_scene->removeAllChildren();
        m_files.reset();
        TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        TSTextureCache::purgeSharedTextureCache();
        SceneTestFixture::TearDown();
    }

    /** A new armature at `place` in the running scene, which alone keeps it. */
    TSArmature* show(const char* name, const TSPoint& place)
    {
        TSArmature* armature = TSArmature::create(name);
        EXPECT_NE(armature, nullptr) << name;
        if (armature) {
            armature->setPosition(place);
            m_scene->addChild(armature);
        }
        return armature;
    }

    /** The scene drawn on black, read back around the place of the armature drawn alone. */
    std::vector<uint8_t> pictureAlone()
    {
        drawScene();
        return readPixels(static_cast<int>(kAlonePlace.x) - kAround, static_cast<int>(kAlonePlace.y) - kAround,
                          2 * kAround, 2 * kAround);
    }

    std::unique_ptr<ArmatureFileSet> m_files;
};

TSArmature* keep(TSArmature* armature)
{
    armature->retain();
    return armature;
}

TSArmature* gemOf(TSArmature* rig)
{
    return rig->getBone("socket")->getChildArmature();
}

} // namespace

TEST_F(KeptChildArmature, DrawsAloneLikeATopArmatureOfItsDataWhateverItsParentDidWithItsAtlases)
{
    struct Case {
        const char* what;
        /** Given the rig, drawn once with its child, leaves a child kept (retained) on no bone. */
        std::function<TSArmature*(TSArmature* rig)> keepChild;
    };
    const Case cases[] = {
        {"the rig is freed",
         [&](TSArmature* rig) {
             TSArmature* child = keep(gemOf(rig));
             m_scene->removeChild(rig, true);
             return child;
         }},
        {"the rig is initialised again and draws on",
         [&](TSArmature* rig) {
             TSArmature* child = keep(gemOf(rig));
             rig->init("rig");
             EXPECT_NE(gemOf(rig), child) << "the rig built a gem of its own";
             frame();
             return child;
         }},
        {"the socket shows nothing, then the rig is freed",
         [&](TSArmature* rig) {
             TSArmature* child = keep(gemOf(rig));
             rig->getBone("socket")->changeDisplayWithIndex(-1, true);
             frame();
             m_scene->removeChild(rig, true);
             return child;
         }},
        {"another rig's socket takes the child and draws it, then both rigs are freed",
         [&](TSArmature* rig) {
             TSArmature* child = keep(gemOf(rig));
             TSArmature* other = show("rig", TSPoint(200, 100));
             other->getBone("socket")->setChildArmature(child);
             frame();
             m_scene->removeChild(other, true);
             m_scene->removeChild(rig, true);
             return child;
         }},
        {"a kept socket holds a gem given in code while the rig is freed and drawn meanwhile",
         [&](TSArmature* rig) {
             TSBone* socket = rig->getBone("socket");
             socket->retain();
             TSArmature* child = keep(TSArmature::create("gem"));
             socket->setChildArmature(child);
             frame();
             m_scene->removeChild(rig, true);
             // Its images take the atlases of the armature it now draws for.
             auto* stone = static_cast<TSSkin*>(child->getBone("stone")->getDisplayRenderNode());
             EXPECT_EQ(stone->getTextureAtlas(), child->getTextureAtlasWithTexture(stone->getTexture()));
             child->setPosition(kAlonePlace);
             m_scene->addChild(child);
             frame();
             m_scene->removeChild(child, false);
             socket->release();
             return child;
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TSArmature* rig = show("rig", kRigPlace);
        ASSERT_NE(rig, nullptr);
        frame();
        TSArmature* child = test.keepChild(rig);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getParentBone(), nullptr);

        // On its own in the scene, drawn by the next frame.
        const std::string name = child->getName();
        child->setPosition(kAlonePlace);
        m_scene->addChild(child);
        child->release();
        frame();
        const std::vector<uint8_t> alone = pictureAlone();
        EXPECT_TRUE(
            rgbNear(static_cast<int>(kAlonePlace.x), static_cast<int>(kAlonePlace.y), Pixel{255, 0, 0, 255}))
            << "the red stone at the child's origin";
        m_scene->removeChild(child, true);

        show(name.c_str(), kAlonePlace);
        frame();
        EXPECT_EQ(differingPixels(alone, pictureAlone()), 0u) << "as a top armature of the same data draws";
        m_scene->removeAllChildren();
        frame();
    }
}
