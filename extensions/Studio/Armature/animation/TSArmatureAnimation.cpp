/*
 * Plays the movements of an armature: it drives one tween for each bone with key frames in the
 * current movement and steps through lists of movements. play() picks the movement and fills the
 * tween list, update() advances that list, and updateHandler() turns the end of a pass into a new
 * phase, a movement event and, on a list, the next movement. Events are queued first and handed to
 * listeners later: a top armature's own after its tweens, a nested one's through the top player's
 * dispatchEvents(). init() must come before playing, since it creates the tween list.
 */
#include "Studio/Armature/animation/TSArmatureAnimation.h"

#include <algorithm>
#include <cmath>

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSTween.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "Studio/Armature/utils/TweenFunction.h"
#include "core/TSInteger.h"
#include "core/TSString.h"
#include "platform/TSCommon.h"

namespace tessera {
namespace extension {

namespace {

/** How many tweens ahead of its update a tween's own records are asked for. */
constexpr long kTweenPrefetchDistance = 8;
/** How many tweens ahead the bone a tween writes is asked for (its tween arrived by then). */
constexpr long kBonePrefetchDistance = 4;

} // namespace

TSArmatureAnimation::TSArmatureAnimation()
    : m_animationData(nullptr), m_speedScale(1.0f), m_movementData(nullptr), m_armature(nullptr),
      m_tweenList(nullptr), m_ignoreFrameEvent(false), m_onMovementList(false), m_movementListLoop(false),
      m_movementIndex(0), m_movementListDurationTo(-1), m_userObject(nullptr), m_movementEventTarget(nullptr),
      m_movementEventCallFunc(nullptr), m_frameEventTarget(nullptr), m_frameEventCallFunc(nullptr)
{
}

TSArmatureAnimation::~TSArmatureAnimation()
{
    // Events still queued hold the reference that frameEvent() took on their bone; it is given
    // back here because no dispatch will do so.
    for (const TSFrameEvent& event : m_frameEventQueue)
        event.bone->release();
    // The same holds for nested armatures that update() retained for a dispatchEvents() that did
    // not come.
    for (TSArmature* nested : m_nestedWithEvents)
        nested->release();
    if (m_tweenList) {
        // The tweens belong to their bones: the list only lets go of them.
        m_tweenList->release();
    }
    if (m_animationData)
        m_animationData->release();
    if (m_userObject)
        m_userObject->release();
}

bool TSArmatureAnimation::init(TSArmature* armature)
{
    // Kept without a reference; dispatchOwnEvents() therefore retains the armature itself while
    // listeners run.
    m_armature = armature;
    if (m_tweenList)
        m_tweenList->release();
    m_tweenList = TSArray::create();
    // create() hands out an autoreleased array, so the player needs its own reference to keep it
    // past the current pool.
    m_tweenList->retain();
    return true;
}

void TSArmatureAnimation::setUserObject(TSObject* object)
{
    // The new object is retained before the old one is released, so that setting the same object
    // again cannot destroy it in between.
    if (object)
        object->retain();
    if (m_userObject)
        m_userObject->release();
    m_userObject = object;
}

void TSArmatureAnimation::setAnimationData(TSAnimationData* data)
{
    if (data == m_animationData)
        return;
    if (data)
        data->retain();
    if (m_animationData)
        m_animationData->release();
    m_animationData = data;
}

// Hands the current scale to the tween of every bone in the armature, not just those in the tween
// list, and to the players of child armatures so that they keep pace with it.
void TSArmatureAnimation::setProcessScaleOfBones()
{
    TSDictionary* bones = m_armature->getBoneDic();
    for (TSDictElement* element = bones->firstElement(); element; element = TSDictionary::nextElement(element)) {
        TSBone* bone = static_cast<TSBone*>(element->getObject());
        bone->getTween()->setProcessScale(m_processScale);
        if (TSArmature* child = bone->getChildArmature())
            child->getAnimation()->setProcessScale(m_processScale);
    }
}

void TSArmatureAnimation::setSpeedScale(float scale)
{
    if (scale == m_speedScale)
        return;
    m_speedScale = scale;
    // The speed set by the caller multiplies the movement's own scale: a speed of 2 on a movement
    // of scale 0.5 gives 1. With no movement chosen yet the speed stands alone, and play()
    // multiplies it in later.
    m_processScale = m_movementData ? scale * m_movementData->scale : scale;
    setProcessScaleOfBones();
}

void TSArmatureAnimation::pause()
{
    for (TSObject* object : *m_tweenList)
        static_cast<TSTween*>(object)->pause();
    TSProcessBase::pause();
}

void TSArmatureAnimation::resume()
{
    for (TSObject* object : *m_tweenList)
        static_cast<TSTween*>(object)->resume();
    TSProcessBase::resume();
}

void TSArmatureAnimation::stop()
{
    // The tweens must be stopped before the list is emptied, as the list is the way this method
    // reaches them.
    for (TSObject* object : *m_tweenList)
        static_cast<TSTween*>(object)->stop();
    m_tweenList->removeAllObjects();
    TSProcessBase::stop();
}

// Starts a movement by name. A missing animation, a null name or an unknown one is logged and
// leaves the state as it was, including a running movement list. Arguments at their unset value
// (-1 for the durations, a negative loop, kTweenEasingUnset) are taken from the movement data.
void TSArmatureAnimation::play(const char* name, int durationTo, int durationTween, int loop, int tweenEasing)
{
    TSMovementData* movement = m_animationData && name ? m_animationData->getMovement(name) : nullptr;
    if (!movement) {
        tsLog("armature \"%s\": no movement \"%s\" to play", m_armature ? m_armature->getName().c_str() : "",
              name ? name : "");
        return;
    }
    m_movementData = movement;
    m_rawDuration = movement->duration;
    m_movementID = name;
    m_processScale = m_speedScale * movement->scale;

    if (durationTo == -1)
        durationTo = movement->durationTo;
    if (durationTween == -1)
        durationTween = movement->durationTween;
    // Checked after the default was filled in, so a zero from either source means the movement's
    // own length: -1 passed, 0 in the data and a duration of 20 give 20.
    if (durationTween == 0)
        durationTween = movement->duration;
    if (tweenEasing == kTweenEasingUnset)
        tweenEasing = movement->tweenEasing;
    if (loop < 0)
        loop = movement->loop ? 1 : 0;

    // A movement played directly ends the list; updateMovementList() sets the flag again after its
    // own calls.
    m_onMovementList = false;
    TSProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    if (m_rawDuration == 0) {
        m_loopType = kAnimationSingleFrame;
    } else {
        // Playback begins in a "To" phase, the passage into the movement; updateHandler() switches
        // to the lasting phase when that passage is over. A movement of duration 0 skips this and
        // is a single frame.
        m_loopType = loop ? kAnimationToLoop : kAnimationToPlayOnce;
        m_durationTween = durationTween;
    }

    // The list is rebuilt from nothing, so tweens of the previous movement that have no track in
    // this one are no longer updated.
    m_tweenList->removeAllObjects();
    TSDictionary* bones = m_armature->getBoneDic();
    for (TSDictElement* element = bones->firstElement(); element; element = TSDictionary::nextElement(element)) {
        TSBone* bone = static_cast<TSBone*>(element->getObject());
        TSMovementBoneData* track = movement->getMovementBoneData(bone->getName().c_str());
        TSTween* tween = bone->getTween();
        if (track && track->frameList.count() > 0) {
            m_tweenList->addObject(tween);
            // The track takes over the whole movement's duration before its tween starts, so that
            // every bone runs over the same length.
            track->duration = static_cast<float>(movement->duration);
            tween->play(track, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(m_processScale);
            if (TSArmature* child = bone->getChildArmature())
                child->getAnimation()->setProcessScale(m_processScale);
        } else {
            // A bone without key frames in this movement is switched to display index -1, unless
            // it was told to ignore movement bone data and so keeps what it shows.
            if (!bone->getIgnoreMovementBoneData())
                bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // Updating with no elapsed time brings the armature to the new movement at once, without
    // advancing it.
    m_armature->update(0);
}

void TSArmatureAnimation::playByIndex(int index, int durationTo, int durationTween, int loop, int tweenEasing)
{
    playWithIndex(index, durationTo, durationTween, loop, tweenEasing);
}

void TSArmatureAnimation::playWithIndex(int index, int durationTo, int durationTween, int loop, int tweenEasing)
{
    const int count = m_animationData ? m_animationData->getMovementCount() : 0;
    if (index < 0 || index >= count) {
        tsLog("armature \"%s\": no movement at index %d (it has %d)",
              m_armature ? m_armature->getName().c_str() : "", index, count);
        return;
    }
    play(m_animationData->movementNames[static_cast<size_t>(index)].c_str(), durationTo, durationTween, loop,
         tweenEasing);
}

void TSArmatureAnimation::playWithNames(const std::vector<std::string>& names, int durationTo, bool loop)
{
    m_movementList = names;
    m_movementListLoop = loop;
    m_movementListDurationTo = durationTo;
    // Must be set before the call below, which returns at once while the flag is off.
    m_onMovementList = true;
    m_movementIndex = 0;
    updateMovementList();
}

// Turns the indexes into names and plays those. An index out of range is logged and left out: 0,
// 7, 2 on an animation with three movements plays the first and the third.
void TSArmatureAnimation::playWithIndexes(const std::vector<int>& indexes, int durationTo, bool loop)
{
    std::vector<std::string> names;
    const int count = m_animationData ? m_animationData->getMovementCount() : 0;
    for (int index : indexes) {
        if (index >= 0 && index < count)
            names.push_back(m_animationData->movementNames[static_cast<size_t>(index)]);
        else
            tsLog("armature \"%s\": no movement at index %d for the list; left out",
                  m_armature ? m_armature->getName().c_str() : "", index);
    }
    playWithNames(names, durationTo, loop);
}

// Entries that are not strings are skipped without a log, and a null array becomes an empty list,
// which plays nothing.
void TSArmatureAnimation::playWithArray(TSArray* names, int durationTo, bool loop)
{
    std::vector<std::string> list;
    if (names) {
        for (TSObject* object : *names) {
            if (TSString* name = dynamic_cast<TSString*>(object))
                list.push_back(name->getCString());
        }
    }
    playWithNames(list, durationTo, loop);
}

void TSArmatureAnimation::playWithIndexArray(TSArray* indexes, int durationTo, bool loop)
{
    std::vector<int> list;
    if (indexes) {
        for (TSObject* object : *indexes) {
            if (TSInteger* index = dynamic_cast<TSInteger*>(object))
                list.push_back(index->getValue());
        }
    }
    playWithIndexes(list, durationTo, loop);
}

// Plays the next movement of the list; called once to start it and again by updateHandler()
// whenever a movement completes. Each one is played with loop 0, even on a looping list, because a
// looping movement would not reach the completed state that brings the next.
void TSArmatureAnimation::updateMovementList()
{
    if (!m_onMovementList)
        return;
    // An empty list plays nothing, looping or not.
    if (!m_movementList.empty()) {
        if (m_movementListLoop) {
            play(m_movementList[m_movementIndex].c_str(), m_movementListDurationTo, -1, 0, kTweenEasingUnset);
            // Wraps to the start: with three names the index runs 0, 1, 2, 0.
            m_movementIndex = (m_movementIndex + 1) % static_cast<unsigned int>(m_movementList.size());
        } else if (m_movementIndex < m_movementList.size()) {
            play(m_movementList[m_movementIndex].c_str(), m_movementListDurationTo, -1, 0, kTweenEasingUnset);
            ++m_movementIndex;
        }
    }
    // play() has just cleared the flag; without this the next completion would stop the list. Once
    // a list that does not loop is used up, the flag stays on but the index equals the size, so
    // nothing more is played.
    m_onMovementList = true;
}

// Jumps to a frame of the current movement and goes on from there. Nothing happens without a
// movement or when the index lies outside 0 to duration - 1.
void TSArmatureAnimation::gotoAndPlay(int frameIndex)
{
    if (!m_movementData || frameIndex < 0 || frameIndex >= m_movementData->duration)
        return;
    // The former value is put back at the end rather than false, since a frame listener may call
    // this while dispatchOwnEvents() has the flag set.
    const bool ignoreFrameEvent = m_ignoreFrameEvent;
    m_ignoreFrameEvent = true;
    m_isPlaying = true;
    m_isPause = false;
    m_isComplete = false;
    TSProcessBase::gotoFrame(frameIndex);
    const int duration = m_movementData->duration;
    // Frames count from 0, so the last one is duration - 1: frame 5 of 11 is 5 / 10 = 0.5. A
    // movement of one frame would divide by zero and takes 0.
    m_currentPercent = duration > 1 ? static_cast<float>(m_currentFrameIndex) / (duration - 1) : 0.0f;
    m_currentFrame = static_cast<float>(m_nextFrameIndex) * m_currentPercent;
    for (TSObject* object : *m_tweenList)
        static_cast<TSTween*>(object)->gotoAndPlay(frameIndex);
    m_armature->update(0);
    m_ignoreFrameEvent = ignoreFrameEvent;
}

void TSArmatureAnimation::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    pause();
}

void TSArmatureAnimation::update(float dt)
{
    TSProcessBase::update(dt);
    // The tweens and their bones lie apart in memory: each is asked for a
    // few tweens ahead of its update so that the loop waits less for it.
    TSObject** const begin = m_tweenList->begin();
    // Both ends are read once, so the list must not change during the loop. Queuing the events
    // helps here: a listener that calls play() or stop() runs after the loop, not inside it.
    TSObject** const end = m_tweenList->end();
    for (TSObject** it = begin; it != end; ++it) {
        // Keeps the look-ahead inside the list: with 10 tweens only the first two ask ahead, for
        // entries 8 and 9.
        if (end - it > kTweenPrefetchDistance)
            static_cast<TSTween*>(it[kTweenPrefetchDistance])->prefetch();
        if (end - it > kBonePrefetchDistance) {
            if (TSBone* bone = static_cast<TSTween*>(it[kBonePrefetchDistance])->getBone())
                bone->prefetch();
        }
        static_cast<TSTween*>(*it)->update(dt);
    }

    if (m_frameEventQueue.empty() && m_movementEventQueue.empty())
        return;
    // A nested armature is updated inside its top armature's walk over its
    // bones: its listeners wait until that walk is done.
    TSArmature* top = m_armature;
    // Climbs from parent bone to armature until one hangs on no bone, or on a bone that is in no
    // armature.
    while (top->getParentBone() && top->getParentBone()->getArmature())
        top = top->getParentBone()->getArmature();
    if (top == m_armature) {
        dispatchOwnEvents();
        return;
    }
    std::vector<TSArmature*>& waiting = top->getAnimation()->m_nestedWithEvents;
    // An armature waits once however many events it queued, and with one reference, which
    // dispatchEvents() gives back.
    if (std::find(waiting.begin(), waiting.end(), m_armature) == waiting.end()) {
        m_armature->retain();
        waiting.push_back(m_armature);
    }
}

// Empties both queues, frame events before movement events. Events that a listener adds to the
// queue being emptied are delivered in the same run.
void TSArmatureAnimation::dispatchOwnEvents()
{
    if (m_frameEventQueue.empty() && m_movementEventQueue.empty())
        return;
    // A listener may remove bones, re-initialise the armature (which lets
    // this player go) or let go of the armature: both stay until the queues
    // are done with.
    TSArmature* armature = m_armature;
    retain();
    armature->retain();
    while (!m_frameEventQueue.empty()) {
        // Copied and taken off the queue before the call, because the listener may change the
        // queue. The bone's reference now belongs to this copy.
        const TSFrameEvent event = m_frameEventQueue.front();
        m_frameEventQueue.pop_front();
        // Checked anew for each event, as an earlier listener may have changed things: the
        // armature must still use this player, and the bone's name must still lead to this very
        // bone, not to another of the same name.
        if (armature->getAnimation() == this && m_frameEventTarget && m_frameEventCallFunc &&
            armature->getBone(event.bone->getName().c_str()) == event.bone) {
            m_ignoreFrameEvent = true;
            (m_frameEventTarget->*m_frameEventCallFunc)(event.bone, event.frameEventName.c_str(),
                                                        event.originFrameIndex, event.currentFrameIndex);
            m_ignoreFrameEvent = false;
        }
        // Released whether or not a listener was called, to match the retain in frameEvent().
        event.bone->release();
    }
    while (!m_movementEventQueue.empty()) {
        const TSMovementEvent event = m_movementEventQueue.front();
        m_movementEventQueue.pop_front();
        if (armature->getAnimation() == this && m_movementEventTarget && m_movementEventCallFunc)
            (m_movementEventTarget->*m_movementEventCallFunc)(event.armature, event.movementType,
                                                              event.movementID.c_str());
    }
    armature->release();
    // This may be the last reference to the player, so no member may be touched after it.
    release();
}

// Delivers this player's own events, then those of the nested armatures that update() left waiting
// here.
void TSArmatureAnimation::dispatchEvents()
{
    retain();
    dispatchOwnEvents();
    // Events queued by listeners below wait for the next walk.
    std::vector<TSArmature*> nested;
    // Taking the whole list leaves the member empty, so armatures that start waiting during the
    // loop do not disturb the iteration.
    nested.swap(m_nestedWithEvents);
    for (TSArmature* armature : nested) {
        // The bones the armature hangs on, and their armatures, stay while
        // its listeners run: one may remove the bone and then play the armature.
        TSObject* held[2 * TSArmature::kMaxNesting + 2];
        // One step adds at most two entries, a bone and its armature. Since a step starts with at
        // most 2 * kMaxNesting entries, the last index written is 2 * kMaxNesting + 1, the end of
        // the array.
        int count = 0;
        for (TSBone* bone = armature->getParentBone(); bone && count < 2 * TSArmature::kMaxNesting + 1;
             bone = bone->getArmature() ? bone->getArmature()->getParentBone() : nullptr) {
            held[count++] = bone;
            if (bone->getArmature())
                held[count++] = bone->getArmature();
        }
        // The chain is collected completely before listeners run, so the same objects are released
        // below even if a listener has changed the parents.
        for (int i = 0; i < count; ++i)
            held[i]->retain();
        armature->getAnimation()->dispatchOwnEvents();
        while (count > 0)
            held[--count]->release();
        // Gives back the reference taken when update() put the armature on the list.
        armature->release();
    }
    release();
}

// Acts when the progress reaches 1, according to the phase: a "To" phase passes into its lasting
// one, a single pass completes, and a loop reports another round.
void TSArmatureAnimation::updateHandler()
{
    if (m_currentPercent < 1.0f)
        return;
    switch (m_loopType) {
    case kAnimationToPlayOnce:
        m_loopType = kAnimationPlayOnce;
        // Carries the overshoot into the movement so that no time is lost: progress 1.25 over 4
        // frames leaves 1 frame, and with a tween duration of 10 the new progress is 0.1.
        m_currentFrame = (m_currentPercent - 1.0f) * static_cast<float>(m_nextFrameIndex);
        m_currentPercent = m_durationTween > 0 ? m_currentFrame / static_cast<float>(m_durationTween) : 1.0f;
        // The overshoot already covers the whole movement. The phase has changed, so the next call
        // that finds the progress at 1 or more completes it.
        if (m_currentPercent >= 1.0f)
            break;
        m_nextFrameIndex = m_durationTween;
        movementEvent(m_armature, kMovementStart, m_movementID.c_str());
        break;
    case kAnimationPlayOnce:
    case kAnimationSingleFrame:
        m_currentPercent = 1.0f;
        m_isComplete = true;
        m_isPlaying = false;
        // Queued before the list moves on, because play() replaces m_movementID with the next
        // movement's name.
        movementEvent(m_armature, kMovementComplete, m_movementID.c_str());
        // Has to come after the flags above are set: in the other order they would mark the
        // movement just started as complete.
        updateMovementList();
        break;
    case kAnimationToLoop:
        m_loopType = kAnimationLoop;
        m_currentPercent = std::fmod(m_currentPercent, 1.0f);
        // A passage of no frames has nothing to wrap by, so the movement starts at frame 0.
        m_currentFrame =
            m_nextFrameIndex == 0 ? 0.0f : wrapFrame(m_currentFrame, static_cast<float>(m_nextFrameIndex));
        // At least 1, so that the wrap in the default case has a length above zero to work with.
        m_nextFrameIndex = m_durationTween > 0 ? m_durationTween : 1;
        movementEvent(m_armature, kMovementStart, m_movementID.c_str());
        break;
    default:
        m_currentFrame = wrapFrame(m_currentFrame, static_cast<float>(m_nextFrameIndex));
        movementEvent(m_armature, kMovementLoopComplete, m_movementID.c_str());
        break;
    }
}

void TSArmatureAnimation::frameEvent(TSBone* bone, const char* eventName, int originFrameIndex,
                                     int currentFrameIndex)
{
    if (!m_frameEventTarget || !m_frameEventCallFunc)
        return;
    // The bone may be removed from the armature before the event is delivered, so the queue holds
    // it until then.
    bone->retain();
    m_frameEventQueue.push_back(TSFrameEvent{bone, eventName, originFrameIndex, currentFrameIndex});
}

void TSArmatureAnimation::movementEvent(TSArmature* armature, MovementEventType type, const char* movementID)
{
    // With no listener set nothing is queued, so a listener set later does not receive earlier
    // events.
    if (m_movementEventTarget && m_movementEventCallFunc)
        m_movementEventQueue.push_back(TSMovementEvent{armature, type, movementID});
}

// The target is stored without a reference. Delivery reads these fields at that moment, so events
// already queued go to the new listener, or are dropped when it is null.
void TSArmatureAnimation::setMovementEventCallFunc(TSObject* target, SEL_MovementEventCallFunc callFunc)
{
    m_movementEventTarget = target;
    m_movementEventCallFunc = callFunc;
}

void TSArmatureAnimation::setFrameEventCallFunc(TSObject* target, SEL_FrameEventCallFunc callFunc)
{
    m_frameEventTarget = target;
    m_frameEventCallFunc = callFunc;
}

} // namespace extension
} // namespace tessera
