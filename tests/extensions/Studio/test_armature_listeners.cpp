/*
 * Checks that event listeners may change or free the armatures they listen to while events are
 * being delivered, and that a child armature's link to the bone showing it stays right. Listener
 * turns events into text, records them and runs the action a test gave it; that action removes
 * bones, calls init or plays something. The fixture loads two sets of data and steps top armatures
 * by hand, from which their children get their time. Armatures entered in m_made carry a reference
 * of the test's own until letGo or TearDown, while the pool is drained so that no leftover
 * reference hides a part freed too early.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ArmatureTestFiles.h"
#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "core/TSAutoreleasePool.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

// The length of one data frame: a pass of "sway" takes three updates, one of "glint" two.
constexpr float kFrame = 1.0f / 60.0f;

// A rig of two top bones: "socket" shows the child armature "gem", "base"
// comes after it. Both of the rig's bones and the gem's "shine" raise an
// event at the first key frame of every pass of their looping movements.
// "pair" shows a gem on each of its two bones.
const char* const kRigJson = R"({
 "armature_data": [
  {"name": "rig", "bone_data": [
    {"name": "socket", "display_data": [{"displayType": 1, "name": "gem"}]},
    {"name": "base"}]},
  {"name": "pair", "bone_data": [
    {"name": "left", "display_data": [{"displayType": 1, "name": "gem"}]},
    {"name": "right", "display_data": [{"displayType": 1, "name": "gem"}]}]},
  {"name": "gem", "bone_data": [{"name": "shine"}, {"name": "facet", "parent": "shine"}]}],
 "animation_data": [
  {"name": "rig", "mov_data": [{"name": "sway", "dr": 3, "to": 0, "drTW": 3, "lp": true, "mov_bone_data": [
    {"name": "socket", "frame_data": [{"x": 0, "dr": 2, "evt": "tick"}, {"x": 9, "dr": 1}]},
    {"name": "base", "frame_data": [{"x": 0, "dr": 2, "evt": "tock", "dI": -1}, {"x": 4, "dr": 1, "dI": -1}]}]}]},
  {"name": "pair", "mov_data": [{"name": "hold", "dr": 2, "to": 0, "drTW": 2, "lp": true, "mov_bone_data": [
    {"name": "left", "frame_data": [{"x": 0, "dr": 1}, {"x": 5, "dr": 1}]},
    {"name": "right", "frame_data": [{"y": 0, "dr": 1}, {"y": 5, "dr": 1}]}]}]},
  {"name": "gem", "mov_data": [{"name": "glint", "dr": 2, "to": 0, "drTW": 2, "lp": true, "mov_bone_data": [
    {"name": "shine", "frame_data": [{"x": 0, "dr": 1, "evt": "flash", "dI": -1}, {"x": 3, "dr": 1, "dI": -1}]},
    {"name": "facet", "frame_data": [{"y": 0, "dr": 1, "dI": -1}, {"y": 2, "dr": 1, "dI": -1}]}]}]}]
})";

// A lantern whose "holder" (rest place (100, 0)) shows the child armature
// "flame" at its key frames 0 and 4 and, between them, from key frame 2,
// nothing ("blink") or its second display, an image without a texture
// ("swap"); "base" is the lantern's last top bone. The flame's "spark" sits
// 10 right of its origin and raises "flash" at every pass of "flicker".
const char* const kLanternJson = R"({
 "armature_data": [
  {"name": "lantern", "version": 2.0, "bone_data": [
    {"name": "holder", "x": 100, "display_data": [{"displayType": 1, "name": "flame"}, {"displayType": 0}]},
    {"name": "base"}]},
  {"name": "flame", "version": 2.0, "bone_data": [{"name": "spark", "x": 10}]}],
 "animation_data": [
  {"name": "lantern", "mov_data": [
   {"name": "blink", "dr": 6, "to": 0, "drTW": 6, "lp": true, "mov_bone_data": [
    {"name": "holder", "frame_data": [{"fi": 0, "dI": 0}, {"fi": 2, "dI": -1}, {"fi": 4, "dI": 0}]},
    {"name": "base", "frame_data": [{"fi": 0, "dI": -1}, {"fi": 5, "x": 4, "dI": -1}]}]},
   {"name": "swap", "dr": 6, "to": 0, "drTW": 6, "lp": true, "mov_bone_data": [
    {"name": "holder", "frame_data": [{"fi": 0, "dI": 0}, {"fi": 2, "dI": 1}, {"fi": 4, "dI": 0}]},
    {"name": "base", "frame_data": [{"fi": 0, "dI": -1}, {"fi": 5, "x": 4, "dI": -1}]}]}]},
  {"name": "flame", "mov_data": [{"name": "flicker", "dr": 2, "to": 0, "drTW": 2, "lp": true, "mov_bone_data": [
    {"name": "spark", "frame_data": [{"fi": 0, "evt": "flash", "dI": -1}, {"fi": 1, "dI": -1}]}]}]}]
})";

/** Hears an armature's frame and movement events and runs an action on each. */
class Listener : public TSObject {
public:
    // The type is dropped, so the movement events of "sway" all read "movement sway", whatever
    // happened to it.
    void onMovement(TSArmature*, MovementEventType, const char* id) { heard("movement " + std::string(id)); }
    // Gives texts such as "socket:tick". The colon is what tells a frame event from a movement
    // event in the tests.
    void onFrame(TSBone* bone, const char* name, int, int) { heard(bone->getName() + ":" + name); }

