/*
 * Plays a small two-bone pendulum, and the hero in both of its formats, frame by frame and checks
 * where the bones stand and which events arrive. A pendulum test starts a movement, advances the
 * clock with step() and compares a bone's position from worldOf() with swingX(), which works out
 * the same position from the key frames alone. Recorder collects the callbacks as plain values, so
 * that whole sequences can be compared. Poses are read before the step, so frame 0 is the pose
 * right after play().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ArmatureTestFiles.h"
#include "HeroArmature.h"
#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/animation/TSTween.h"
#include "core/TSAutoreleasePool.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A pendulum of version 0.3 (key frames relative to the rest transform): the
// root slides right by 50 in the first half of a 10-frame pass and rests in
// the second; the bob hangs 20 below it and has one key frame of its own, so
// its tween completes and the root alone moves it. Frames of this version
// give their frame ids ("fi").
const char* const kPendulumJson = R"({
 "armature_data": [{"name": "pendulum", "version": 0.3, "bone_data": [
   {"name": "root", "x": 5, "y": 0},
   {"name": "bob", "parent": "root", "y": -20}]}],
 "animation_data": [{"name": "pendulum", "mov_data": [
   {"name": "swing", "dr": 10, "to": 0, "drTW": 10, "lp": true, "twE": 0, "mov_bone_data": [
     {"name": "root", "frame_data": [{"x": 0, "fi": 0}, {"x": 50, "fi": 5}, {"x": 50, "fi": 10}]},
     {"name": "bob", "frame_data": [{"x": 0, "fi": 0}]}]},
   {"name": "still", "dr": 4, "to": 0, "drTW": 4, "lp": false, "twE": 0, "mov_bone_data": [
     {"name": "root", "frame_data": [{"x": 30, "fi": 0}, {"x": 30, "fi": 4}]}]}]}]
})";

/** The root's x in armature space, frame `f` after "swing" started without transition. */
float swingX(int f)
{
    // A pass of 10 frames spans the key-frame times 0 to 9 (duration - 1);
    // the frame that completes a pass shows its end before the next begins.
    const float passed = f > 0 && f % 10 == 0 ? 1.0f : static_cast<float>(f % 10) / 10.0f;
    // Frame 3 gives 9 * 0.3 = 2.7, so x is the rest position 5 plus 27, or 32; frame 6 gives 5.4,
    // past the second key frame, so x rests at 55.
    const float keyTime = 9.0f * passed;
    return 5.0f + (keyTime < 5.0f ? keyTime * 10.0f : 50.0f);
}

class Recorder : public TSObject {
public:
    void onMovement(TSArmature*, MovementEventType type, const char* id) { movements.emplace_back(type, id); }
    void onFrame(TSBone* bone, const char* name, int origin, int current)
    {
        // An entry such as "body:step@0/1" holds the bone, the event's name, its origin frame and
        // the current frame in one string, so that two runs compare as lists.
        frames.push_back(bone->getName() + ":" + name + "@" + std::to_string(origin) + "/" +
                         std::to_string(current));
    }

    std::vector<std::pair<int, std::string>> movements;
    std::vector<std::string> frames;
};

// Makes separate updates rather than one long one, since the armature skips an update of more than
// a second.
void step(TSArmature* armature, int frames)
{
    for (int i = 0; i < frames; ++i)
        armature->update(kFrame);
}

// Gives the bone's origin in the armature's own space, not in the scene's; the name must be that
// of an existing bone.
TSPoint worldOf(TSArmature* armature, const char* bone)
{
    const AffineTransform t = armature->getBone(bone)->nodeToArmatureTransform();
    return TSPoint(t.tx, t.ty);
}

class ArmaturePlayback : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::purgePoolManager(); }

    TSArmature* pendulum()
    {
        files.load("anim/pendulum.ExportJson", kPendulumJson);
        TSArmature* armature = TSArmature::create("pendulum");
        armature->retain();
        m_made.push_back(armature);
        return armature;
    }

    ~ArmaturePlayback() override
    {
        // TearDown has purged the autorelease pool by now, so these are the references pendulum()
        // retained. The destructor's body runs before the members are destroyed, so `files` still
        // exists when the armatures are released.
        for (TSArmature* armature : m_made)
            armature->release();
    }

    ArmatureFileSet files;
    std::vector<TSArmature*> m_made;
};

} // namespace

