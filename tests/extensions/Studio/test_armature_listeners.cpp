#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ArmatureTestFiles.h"
#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "core/TSAutoreleasePool.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A rig of two top bones: "socket" shows the child armature "gem", "base"
// comes after it. Both of the rig's bones and the gem's "shine" raise an
// event at the first key frame of every pass of their looping movements.
const char* const kRigJson = R"({
 "armature_data": [
  {"name": "rig", "bone_data": [
    {"name": "socket", "display_data": [{"displayType": 1, "name": "gem"}]},
    {"name": "base"}]},
  {"name": "gem", "bone_data": [{"name": "shine"}, {"name": "facet", "parent": "shine"}]}],
 "animation_data": [
  {"name": "rig", "mov_data": [{"name": "sway", "dr": 3, "to": 0, "drTW": 3, "lp": true, "mov_bone_data": [
    {"name": "socket", "frame_data": [{"x": 0, "dr": 2, "evt": "tick"}, {"x": 9, "dr": 1}]},
    {"name": "base", "frame_data": [{"x": 0, "dr": 2, "evt": "tock", "dI": -1}, {"x": 4, "dr": 1, "dI": -1}]}]}]},
  {"name": "gem", "mov_data": [{"name": "glint", "dr": 2, "to": 0, "drTW": 2, "lp": true, "mov_bone_data": [
    {"name": "shine", "frame_data": [{"x": 0, "dr": 1, "evt": "flash", "dI": -1}, {"x": 3, "dr": 1, "dI": -1}]},
    {"name": "facet", "frame_data": [{"y": 0, "dr": 1, "dI": -1}, {"y": 2, "dr": 1, "dI": -1}]}]}]}]
})";

/** Hears an armature's frame and movement events and runs an action on each. */
class Listener : public TSObject {
public:
    void onMovement(TSArmature*, MovementEventType, const char* id) { heard("movement " + std::string(id)); }
    void onFrame(TSBone* bone, const char* name, int, int) { heard(bone->getName() + ":" + name); }

    void listenTo(TSArmature* armature)
    {
        armature->getAnimation()->setMovementEventCallFunc(this, movementEvent_selector(Listener::onMovement));
        armature->getAnimation()->setFrameEventCallFunc(this, frameEvent_selector(Listener::onFrame));
    }

    std::vector<std::string> events;
    std::function<void(const std::string&)> action;

private:
    void heard(const std::string& event)
    {
        events.push_back(event);
        if (action)
            action(event);
    }
};

class ArmatureListeners : public ::testing::Test {
protected:
    void SetUp() override { files.load("anim/rig.ExportJson", kRigJson); }
    void TearDown() override
    {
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
        armature->retain();
        m_made.push_back(armature);
        armature->getBone("socket")->changeDisplayWithIndex(0, true);
        armature->getAnimation()->play("sway");
        gem(armature)->getAnimation()->play("glint");
        AutoreleasePoolManager::purgePoolManager();
        return armature;
    }

    static TSArmature* gem(TSArmature* rig)
    {
        TSBone* socket = rig->getBone("socket");
        return socket ? socket->getChildArmature() : nullptr;
    }

    static void step(TSArmature* armature, int frames)
    {
        for (int i = 0; i < frames; ++i)
            armature->update(kFrame);
    }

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
        const char* other = event.rfind("socket:", 0) == 0 ? "base" : "socket";
        if (event.find(':') != std::string::npos)
            armature->removeBone(armature->getBone(other), true);
    };
    const auto boneEvents = [&listener] {
        std::vector<std::string> events;
        for (const std::string& event : listener.events)
            if (event.find(':') != std::string::npos)
                events.push_back(event.substr(0, event.find(':')));
        return events;
    };
    for (int f = 0; f < 10 && boneEvents().empty(); ++f)
        step(armature, 1);
    ASSERT_EQ(boneEvents().size(), 1u);
    const std::string survivor = boneEvents()[0];
    EXPECT_EQ(armature->getBoneDic()->count(), 1u);

    listener.action = nullptr;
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
    const Case cases[] = {
        {"removes the bone that shows the child",
         [](TSArmature* rig) { rig->removeBone(rig->getBone("socket"), true); }},
        {"removes the bone that shows the child, then plays the child",
         [](TSArmature* rig) {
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
                done = true;
                // The parent is posed and the child too when its listener runs.
                EXPECT_FALSE(armature->getBone("socket")->isTransformDirty());
                EXPECT_FALSE(child->getBone("facet")->isTransformDirty());
                test.action(armature);
            };
            step(armature, 8);
            EXPECT_TRUE(done);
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
            if (event == kind && armature->getAnimation() == first)
                armature->init("rig");
        };
        step(armature, 4);
        ASSERT_FALSE(listener.events.empty());
        EXPECT_EQ(listener.events.back(), kind) << "what the old player still held is not delivered";
        EXPECT_NE(armature->getAnimation(), first);
        armature->getAnimation()->play("sway");
        step(armature, 4);
        EXPECT_EQ(armature->getBoneDic()->count(), 2u);
        AutoreleasePoolManager::purgePoolManager();
    }
}
