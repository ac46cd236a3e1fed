#ifndef TESSERA_ACTIONS_TSACTIONINTERVAL_H
#define TESSERA_ACTIONS_TSACTIONINTERVAL_H

#include <vector>

#include "actions/TSAction.h"
#include "core/TSGeometry.h"

namespace tessera {

class TSAnimation;
class TSArray;
class TSSpriteFrame;

/**
 * An action spread over a duration. Each `step` adds the frame delta to the
 * elapsed time and passes the elapsed fraction (0..1) to `update`; the first
 * step after a start ignores its delta and gives update(0). The duration of
 * an initialised interval action is never 0 (FLT_EPSILON stands in for it).
 *
 * Subclasses call `initWithDuration` from their initialiser, override
 * `update`, and chain `startWithTarget` / `stop` to the base versions.
 */
class TSActionInterval : public TSFiniteTimeAction {
public:
    TSActionInterval();

    bool initWithDuration(float duration);

    float getElapsed() const { return m_elapsed; }

    TSObject* copyWithZone(CopyZone* zone) override;
    bool isDone() override;
    void startWithTarget(TSNode* target) override;
    void step(float dt) override;
    TSFiniteTimeAction* reverse() override;

protected:
    /** Seconds since the start. */
    float m_elapsed;
    /** True until the first step after a start. */
    bool m_firstTick;
};

/** Runs two actions one after the other; longer lists fold into nested pairs. */
class TSSequence : public TSActionInterval {
public:
    TSSequence();
    ~TSSequence() override;

    static TSSequence* createWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two);
    /**
     * The actions in order, folded from the left: (((a1, a2), a3), a4). The
     * list ends at the first null; one action is paired with an ExtraAction;
     * a null first action gives null.
     */
    template <class... Rest>
    static TSSequence* create(TSFiniteTimeAction* first, Rest... rest)
    {
        TSFiniteTimeAction* const list[] = {first, static_cast<TSFiniteTimeAction*>(rest)...};
        return createWithList(list, sizeof...(Rest) + 1);
    }
    /** The same fold over the elements of an array; null for an empty one. */
    static TSSequence* create(TSArray* actions);

    bool initWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two);

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void stop() override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

private:
    static TSSequence* createWithList(TSFiniteTimeAction* const* actions, unsigned int count);

    TSFiniteTimeAction* m_actions[2];
    /** The first part's share of the duration. */
    float m_split;
    /** Index of the part updated last; -1 before the first. */
    int m_last;
};

/** Runs an action a number of times. */
class TSRepeat : public TSActionInterval {
public:
    TSRepeat();
    ~TSRepeat() override;

    /** `times` runs of `action`; 0 runs it not at all. */
    static TSRepeat* create(TSFiniteTimeAction* action, unsigned int times);
    bool initWithAction(TSFiniteTimeAction* action, unsigned int times);

    TSFiniteTimeAction* getInnerAction() const { return m_innerAction; }
    unsigned int getTimes() const { return m_times; }

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void stop() override;
    void update(float time) override;
    bool isDone() override;
    TSFiniteTimeAction* reverse() override;

private:
    unsigned int m_times;
    /** Repetitions completed since the start. */
    unsigned int m_total;
    /** The inner action is instant: it acts only when a repetition completes. */
    bool m_actionInstant;
    TSFiniteTimeAction* m_innerAction;
};

/** Runs an interval action over and over until it is removed. */
class TSRepeatForever : public TSActionInterval {
public:
    TSRepeatForever();
    ~TSRepeatForever() override;

    static TSRepeatForever* create(TSActionInterval* action);
    bool initWithAction(TSActionInterval* action);

    TSActionInterval* getInnerAction() const { return m_innerAction; }

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void step(float dt) override;
    bool isDone() override;
    TSFiniteTimeAction* reverse() override;

private:
    TSActionInterval* m_innerAction;
};

/** Runs two actions side by side; the shorter one is padded with a delay. */
class TSSpawn : public TSActionInterval {
public:
    TSSpawn();
    ~TSSpawn() override;

    static TSSpawn* createWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two);
    /** Left fold over the elements; one element is paired with an ExtraAction; null when empty. */
    static TSSpawn* create(TSArray* actions);
    bool initWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two);

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void stop() override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

private:
    TSFiniteTimeAction* m_one;
    TSFiniteTimeAction* m_two;
};

/** Waits. */
class TSDelayTime : public TSActionInterval {
public:
    static TSDelayTime* create(float duration);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Plays an action backwards in time. */
class TSReverseTime : public TSActionInterval {
public:
    TSReverseTime();
    ~TSReverseTime() override;

    static TSReverseTime* create(TSFiniteTimeAction* action);
    bool initWithAction(TSFiniteTimeAction* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void stop() override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

private:
    TSFiniteTimeAction* m_other;
};

/**
 * Turns the node to an angle by the shortest way: the start angle is taken
 * modulo 360 and the turn brought into [-180, 180] (one full turn removed at
 * the most), so the end angle equals the destination modulo 360.
 */
class TSRotateTo : public TSActionInterval {
public:
    TSRotateTo();

    static TSRotateTo* create(float duration, float angle);
    /** Destinations in degrees, about x and y. */
    virtual bool initWithDuration(float duration, float angleX, float angleY);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;

protected:
    float m_dstAngleX;
    float m_startAngleX;
    float m_diffAngleX;
    float m_dstAngleY;
    float m_startAngleY;
    float m_diffAngleY;
};

/** Turns the node by an angle in degrees (clockwise on screen). */
class TSRotateBy : public TSActionInterval {
public:
    TSRotateBy();

