/*
 * Drives armatures to extremes of size and number: chains of up to 100000 bones, frame numbers and
 * colour channels at the ends of int, and armatures nested five wide through ten levels. A test
 * composes or quotes its data as text, loads it through an ArmatureFileSet and builds from it with
 * TSArmature::create, so reading, building and playing are covered along one path. The chains hang
 * in a running scene and move with its frames. The other armatures are stepped by update(kFrame)
 * or merely counted, and belong to the autorelease pool, which is purged between cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmatureTestFiles.h"
#include "SceneTestFixture.h"
#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "core/TSAutoreleasePool.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

// One update of this length advances a movement by one frame of its data: 25 of them take the
// "long" root below to x = 25.
constexpr float kFrame = 1.0f / 60.0f;

// The index is the bone's depth: b1 hangs on b0, and a chain of 3 ends in the tip b2.
std::string boneName(int index)
{
    return "b" + std::to_string(index);
}

/**
 * A chain of `count` bones, each one to the right of its parent, listed from
 * the root down or from the tip up, in either file format. The root is b0.
 */
std::string chainFile(int count, bool childrenFirst, bool xml)
{
    std::string text = xml ? "<skeleton version=\"1.5\"><armatures><armature name=\"chain\">\n"
                           : "{\"armature_data\": [{\"name\": \"chain\", \"version\": 0.3, \"bone_data\": [\n";
    // Here i is the place in the file and index the place in the chain. With count 3 and
    // childrenFirst the bones come as b2, b1, b0, so a parent is named before its own entry
    // appears; otherwise they come as b0, b1, b2.
    for (int i = 0; i < count; ++i) {
        const int index = childrenFirst ? count - 1 - i : i;
        // Empty for b0 alone, which then gets no parent entry in either format.
        const std::string parent = index > 0 ? boneName(index - 1) : "";
        if (xml) {
            text += "<b name=\"" + boneName(index) + "\"" + (parent.empty() ? "" : " parent=\"" + parent + "\"") +
                    "/>\n";
        } else {
            // The comma depends on i, not on index: the first bone written has none, even when
            // that bone is the tip.
            text += std::string(i > 0 ? "," : "") + "{\"name\": \"" + boneName(index) + "\", \"x\": 1" +
                    (parent.empty() ? "" : ", \"parent\": \"" + parent + "\"") + "}\n";
        }
    }
    text += xml ? "</armature></armatures></skeleton>\n" : "]}]}\n";
    return text;
}

// Needs no scene. The purge is in TearDown so that it also happens when an ASSERT leaves the test
// body early.
class ArmatureLimits : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::purgePoolManager(); }
};

// Supplies m_scene and frame(), so the chains are walked by the scene's own updates rather than by
// hand.
class ArmatureChains : public SceneTestFixture {};

} // namespace

// A walk that called itself for each bone would nest as many calls as the chain is long, more than
// a stack may hold, so the chain is taken through building, posing, removal and release at full
// depth.
TEST_F(ArmatureChains, LongOnesAreBuiltPosedInARunningSceneAndFreedInEitherOrderAndFormat)
{
    struct Case {
        int count;
        bool childrenFirst;
    };
    for (const Case test : {Case{100000, true}, Case{30000, false}}) {
        for (const bool xml : {false, true}) {
            SCOPED_TRACE(std::to_string(test.count) + (test.childrenFirst ? " children first" : " parents first") +
                         (xml ? " in XML" : " in JSON"));
            ArmatureFileSet files;
            files.load(xml ? "anim/chain.xml" : "anim/chain.ExportJson",
                       chainFile(test.count, test.childrenFirst, xml));
            TSArmature* armature = TSArmature::create("chain");
            ASSERT_NE(armature, nullptr);
            ASSERT_EQ(armature->getBoneDic()->count(), static_cast<unsigned int>(test.count));
            TSBone* tip = armature->getBone(boneName(test.count - 1).c_str());
            int depth = 0;
            // Climbs from the tip and counts the links, 99999 for 100000 bones. A smaller depth
            // would mean that some bone never found its parent and ended up as another root.
            for (TSBone* bone = tip; bone->getParentBone(); bone = bone->getParentBone())
                ++depth;
            EXPECT_EQ(depth, test.count - 1);

            m_scene->addChild(armature);
            TSBone* root = armature->getBone("b0");
            root->setPosition(TSPoint(0, 7));
            // Marks the root so that the next frame works it out again; its 7 must then pass
            // through every link to reach the tip.
            root->setTransformDirty(true);
            frame();
            // In JSON the root rests at x = 1 as well, so 100000 bones add up to exactly 100000, a
            // whole number that a float holds without rounding; hence the exact comparison.
            const AffineTransform t = tip->nodeToArmatureTransform();
            // Rest positions add up from version 0.3 on; the XML bones rest at their parents.
            EXPECT_EQ(t.tx, xml ? 0.0f : static_cast<float>(test.count));
            EXPECT_EQ(t.ty, 7.0f);
            // Taking the chain off below the root takes every bone under it off its parent.
            armature->removeBone(armature->getBone("b1"), true);
            EXPECT_EQ(tip->getParentBone(), nullptr);
            EXPECT_EQ(root->getChildrenCount(), 0u);
            armature->removeFromParentAndCleanup(true);
            frame();
        }
    }
}

