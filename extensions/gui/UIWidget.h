#ifndef TESSERA_GUI_UIWIDGET_H
#define TESSERA_GUI_UIWIDGET_H

#include <string>

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "gui/UILayoutParameter.h"
#include "scene/TSNode.h"

namespace tessera {

class TSEvent;
class TSTouch;

namespace ui {

enum BrightStyle {
    kBrightNone = -1,
    kBrightNormal = 0,
    kBrightHighlight = 1,
};

enum WidgetType {
    kWidgetTypeWidget = 0,
    /** Layouts and the views built on them. */
    kWidgetTypeContainer = 1,
};

/** Where a widget image comes from. */
enum TextureResType {
    /** An image file. */
    kTextureResLocal = 0,
    /** A sprite-frame name. */
    kTextureResPlist = 1,
};

enum SizeType {
    kSizeAbsolute = 0,
    /** A fraction of the parent's layout size. */
    kSizePercent = 1,
};

enum PositionType {
    kPositionAbsolute = 0,
    /** A fraction of the parent's layout size. */
    kPositionPercent = 1,
};

enum TouchEventType {
    kTouchEventBegan = 0,
    kTouchEventMoved = 1,
    kTouchEventEnded = 2,
    kTouchEventCanceled = 3,
};

/** A widget's touch listener: `static_cast<SEL_TouchEvent>(&Dialog::onClose)`, called with (widget, type). */
typedef void (TSObject::*SEL_TouchEvent)(TSObject* sender, TouchEventType type);

class Widget;

/**
 * A hold on a widget that does not keep it alive, for those that use a
 * widget without owning it: `get` gives the widget while it lives and null
 * once it is gone. Widget::getReference gives it; retain it to keep it.
 */
class WidgetReference : public TSObject {
public:
    Widget* get() const { return m_widget; }

private:
    friend class Widget;
    explicit WidgetReference(Widget* widget) : m_widget(widget) {}

    Widget* m_widget;
};

/**
 * The base of every element of the widget toolkit: a node with a second,
 * typed list of widget children, a size and a position that may follow the
 * parent's size by percent, touches handed in from outside (a TouchGroup)
 * with one listener, a bright (highlight) state, colour, opacity and flips
 * for the concrete widget's renderer nodes, layout parameters for the
 * layout that holds it, and cloning.
 *
 * Its colour and opacity are those of a coloured node (TSRGBAProtocol), so
 * tints and fades act on a widget; a concrete widget shows them on its
 * renderer nodes (updateTextureColor, updateTextureOpacity).
 *
 * Three kinds of node children: widget children (addChild; getChildren
 * lists them), plain nodes (addNode; getNodes), and the renderer nodes a
 * concrete widget adds with TSNode::addChild(node, z, tag), in neither
 * list. A node that is not a widget given to addChild becomes a plain node.
 *
 * The size field (getSize, which getContentSize answers too) is the
 * widget's own: the node's content size stays (0, 0), so the widget's
 * origin is at its position and the renderer nodes, given the widget's
 * anchor point, are drawn around it. hitTest uses the same rectangle.
 */
class Widget : public TSNodeRGBA {
public:
    Widget();
    ~Widget() override;

    /** A new widget, autoreleased; null when init fails. */
    static Widget* create();

    bool init() override;

    // The node's operations, adapted.
    using TSNodeRGBA::setPosition;
    /** Also records the position as a percent of a widget parent's size while running. */
    void setPosition(const TSPoint& position) override;
    /** The size field. */
    const TSSize& getContentSize() override;
    void addChild(TSNode* child) override;
    void addChild(TSNode* child, int zOrder) override;
    void addChild(TSNode* child, int zOrder, int tag) override;
    /** The first widget child with the tag. */
    TSNode* getChildByTag(int tag) override;
    /** The widget children. */
    TSArray* getChildren() override;
    unsigned int getChildrenCount() const override;
    void removeFromParent() override;
    void removeFromParentAndCleanup(bool cleanup) override;
    void removeChild(TSNode* child) override;
    void removeChild(TSNode* child, bool cleanup) override;
    void removeChildByTag(int tag) override;
    void removeChildByTag(int tag, bool cleanup) override;
    /** Removes the widget children only (with cleanup); plain and renderer nodes stay. */
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    /** Sorts the node children and, in the same order, the widget children. */
    void sortAllChildren() override;
    /** Resolves size and position against the parent, then enters. */
    void onEnter() override;
    void onExit() override;
    /** Nothing while disabled. */
    void visit() override;
    void setColor(const tsColorRGB8& color) override;
    void setOpacity(unsigned char opacity) override;