    void listenTo(TSArmature* armature)
    {
        // Both callbacks go to the player that the armature has at this moment, not to the
        // armature itself.
        armature->getAnimation()->setMovementEventCallFunc(this, movementEvent_selector(Listener::onMovement));
        armature->getAnimation()->setFrameEventCallFunc(this, frameEvent_selector(Listener::onFrame));
    }

    std::vector<std::string> events;
    // May be empty, in which case events are just recorded; tests reset it to nullptr to go on
    // listening without acting.
    std::function<void(const std::string&)> action;

private:
    void heard(const std::string& event)
    {
        // Recorded before the action runs, so the event that caused a change stands ahead of
        // whatever the change raises.
        events.push_back(event);
        if (action)
            action(event);
    }
};

class ArmatureListeners : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.load("anim/rig.ExportJson", kRigJson);
        files.load("anim/lantern.ExportJson", kLanternJson);
    }
    void TearDown() override
    {
        // The test's references go first, then the pool drops what the test created or removed
        // since the last purge.
        for (TSArmature* armature : m_made)
            armature->release();
        AutoreleasePoolManager::purgePoolManager();
    }

    /**
     * The rig playing "sway", its gem playing "glint"; what it made for
     * itself is let go as at the end of a frame, so that only their owners
     * keep its parts alive.
     */
    TSArmature* rig()
    {
        TSArmature* armature = TSArmature::create("rig");
        // Without this reference the purge at the end would free the armature before it is
        // returned.
        armature->retain();
        m_made.push_back(armature);
        // The socket must show its first display before gem() is asked for the child, whose player
        // is used without a null check.
        armature->getBone("socket")->changeDisplayWithIndex(0, true);
        armature->getAnimation()->play("sway");
        gem(armature)->getAnimation()->play("glint");
        AutoreleasePoolManager::purgePoolManager();
        return armature;
    }

    /** The pair playing "hold", both its gems "glint" in step. */
    TSArmature* pair()
    {
        TSArmature* armature = TSArmature::create("pair");
        armature->retain();
        m_made.push_back(armature);
        // Both bones show their gems before anything plays, so the two children start "glint"
        // together and raise their events in the same frames.
        for (const char* bone : {"left", "right"})
            armature->getBone(bone)->changeDisplayWithIndex(0, true);
        armature->getAnimation()->play("hold");
        for (const char* bone : {"left", "right"})
            gem(armature, bone)->getAnimation()->play("glint");
        AutoreleasePoolManager::purgePoolManager();
        return armature;
    }

    // Gives the child that the bone shows now, or null when the bone is gone or shows no armature.
    // The answer does not outlast a change: init builds another gem, so callers who need the old
    // one must fetch it beforehand.
    static TSArmature* gem(TSArmature* rig, const char* boneName = "socket")
    {
        TSBone* socket = rig->getBone(boneName);
        return socket ? socket->getChildArmature() : nullptr;
    }

    /** Lets go of an armature made here before the end of the test. */
    void letGo(TSArmature* armature)
    {
        // Taken off the list first, or TearDown would release it a second time. The armature must
        // be on the list, since erasing at end() is undefined.
        m_made.erase(std::find(m_made.begin(), m_made.end(), armature));
        armature->release();
    }

    // Updates just the armature given. A child shown by one of its bones moves on with it and is
    // stepped directly only when it hangs on no bone.
    static void step(TSArmature* armature, int frames)
    {
        for (int i = 0; i < frames; ++i)
            armature->update(kFrame);
    }

    // Outlives TearDown, so the armatures are released while the set of files they were built from
    // still exists.
    ArmatureFileSet files;
    std::vector<TSArmature*> m_made;
};

} // namespace