TEST_F(ArmaturePlayback, AMovementPosesTheBonesAtTheFramesItsKeyFramesPredictAndLoops)
{
    TSArmature* armature = pendulum();
    armature->getAnimation()->play("swing");
    // The 26 samples cover two whole passes and half of a third, including frames 10 and 20, which
    // show the end of a pass (55) and not its start (5).
    for (int f = 0; f <= 25; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const TSPoint root = worldOf(armature, "root");
        const TSPoint bob = worldOf(armature, "bob");
        EXPECT_NEAR(root.x, swingX(f), 1e-3);
        EXPECT_NEAR(root.y, 0.0f, 1e-4);
        // The bob keeps its rest offset below the moving root.
        EXPECT_NEAR(bob.x, swingX(f), 1e-3);
        EXPECT_NEAR(bob.y, -20.0f, 1e-4);
        step(armature, 1);
    }
    EXPECT_TRUE(armature->getAnimation()->getIsPlaying());
    EXPECT_FALSE(armature->getBone("bob")->getTween()->getIsPlaying()) << "one key frame: its play completes";
}

TEST_F(ArmaturePlayback, TenThousandFramesOfALoopLandWhereTheFirstPassDid)
{
    TSArmature* armature = pendulum();
    armature->getAnimation()->play("swing");
    // These are 1000 passes of 10 frames and 3 more, so x should again be 32; the tolerance is
    // wider than in the test above to allow for rounding that adds up.
    step(armature, 10003);
    EXPECT_NEAR(worldOf(armature, "root").x, swingX(3), 1e-2);
    EXPECT_NEAR(worldOf(armature, "bob").x, swingX(3), 1e-2);
    EXPECT_NEAR(worldOf(armature, "bob").y, -20.0f, 1e-3);
}

TEST_F(ArmaturePlayback, SpeedScalePauseAndResumeMoveTheClock)
{
    TSArmature* armature = pendulum();
    TSArmatureAnimation* animation = armature->getAnimation();
    animation->play("swing");
    animation->setSpeedScale(2.0f);
    EXPECT_EQ(armature->getBone("root")->getTween()->getProcessScale(), 2.0f);
    // Two updates at double speed cover four frames: the key time is 3.6 and x is 5 + 36 = 41.
    step(armature, 2);
    EXPECT_NEAR(worldOf(armature, "root").x, swingX(4), 1e-3);

    animation->pause();
    // These five updates must not be made up for later: after resume() a single step leads to
    // frame 5.
    step(armature, 5);
    EXPECT_NEAR(worldOf(armature, "root").x, swingX(4), 1e-3);
    EXPECT_FALSE(animation->getIsPlaying());
    animation->resume();
    animation->setSpeedScale(1.0f);
    step(armature, 1);
    EXPECT_NEAR(worldOf(armature, "root").x, swingX(5), 1e-3);

    // A frame more than a second late is skipped.
    armature->update(1.5f);
    EXPECT_NEAR(worldOf(armature, "root").x, swingX(5), 1e-3);
}

TEST_F(ArmaturePlayback, ATransitionMovesFromThePoseTowardsTheNewMovementOnAQuarterSine)
{
    TSArmature* armature = pendulum();
    TSArmatureAnimation* animation = armature->getAnimation();
    animation->play("swing");
    step(armature, 3); // root at 5 + 27
    const float start = worldOf(armature, "root").x;
    animation->play("still", 4);
    for (int f = 0; f <= 4; ++f) {
        // Halfway, at f = 2, the sine is 0.707, so the root is at 32 + 3 * 0.707 = 34.12; at f = 4
        // it reaches 35, its rest x of 5 plus the key frame's 30.
        const float eased = static_cast<float>(std::sin(f / 4.0 * 1.5707963267948966));
        EXPECT_NEAR(worldOf(armature, "root").x, start + (35.0f - start) * eased, 1e-3) << "frame " << f;
        step(armature, 1);
    }
    EXPECT_EQ(animation->getCurrentMovementID(), "still");
}