    /** Also on every widget child. A disabled widget is not drawn and takes no touches. */
    virtual void setEnabled(bool enabled);
    virtual void setTouchEnabled(bool enabled);
    /** The first direct widget child of that name; null when none. */
    virtual Widget* getChildByName(const char* name);
    virtual void addNode(TSNode* node);
    virtual void addNode(TSNode* node, int zOrder);
    virtual void addNode(TSNode* node, int zOrder, int tag);
    virtual TSNode* getNodeByTag(int tag);
    virtual TSArray* getNodes();
    virtual void removeNode(TSNode* node);
    virtual void removeNodeByTag(int tag);
    virtual void removeAllNodes();
    virtual void setFlipX(bool flipX);
    virtual bool isFlipX();
    virtual void setFlipY(bool flipY);
    virtual bool isFlipY();
    /** Hands a child's touch (state 0 began, 1 moved, 2 ended) up to the widget parent. */
    virtual void interceptChildTouch(int state, Widget* sender, const TSPoint& point);
    virtual void setSize(const TSSize& size);
    virtual void setSizePercent(const TSPoint& percent);
    /** The area this widget offers its widget children. */
    virtual const TSSize& getLayoutSize();
    /** Whether the world point lies in the widget's rectangle (edges included). */
    virtual bool hitTest(const TSPoint& point);
    virtual bool onTouchBegan(TSTouch* touch, TSEvent* event);
    virtual void onTouchMoved(TSTouch* touch, TSEvent* event);
    virtual void onTouchEnded(TSTouch* touch, TSEvent* event);
    virtual void onTouchCancelled(TSTouch* touch, TSEvent* event);
    /** On: the size follows the widget's natural size (getContentSize) instead of the custom size. */
    virtual void setIgnoreSize(bool ignore);
    /** The node that shows the widget: the widget itself here. */
    virtual TSNode* getRendererNode();
    virtual std::string getClassName();
    /** A container that clips its subtree answers true: touches outside it miss its descendants. */
    virtual bool isClippingEnabled();

    // State.
    bool isEnabled() const { return m_enabled; }
    bool isTouchEnabled() const { return m_touchEnabled; }
    /** Not bright shows the widget disabled. */
    void setBright(bool bright);
    bool isBright() const { return m_bright; }
    void setBrightStyle(BrightStyle style);
    void setFocused(bool focused);
    bool isFocused() const { return m_focused; }

    /** The parent when it is a widget, else null. */
    Widget* getWidgetParent();

    // Size and position.
    const TSSize& getSize() const { return m_size; }
    const TSSize& getCustomSize() const { return m_customSize; }
    bool isIgnoreContentAdaptWithSize() const { return m_ignoreSize; }
    void setSizeType(SizeType type) { m_sizeType = type; }
    SizeType getSizeType() const { return m_sizeType; }
    const TSPoint& getSizePercent() const { return m_sizePercent; }
    void setPositionType(PositionType type) { m_positionType = type; }
    PositionType getPositionType() const { return m_positionType; }
    void setPositionPercent(const TSPoint& percent);
    const TSPoint& getPositionPercent() const { return m_positionPercent; }
    /** Size and position again from the parent's size. */
    void updateSizeAndPosition();
    void updateSizeAndPosition(const TSSize& parentSize);
    /** Applies the anchor point again (to renderer nodes just replaced). */
    void updateAnchorPoint();
    float getLeftInParent();
    float getBottomInParent();
    float getRightInParent();
    float getTopInParent();