TEST_F(ArmatureLimits, FrameNumbersAtTheIntLimitsPlay)
{
    // A movement as long as an int goes (in both formats: in XML a key
    // frame's number is the sum of the durations before it) and one with a
    // key frame at the lowest int.
    struct Case {
        const char* path;
        const char* text;
        int at;  // a frame of the first pass
        float x; // the root's x there
    };
    // In "long" the root goes 1000 to the right in 1000 frames, so x equals the frame number: 25
    // at frame 25. The XML durations, 1000 and 2147483647, add up to more than an int holds. In
    // "early" 25 updates are two and a half passes of ten frames, and half of the way from 0 to 90
    // is 45.
    const Case cases[] = {
        {"anim/long.ExportJson",
         R"({"armature_data": [{"name": "long", "version": 0.3, "bone_data": [{"name": "root"}]}],
          "animation_data": [{"name": "long", "mov_data": [{"name": "go", "dr": 2147483647, "to": 0,
          "drTW": 2147483647, "lp": true, "mov_bone_data": [{"name": "root", "frame_data": [
          {"x": 0, "fi": 0}, {"x": 1000, "fi": 1000}, {"x": 0, "fi": 2147483647}]}]}]}]})",
         25, 25.0f},
        {"anim/long.xml",
         R"(<skeleton version="1.5"><armatures><armature name="long"><b name="root"/></armature></armatures>
          <animations><animation name="long"><mov name="go" dr="2147483647" to="0" drTW="2147483647" lp="1">
          <b name="root"><f x="0" dr="1000"/><f x="1000" dr="2147483647"/></b></mov></animation></animations></skeleton>)",
         25, 25.0f},
        {"anim/early.ExportJson",
         R"({"armature_data": [{"name": "early", "version": 0.3, "bone_data": [{"name": "root"}]}],
          "animation_data": [{"name": "early", "mov_data": [{"name": "go", "dr": 10, "to": 0, "drTW": 10,
          "lp": true, "mov_bone_data": [{"name": "root", "frame_data": [
          {"x": -5, "fi": -2147483648}, {"x": 0, "fi": 0}, {"x": 90, "fi": 9}]}]}]}]})",
         25, 45.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        ArmatureFileSet movementFiles;
        movementFiles.load(test.path, test.text);
        // The file is named after its armature: in "anim/long.ExportJson" the dot is at 9, so four
        // characters from position 5 give "long".
        const std::string name = std::string(test.path).substr(5, std::string(test.path).find('.') - 5);
        TSArmature* armature = TSArmature::create(name.c_str());
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("go");
        float lastX = armature->getBone("root")->nodeToArmatureTransform().tx;
        // Records a change between any two updates, so a root standing still at a lucky value does
        // not pass.
        bool moved = false;
        for (int f = 0; f < test.at; ++f) {
            armature->update(kFrame);
            const float x = armature->getBone("root")->nodeToArmatureTransform().tx;
            moved = moved || x != lastX;
            lastX = x;
        }
        EXPECT_TRUE(moved);
        // The small tolerance leaves room for float rounding, as the position comes from a
        // fraction of a duration of up to 2147483647 frames.
        EXPECT_NEAR(lastX, test.x, 0.05f);
        EXPECT_TRUE(armature->getAnimation()->getIsPlaying());
        AutoreleasePoolManager::purgePoolManager();
    }
}