TEST_F(ArmatureListeners, AQueuedFrameEventWhoseBoneTheListenerRemovedIsNotDelivered)
{
    TSArmature* armature = rig();
    Listener listener;
    listener.listenTo(armature);
    // Both bones raise their event in the same frame: whichever comes first
    // removes the other.
    listener.action = [&](const std::string& event) {
        // rfind with position 0 tests for a prefix. A movement event would also give "socket"
        // here, but it has no colon and so removes nothing.
        const char* other = event.rfind("socket:", 0) == 0 ? "base" : "socket";
        if (event.find(':') != std::string::npos)
            armature->removeBone(armature->getBone(other), true);
    };
    // Keeps the frame events and cuts them down to the bone: "base:tock" becomes "base", and
    // "movement sway" is left out.
    const auto boneEvents = [&listener] {
        std::vector<std::string> events;
        for (const std::string& event : listener.events)
            if (event.find(':') != std::string::npos)
                events.push_back(event.substr(0, event.find(':')));
        return events;
    };
    // Stops after the first update that brings a frame event. The removed bone's event was due in
    // that same update, so a count of one afterwards shows that it was dropped and not merely
    // late.
    for (int f = 0; f < 10 && boneEvents().empty(); ++f)
        step(armature, 1);
    ASSERT_EQ(boneEvents().size(), 1u);
    const std::string survivor = boneEvents()[0];
    EXPECT_EQ(armature->getBoneDic()->count(), 1u);

    listener.action = nullptr;
    // Six updates are two passes of the three-frame "sway": two more events, which with the one
    // already recorded make the three expected.
    step(armature, 6);
    const std::vector<std::string> later = boneEvents();
    EXPECT_EQ(later, std::vector<std::string>(3, survivor)) << "the bone left raises its event at every pass";
}

TEST_F(ArmatureListeners, AChildArmaturesListenersRunAfterItsParentsPoseWalk)
{
    struct Case {
        const char* what;
        std::function<void(TSArmature* rig)> action;
    };
    // Run in the middle of the parent's walk, these actions would take away bones that the walk
    // still has to visit; they are harmless only once it has finished.
    const Case cases[] = {
        {"removes the bone that shows the child",
         [](TSArmature* rig) { rig->removeBone(rig->getBone("socket"), true); }},
        {"removes the bone that shows the child, then plays the child",
         [](TSArmature* rig) {
             // Fetched before the removal, because gem() can no longer find the child once the
             // socket is gone.
             TSArmature* child = gem(rig);
             rig->removeBone(rig->getBone("socket"), true);
             child->getAnimation()->play("glint");
         }},
        {"removes the parent's last top bone",
         [](TSArmature* rig) { rig->removeBone(rig->getBone("base"), true); }},
        {"re-initialises the child", [](TSArmature* rig) { gem(rig)->init("gem"); }},
        {"re-initialises the parent", [](TSArmature* rig) { rig->init("rig"); }},
    };
    for (const Case& test : cases) {
        // Frame events and movement events are tried separately, since each has its own callback
        // and either one could come too early.
        for (const char* kind : {"shine:flash", "movement glint"}) {
            SCOPED_TRACE(std::string(test.what) + " on " + kind);
            TSArmature* armature = rig();
            TSArmature* child = gem(armature);
            Listener listener;
            listener.listenTo(child);
            bool done = false;
            listener.action = [&](const std::string& event) {
                if (done || event != kind)
                    return;
                // Set before the action, so that an event raised by the action itself, such as by
                // playing the child, does not start it again.
                done = true;
                // The parent is posed and the child too when its listener runs.
                EXPECT_FALSE(armature->getBone("socket")->isTransformDirty());
                // The facet hangs on the shine, so a clean facet shows that the child's walk went
                // down to its lowest bone.
                EXPECT_FALSE(child->getBone("facet")->isTransformDirty());
                test.action(armature);
            };
            // Eight updates are four passes of "glint", enough for either kind of event to be
            // heard.
            step(armature, 8);
            EXPECT_TRUE(done);
            // Steps on after the change, so that a bone or child left half attached would show up
            // in the walks that follow.
            step(armature, 4);
            AutoreleasePoolManager::purgePoolManager();
        }
    }
}

