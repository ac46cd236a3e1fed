#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ArmatureTestFiles.h"
#include "HeroArmature.h"
#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "Studio/Armature/display/TSSkin.h"
#include "TextureTestFixture.h"
#include "director/TSDirector.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kYellow{255, 255, 0, 255};
const Pixel kBlack{0, 0, 0, 255};

/** A bone's transform in its armature's space. */
struct Pose {
    const char* bone;
    float a, b, c, d, tx, ty;
    int zOrder;
    bool showsImage;
};

// The hero's first pose: the body turned a quarter at (10, 20), the arm
// upright at (15, 30) (its key frame is given in the body's space), the tail
// turned by its first skew and showing nothing (it has no display).
const float kTailSkew = -2.9670596f + 2 * 3.1415927f;
const Pose kHeroFirstPose[] = {
    {"body", 0, 1, -1, 0, 10, 20, 0, true},
    {"arm", 1, 0, 0, 1, 15, 30, 2, true},
    {"tail", std::cos(kTailSkew), std::sin(kTailSkew), std::sin(kTailSkew), std::cos(kTailSkew), 0, 0, 0, false},
};

void expectPose(TSArmature* armature, const Pose& pose)
{
    SCOPED_TRACE(pose.bone);
    TSBone* bone = armature->getBone(pose.bone);
    ASSERT_NE(bone, nullptr);
    const AffineTransform t = bone->nodeToArmatureTransform();
    EXPECT_NEAR(t.a, pose.a, 1e-4);
    EXPECT_NEAR(t.b, pose.b, 1e-4);
    EXPECT_NEAR(t.c, pose.c, 1e-4);
    EXPECT_NEAR(t.d, pose.d, 1e-4);
    EXPECT_NEAR(t.tx, pose.tx, 1e-3);
    EXPECT_NEAR(t.ty, pose.ty, 1e-3);
    EXPECT_EQ(bone->getZOrder(), pose.zOrder);
    EXPECT_EQ(bone->getDisplayRenderNode() != nullptr, pose.showsImage);
}

class ArmatureNode : public TextureTestFixture {
protected:
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        freshFiles();
    }

    /** Empty resources holding only the hero's sprite sheet. */
    void freshFiles()
    {
        m_files.reset();
        TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        TSTextureCache::purgeSharedTextureCache();
        m_files = std::make_unique<ArmatureFileSet>();
        files().write("anim/hero_sheet.plist", kHeroSheet);
        files().write("anim/hero_sheet.png", readWhole(texturePath("quadrants_16x16.png")));
    }

    void TearDown() override
    {
        m_files.reset();
        TSSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureTestFixture::TearDown();
    }

    /** Reads the hero from XML (its sheet added by hand) or from JSON (which names its sheet). */
    void loadHero(bool xml)
    {
        if (xml) {
            TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("anim/hero_sheet.plist");
            files().load("anim/hero.xml", kHeroXml);
        } else {
            files().load("anim/hero.ExportJson", kHeroJson);
        }
        TSTextureCache::sharedTextureCache()->addImage("anim/hero_sheet.png")->setAliasTexParameters();
    }

    /** Draws the armature alone on black and returns the draw calls it took. */
    static unsigned int drawAlone(TSArmature* armature)
    {
        clear(0, 0, 0);
        const unsigned int before = tsDrawCallCounter;
        armature->visit();
        return tsDrawCallCounter - before;
    }

    ArmatureFileSet& files() { return *m_files; }

    std::unique_ptr<ArmatureFileSet> m_files = std::make_unique<ArmatureFileSet>();
};

} // namespace

TEST_F(ArmatureNode, TheHerosFirstPoseDrawsItsSkinsWhereTheBoneTransformsPutThem)
{
    for (bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "xml" : "json");
        loadHero(xml);
        TSArmature* hero = TSArmature::create("hero");
        ASSERT_NE(hero, nullptr);
        for (const Pose& pose : kHeroFirstPose)
            expectPose(hero, pose);
        EXPECT_EQ(hero->getBone("arm")->getParentBone(), hero->getBone("body"));

        // The bones' box is the content: the images reach (21, 31.6) and the
        // tail, showing nothing, counts as the point (0, 0). Its corner is the
        // anchor, so the armature's position is the bones' origin.
        EXPECT_NEAR(hero->getContentSize().width, 21.0f, 1e-3);
        EXPECT_NEAR(hero->getContentSize().height, 31.6f, 1e-3);
        hero->setPosition(TSPoint(50, 50));

        // The body turned a quarter: its top (green) half lies left of the
        // bone, its bottom (yellow) half right of it; the red arm is above.
        drawAlone(hero);
        EXPECT_TRUE(rgbAt(55, 70, kGreen));
        EXPECT_TRUE(rgbAt(65, 68, kYellow));
        EXPECT_TRUE(rgbAt(67, 78, kRed));
        EXPECT_TRUE(rgbAt(56, 62, kBlack));
        EXPECT_TRUE(rgbAt(74, 78, kBlack));

        freshFiles();
    }
}

TEST_F(ArmatureNode, SkinsOfOneTextureDrawInOneCallAndABoneWithItsOwnBlendInOneMore)
{
    loadHero(false);
    TSArmature* hero = TSArmature::create("hero");
    ASSERT_NE(hero, nullptr);
    TSBone* body = hero->getBone("body");
    // The body's first key frame blends additively: it is drawn apart, on
    // every frame and not only on the one its blend changed.
    EXPECT_EQ(body->getBlendFunc().src, 770u);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(drawAlone(hero), 2u) << "frame " << frame;

    body->setBlendFunc(_tsBlendFunc{1, 771});
    EXPECT_TRUE(body->isBlendDirty());
    EXPECT_EQ(drawAlone(hero), 2u) << "the frame of the change still draws apart";
    EXPECT_FALSE(body->isBlendDirty());
    EXPECT_EQ(drawAlone(hero), 1u);

    // The atlas is emptied by each draw and reused by the next.
    TSTextureAtlas* atlas = static_cast<TSSkin*>(body->getDisplayRenderNode())->getTextureAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    EXPECT_EQ(static_cast<TSSkin*>(hero->getBone("arm")->getDisplayRenderNode())->getTextureAtlas(), atlas);
}

TEST(ArmatureBone, ABlendChangesWhenEitherFactorDiffers)
{
    const struct {
        _tsBlendFunc to;
        bool dirty;
    } cases[] = {
        {{1, 771}, false},
        {{770, 1}, true},
        {{1, 1}, true},
        {{770, 771}, true},
    };
    for (const auto& c : cases) {
        TSBone* bone = TSBone::create("b");
        bone->setBlendFunc(c.to);
        EXPECT_EQ(bone->isBlendDirty(), c.dirty) << c.to.src << ", " << c.to.dst;
        EXPECT_EQ(bone->getBlendFunc().src, c.to.src);
        EXPECT_EQ(bone->getBlendFunc().dst, c.to.dst);
    }
    AutoreleasePoolManager::purgePoolManager();
}