    static TSRotateBy* create(float duration, float angle);
    static TSRotateBy* create(float duration, float angleX, float angleY);
    bool initWithDuration(float duration, float angleX, float angleY);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

protected:
    float m_angleX;
    float m_startAngleX;
    float m_angleY;
    float m_startAngleY;
};

/**
 * Moves the node by a distance. Moves add up: other moving actions on the
 * same node, and positions set by other code meanwhile, stay as offsets.
 */
class TSMoveBy : public TSActionInterval {
public:
    TSMoveBy();

    static TSMoveBy* create(float duration, const TSPoint& delta);
    bool initWithDuration(float duration, const TSPoint& delta);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

protected:
    TSPoint m_positionDelta;
    TSPoint m_startPosition;
    TSPoint m_previousPosition;
};

/** Moves the node to a position: by the distance to it, measured when it starts. */
class TSMoveTo : public TSMoveBy {
public:
    static TSMoveTo* create(float duration, const TSPoint& position);
    bool initWithDuration(float duration, const TSPoint& position);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;

protected:
    TSPoint m_endPosition;
};

/** Moves the node by a distance in `jumps` parabolic hops of the given height. */
class TSJumpBy : public TSActionInterval {
public:
    TSJumpBy();

    static TSJumpBy* create(float duration, const TSPoint& delta, float height, unsigned int jumps);
    bool initWithDuration(float duration, const TSPoint& delta, float height, unsigned int jumps);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

protected:
    TSPoint m_startPosition;
    TSPoint m_delta;
    float m_height;
    unsigned int m_jumps;
    TSPoint m_previousPosition;
};

/**
 * Jumps to a position. The destination is kept as the distance until the
 * start, which replaces it by the distance from the node's position.
 */
class TSJumpTo : public TSJumpBy {
public:
    static TSJumpTo* create(float duration, const TSPoint& position, float height, unsigned int jumps);

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
};

/** A cubic Bézier curve from the start position; all three points relative to it. */
struct _tsBezierConfig {
    TSPoint endPosition;
    TSPoint controlPoint1;
    TSPoint controlPoint2;
};

/** Moves the node along a cubic Bézier curve (adding up like TSMoveBy). */
class TSBezierBy : public TSActionInterval {
public:
    static TSBezierBy* create(float duration, const _tsBezierConfig& config);
    bool initWithDuration(float duration, const _tsBezierConfig& config);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

protected:
    _tsBezierConfig m_config;
    TSPoint m_startPosition;
    TSPoint m_previousPosition;
};

/** Scales the node to a scale per axis. */
class TSScaleTo : public TSActionInterval {
public:
    TSScaleTo();

    static TSScaleTo* create(float duration, float scale);
    static TSScaleTo* create(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scaleX, float scaleY);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;

protected:
    float m_startScaleX;
    float m_startScaleY;
    float m_endScaleX;
    float m_endScaleY;
    float m_deltaX;
    float m_deltaY;
};

/**
 * Blinks the node: each of `times` equal slices starts hidden and ends
 * shown. Stopping it gives the node its visibility from the start back.
 */
class TSBlink : public TSActionInterval {
public:
    TSBlink();

    static TSBlink* create(float duration, unsigned int times);
    bool initWithDuration(float duration, unsigned int times);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;
    void stop() override;
    TSFiniteTimeAction* reverse() override;

protected:
    unsigned int m_times;
    bool m_originalState;
};

/** Raises the opacity of a node with colour from 0 to 255. */
class TSFadeIn : public TSActionInterval {
public:
    static TSFadeIn* create(float duration);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Lowers the opacity of a node with colour from 255 to 0. */
class TSFadeOut : public TSActionInterval {
public:
    static TSFadeOut* create(float duration);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Changes the opacity of a node with colour from its own to `opacity`. */
class TSFadeTo : public TSActionInterval {
public:
    TSFadeTo();

    static TSFadeTo* create(float duration, unsigned char opacity);
    bool initWithDuration(float duration, unsigned char opacity);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;

protected:
    unsigned char m_toOpacity;
    unsigned char m_fromOpacity;
};

/** Changes the colour of a node with colour from its own to (r, g, b). */
class TSTintTo : public TSActionInterval {
public:
    TSTintTo();

    static TSTintTo* create(float duration, unsigned char red, unsigned char green, unsigned char blue);
    bool initWithDuration(float duration, unsigned char red, unsigned char green, unsigned char blue);
    using TSActionInterval::initWithDuration;

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;

protected:
    tsColorRGB8 m_to;
    tsColorRGB8 m_from;
};

/**
 * Plays an animation on a sprite: each frame's sprite frame is shown from
 * its share of the loop on, for all the animation's loops. When the
 * animation asks for it, stopping shows the sprite's frame from the start.
 */
class TSAnimate : public TSActionInterval {
public:
    TSAnimate();
    ~TSAnimate() override;

    /** Null for a null animation. */
    static TSAnimate* create(TSAnimation* animation);
    bool initWithAnimation(TSAnimation* animation);

    virtual TSAnimation* getAnimation() { return m_animation; }
    virtual void setAnimation(TSAnimation* animation);

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void update(float time) override;
    void stop() override;
    TSFiniteTimeAction* reverse() override;

protected:
    TSAnimation* m_animation;
    /** Where each frame starts, as a fraction of one loop. */
    std::vector<float> m_splitTimes;
    int m_nextFrame;
    TSSpriteFrame* m_origFrame;
    unsigned int m_executedLoops;
};

} // namespace tessera

#endif