TEST_F(ArmatureListeners, AnArmatureReinitialisedFromItsOwnListenerPlaysOnWithItsNewPlayer)
{
    for (const char* kind : {"socket:tick", "movement sway"}) {
        SCOPED_TRACE(kind);
        TSArmature* armature = rig();
        TSArmatureAnimation* first = armature->getAnimation();
        Listener listener;
        listener.listenTo(armature);
        listener.action = [&](const std::string& event) {
            // Comparing players limits this to one init: the event may come again, but the
            // armature then has another player.
            if (event == kind && armature->getAnimation() == first)
                armature->init("rig");
        };
        step(armature, 4);
        ASSERT_FALSE(listener.events.empty());
        // For "socket:tick" the old player still holds "base:tock" from the same frame; were it
        // delivered, it would be the last event heard.
        EXPECT_EQ(listener.events.back(), kind) << "what the old player still held is not delivered";
        EXPECT_NE(armature->getAnimation(), first);
        // The new player is told to play, as the movement was started on the old one.
        armature->getAnimation()->play("sway");
        step(armature, 4);
        // The count is two again, not four: init replaces the bones and does not add to them.
        EXPECT_EQ(armature->getBoneDic()->count(), 2u);
        AutoreleasePoolManager::purgePoolManager();
    }
}