TEST_F(ArmaturePlayback, MovementEventsAndListsFollowEachOtherOnePerCompletion)
{
    TSArmature* armature = pendulum();
    TSArmatureAnimation* animation = armature->getAnimation();
    Recorder recorder;
    animation->setMovementEventCallFunc(&recorder, movementEvent_selector(Recorder::onMovement));

    animation->play("swing");
    // Passes end at frames 10 and 20, and frame 25 lies in the middle of the third, so exactly two
    // loop events are due.
    step(armature, 25);
    const std::vector<std::pair<int, std::string>> looping = {
        {kMovementStart, "swing"}, {kMovementLoopComplete, "swing"}, {kMovementLoopComplete, "swing"}};
    EXPECT_EQ(recorder.movements, looping);

    recorder.movements.clear();
    // "swing" loops when played by itself, but as a list entry it must complete, or the list would
    // never get past it. The 40 frames leave room for its 10 and the 4 of "still".
    animation->playWithNames({"still", "swing"}, 0, false);
    step(armature, 40);
    const std::vector<std::pair<int, std::string>> list = {{kMovementStart, "still"},
                                                           {kMovementComplete, "still"},
                                                           {kMovementStart, "swing"},
                                                           {kMovementComplete, "swing"}};
    EXPECT_EQ(recorder.movements, list);
    EXPECT_FALSE(animation->getIsPlaying()) << "a list without loop stops on its last entry";

    recorder.movements.clear();
    animation->playWithIndexes({1, 0}, 0, true);
    step(armature, 60);
    int completions[2] = {0, 0};
    for (const auto& event : recorder.movements)
        if (event.first == kMovementComplete)
            ++completions[event.second == "swing" ? 0 : 1];
    EXPECT_GE(completions[0], 2) << "a looping list cycles";
    EXPECT_GE(completions[1], 2);
}

TEST_F(ArmaturePlayback, AMissingMovementOrIndexIsLoggedAndChangesNothing)
{
    TSArmature* armature = pendulum();
    TSArmatureAnimation* animation = armature->getAnimation();
    animation->play("swing");
    step(armature, 2);
    const float x = worldOf(armature, "root").x;
    animation->play("nope");
    animation->play(nullptr);
    animation->playWithIndex(7);
    animation->playWithIndex(-1);
    // "swing" has 10 frames, so 99 lies past its end; the request is dropped like the bad names
    // and indexes before it.
    animation->gotoAndPlay(99);
    EXPECT_EQ(animation->getCurrentMovementID(), "swing");
    EXPECT_NEAR(worldOf(armature, "root").x, x, 1e-4);
    step(armature, 1);
    EXPECT_NEAR(worldOf(armature, "root").x, swingX(3), 1e-3);

    animation->gotoAndPause(1);
    const float paused = worldOf(armature, "root").x;
    step(armature, 3);
    EXPECT_EQ(worldOf(armature, "root").x, paused);
}

TEST_F(ArmaturePlayback, HerosXmlAndJsonPlayAlikeAtEveryFrameAndRaiseTheStepEvent)
{
    std::vector<std::vector<float>> poses[2];
    std::vector<std::string> events[2];
    for (int format = 0; format < 2; ++format) {
        ArmatureFileSet heroFiles;
        heroFiles.load(format == 0 ? "anim/hero.xml" : "anim/hero.ExportJson", format == 0 ? kHeroXml : kHeroJson);
        TSArmature* hero = TSArmature::create("hero");
        ASSERT_NE(hero, nullptr);
        Recorder recorder;
        hero->getAnimation()->setFrameEventCallFunc(&recorder, frameEvent_selector(Recorder::onFrame));
        hero->getAnimation()->play("walk");
        for (int f = 0; f < 40; ++f) {
            // The switch comes before the pose of frame 30 is taken, so the last ten samples show
            // the change to "idle" in both formats.
            if (f == 30)
                hero->getAnimation()->play("idle");
            std::vector<float> pose;
            for (const char* name : {"body", "arm", "tail"}) {
                const AffineTransform t = hero->getBone(name)->nodeToArmatureTransform();
                pose.insert(pose.end(), {t.a, t.b, t.c, t.d, t.tx, t.ty});
            }
            poses[format].push_back(pose);
            hero->update(kFrame);
        }
        // The events are copied out before the recorder goes, and the pool is purged while the
        // recorder and the hero's file set are still alive.
        events[format] = recorder.frames;
        AutoreleasePoolManager::purgePoolManager();
    }
    for (size_t f = 0; f < poses[0].size(); ++f)
        for (size_t i = 0; i < poses[0][f].size(); ++i)
            EXPECT_NEAR(poses[0][f][i], poses[1][f][i], 1e-3) << "frame " << f << " value " << i;
    EXPECT_EQ(events[0], events[1]);
    // Two empty lists would be equal as well, and the next line needs a first entry.
    ASSERT_FALSE(events[0].empty());
    // With position 0, rfind can match only at the start of the string, so this tests the prefix
    // and leaves the current frame open.
    EXPECT_EQ(events[0][0].rfind("body:step@0/", 0), 0u) << events[0][0];
}
