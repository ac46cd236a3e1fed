/*
 * Tests frame animations: the delays of an animation, the action that plays it on a sprite, its
 * reverse and copies, and the cache of named animations. The fixture cuts one texture into four
 * sprite frames, and the tests name what a sprite shows by the index of its frame. Mostly the
 * action is driven by hand, with startWithTarget() followed by update() with a fraction of the
 * whole duration, so each frame change can be checked at an exact point. One case runs it through
 * the action manager instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TextureTestFixture.h"
#include "actions/TSActionInterval.h"
#include "actions/TSActionManager.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "sprites/TSAnimation.h"
#include "sprites/TSAnimationCache.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrame.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

// Gives each test the four quadrant frames, along with helpers that build animations from them and
// tell which one a sprite shows.
class Animation : public TextureTestFixture {
protected:
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        texture = TSTextureCache::sharedTextureCache()->addImage(texturePath("quadrants_16x16.png").c_str());
        // One frame per quadrant: red, green, blue, yellow.
        const Rect rects[] = {Rect(0, 0, 8, 8), Rect(8, 0, 8, 8), Rect(0, 8, 8, 8), Rect(8, 8, 8, 8)};
        for (const Rect& rect : rects)
            frames.push_back(TSSpriteFrame::createWithTexture(texture, rect));
    }

    TSArray* spriteFrames(unsigned int count)
    {
        // `count` must not exceed the four frames, as the index is not wrapped here.
        TSArray* array = TSArray::create();
        for (unsigned int i = 0; i < count; ++i)
            array->addObject(frames[i]);
        return array;
    }

    /** Animation frames of the first frames with the given delay units. */
    TSArray* animationFrames(const std::vector<float>& units)
    {
        TSArray* array = TSArray::create();
        for (size_t i = 0; i < units.size(); ++i) {
            auto* f = new TSAnimationFrame();
            // Wraps around, so more than four units reuse the frames from the first on.
            f->setSpriteFrame(frames[i % frames.size()]);
            f->setDelayUnits(units[i]);
            array->addObject(f);
            // The array holds its own reference, so the one from `new` is given up.
            f->release();
        }
        return array;
    }

    /** Index of the frame the sprite shows, or -1. */
    int shown(TSSprite* sprite)
    {
        // Animations play copies of these frames, so the sprite is asked whether it displays an
        // equal frame. Comparing pointers would not work.
        for (size_t i = 0; i < frames.size(); ++i)
            if (sprite->isFrameDisplayed(frames[i]))
                return static_cast<int>(i);
        return -1;
    }

    TSTexture2D* texture = nullptr;
    // Plain pointers that are not retained here. The position in this list is the number that
    // shown() returns.
    std::vector<TSSpriteFrame*> frames;
};

} // namespace

