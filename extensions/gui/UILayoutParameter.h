#ifndef TESSERA_GUI_UILAYOUTPARAMETER_H
#define TESSERA_GUI_UILAYOUTPARAMETER_H

#include <string>

#include "core/TSObject.h"

namespace tessera {
namespace ui {

/** Space kept between a widget and the edge or neighbour it is aligned to; positive pushes away. */
struct Margin {
    constexpr Margin() : left(0.0f), top(0.0f), right(0.0f), bottom(0.0f) {}
    constexpr Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    Margin(const Margin& other) = default;
    Margin& operator=(const Margin& other) = default;

    void setMargin(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    float left;
    float top;
    float right;
    float bottom;
};

constexpr Margin MarginZero;

/** The kind of a layout parameter, and the key under which a widget keeps it. */
enum LayoutParameterType {
    kLayoutParameterNone = 0,
    kLayoutParameterLinear = 1,
    kLayoutParameterRelative = 2,
};

/** Where a linear layout puts a child across its direction. */
enum LinearGravity {
    kLinearGravityNone = 0,
    kLinearGravityLeft = 1,
    kLinearGravityTop = 2,
    kLinearGravityRight = 3,
    kLinearGravityBottom = 4,
    kLinearGravityCenterVertical = 5,
    kLinearGravityCenterHorizontal = 6,
};

/** Where a relative layout puts a child: 0 to 9 in the layout, 10 to 21 next to a named sibling. */
enum RelativeAlign {
    kRelativeAlignNone = 0,
    kRelativeAlignParentTopLeft = 1,
    kRelativeAlignParentTopCenterHorizontal = 2,
    kRelativeAlignParentTopRight = 3,
    kRelativeAlignParentLeftCenterVertical = 4,
    kRelativeAlignParentCenter = 5,
    kRelativeAlignParentRightCenterVertical = 6,
    kRelativeAlignParentLeftBottom = 7,
    kRelativeAlignParentBottomCenterHorizontal = 8,
    kRelativeAlignParentRightBottom = 9,
    kRelativeLocationAboveLeftAlign = 10,
    kRelativeLocationAboveCenter = 11,
    kRelativeLocationAboveRightAlign = 12,
    kRelativeLocationLeftOfTopAlign = 13,
    kRelativeLocationLeftOfCenter = 14,
    kRelativeLocationLeftOfBottomAlign = 15,
    kRelativeLocationRightOfTopAlign = 16,
    kRelativeLocationRightOfCenter = 17,
    kRelativeLocationRightOfBottomAlign = 18,
    kRelativeLocationBelowLeftAlign = 19,
    kRelativeLocationBelowCenter = 20,
    kRelativeLocationBelowRightAlign = 21,
};

/** How a widget wants to be placed by the layout that holds it: a margin, and more in the subclasses. */
class LayoutParameter : public TSObject {
public:
    LayoutParameter() : m_type(kLayoutParameterNone) {}

    /** A new parameter with a zero margin, autoreleased. */
    static LayoutParameter* create();

    void setMargin(const Margin& margin) { m_margin = margin; }
    const Margin& getMargin() const { return m_margin; }
    LayoutParameterType getLayoutType() const { return m_type; }

    /** A new autoreleased parameter of the same class with the same settings. */
    LayoutParameter* clone();

protected:
    virtual LayoutParameter* createCloneInstance();
    /** Takes the model's margin (and, in the subclasses, what else of it is of their class). */
    virtual void copyProperties(LayoutParameter* model);

    Margin m_margin;
    LayoutParameterType m_type;
};

/** Placement in a vertical or horizontal layout. */
class LinearLayoutParameter : public LayoutParameter {
public:
    LinearLayoutParameter() : m_gravity(kLinearGravityNone) { m_type = kLayoutParameterLinear; }

    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { m_gravity = gravity; }
    LinearGravity getGravity() const { return m_gravity; }

protected:
    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    LinearGravity m_gravity;
};

/** Placement in a relative layout, against the layout or a sibling known by its relative name. */
class RelativeLayoutParameter : public LayoutParameter {
public:
    RelativeLayoutParameter() : m_align(kRelativeAlignNone), m_placed(false) { m_type = kLayoutParameterRelative; }

    static RelativeLayoutParameter* create();

    void setAlign(RelativeAlign align) { m_align = align; }
    RelativeAlign getAlign() const { return m_align; }
    /** The relative name of the sibling this widget is placed against. */
    void setRelativeToWidgetName(const char* name) { m_relativeToName = name ? name : ""; }
    const char* getRelativeToWidgetName() const { return m_relativeToName.c_str(); }
    /** This widget's own name for such references. */
    void setRelativeName(const char* name) { m_relativeName = name ? name : ""; }
    const char* getRelativeName() const { return m_relativeName.c_str(); }

protected:
    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    RelativeAlign m_align;
    std::string m_relativeToName;
    std::string m_relativeName;
    /** Set by the relative layout once the widget has its place in the current pass. */
    bool m_placed;

    friend class Layout;
};

} // namespace ui
} // namespace tessera

#endif
