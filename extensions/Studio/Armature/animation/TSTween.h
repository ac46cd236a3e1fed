#ifndef TESSERA_STUDIO_ARMATURE_ANIMATION_TSTWEEN_H
#define TESSERA_STUDIO_ARMATURE_ANIMATION_TSTWEEN_H

#include "Studio/Armature/TSArmatureData.h"
#include "Studio/Armature/animation/TSProcessBase.h"

namespace tessera {
namespace extension {

class TSArmatureAnimation;
class TSBone;

/**
 * The clock of one bone: finds the key frames around the current frame of
 * its track, eases between them and writes the result into the bone's tween
 * data (relative to the rest transform for files of version 0.3 and later).
 */
class TSTween : public TSProcessBase {
public:
    TSTween();
    ~TSTween() override;

    virtual bool init(TSBone* bone);
    using TSProcessBase::play;
    virtual void play(TSMovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual TSMovementBoneData* getMovementBoneData() { return m_movementBoneData; }
    virtual void setMovementBoneData(TSMovementBoneData* data) { m_movementBoneData = data; }

    void setAnimation(TSArmatureAnimation* animation) { m_animation = animation; }
    TSBone* getBone() { return m_bone; }
    /** Asks the memory for what the frame's update reads of the tween itself; changes nothing. */
    void prefetch() const
    {
#if defined(__GNUC__)
        __builtin_prefetch(this);
        __builtin_prefetch(&m_passLastFrame);
        __builtin_prefetch(&m_fromData.x);
        __builtin_prefetch(&m_fromData.easingParamNumber);
        __builtin_prefetch(&m_betweenData.x);
        __builtin_prefetch(&m_betweenData.isUseColorInfo);
#endif
    }
    TSArmatureAnimation* getAnimation()
    {
        return m_animation;
    }

protected:
    void updateHandler() override;
    /** Finds the segment of the current position; returns the eased fraction inside it. */
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(TSFrameData* from, TSFrameData* to, bool limit);
    virtual TSFrameData* tweenNodeTo(float percent, TSFrameData* node);
    virtual void tweenColorTo(float percent, TSFrameData* node);
    virtual void arriveKeyFrame(TSFrameData* keyFrameData);

private:
    TSTween(const TSTween&) = delete;
    TSTween& operator=(const TSTween&) = delete;

    void restartSearch();

    TSMovementBoneData* m_movementBoneData;
    TSFrameData* m_tweenData;
    /** Point to the records kept in the tween below, read with it every frame. */
    TSFrameData* m_from;
    TSFrameData* m_between;
    TSBone* m_bone;
    int m_frameTweenEasing;
    long long m_betweenDuration;
    long long m_totalDuration;
    int m_fromIndex;
    int m_toIndex;
    TSArmatureAnimation* m_animation;
    bool m_passLastFrame;
    TSFrameData m_fromData;
    TSFrameData m_betweenData;
};

} // namespace extension
} // namespace tessera

#endif
