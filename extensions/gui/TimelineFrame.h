#ifndef TESSERA_GUI_TIMELINEFRAME_H
#define TESSERA_GUI_TIMELINEFRAME_H

#include <vector>

#include "actions/TSActionInterval.h"
#include "core/TSGeometry.h"
#include "core/TSObject.h"

namespace tessera {
namespace extension {

/** The kinds of key frame; each is also the index of its list in an ActionNode. */
enum ActionFrameType {
    kKeyframeMove = 0,
    kKeyframeScale = 1,
    kKeyframeRotate = 2,
    kKeyframeTint = 3,
    kKeyframeFade = 4,
    kKeyframeMax = 5,
};

/** The easing numbers of a key frame beside the curves 1 to 30 (in, out, in-out of each). */
enum ActionFrameEasing {
    kFrameEasingBezier = -1,
    kFrameEasingLinear = 0,
};

/**
 * One key frame of a UI animation: the value one property of a widget has
 * at one frame index. Each kind makes an engine action that brings a node to
 * that value within a duration, shaped by the frame's easing.
 */
class ActionFrame : public TSObject {
public:
    ActionFrame();

    /** The action to this frame's value over `duration`; the base has none and logs it. */
    virtual TSActionInterval* getAction(float duration);
    /** The action to this frame coming from `srcFrame` (null for none); the same as getAction(duration) here. */
    virtual TSActionInterval* getAction(float duration, ActionFrame* srcFrame);
    /** Replaces the easing parameters (only the Bezier easing reads them). */
    virtual void setEasingParameter(std::vector<float> parameters);
    /**
     * `action` wrapped in the ease of this frame's easing type; null for null.
     * A Bezier easing given fewer than four parameters takes the missing ones
     * from the straight line (0, 1/3, 2/3, 1); a number outside -1 to 30 is
     * linear. Type 11 is the quartic ease-out.
     */
    virtual TSActionInterval* getEasingAction(TSActionInterval* action);

    int getFrameType() const { return m_frameType; }
    void setFrameIndex(int index) { m_frameIndex = index; }
    int getFrameIndex() const { return m_frameIndex; }
    void setEasingType(int type) { m_easingType = type; }
    int getEasingType() const { return m_easingType; }
    const std::vector<float>& getEasingParameter() const { return m_easingParameters; }

protected:
    int m_frameType;
    int m_frameIndex;
    int m_easingType;
    std::vector<float> m_easingParameters;
};

/** A position: TSMoveTo. */
class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame();
    using ActionFrame::getAction;
    TSActionInterval* getAction(float duration) override;

    void setPosition(const TSPoint& position) { m_position = position; }
    const TSPoint& getPosition() const { return m_position; }

private:
    TSPoint m_position;
};

/** A scale on both axes, (1, 1) unless set: TSScaleTo. */
class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame();
    using ActionFrame::getAction;
    TSActionInterval* getAction(float duration) override;

    void setScaleX(float scaleX) { m_scaleX = scaleX; }
    float getScaleX() const { return m_scaleX; }
    void setScaleY(float scaleY) { m_scaleY = scaleY; }
    float getScaleY() const { return m_scaleY; }

private:
    float m_scaleX;
    float m_scaleY;
};

/**
 * An angle in degrees: TSRotateTo on its own, TSRotateBy the difference
 * when it follows another rotation frame.
 */
class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame();
    TSActionInterval* getAction(float duration) override;
    TSActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

    void setRotation(float rotation) { m_rotation = rotation; }
    float getRotation() const { return m_rotation; }

private:
    float m_rotation;
};

/** An opacity, 255 unless set; its action fades to the value's low 8 bits: TSFadeTo. */
class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame();
    using ActionFrame::getAction;
    TSActionInterval* getAction(float duration) override;

    void setOpacity(int opacity) { m_opacity = opacity; }
    int getOpacity() const { return m_opacity; }

private:
    int m_opacity;
};

/** A colour, white unless set: TSTintTo. */
class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame();
    using ActionFrame::getAction;
    TSActionInterval* getAction(float duration) override;

    void setColor(const tsColorRGB8& color) { m_color = color; }
    const tsColorRGB8& getColor() const { return m_color; }

private:
    tsColorRGB8 m_color;
};

} // namespace extension
} // namespace tessera

#endif