TEST_F(Animation, DelaysAndDurations)
{
    TSAnimation* simple = TSAnimation::createWithSpriteFrames(spriteFrames(3), 0.1f);
    EXPECT_EQ(3u, simple->getFrames()->count());
    EXPECT_FLOAT_EQ(3.0f, simple->getTotalDelayUnits());
    // Duration is total delay units times delay per unit: 3 x 0.1 = 0.3.
    EXPECT_EQ(0.3f, simple->getDuration());
    EXPECT_EQ(1u, simple->getLoops());
    EXPECT_FALSE(simple->getRestoreOriginalFrame());
    auto* first = static_cast<TSAnimationFrame*>(simple->getFrames()->objectAtIndex(0));
    EXPECT_EQ(frames[0], first->getSpriteFrame());
    EXPECT_FLOAT_EQ(1.0f, first->getDelayUnits());
    EXPECT_EQ(nullptr, first->getUserInfo());

    // A null list counts as an empty one: there is still an animation, with no frames, no duration
    // and one loop.
    TSAnimation* none = TSAnimation::createWithSpriteFrames(nullptr, 0.1f);
    EXPECT_EQ(0u, none->getFrames()->count());
    EXPECT_EQ(0.0f, none->getDuration());
    EXPECT_EQ(1u, none->getLoops());
    EXPECT_EQ(0u, TSAnimation::create(nullptr, 0.1f, 1)->getFrames()->count());

    // Frames given to create are copied, with copies of their sprite frames.
    TSArray* given = animationFrames({1, 2, 0.5f});
    TSAnimation* made = TSAnimation::create(given, 0.2f, 3);
    EXPECT_FLOAT_EQ(3.5f, made->getTotalDelayUnits());
    // One loop lasts (1 + 2 + 0.5) x 0.2 = 0.7. The three loops are not part of this figure.
    EXPECT_EQ(0.7f, made->getDuration());
    EXPECT_EQ(3u, made->getLoops());
    auto* copiedFrame = static_cast<TSAnimationFrame*>(made->getFrames()->objectAtIndex(1));
    EXPECT_NE(given->objectAtIndex(1), copiedFrame);
    EXPECT_NE(frames[1], copiedFrame->getSpriteFrame());
    EXPECT_EQ(texture, copiedFrame->getSpriteFrame()->getTexture());
    EXPECT_FLOAT_EQ(2.0f, copiedFrame->getDelayUnits());
    // Changes the original to 9. The copy must keep its 2, so the two share no state.
    static_cast<TSAnimationFrame*>(given->objectAtIndex(1))->setDelayUnits(9);
    EXPECT_FLOAT_EQ(2.0f, copiedFrame->getDelayUnits());

    // Differs from the default of false, so the copy can have it only by taking it over.
    made->setRestoreOriginalFrame(true);
    auto* copy = static_cast<TSAnimation*>(made->copy()->autorelease());
    EXPECT_FLOAT_EQ(3.5f, copy->getTotalDelayUnits());
    EXPECT_FLOAT_EQ(0.2f, copy->getDelayPerUnit());
    EXPECT_EQ(3u, copy->getLoops());
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_NE(made->getFrames()->objectAtIndex(0), copy->getFrames()->objectAtIndex(0));

    // The delay per unit changes the duration at once; new frames leave the total alone.
    copy->setDelayPerUnit(1);
    EXPECT_FLOAT_EQ(3.5f, copy->getDuration());
    copy->setFrames(TSArray::create());
    EXPECT_FLOAT_EQ(3.5f, copy->getTotalDelayUnits());

    // A frame's copy copies its user info too.
    auto* info = TSDictionary::create();
    auto* withInfo = new TSAnimationFrame();
    withInfo->setUserInfo(info);
    auto* infoCopy = static_cast<TSAnimationFrame*>(withInfo->copy());
    ASSERT_NE(nullptr, infoCopy->getUserInfo());
    EXPECT_NE(info, infoCopy->getUserInfo());
    infoCopy->release();
    withInfo->release();
}

TEST_F(Animation, AnimateShowsEachFrameFromItsShareOfTheLoop)
{
    TSSprite* sprite = TSSprite::createWithSpriteFrame(frames[3]);
    // Units 1, 1, 2, 4 of 8: the frames start at 0, 1/8, 1/4 and 1/2.
    TSAnimate* animate = TSAnimate::create(TSAnimation::create(animationFrames({1, 1, 2, 4}), 0.25f, 1));
    ASSERT_NE(nullptr, animate);
    EXPECT_FLOAT_EQ(2.0f, animate->getDuration());
    animate->startWithTarget(sprite);
    struct Point {
        float t;
        int frame;
    };
    // A frame's start belongs to that frame: 0.125 already shows frame 1, while 0.49 still shows
    // frame 2, whose share ends at 0.5. The points rise because the action moves forward through
    // its frames.
    for (const Point& p : {Point{0, 0}, Point{0.1f, 0}, Point{0.125f, 1}, Point{0.3f, 2}, Point{0.49f, 2},
                           Point{0.5f, 3}, Point{1, 3}}) {
        animate->update(p.t);
        EXPECT_EQ(p.frame, shown(sprite)) << "t = " << p.t;
    }

    // Two loops: twice as long, the frames start again halfway.
    TSAnimate* twice = TSAnimate::create(TSAnimation::create(animationFrames({1, 1, 2, 4}), 0.25f, 2));
    EXPECT_FLOAT_EQ(4.0f, twice->getDuration());
    twice->startWithTarget(sprite);
    // With two loops t = 0.6 is 1.2 loops, so 0.2 into the second one, which lies between 1/8 and
    // 1/4 and shows frame 1. At t = 1 the last frame stays, with no wrap to the first.
    for (const Point& p : {Point{0.3f, 3}, Point{0.5f, 0}, Point{0.6f, 1}, Point{0.9f, 3}, Point{1, 3}}) {
        twice->update(p.t);
        EXPECT_EQ(p.frame, shown(sprite)) << "t = " << p.t;
    }

    // A late first update passes every frame due and ends on the last.
    TSAnimate* late = TSAnimate::create(TSAnimation::createWithSpriteFrames(spriteFrames(3), 1));
    late->startWithTarget(sprite);
    // Each of the three frames has a third of the loop, so at 0.9 all three are due although no
    // earlier update showed the first two.
    late->update(0.9f);
    EXPECT_EQ(2, shown(sprite));

    // A loop without length shows its frames at once and ends on the last.
    TSAnimate* instant = TSAnimate::create(TSAnimation::createWithSpriteFrames(spriteFrames(3), 0));
    instant->startWithTarget(sprite);
    instant->update(1);
    EXPECT_EQ(2, shown(sprite));

    EXPECT_EQ(nullptr, TSAnimate::create(nullptr));
    // A node that is not a sprite is left alone.
    TSNode* node = TSNode::create();
    // Reuses the action that played on the sprite, so nothing of that earlier target may be taken
    // for the new one.
    late->startWithTarget(node);
    late->update(0.5f);
    late->stop();
}

