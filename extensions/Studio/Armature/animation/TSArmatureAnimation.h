#ifndef TESSERA_STUDIO_ARMATURE_ANIMATION_TSARMATUREANIMATION_H
#define TESSERA_STUDIO_ARMATURE_ANIMATION_TSARMATUREANIMATION_H

#include <deque>
#include <string>
#include <vector>

#include "Studio/Armature/TSArmatureData.h"
#include "Studio/Armature/animation/TSProcessBase.h"
#include "core/TSArray.h"

namespace tessera {
namespace extension {

class TSArmature;
class TSBone;

enum MovementEventType {
    kMovementStart = 0,
    kMovementComplete = 1,
    kMovementLoopComplete = 2,
};

typedef void (TSObject::*SEL_MovementEventCallFunc)(TSArmature*, MovementEventType, const char*);
typedef void (TSObject::*SEL_FrameEventCallFunc)(TSBone*, const char*, int, int);
#define movementEvent_selector(_SELECTOR) (tessera::extension::SEL_MovementEventCallFunc)(&_SELECTOR)
#define frameEvent_selector(_SELECTOR) (tessera::extension::SEL_FrameEventCallFunc)(&_SELECTOR)

/** A movement started, completed or looped. */
struct TSMovementEvent {
    TSArmature* armature;
    MovementEventType movementType;
    std::string movementID;
};

/** A bone passed a key frame that names an event. The queue holds the bone until the event is handed on. */
struct TSFrameEvent {
    TSBone* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

/**
 * The player of one armature: starts movements by name or index (with a
 * transition from the current pose), scales their speed, plays lists of
 * movements, jumps to frames and hands frame and movement events to their
 * listeners after the tweens have run. The events of an armature nested in
 * another (the display of a bone) wait until the top armature has posed all
 * its bones: no listener runs inside that walk.
 */
class TSArmatureAnimation : public TSProcessBase {
public:
    TSArmatureAnimation();
    ~TSArmatureAnimation() override;

    void update(float dt) override;
    void pause() override;
    void resume() override;
    void stop() override;

    virtual bool init(TSArmature* armature);
    virtual void setAnimationScale(float scale) { setSpeedScale(scale); }
    virtual float getAnimationScale() { return getSpeedScale(); }
    virtual void setSpeedScale(float scale);
    virtual float getSpeedScale() { return m_speedScale; }
    /** The frame interval stays 1/60 s. */
    virtual void setAnimationInternal(float interval) { (void)interval; }
    using TSProcessBase::play;
    /**
     * Plays the movement `name`; -1 (kTweenEasingUnset for the easing) takes
     * the movement's own value. A name the data lacks is logged and changes nothing.
     */
    virtual void play(const char* name, int durationTo = -1, int durationTween = -1, int loop = -1,
                      int tweenEasing = 10000);
    virtual void playByIndex(int index, int durationTo = -1, int durationTween = -1, int loop = -1,
                             int tweenEasing = 10000);
    /** An index outside the movements is logged and changes nothing. */
    virtual void playWithIndex(int index, int durationTo = -1, int durationTween = -1, int loop = -1,
                               int tweenEasing = 10000);
    virtual void playWithNames(const std::vector<std::string>& names, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& indexes, int durationTo = -1, bool loop = true);
    virtual void playWithArray(TSArray* names, int durationTo = -1, bool loop = true);
    virtual void playWithIndexArray(TSArray* indexes, int durationTo = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual TSObject* getUserObject() { return m_userObject; }
    virtual void setUserObject(TSObject* object);
    virtual TSAnimationData* getAnimationData() { return m_animationData; }
    virtual void setAnimationData(TSAnimationData* data);

    bool isIgnoreFrameEvent() const { return m_ignoreFrameEvent; }
    /** Queues a frame event for the listener (none without one). */
    void frameEvent(TSBone* bone, const char* eventName, int originFrameIndex, int currentFrameIndex);
    /** Queues a movement event for the listener (none without one). */
    void movementEvent(TSArmature* armature, MovementEventType type, const char* movementID);
    void setMovementEventCallFunc(TSObject* target, SEL_MovementEventCallFunc callFunc);
    void setFrameEventCallFunc(TSObject* target, SEL_FrameEventCallFunc callFunc);
    /**
     * Hands the queued events to the listeners. Events of a bone that has
     * left the armature meanwhile are dropped, and all that is left once the
     * armature has a new player. Then the same for the armatures nested in
     * this one that queued events during the armature's walk.
     */
    void dispatchEvents();

    std::string getCurrentMovementID() const { return m_movementID; }
    TSMovementData* getMovementData() { return m_movementData; }
    /** The tweens of the bones that take part in the current movement. */
    TSArray* getTweenList() { return m_tweenList; }

protected:
    void updateHandler() override;

private:
    TSArmatureAnimation(const TSArmatureAnimation&) = delete;
    TSArmatureAnimation& operator=(const TSArmatureAnimation&) = delete;

    /** Plays the next entry of a movement list. */
    void updateMovementList();
    void setProcessScaleOfBones();
    /** Hands this player's own queued events on. */
    void dispatchOwnEvents();

    TSAnimationData* m_animationData;
    float m_speedScale;
    TSMovementData* m_movementData;
    TSArmature* m_armature;
    std::string m_movementID;
    TSArray* m_tweenList;
    bool m_ignoreFrameEvent;
    std::deque<TSFrameEvent> m_frameEventQueue;
    std::deque<TSMovementEvent> m_movementEventQueue;
    /** Nested armatures (retained) whose events wait for this top armature's walk to end. */
    std::vector<TSArmature*> m_nestedWithEvents;
    std::vector<std::string> m_movementList;
    bool m_onMovementList;
    bool m_movementListLoop;
    unsigned int m_movementIndex;
    int m_movementListDurationTo;
    TSObject* m_userObject;
    TSObject* m_movementEventTarget;
    SEL_MovementEventCallFunc m_movementEventCallFunc;
    TSObject* m_frameEventTarget;
    SEL_FrameEventCallFunc m_frameEventCallFunc;
};

} // namespace extension
} // namespace tessera

#endif
