/*
 * Holds the frames of an animation, each a sprite frame with a length in delay units and optional
 * user info, and sums those units into a total. Plain sprite frames are wrapped at one unit each,
 * while ready-made animation frames bring their own lengths. Owned members are replaced through
 * one retaining helper.
 */
#include "sprites/TSAnimation.h"

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "sprites/TSSpriteFrame.h"

namespace tessera {

namespace {

// Replaces an owned pointer. Either side may be null, and assigning the current value changes no
// reference count.
template <class T>
void assignRetained(T*& slot, T* value)
{
    if (slot != value) {
        TS_SAFE_RETAIN(value);
        TS_SAFE_RELEASE(slot);
        slot = value;
    }
}

// The copy is autoreleased, so the retain in the setter that receives it is the only lasting
// reference. Null stays null.
template <class T>
T* autoreleasedCopy(T* object)
{
    return object ? static_cast<T*>(object->copy()->autorelease()) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// TSAnimationFrame

TSAnimationFrame::~TSAnimationFrame()
{
    TS_SAFE_RELEASE(m_spriteFrame);
    TS_SAFE_RELEASE(m_userInfo);
}

TSObject* TSAnimationFrame::copyWithZone(CopyZone* zone)
{
    // A zone that already carries an object, such as one allocated by a subclass, is filled in
    // instead of a new frame being created.
    auto* copy =
        zone && zone->m_copyObject ? static_cast<TSAnimationFrame*>(zone->m_copyObject) : new TSAnimationFrame();
    copy->setSpriteFrame(autoreleasedCopy(m_spriteFrame));
    copy->setDelayUnits(m_delayUnits);
    copy->setUserInfo(autoreleasedCopy(m_userInfo));
    return copy;
}

void TSAnimationFrame::setSpriteFrame(TSSpriteFrame* spriteFrame)
{
    assignRetained(m_spriteFrame, spriteFrame);
}

void TSAnimationFrame::setUserInfo(TSDictionary* userInfo)
{
    assignRetained(m_userInfo, userInfo);
}

// ---------------------------------------------------------------------------
// TSAnimation

TSAnimation::~TSAnimation()
{
    TS_SAFE_RELEASE(m_frames);
}

TSAnimation* TSAnimation::createWithSpriteFrames(TSArray* spriteFrames, float delay)
{
    auto* animation = new TSAnimation();
    animation->initWithSpriteFrames(spriteFrames, delay);
    animation->autorelease();
    return animation;
}

TSAnimation* TSAnimation::create(TSArray* animationFrames, float delayPerUnit, unsigned int loops)
{
    auto* animation = new TSAnimation();
    animation->initWithAnimationFrames(animationFrames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool TSAnimation::initWithSpriteFrames(TSArray* spriteFrames, float delay)
{
    m_loops = 1;
    m_delayPerUnit = delay;
    TSArray* frames = TSArray::createWithCapacity(spriteFrames ? spriteFrames->count() : 0);
    // The animation retains this array now, and the loop goes on filling the same array through
    // the local pointer.
    setFrames(frames);
    if (spriteFrames) {
        for (TSObject* object : *spriteFrames) {
            auto* frame = new TSAnimationFrame();
            frame->setSpriteFrame(static_cast<TSSpriteFrame*>(object));
            frame->setDelayUnits(1.0f);
            frames->addObject(frame);
            // Gives up the reference from new, which leaves the frame to the array.
            frame->release();
            // Every wrapped frame counts one unit, so three sprite frames add 3.
            m_totalDelayUnits += 1.0f;
        }
    }
    return true;
}

bool TSAnimation::initWithAnimationFrames(TSArray* animationFrames, float delayPerUnit, unsigned int loops)
{
    m_delayPerUnit = delayPerUnit;
    m_loops = loops;
    // The frames are copied, so later changes to the caller's frames do not reach the animation.
    setFrames(animationFrames ? TSArray::createWithArray(animationFrames) : TSArray::create());
    for (TSObject* object : *m_frames) {
        m_totalDelayUnits += static_cast<TSAnimationFrame*>(object)->getDelayUnits();
    }
    return true;
}

TSObject* TSAnimation::copyWithZone(CopyZone* zone)
{
    auto* copy = zone && zone->m_copyObject ? static_cast<TSAnimation*>(zone->m_copyObject) : new TSAnimation();
    // Goes through the normal init, which also sums the delay units for the copy; the restore flag
    // is not among its arguments and is set separately.
    copy->initWithAnimationFrames(m_frames, m_delayPerUnit, m_loops);
    copy->setRestoreOriginalFrame(m_restoreOriginalFrame);
    return copy;
}

void TSAnimation::setFrames(TSArray* frames)
{
    assignRetained(m_frames, frames);
}

} // namespace tessera