TEST_F(Animation, RestoringTheOriginalFrameAndPlayingBackwards)
{
    TSSprite* sprite = TSSprite::createWithSpriteFrame(frames[3]);
    TSAnimation* animation = TSAnimation::createWithSpriteFrames(spriteFrames(3), 0.5f);
    animation->setRestoreOriginalFrame(true);
    TSAnimate* animate = TSAnimate::create(animation);
    animate->startWithTarget(sprite);
    // The middle of three equal frames covers t from 1/3 to 2/3. The sprite has thus left its
    // original frame 3 before stop() puts it back.
    animate->update(0.5f);
    EXPECT_EQ(1, shown(sprite));
    animate->stop();
    EXPECT_EQ(3, shown(sprite));

    // The reverse plays copies of the frames from the last to the first.
    auto* reverse = static_cast<TSAnimate*>(animate->reverse());
    ASSERT_NE(nullptr, reverse);
    EXPECT_TRUE(reverse->getAnimation()->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(1.5f, reverse->getDuration());
    reverse->startWithTarget(sprite);
    reverse->update(0);
    EXPECT_EQ(2, shown(sprite));
    // Just short of the end, in the last third of the reversed order, where the first frame is
    // shown.
    reverse->update(0.99f);
    EXPECT_EQ(0, shown(sprite));

    // A copy plays a copy of the animation.
    auto* copy = static_cast<TSAnimate*>(animate->copy()->autorelease());
    EXPECT_NE(animation, copy->getAnimation());
    EXPECT_FLOAT_EQ(1.5f, copy->getDuration());

    // Run by the action manager, the animation ends on the original frame.
    sprite->setDisplayFrame(frames[3]);
    // The sprite is in no scene, so the test puts it into the running state by hand and takes it
    // out with onExit() at the end.
    sprite->onEnter();
    sprite->runAction(TSAnimate::create(animation));
    TSActionManager* manager = sprite->getActionManager();
    // Four steps of 0.5 cover the 1.5 seconds even if the first one does no more than start the
    // action.
    for (int i = 0; i < 4; ++i)
        manager->update(0.5f);
    EXPECT_EQ(0u, sprite->getNumberOfRunningActions());
    EXPECT_EQ(3, shown(sprite));
    sprite->onExit();
}

TEST_F(Animation, TheCacheKnowsNoAnimationByDefault)
{
    TSAnimationCache* cache = TSAnimationCache::sharedAnimationCache();
    EXPECT_EQ(cache, TSAnimationCache::sharedAnimationCache());
    EXPECT_EQ(nullptr, cache->animationByName("walk"));
    EXPECT_EQ(nullptr, cache->animationByName(nullptr));
    TSSprite* sprite = TSSprite::createWithSpriteFrame(frames[2]);
    // An unknown name must leave the sprite on the frame it has.
    sprite->setDisplayFrameWithAnimationName("walk", 0);
    EXPECT_EQ(2, shown(sprite));
    // `cache` must not be used after this; the next call asks for the shared cache afresh.
    TSAnimationCache::purgeSharedAnimationCache();
    EXPECT_EQ(nullptr, TSAnimationCache::sharedAnimationCache()->animationByName("walk"));
}
