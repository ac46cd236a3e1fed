/*
 * Advances a frame clock and works out how far the current pass has come. update turns seconds
 * into frames, takes their fraction of m_nextFrameIndex and calls updateHandler, where a subclass
 * reacts. play arms the clock but leaves m_rawDuration to others, and update does nothing while
 * that is zero.
 */
#include "Studio/Armature/animation/TSProcessBase.h"

#include <cmath>

#include "Studio/Armature/utils/armatureNumbers.h"

namespace tessera {
namespace extension {

// Starts paused and complete: update returns at once until both flags are cleared, as play does.
TSProcessBase::TSProcessBase()
    : m_processScale(1.0f), m_isPause(true), m_isComplete(true), m_isPlaying(false), m_currentPercent(0.0f),
      m_rawDuration(0), m_loopType(1), m_tweenEasing(0), m_durationTween(0), m_currentFrame(0.0f),
      m_currentFrameIndex(0), m_nextFrameIndex(0), m_animationInternal(1.0f / 60.0f)
{
}

void TSProcessBase::update(float dt)
{
    if (m_isComplete || m_isPause || m_rawDuration <= 0 || dt > 1.0f)
        return;
    if (m_nextFrameIndex <= 0) {
        m_currentPercent = 1.0f;
        m_currentFrame = 0.0f;
    } else {
        m_currentFrame += m_processScale * (dt / m_animationInternal);
        // Taken before the wrap so that it can reach 1: with 10 frames, 9.5 + 1 gives 1.05, and
        // the wrap then leaves frame 0.5.
        m_currentPercent = m_currentFrame / static_cast<float>(m_nextFrameIndex);
        m_currentFrame = wrapFrame(m_currentFrame, static_cast<float>(m_nextFrameIndex));
    }
    updateHandler();
}

float TSProcessBase::wrapFrame(float frame, float length)
{
    if (frame < length && frame >= 0.0f)
        return frame;
    // Within one more length the difference is exact, like the remainder.
    if (frame >= length && frame < 2.0f * length)
        return frame - length;
    return std::fmod(frame, length);
}

void TSProcessBase::play(int durationTo, int durationTween, int loop, int tweenEasing)
{
    (void)durationTween;
    (void)loop;
    m_isComplete = false;
    m_isPause = false;
    m_isPlaying = true;
    m_currentFrame = 0.0f;
    m_nextFrameIndex = durationTo;
    m_tweenEasing = tweenEasing;
}

void TSProcessBase::pause()
{
    m_isPause = true;
    m_isPlaying = false;
}

void TSProcessBase::resume()
{
    m_isPause = false;
    m_isPlaying = true;
}

void TSProcessBase::stop()
{
    m_isComplete = true;
    m_isPlaying = false;
}

int TSProcessBase::getCurrentFrameIndex()
{
    // Spans 0 to m_rawDuration - 1: 11 frames at 0.5 give index 5.
    m_currentFrameIndex = truncateToInt((static_cast<double>(m_rawDuration) - 1.0) * m_currentPercent);
    return m_currentFrameIndex;
}

void TSProcessBase::gotoFrame(int frameIndex)
{
    if (m_loopType == kAnimationToPlayOnce)
        m_loopType = kAnimationPlayOnce;
    else if (m_loopType == kAnimationToLoop)
        m_loopType = kAnimationLoop;
    m_currentFrameIndex = frameIndex;
    // From here the fraction is measured against the pass, no longer against the transition.
    m_nextFrameIndex = m_durationTween;
}

} // namespace extension
} // namespace tessera
