/*
 * Makes the engine action for each kind of key frame and wraps it in the frame's easing. The kinds
 * override getAction and pass their action through getEasingAction, which picks a Bezier ease, an
 * entry of the ease table or no wrapper at all. Only rotation looks at the frame it comes from;
 * the others go to an absolute value.
 */
#include "gui/TimelineFrame.h"

#include <cstddef>

#include "actions/TSActionEase.h"
#include "gui/TimelineEase.h"
#include "platform/TSCommon.h"

namespace tessera {
namespace extension {

namespace {

typedef TSActionInterval* (*EaseMaker)(TSActionInterval* action);

// Each ease's create returns a pointer to its own class; this adapter gives them one signature, so
// that they fit in one table.
template <class Ease>
TSActionInterval* ease(TSActionInterval* action)
{
    return Ease::create(action);
}

// Fixes the second argument of the elastic eases, which the one-argument table signature has no
// room for.
template <class Ease>
TSActionInterval* elastic(TSActionInterval* action)
{
    return Ease::create(action, 0.3f);
}

// The eases of easing types 1 to 30: in, out and in-out of each curve.
const EaseMaker s_eases[] = {
    ease<TSEaseSineIn>,
    ease<TSEaseSineOut>,
    ease<TSEaseSineInOut>,
    ease<TSEaseQuadraticActionIn>,
    ease<TSEaseQuadraticActionOut>,
    ease<TSEaseQuadraticActionInOut>,
    ease<TSEaseCubicActionIn>,
    ease<TSEaseCubicActionOut>,
    ease<TSEaseCubicActionInOut>,
    ease<TSEaseQuarticActionIn>,
    ease<TSEaseQuarticActionOut>,
    ease<TSEaseQuarticActionInOut>,
    ease<TSEaseQuinticActionIn>,
    ease<TSEaseQuinticActionOut>,
    ease<TSEaseQuinticActionInOut>,
    ease<TSEaseExponentialIn>,
    ease<TSEaseExponentialOut>,
    ease<TSEaseExponentialInOut>,
    ease<TSEaseCircleActionIn>,
    ease<TSEaseCircleActionOut>,
    ease<TSEaseCircleActionInOut>,
    elastic<TSEaseElasticIn>,
    elastic<TSEaseElasticOut>,
    elastic<TSEaseElasticInOut>,
    ease<TSEaseBackIn>,
    ease<TSEaseBackOut>,
    ease<TSEaseBackInOut>,
    ease<TSEaseBounceIn>,
    ease<TSEaseBounceOut>,
    ease<TSEaseBounceInOut>,
};

// Taken from the table, so the range check in getEasingAction follows its length. The order of the
// entries is fixed by the easing numbers.
const int s_easeCount = int(sizeof(s_eases) / sizeof(s_eases[0]));

// The Bezier values of a straight line: what a frame that gives fewer than four falls back to.
const float s_linearBezier[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};

} // namespace

ActionFrame::ActionFrame() : m_frameType(0), m_frameIndex(0), m_easingType(kFrameEasingLinear) {}

TSActionInterval* ActionFrame::getAction(float)
{
    tsLog("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

TSActionInterval* ActionFrame::getAction(float duration, ActionFrame*)
{
    // A virtual call: it reaches the derived class's getAction(duration), so kinds that don't
    // override this overload ignore the source frame.
    return getAction(duration);
}

void ActionFrame::setEasingParameter(std::vector<float> parameters)
{
    m_easingParameters = std::move(parameters);
}

TSActionInterval* ActionFrame::getEasingAction(TSActionInterval* action)
{
    // Also covers the Bezier branch, where create gives null only for a null action and its result
    // is used unchecked.
    if (!action)
        return nullptr;
    if (m_easingType == kFrameEasingBezier) {
        TSEaseBezierAction* bezier = TSEaseBezierAction::create(action);
        float p[4];
        // Each missing value is filled by its position: {0.2, 0.5} becomes 0.2, 0.5, 2/3, 1.
        // Values after the fourth are ignored.
        for (std::size_t i = 0; i < 4; ++i)
            p[i] = i < m_easingParameters.size() ? m_easingParameters[i] : s_linearBezier[i];
        bezier->setBezierParameters(p[0], p[1], p[2], p[3]);
        return bezier;
    }
    // Type 22 takes entry 21, the elastic ease-in; type 0 fails the test and leaves the action
    // unwrapped.
    if (m_easingType >= 1 && m_easingType <= s_easeCount)
        return s_eases[m_easingType - 1](action);
    return action;
}

ActionMoveFrame::ActionMoveFrame()
{
    // ActionNode files the frame under this number. The base's 0 is the move list, so every other
    // kind must set its own.
    m_frameType = kKeyframeMove;
}

TSActionInterval* ActionMoveFrame::getAction(float duration)
{
    return getEasingAction(TSMoveTo::create(duration, m_position));
}

ActionScaleFrame::ActionScaleFrame() : m_scaleX(1.0f), m_scaleY(1.0f)
{
    m_frameType = kKeyframeScale;
}

TSActionInterval* ActionScaleFrame::getAction(float duration)
{
    return getEasingAction(TSScaleTo::create(duration, m_scaleX, m_scaleY));
}

ActionRotationFrame::ActionRotationFrame() : m_rotation(0.0f)
{
    m_frameType = kKeyframeRotate;
}

TSActionInterval* ActionRotationFrame::getAction(float duration)
{
    return getEasingAction(TSRotateTo::create(duration, m_rotation));
}

TSActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame)
{
    // The cast gives null both for no source frame and for one of another kind; either way the
    // absolute rotation is used.
    auto* previous = dynamic_cast<ActionRotationFrame*>(srcFrame);
    if (!previous)
        return getAction(duration);
    // The difference is not reduced to one turn: 0 to 720 turns twice, and 350 to 10 turns back by
    // 340 degrees. It ends at this frame's angle only if the node starts at the previous frame's.
    return getEasingAction(TSRotateBy::create(duration, m_rotation - previous->m_rotation));
}

ActionFadeFrame::ActionFadeFrame() : m_opacity(255)
{
    m_frameType = kKeyframeFade;
}

TSActionInterval* ActionFadeFrame::getAction(float duration)
{
    // The value's low byte: 300 fades to 44, -1 to 255.
    return getEasingAction(TSFadeTo::create(duration, static_cast<unsigned char>(m_opacity & 0xff)));
}

ActionTintFrame::ActionTintFrame() : m_color{255, 255, 255}
{
    m_frameType = kKeyframeTint;
}

TSActionInterval* ActionTintFrame::getAction(float duration)
{
    return getEasingAction(TSTintTo::create(duration, m_color.r, m_color.g, m_color.b));
}

} // namespace extension
} // namespace tessera