    // Identity.
    const char* getName() const { return m_name.c_str(); }
    void setName(const char* name) { m_name = name ? name : ""; }
    int getActionTag() const { return m_actionTag; }
    void setActionTag(int tag) { m_actionTag = tag; }
    /** This widget's one weak reference, made on the first call. */
    WidgetReference* getReference();
    WidgetType getWidgetType() const { return m_widgetType; }

    /** Keeps the parameter under its own type, replacing one of that type; null is ignored. */
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter(LayoutParameterType type);

    /** The listener (target not retained); a later call replaces it. */
    void addTouchEventListener(TSObject* target, SEL_TouchEvent selector);
    const TSPoint& getTouchStartPos() const { return m_touchStart; }
    const TSPoint& getTouchMovePos() const { return m_touchMove; }
    const TSPoint& getTouchEndPos() const { return m_touchEnd; }
    /** Whether the last touch began on this widget. */
    bool isHit() const { return m_hit; }

    /** A new autoreleased widget of the same class with this one's properties and cloned widget children. */
    Widget* clone();

    /** Colour and opacity onto a renderer node that has colour (others are left alone). */
    void updateColorToRenderer(TSNode* renderer);
    void updateOpacityToRenderer(TSNode* renderer);
    void updateRGBAToRenderer(TSNode* renderer);

protected:
    /**
     * addChild's work once the child's kind is known: `widget` is `child`
     * as a widget, or null when it is none (it then becomes a plain node).
     */
    void addChildOfKind(TSNode* child, Widget* widget, int zOrder, int tag);
    /**
     * Widget children follow a new size: each lays out its size and position
     * again when this widget's layout size or size changed since they last
     * did, or one of them is new. Overrides call this too.
     */
    virtual void onSizeChanged();
    /** Creates the renderer nodes; runs once, from init. */
    virtual void initRenderer();
    virtual void onPressStateNormal();
    virtual void onPressStatePressed();
    virtual void onPressStateDisabled();
    virtual void updateTextureColor();
    virtual void updateTextureOpacity();
    virtual void updateTextureRGBA();
    virtual void updateFlippedX();
    virtual void updateFlippedY();
    virtual Widget* createCloneInstance();
    /** The class's own part of cloning. */
    virtual void copySpecialProperties(Widget* model);
    virtual void copyClonedWidgetChildren(Widget* model);

    void copyProperties(Widget* model);
    /** The parent's layout size when the parent is a widget, else its content size. */
    TSSize getParentSize();
    /** Whether the point is inside every clipping container above this widget. */
    bool isInsideClippingAncestors(const TSPoint& point);
    void callTouchListener(TouchEventType type);
    /**
     * Hands the sender's touch to the widget parent, if any, holding the
     * parent through the call: a listener up there may take it out of the tree.
     */
    void passTouchToParent(int state, Widget* sender, const TSPoint& point);

    bool m_enabled;
    bool m_bright;
    bool m_touchEnabled;
    bool m_focused;
    BrightStyle m_brightStyle;
    TSPoint m_touchStart;
    TSPoint m_touchMove;
    TSPoint m_touchEnd;
    TSObject* m_touchListener;
    SEL_TouchEvent m_touchSelector;
    std::string m_name;
    WidgetType m_widgetType;
    int m_actionTag;
    TSSize m_size;
    TSSize m_customSize;
    bool m_ignoreSize;
    SizeType m_sizeType;
    TSPoint m_sizePercent;
    PositionType m_positionType;
    TSPoint m_positionPercent;
    bool m_widgetChildrenReorderDirty;
    bool m_hit;
    TSArray* m_widgetChildren;
    /** Made for the first layout parameter; null before. */
    TSDictionary* m_layoutParameters;
    /** Made for the first plain node (or when asked for); null before. */
    TSArray* m_nodes;
    bool m_flippedX;
    bool m_flippedY;
    /** Made when first asked for; told of the widget's end. */
    WidgetReference* m_reference;
    /**
     * Whether the widget children were laid out since the last one came,
     * and this widget's layout size and size then: a change of size lays
     * them out again only when one of these changed.
     */
    bool m_childrenLaidOut;
    TSSize m_childrenLayoutSize;
    TSSize m_childrenSize;

private:
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