TEST_F(ArmatureListeners, AChildArmatureKeptWhileItsBoneLetsGoOfItHangsOnNoBone)
{
    struct Case {
        const char* what;
        std::function<void(TSArmature* rig, TSArmature* child)> action;
    };
    // Five ways for the bone to let go. They end differently for the bone, which is freed in some
    // and lives on in others, but the child's link to it must be cleared in each.
    const Case cases[] = {
        {"the bone is removed",
         [](TSArmature* rig, TSArmature*) { rig->removeBone(rig->getBone("socket"), true); }},
        {"the parent is re-initialised", [](TSArmature* rig, TSArmature*) { rig->init("rig"); }},
        {"the parent is let go of", [this](TSArmature* rig, TSArmature*) { letGo(rig); }},
        {"the bone shows another armature",
         [](TSArmature* rig, TSArmature*) {
             rig->getBone("socket")->setChildArmature(TSArmature::create("gem"));
         }},
        {"the bone shows nothing",
         [](TSArmature* rig, TSArmature*) { rig->getBone("socket")->changeDisplayWithIndex(-1, true); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TSArmature* armature = rig();
        TSArmature* child = gem(armature);
        // The test's own reference keeps the child alive when the bone or the rig drops theirs.
        child->retain();
        step(armature, 2);
        // One of the actions gives up the rig itself, so from here on the child alone may be used.
        test.action(armature, child);
        // Frees whatever the action left to the pool before the link is checked, so a bone that is
        // really gone cannot pass for one still there.
        AutoreleasePoolManager::purgePoolManager();
        EXPECT_EQ(child->getParentBone(), nullptr);
        // On its own now: it plays and poses itself as a top armature.
        child->getAnimation()->play("glint");
        // Stepped directly, since no parent passes time on to it any more. The facet can be clean
        // only if the child walks its own bones.
        step(child, 3);
        EXPECT_FALSE(child->getBone("facet")->isTransformDirty());
        child->release();
        AutoreleasePoolManager::purgePoolManager();
    }
}

TEST_F(ArmatureListeners, AListenerMayFreeTheBoneOfAnotherChildArmatureWhoseEventsWait)
{
    struct Case {
        const char* what;
        std::function<void(TSArmature* pair, const char* otherBone)> action;
    };
    const Case cases[] = {
        {"removes the other child's bone",
         [](TSArmature* pair, const char* other) { pair->removeBone(pair->getBone(other), true); }},
        {"re-initialises the parent", [](TSArmature* pair, const char*) { pair->init("pair"); }},
    };
    for (const Case& test : cases) {
        for (const char* kind : {"shine:flash", "movement glint"}) {
            SCOPED_TRACE(std::string(test.what) + " on " + kind);
            TSArmature* armature = pair();
            // Both children raise the same events in the same frame; the
            // listener that hears first frees the other's bone while the
            // other's events still wait.
            Listener left, right;
            left.listenTo(gem(armature, "left"));
            right.listenTo(gem(armature, "right"));
            // Shared by both listeners: whichever hears the event first acts, and the other is
            // kept from removing the first one's bone in turn.
            int acted = 0;
            const auto act = [&](const std::string& event, const char* other) {
                if (acted == 0 && event == kind) {
                    ++acted;
                    test.action(armature, other);
                }
            };
            // Each listener is given the bone of the other child, so the one that acts always
            // frees its neighbour and not the child whose event is being delivered.
            left.action = [&](const std::string& event) { act(event, "right"); };
            right.action = [&](const std::string& event) { act(event, "left"); };
            step(armature, 8);
            // The counter cannot pass one, so this shows that the event arrived at all and the
            // action really ran.
            EXPECT_EQ(acted, 1);
            // The pair goes on with one gem left, or with both rebuilt by init.
            step(armature, 4);
            AutoreleasePoolManager::purgePoolManager();
        }
    }
}

TEST_F(ArmatureListeners, AChildArmatureShownAgainByKeyFramesHangsOnItsBoneAndHearsAfterTheWalk)
{
    struct Action {
        const char* what;
        const char* bone;
    };
    // A null bone stands for a listener that does nothing, which leaves the hiding and showing to
    // run undisturbed.
    const Action actions[] = {
        {"nothing", nullptr},
        {"removes the bone that shows the child", "holder"},
        {"removes the parent's last top bone", "base"},
    };
    for (const char* movement : {"blink", "swap"}) {
        for (const Action& action : actions) {
            SCOPED_TRACE(std::string(movement) + ", the listener " + action.what);
            TSArmature* lantern = TSArmature::create("lantern");
            ASSERT_NE(lantern, nullptr);
            lantern->retain();
            m_made.push_back(lantern);
            TSBone* holder = lantern->getBone("holder");
            // Kept as a plain pointer: the same flame stays among the holder's displays while it
            // is hidden, and the loops below wait for exactly this object to return.
            TSArmature* flame = holder->getChildArmature();
            ASSERT_NE(flame, nullptr);
            lantern->getAnimation()->play(movement);
            flame->getAnimation()->play("flicker");
            AutoreleasePoolManager::purgePoolManager();

            // Taken away by a key frame, then shown again by the next.
            int frames = 0;
            // The holder changes at key frames 2 and 4 of a six-frame pass. The limits of 10 and
            // 20 updates, counted by one shared variable, turn a change that never comes into a
            // failed ASSERT instead of an endless loop.
            while (holder->getChildArmature() == flame && frames++ < 10)
                step(lantern, 1);
            ASSERT_NE(holder->getChildArmature(), flame) << "the key frame took the child away";
            while (holder->getChildArmature() != flame && frames++ < 20)
                step(lantern, 1);
            ASSERT_EQ(holder->getChildArmature(), flame) << "the key frame showed the child again";
            EXPECT_EQ(flame->getParentBone(), holder);
            // One more update poses the flame under the holder again: the holder's 100 and the
            // spark's 10 add up to 110.
            step(lantern, 1);
            const AffineTransform spark = flame->getBone("spark")->nodeToArmatureTransform();
            EXPECT_NEAR(spark.tx, 110.0f, 1e-3) << "the spark follows the holder into the lantern's space";
            EXPECT_NEAR(spark.ty, 0.0f, 1e-3);

            // Attached only now, so that flashes from before the child was hidden cannot satisfy
            // the checks below.
            Listener listener;
            listener.listenTo(flame);
            bool done = false;
            listener.action = [&](const std::string& event) {
                // With no bone to remove, the event is still recorded but done stays false, as
                // expected further down.
                if (done || event != "spark:flash" || !action.bone)
                    return;
                done = true;
                // The lantern is posed when the child's listener runs.
                EXPECT_FALSE(lantern->getBone("holder")->isTransformDirty());
                EXPECT_FALSE(lantern->getBone("base")->isTransformDirty());
                lantern->removeBone(lantern->getBone(action.bone), true);
            };
            // "flicker" lasts two frames, so three updates are sure to begin a new pass and raise
            // its flash.
            step(lantern, 3);
            EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), "spark:flash"),
                      listener.events.end());
            EXPECT_EQ(done, action.bone != nullptr);
            // Eight updates are more than a full pass of the lantern, so it meets the key frames
            // that hide and show the holder's child once more, now perhaps without that bone.
            step(lantern, 8);
            AutoreleasePoolManager::purgePoolManager();
        }
    }
}