TEST_F(ArmatureLimits, ColourKeyFramesAtTheIntLimitsAreReadWithinTheColourRangeAndPlay)
{
    // Key frames whose channels swap between the int limits, in both formats
    // (an XML channel is 2.55 times its percentage plus its offset).
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"anim/tint.ExportJson",
         R"({"armature_data": [{"name": "tint", "version": 1.1, "bone_data": [{"name": "root"}]}],
          "animation_data": [{"name": "tint", "mov_data": [{"name": "fade", "dr": 4, "to": 0, "drTW": 4,
          "lp": true, "mov_bone_data": [{"name": "root", "frame_data": [
          {"fi": 0, "dI": -1, "color": {"a": 2147483647, "r": -2147483648, "g": 2147483647, "b": -2147483648}},
          {"fi": 2, "dI": -1, "color": {"a": -2147483648, "r": 2147483647, "g": -2147483648, "b": 2147483647}}
          ]}]}]}]})"},
        {"anim/tint.xml",
         R"(<skeleton version="1.5"><armatures><armature name="tint"><b name="root"/></armature></armatures>
          <animations><animation name="tint"><mov name="fade" dr="4" to="0" drTW="4" lp="1"><b name="root">
          <f dr="2" dI="-1"><colorTransform a="2147483647" aM="2147483647" r="-2147483648" rM="-2147483648"
           g="2147483647" gM="2147483647" b="-2147483648" bM="-2147483648"/></f>
          <f dr="2" dI="-1"><colorTransform a="-2147483648" aM="-2147483648" r="2147483647" rM="2147483647"
           g="-2147483648" gM="-2147483648" b="2147483647" bM="2147483647"/></f>
          </b></mov></animation></animations></skeleton>)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        ArmatureFileSet files;
        files.load(test.path, test.text);
        // The key frames are looked at as read, before anything plays, so a wrong colour can be
        // told apart from a wrong tween.
        TSMovementBoneData* track =
            files.manager()->getAnimationData("tint")->getMovement("fade")->getMovementBoneData("root");
        ASSERT_NE(track, nullptr);
        // In the order a, r, g, b: the highest int is held at 255 and the lowest at 0, never
        // wrapped round.
        const int read[][4] = {{255, 0, 255, 0}, {0, 255, 0, 255}};
        for (int i = 0; i < 2; ++i) {
            const TSFrameData* frame = track->getFrameData(i);
            EXPECT_EQ((std::vector<int>{frame->a, frame->r, frame->g, frame->b}),
                      (std::vector<int>(read[i], read[i] + 4)))
                << "key frame " << i;
        }

        TSArmature* armature = TSArmature::create("tint");
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("fade");
        // Fetched once and read after each update: the bone's tween data changes in place.
        TSFrameData* colour = armature->getBone("root")->getTweenData();
        EXPECT_EQ(colour->a, 255);
        bool between = false;
        // Eight updates are two passes of the four-frame movement, so the step from the last key
        // frame back to the first is covered too.
        for (int f = 0; f < 8; ++f) {
            armature->update(kFrame);
            for (int channel : {colour->a, colour->r, colour->g, colour->b})
                EXPECT_TRUE(channel >= 0 && channel <= 255) << channel;
            between = between || (colour->a > 0 && colour->a < 255);
            // Alpha falls while red rises by the same amount, so they add up to 255; whole-number
            // rounding may cost one, as in 127 + 127 = 254.
            EXPECT_NEAR(colour->a + colour->r, 255, 1) << "the channels cross each other's path";
        }
        EXPECT_TRUE(between);
        AutoreleasePoolManager::purgePoolManager();
    }
}

TEST_F(ArmatureLimits, ArmaturesNestedInEachOtherStopAtAFixedNumberPerBuild)
{
    // Ten armatures, each of five bones showing the next: built in full, the
    // first would hold five to the eighth armatures.
    std::string text = "{\"armature_data\": [";
    // Each armature names the next one, never an earlier one, so the nesting has no ring: it is
    // wide, not endless.
    for (int i = 0; i < 10; ++i) {
        text += std::string(i > 0 ? "," : "") + "{\"name\": \"fan" + std::to_string(i) + "\", \"bone_data\": [";
        for (int j = 0; j < 5; ++j)
            text += std::string(j > 0 ? "," : "") + "{\"name\": \"b" + std::to_string(j) +
                    "\", \"display_data\": [{\"displayType\": 1, \"name\": \"fan" + std::to_string(i + 1) +
                    "\"}]}";
        text += "]}";
    }
    text += "]}";
    ArmatureFileSet files;
    files.load("anim/fan.ExportJson", text);

    // The armature and all those nested in it, whether its bones show them or not.
    auto builtIn = [](TSArmature* top) {
        int built = 0;
        // Works from a list of armatures still to open instead of calling itself. A bone without a
        // first display, or whose display is no armature, adds nothing, which is how the places
        // left unfilled by the limit drop out of the count.
        std::vector<TSArmature*> open{top};
        while (!open.empty()) {
            TSArmature* armature = open.back();
            open.pop_back();
            ++built;
            for (TSDictElement* element = armature->getBoneDic()->firstElement(); element;
                 element = TSDictionary::nextElement(element)) {
                TSDisplayManager* displays = static_cast<TSBone*>(element->getObject())->getDisplayManager();
                TSDecorativeDisplay* display = displays->getDecorativeDisplayByIndex(0);
                if (auto* nested = dynamic_cast<TSArmature*>(display ? display->getDisplay() : nullptr))
                    open.push_back(nested);
            }
        }
        return built;
    };
    TSArmature* top = TSArmature::create("fan0");
    ASSERT_NE(top, nullptr);
    // Equality matters: a smaller count would mean that the build stopped before its allowance was
    // used up.
    EXPECT_EQ(builtIn(top), TSArmature::kMaxBuiltTogether) << "created";
    // A new build on the same object starts counting afresh; a count carried over from the first
    // would leave fewer nested armatures here.
    top->init("fan0");
    EXPECT_EQ(builtIn(top), TSArmature::kMaxBuiltTogether) << "initialised again";
    AutoreleasePoolManager::purgePoolManager();
    top = TSArmature::create("fan0");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(builtIn(top), TSArmature::kMaxBuiltTogether) << "created again";
    AutoreleasePoolManager::purgePoolManager();
}
