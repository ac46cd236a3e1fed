#ifndef TESSERA_SPRITE_NODES_TSANIMATION_H
#define TESSERA_SPRITE_NODES_TSANIMATION_H

#include "core/TSObject.h"

namespace tessera {

class TSArray;
class TSDictionary;
class TSSpriteFrame;

/** One frame of an animation: a sprite frame shown for a number of delay units. */
class TSAnimationFrame : public TSObject {
public:
    TSAnimationFrame() = default;
    ~TSAnimationFrame() override;

    /** A deep copy (count 1): copies of the sprite frame and the user info. */
    TSObject* copyWithZone(CopyZone* zone) override;

    virtual TSSpriteFrame* getSpriteFrame() { return m_spriteFrame; }
    virtual void setSpriteFrame(TSSpriteFrame* spriteFrame);
    virtual float getDelayUnits() { return m_delayUnits; }
    virtual void setDelayUnits(float delayUnits) { m_delayUnits = delayUnits; }
    /** Data handed along when the frame is shown; may be null. */
    virtual TSDictionary* getUserInfo() { return m_userInfo; }
    virtual void setUserInfo(TSDictionary* userInfo);

protected:
    TSSpriteFrame* m_spriteFrame = nullptr;
    float m_delayUnits = 0.0f;
    TSDictionary* m_userInfo = nullptr;
};

/**
 * The frames the animate action plays on a sprite: an ordered list of
 * animation frames, the length of one delay unit in seconds, a loop count
 * and whether the sprite gets its original frame back at the end.
 */
class TSAnimation : public TSObject {
public:
    TSAnimation() = default;
    ~TSAnimation() override;

    /** One unit per sprite frame, `delay` seconds each, one loop; a null array gives no frames. */
    static TSAnimation* createWithSpriteFrames(TSArray* spriteFrames, float delay);
    /** Copies of the animation frames (a null array gives none). */
    static TSAnimation* create(TSArray* animationFrames, float delayPerUnit, unsigned int loops);

    bool initWithSpriteFrames(TSArray* spriteFrames, float delay);
    bool initWithAnimationFrames(TSArray* animationFrames, float delayPerUnit, unsigned int loops);

    /** A deep copy (count 1) with copies of the frames. */
    TSObject* copyWithZone(CopyZone* zone) override;

    virtual float getTotalDelayUnits() { return m_totalDelayUnits; }
    virtual float getDelayPerUnit() { return m_delayPerUnit; }
    virtual void setDelayPerUnit(float delayPerUnit) { m_delayPerUnit = delayPerUnit; }
    /** Seconds of one loop: total delay units times the delay per unit. */
    virtual float getDuration() { return m_totalDelayUnits * m_delayPerUnit; }
    virtual TSArray* getFrames() { return m_frames; }
    /** Replaces the frames; the total of delay units is left as it was. */
    virtual void setFrames(TSArray* frames);
    virtual bool getRestoreOriginalFrame() { return m_restoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool restore) { m_restoreOriginalFrame = restore; }
    virtual unsigned int getLoops() { return m_loops; }
    virtual void setLoops(unsigned int loops) { m_loops = loops; }

protected:
    float m_totalDelayUnits = 0.0f;
    float m_delayPerUnit = 0.0f;
    TSArray* m_frames = nullptr;
    bool m_restoreOriginalFrame = false;
    unsigned int m_loops = 0;
};

} // namespace tessera

#endif