TEST_F(ArmatureListeners, ABoneIsTheParentOfTheArmatureItShowsHoweverItCameToShowIt)
{
    struct Case {
        const char* what;
        std::function<void(TSBone* holder)> hideAndShow;
    };
    // Each way hides the flame and then brings the same flame back; the link to the holder has to
    // be restored on the way in, whichever call does the showing.
    const Case cases[] = {
        {"by index",
         [](TSBone* holder) {
             holder->changeDisplayWithIndex(-1, true);
             holder->changeDisplayWithIndex(0, true);
         }},
        {"by the other display and back",
         [](TSBone* holder) {
             holder->changeDisplayWithIndex(1, true);
             holder->changeDisplayWithIndex(0, true);
         }},
        {"by its decorative display",
         [](TSBone* holder) {
             TSDisplayManager* manager = holder->getDisplayManager();
             // Fetched from the list of displays before the current one is cleared, so that the
             // very same display can be set again.
             TSDecorativeDisplay* flame = manager->getDecorativeDisplayByIndex(0);
             manager->setCurrentDecorativeDisplay(nullptr);
             manager->setCurrentDecorativeDisplay(flame);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Not retained: the pool owns this lantern until the purge at the end of the case.
        TSArmature* lantern = TSArmature::create("lantern");
        ASSERT_NE(lantern, nullptr);
        TSBone* holder = lantern->getBone("holder");
        TSArmature* flame = holder->getChildArmature();
        ASSERT_NE(flame, nullptr);
        test.hideAndShow(holder);
        EXPECT_EQ(holder->getChildArmature(), flame);
        EXPECT_EQ(flame->getParentBone(), holder);
        lantern->update(kFrame);
        // Nothing is played here, so 110 comes from the rest places alone, 100 for the holder and
        // 10 for the spark.
        EXPECT_NEAR(flame->getBone("spark")->nodeToArmatureTransform().tx, 110.0f, 1e-3);
        AutoreleasePoolManager::purgePoolManager();
    }

    // A bone cannot show the armature it hangs in, nor one above it.
    TSArmature* lantern = TSArmature::create("lantern");
    TSBone* spark = lantern->getBone("holder")->getChildArmature()->getBone("spark");
    // Either choice would close a ring, the flame inside its own spark or the lantern below
    // itself, and a walk down the bones would never end. The bone refuses both and goes on showing
    // no armature.
    for (TSArmature* outer : {spark->getArmature(), lantern}) {
        spark->setChildArmature(outer);
        EXPECT_EQ(spark->getChildArmature(), nullptr);
    }
    // A refused armature must not be given the spark as its parent, or the lantern would count as
    // a child from then on.
    EXPECT_EQ(lantern->getParentBone(), nullptr);
    // Returns only because no ring was made.
    lantern->update(kFrame);
    AutoreleasePoolManager::purgePoolManager();
}

TEST_F(ArmatureListeners, AnArmatureTheBoneNoLongerHoldsIsNotPlayedWithinItsWalk)
{
    // The bone takes another child armature in code while its display still
    // holds the first one, which hangs on no bone any more: the bone's walk
    // leaves it, so its listener, which removes the bone, never runs there.
    TSArmature* armature = rig();
    TSBone* socket = armature->getBone("socket");
    TSArmature* shown = gem(armature);
    Listener listener;
    listener.listenTo(shown);
    listener.action = [&](const std::string&) {
        // The lookup allows for the bone being gone already, should the listener run more than
        // once.
        if (TSBone* bone = armature->getBone("socket"))
            armature->removeBone(bone, true);
    };
    socket->setChildArmature(TSArmature::create("gem"));
    // The old gem loses its link at once, in the call that gives the socket the new one, and not
    // at the next update.
    EXPECT_EQ(shown->getParentBone(), nullptr);
    EXPECT_EQ(socket->getChildArmature()->getParentBone(), socket);
    // Six updates would be three passes of "glint" had the old gem still been driven by the
    // socket, each with a flash to hear.
    step(armature, 6);
    EXPECT_TRUE(listener.events.empty());
    // The same bone object is still in place: the listener that would have removed it never ran.
    EXPECT_EQ(armature->getBone("socket"), socket);
    AutoreleasePoolManager::purgePoolManager();
}
