/*
 * Moves one bone along its key frames by writing interpolated values into the bone's tween data. A
 * pose is m_from plus a fraction of m_between, two records that setBetween refills for each new
 * span. play prepares the transition; updateHandler, driven by the base clock, turns it into the
 * pass, asks updateFrameData for the span and eased fraction, and lets tweenNodeTo write the pose.
 * Reaching a key also hands its display, z order, blend function and child movement on. init must
 * come first, since it supplies the bone and its tween data.
 */
#include "Studio/Armature/animation/TSTween.h"

#include <cmath>
#include <new>

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "Studio/Armature/utils/TweenFunction.h"
#include "Studio/Armature/utils/armatureNumbers.h"

namespace tessera {
namespace extension {

TSTween::TSTween()
    : m_movementBoneData(nullptr), m_tweenData(nullptr), m_from(&m_fromData), m_between(&m_betweenData),
      m_bone(nullptr), m_frameTweenEasing(kTweenLinear), m_betweenDuration(0), m_totalDuration(0), m_fromIndex(0),
      m_toIndex(0), m_animation(nullptr), m_passLastFrame(false)
{
}

TSTween::~TSTween() = default;

bool TSTween::init(TSBone* bone)
{
    // Fresh records, as a new tween has.
    m_fromData.~TSFrameData();
    // Rebuilt in place, so m_from and m_between, which point at these members, stay valid.
    new (&m_fromData) TSFrameData();
    m_betweenData.~TSFrameData();
    new (&m_betweenData) TSFrameData();
    m_bone = bone;
    m_tweenData = bone->getTweenData();
    // Negative means no display, which setBetween treats as having no pose to tween from.
    m_tweenData->displayIndex = -1;
    m_animation = bone->getArmature() ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

// Leaves an empty span, so the next updateFrameData has to search, and starts that search at key
// 0.
void TSTween::restartSearch()
{
    m_totalDuration = 0;
    m_betweenDuration = 0;
    m_toIndex = 0;
    m_fromIndex = 0;
}

void TSTween::play(TSMovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                   int tweenEasing)
{
    TSProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    m_loopType = loop ? kAnimationToLoop : kAnimationToPlayOnce;
    restartSearch();
    m_passLastFrame = false;
    // Compared before setMovementBoneData replaces the old track.
    const bool trackChanged = movementBoneData != m_movementBoneData;
    setMovementBoneData(movementBoneData);
    m_rawDuration = truncateToInt(movementBoneData->duration);

    TSFrameData* nextKeyFrame = movementBoneData->getFrameData(0);
    // When the transition starts from m_tweenData, arriveKeyFrame reads this index, so the new
    // display appears at the start of the transition and not at its end.
    m_tweenData->displayIndex = nextKeyFrame->displayIndex;
    // The tween data stays relative to the bone's rest transform for files
    // that store frames so: the bone adds the rest transform when it places itself.

    const int frameCount = static_cast<int>(movementBoneData->frameList.count());
    // There is nothing to run through after the transition; with no transition either, the span
    // goes from the key to itself.
    if (m_rawDuration == 0 || frameCount == 1) {
        m_loopType = kAnimationSingleFrame;
        setBetween(durationTo == 0 ? nextKeyFrame : m_tweenData, nextKeyFrame, true);
        m_frameTweenEasing = kTweenLinear;
    } else if (frameCount > 1) {
        // The track's own scale stretches the pass: 20 frames at scale 0.5 become 10.
        m_durationTween = truncateToInt(static_cast<double>(durationTween) * movementBoneData->scale);
        if (loop && movementBoneData->delay != 0.0f) {
            // A delayed loop enters its pass part way: delay 0.25 starts at 0.75. The pose there
            // is computed into m_between and becomes the target of the transition, matching where
            // updateHandler later starts the loop.
            const float percent = updateFrameData(1.0f - movementBoneData->delay);
            tweenNodeTo(percent, m_between);
            setBetween(m_tweenData, m_between, true);
        } else {
            // The current pose is the start only for a different track with a transition; a replay
            // of the same track starts on its first key.
            setBetween(trackChanged && durationTo != 0 ? m_tweenData : nextKeyFrame, nextKeyFrame, true);
        }
    }
    // Places the bone at the start of the span now, without waiting for the next update.
    tweenNodeTo(0.0f, m_tweenData);
}

// Moves the clock only; the pose follows in the next updateHandler. With 11 raw frames, index 5
// gives 0.5, and a 20-frame pass then resumes at frame 10.
void TSTween::gotoAndPlay(int frameIndex)
{
    TSProcessBase::gotoFrame(frameIndex);
    restartSearch();
    m_isPlaying = true;
    m_isComplete = false;
    m_isPause = false;
    // A track of one frame has its only position at 0.
    m_currentPercent = m_rawDuration > 1
                           ? static_cast<float>(m_currentFrameIndex) / (static_cast<float>(m_rawDuration) - 1.0f)
                           : 0.0f;
    m_currentFrame = static_cast<float>(m_nextFrameIndex) * m_currentPercent;
}

void TSTween::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    // Must follow gotoAndPlay, which clears the pause flag.
    pause();
}

void TSTween::updateHandler()
{
    if (m_currentPercent >= 1.0f) {
        switch (m_loopType) {
        case kAnimationSingleFrame:
        case kAnimationPlayOnce:
            m_currentPercent = 1.0f;
            m_isComplete = true;
            m_isPlaying = false;
            break;
        case kAnimationToPlayOnce:
            m_loopType = kAnimationPlayOnce;
            // Carries the overshoot into the pass, rescaled to its length: 1.2 of a 10-frame
            // transition is 2 frames, or 0.1 of a 20-frame pass. m_nextFrameIndex must still hold
            // the transition length here.
            m_currentPercent = m_durationTween > 0
                                   ? (m_currentPercent - 1.0f) * static_cast<float>(m_nextFrameIndex) /
                                         static_cast<float>(m_durationTween)
                                   : 1.0f;
            if (m_currentPercent >= 1.0f) {
                m_currentPercent = 1.0f;
                m_isComplete = true;
                m_isPlaying = false;
            } else {
                m_nextFrameIndex = m_durationTween;
                m_currentFrame = m_currentPercent * static_cast<float>(m_nextFrameIndex);
                restartSearch();
            }
            break;
        case kAnimationToLoop: {
            m_loopType = kAnimationLoop;
            // At least 1, because it is a divisor below and in the base clock.
            m_nextFrameIndex = m_durationTween > 0 ? m_durationTween : 1;
            const float delay = m_movementBoneData ? m_movementBoneData->delay : 0.0f;
            if (delay != 0.0f) {
                m_currentFrame = (1.0f - delay) * static_cast<float>(m_nextFrameIndex);
                m_currentPercent = m_currentFrame / static_cast<float>(m_nextFrameIndex);
            } else {
                m_currentPercent = 0.0f;
                m_currentFrame = 0.0f;
            }
            restartSearch();
            break;
        }
        default:
            m_currentFrame = wrapFrame(m_currentFrame, static_cast<float>(m_nextFrameIndex));
            // Empties the span but keeps m_toIndex, so the search goes on from the key it had
            // reached and does not return to key 0.
            m_totalDuration = 0;
            m_betweenDuration = 0;
            break;
        }
    }

    // Transitions slow down towards their end: 0.5 becomes about 0.71. This does not build up,
    // since update derives the fraction afresh from m_currentFrame.
    if (m_currentPercent < 1.0f && m_loopType < 0)
        m_currentPercent = static_cast<float>(std::sin(m_currentPercent * 1.5707963267948966));

    float percent = m_currentPercent;
    // A transition uses the span set by play; the key frames are searched only in the pass.
    if (m_loopType >= 0)
        percent = updateFrameData(m_currentPercent);
    if (m_frameTweenEasing != kTweenEasingUnset)
        tweenNodeTo(percent, m_tweenData);
}

// Finds the span around the played time and returns the eased fraction within it. With keys at 0,
// 5 and 10, time 7 selects 5 to 10 and gives 0.4 before easing. The track needs at least one key
// frame.
float TSTween::updateFrameData(float currentPercent)
{
    if (currentPercent > 1.0f && m_movementBoneData->delay != 0.0f)
        currentPercent = std::fmod(currentPercent, 1.0f);
    // Frame numbers may lie anywhere in the int range: their differences are taken wider.
    const float playedTime = static_cast<float>(static_cast<double>(m_rawDuration) - 1.0) * currentPercent;

    // The span found last is reused while the time stays inside it.
    if (playedTime < m_totalDuration || playedTime >= m_totalDuration + m_betweenDuration) {
        TSArray& frames = m_movementBoneData->frameList;
        const int count = static_cast<int>(frames.count());
        TSFrameData* first = static_cast<TSFrameData*>(frames.objectAtIndex(0));
        TSFrameData* last = static_cast<TSFrameData*>(frames.objectAtIndex(static_cast<unsigned int>(count - 1)));
        // Before the first key the bone holds that key's pose.
        if (playedTime < first->frameID) {
            setBetween(first, first, true);
            return m_currentPercent;
        }
        if (playedTime >= last->frameID) {
            // The first time past the last key goes through the search, so that key's event is
            // queued; later calls just hold the key.
            if (m_passLastFrame) {
                setBetween(last, last, true);
                return m_currentPercent;
            }
            m_passLastFrame = true;
        } else {
            m_passLastFrame = false;
        }

        TSFrameData* from = nullptr;
        TSFrameData* to = nullptr;
        do {
            m_fromIndex = m_toIndex;
            from = static_cast<TSFrameData*>(frames.objectAtIndex(static_cast<unsigned int>(m_fromIndex)));
            m_totalDuration = from->frameID;
            m_toIndex = m_fromIndex + 1;
            if (m_toIndex >= count)
                m_toIndex = 0;
            to = static_cast<TSFrameData*>(frames.objectAtIndex(static_cast<unsigned int>(m_toIndex)));
            // Runs for each key the search steps over, so a long step still queues the events in
            // between.
            if (!from->strEvent.empty() && m_animation && !m_animation->isIgnoreFrameEvent())
                m_animation->frameEvent(m_bone, from->strEvent.c_str(), from->frameID, truncateToInt(playedTime));
            // After the last key `to` is key 0, so the loop condition alone could not end the
            // search there.
            if (playedTime == from->frameID || (m_passLastFrame && m_fromIndex == count - 1))
                break;
        } while (playedTime < from->frameID || playedTime >= to->frameID);

        m_betweenDuration = static_cast<long long>(to->frameID) - from->frameID;
        m_frameTweenEasing = from->tweenEasing;
        // Only the key where the search ends is applied; keys stepped over give their events but
        // not their display or z order.
        setBetween(from, to, false);
    }

    currentPercent = m_betweenDuration == 0 ? 0.0f
                                            : (playedTime - static_cast<float>(m_totalDuration)) /
                                                  static_cast<float>(m_betweenDuration);
    // The key's own easing wins; a linear key falls back to the easing given to play.
    const int type = m_frameTweenEasing != kTweenLinear ? m_frameTweenEasing : m_tweenEasing;
    if (type != kTweenEasingUnset && type != kTweenLinear && !m_passLastFrame)
        currentPercent =
            TweenFunction::tweenTo(currentPercent, type, m_from->easingParams, m_from->easingParamNumber);
    return currentPercent;
}

void TSTween::setBetween(TSFrameData* from, TSFrameData* to, bool limit)
{
    // A hidden side has no useful pose, so the visible key's pose is held for the whole span
    // instead of sliding in or out.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        m_from->copy(to);
        m_between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        m_from->copy(from);
        m_between->subtract(to, to, limit);
    } else {
        m_from->copy(from);
        m_between->subtract(from, to, limit);
    }
    if (!from->isTween) {
        m_tweenData->copy(from);
        // m_tweenData may start a later transition, and tweenNodeTo holds a start without isTween
        // at percent 0.
        m_tweenData->isTween = true;
    }
    arriveKeyFrame(from);
}

// Writes start plus fraction of difference: x 10 with difference 20 at 0.25 gives 15. `node` may
// be m_between itself, as in play, so each field must be read before it is overwritten.
TSFrameData* TSTween::tweenNodeTo(float percent, TSFrameData* node)
{
    if (!node)
        node = m_tweenData;
    // A key without tweening keeps its pose until the next key is reached.
    if (!m_from->isTween)
        percent = 0.0f;
    node->x = m_from->x + percent * m_between->x;
    node->y = m_from->y + percent * m_between->y;
    node->scaleX = m_from->scaleX + percent * m_between->scaleX;
    node->scaleY = m_from->scaleY + percent * m_between->scaleY;
    node->skewX = m_from->skewX + percent * m_between->skewX;
    node->skewY = m_from->skewY + percent * m_between->skewY;
    m_bone->setTransformDirty(true);
    if (m_between->isUseColorInfo)
        tweenColorTo(percent, node);
    return node;
}

namespace {

/**
 * A colour channel `percent` of the way from `from` by `between`: a colour
 * does not overshoot its key frames (the percent is kept to 0..1, nothing
 * for NaN) and lands in 0..255 before it is cut to a whole number.
 */
int channelAt(int from, int between, float percent)
{
    // Written as a negation because comparisons with NaN are false, which sends NaN here.
    if (!(percent > 0.0f))
        percent = 0.0f;
    else if (percent > 1.0f)
        percent = 1.0f;
    // From 200 with difference -100, a percent of 0.25 gives 175.
    return colorChannel(static_cast<float>(from) + percent * static_cast<float>(between));
}

} // namespace

void TSTween::tweenColorTo(float percent, TSFrameData* node)
{
    node->a = channelAt(m_from->a, m_between->a, percent);
    node->r = channelAt(m_from->r, m_between->r, percent);
    node->g = channelAt(m_from->g, m_between->g, percent);
    node->b = channelAt(m_from->b, m_between->b, percent);
    m_bone->updateColor();
}

// Applies what switches at a key instead of being interpolated. setBetween calls it last, with the
// key the span starts from.
void TSTween::arriveKeyFrame(TSFrameData* keyFrameData)
{
    if (!keyFrameData)
        return;
    TSDisplayManager* displayManager = m_bone->getDisplayManager();
    // A forced display stays in place whatever index the key names.
    if (!displayManager->getForceChangeDisplay())
        displayManager->changeDisplayWithIndex(keyFrameData->displayIndex, false);
    m_tweenData->zOrder = keyFrameData->zOrder;
    m_bone->updateZOrder();
    m_bone->setBlendFunc(keyFrameData->blendFunc);
    // Fetched after the display change, so the movement starts on the child attached by then.
    TSArmature* childArmature = m_bone->getChildArmature();
    if (childArmature && !keyFrameData->strMovement.empty())
        childArmature->getAnimation()->play(keyFrameData->strMovement.c_str(), -1, -1, -1, kTweenEasingUnset);
}

} // namespace extension
} // namespace tessera
