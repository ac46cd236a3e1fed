#ifndef TESSERA_STUDIO_ARMATURE_ANIMATION_TSPROCESSBASE_H
#define TESSERA_STUDIO_ARMATURE_ANIMATION_TSPROCESSBASE_H

#include "core/TSObject.h"

namespace tessera {
namespace extension {

/** The loop mode of a playback. */
enum AnimationType {
    /** One key frame (or a movement without frames): the transition is the whole play. */
    kAnimationSingleFrame = -4,
    /** In the transition; the movement then runs once. */
    kAnimationToPlayOnce = -3,
    /** In the transition; the movement then loops. */
    kAnimationToLoop = -2,
    kAnimationLoop = 0,
    kAnimationPlayOnce = 2,
};

/**
 * The frame clock of one playback: seconds become frames of 1/60 s times
 * the process scale; a pass's completion fraction reaches 1 at its end, where
 * the subclass's updateHandler decides what follows. A frame more than a
 * second late is skipped.
 */
class TSProcessBase : public TSObject {
public:
    TSProcessBase();

    void update(float dt) override;
    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    /** The frame index the completion fraction stands for. */
    virtual int getCurrentFrameIndex();
    /** Ends a transition at once and moves to `frameIndex` of the pass. */
    virtual void gotoFrame(int frameIndex);
    virtual void updateHandler() {}

    virtual float getProcessScale() { return m_processScale; }
    virtual void setProcessScale(float scale) { m_processScale = scale; }
    virtual bool getIsPause() { return m_isPause; }
    virtual void setIsPause(bool pause) { m_isPause = pause; }
    virtual bool getIsComplete() { return m_isComplete; }
    virtual void setIsComplete(bool complete) { m_isComplete = complete; }
    virtual bool getIsPlaying() { return m_isPlaying; }
    virtual void setIsPlaying(bool playing) { m_isPlaying = playing; }
    virtual float getCurrentPercent() { return m_currentPercent; }
    virtual void setCurrentPercent(float percent) { m_currentPercent = percent; }
    virtual int getRawDuration() { return m_rawDuration; }
    virtual void setRawDuration(int duration) { m_rawDuration = duration; }
    virtual int getLoopType() { return m_loopType; }
    virtual void setLoopType(int type) { m_loopType = type; }
    virtual int getTweenEasing() { return m_tweenEasing; }
    virtual void setTweenEasing(int easing) { m_tweenEasing = easing; }

    float getCurrentFrame() const { return m_currentFrame; }

    /** `frame` brought into [0, length): exact, and without a division for the usual step past the end. */
    static float wrapFrame(float frame, float length);

protected:
    float m_processScale;
    bool m_isPause;
    bool m_isComplete;
    bool m_isPlaying;
    float m_currentPercent;
    int m_rawDuration;
    int m_loopType;
    int m_tweenEasing;
    int m_durationTween;
    float m_currentFrame;
    int m_currentFrameIndex;
    int m_nextFrameIndex;
    float m_animationInternal;
};

} // namespace extension
} // namespace tessera

#endif
