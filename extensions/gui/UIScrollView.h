#ifndef TESSERA_GUI_UISCROLLVIEW_H
#define TESSERA_GUI_UISCROLLVIEW_H

#include "gui/UILayout.h"
#include "gui/UIScrollInterface.h"

namespace tessera {
namespace ui {

/** The layout that a scroll view moves: its children size themselves against the view, not against it. */
class ScrollInnerContainer : public Layout {
public:
    /** A new container, autoreleased; null when init fails. */
    static ScrollInnerContainer* create();
    /** The scroll view's size when there is one. */
    const TSSize& getLayoutSize() override;
};

enum ScrollViewDir {
    kScrollDirNone = 0,
    kScrollDirVertical = 1,
    kScrollDirHorizontal = 2,
    kScrollDirBoth = 3,
};

enum ScrollViewEventType {
    kScrollViewEventScrollToTop = 0,
    kScrollViewEventScrollToBottom = 1,
    kScrollViewEventScrollToLeft = 2,
    kScrollViewEventScrollToRight = 3,
    kScrollViewEventScrolling = 4,
    kScrollViewEventBounceTop = 5,
    kScrollViewEventBounceBottom = 6,
    kScrollViewEventBounceLeft = 7,
    kScrollViewEventBounceRight = 8,
};

/** A scroll view's listener: `static_cast<SEL_ScrollViewEvent>(&Screen::onScroll)`, called with (view, type). */
typedef void (TSObject::*SEL_ScrollViewEvent)(TSObject* sender, ScrollViewEventType type);

/**
 * Shows a larger inner container through its own (clipped) rectangle and
 * moves it under the finger in its direction. Everything added to the view
 * goes into the inner container, which starts with its top edge at the
 * view's top edge. Without bounce the content stops at its edges; with
 * bounce it may be pulled a third of the view inside and springs back in
 * 0.2 s on release. A drag released after more than 0.016 s glides on at
 * its average speed (at most 1000 points per second), slowing by 1000
 * points per second squared, until it stops or meets an edge. A drag that
 * begins on a widget inside takes over once it has moved more than 5
 * points, and the widget loses the touch.
 */
class ScrollView : public Layout, public UIScrollInterface {
public:
    ScrollView();
    ~ScrollView() override;

    /** A new scroll view, autoreleased; null when init fails. */
    static ScrollView* create();

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    /** The inner container's size, raised to the view's size on each axis where it is smaller. */
    void setInnerContainerSize(const TSSize& size);
    const TSSize& getInnerContainerSize() const;
    Layout* getInnerContainer() const { return m_innerContainer; }
    virtual void setDirection(ScrollViewDir direction);
    ScrollViewDir getDirection() const { return m_direction; }
    void setBounceEnabled(bool enabled) { m_bounceEnabled = enabled; }
    bool isBounceEnabled() const { return m_bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { m_inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return m_inertiaScrollEnabled; }
    /** The listener of scroll events (target not retained); a later call replaces it. */
    void addEventListener(TSObject* target, SEL_ScrollViewEvent selector);

    /**
     * Moves the content to an edge, or to a percent of the way from the top
     * (vertical) or from the left (horizontal), in `time` seconds at an even
     * speed (0: at once); it lands exactly there. A new press stops it.
     */
    void scrollToTop(float time);
    void scrollToBottom(float time);
    void scrollToLeft(float time);
    void scrollToRight(float time);
    void scrollToPercentVertical(float percent, float time);
    void scrollToPercentHorizontal(float percent, float time);

    // The children are the inner container's.
    void addChild(TSNode* child) override;
    void addChild(TSNode* child, int zOrder) override;
    void addChild(TSNode* child, int zOrder, int tag) override;
    TSNode* getChildByTag(int tag) override;
    TSArray* getChildren() override;
    unsigned int getChildrenCount() const override;
    void removeChild(TSNode* child) override;
    void removeChild(TSNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Widget* getChildByName(const char* name) override;
    void addNode(TSNode* node) override;
    void addNode(TSNode* node, int zOrder) override;
    void addNode(TSNode* node, int zOrder, int tag) override;
    TSNode* getNodeByTag(int tag) override;
    TSArray* getNodes() override;
    void removeNode(TSNode* node) override;
    void removeNodeByTag(int tag) override;
    void removeAllNodes() override;
    void setLayoutType(LayoutType type) override;
    LayoutType getLayoutType() override;
    /** The inner container arranges its own children. */
    void doLayout() override;

    void interceptChildTouch(int state, Widget* sender, const TSPoint& point) override;
    bool onTouchBegan(TSTouch* touch, TSEvent* event) override;
    void onTouchMoved(TSTouch* touch, TSEvent* event) override;
    void onTouchEnded(TSTouch* touch, TSEvent* event) override;
    void onTouchCancelled(TSTouch* touch, TSEvent* event) override;
    std::string getClassName() override;

    void handlePressLogic(const TSPoint& touchPoint) override;
    void handleMoveLogic(const TSPoint& touchPoint) override;
    void handleReleaseLogic(const TSPoint& touchPoint) override;
    void interceptTouchEvent(int state, Widget* sender, const TSPoint& touchPoint) override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /** Moves the content by the offset in the view's direction, stopping at the limits; false when it stopped. */
    virtual bool scrollChildren(float offsetX, float offsetY);
    /** The end of a drag: a bounce, a glide or nothing. */
    virtual void finishSlide();

    void moveChildren(float offsetX, float offsetY);
    void stopAutoScroll();
    void autoScrollStep(float dt);
    /** Starts the spring back when an edge is inside the view (bounce on); whether it started. */
    bool checkNeedBounce();
    void stopBounce();
    void bounceStep(float dt);
    /** Moves the content towards the edges it springs back to; false when it reached them. */
    bool bounceScrollChildren(float offsetX, float offsetY);
    /** Starts moving the inner container to `position` in `time` seconds. */
    void scrollToPosition(const TSPoint& position, float time);
    void sendEvent(ScrollViewEventType type);

    Layout* m_innerContainer;
    ScrollViewDir m_direction;
    TSPoint m_touchBeganPoint;
    TSPoint m_touchMovedPoint;
    TSPoint m_touchEndedPoint;
    TSPoint m_touchMovingPoint;
    TSPoint m_autoScrollDir;
    float m_topBoundary;
    float m_bottomBoundary;
    float m_leftBoundary;
    float m_rightBoundary;
    float m_bounceTopBoundary;
    float m_bounceBottomBoundary;
    float m_bounceLeftBoundary;
    float m_bounceRightBoundary;
    bool m_autoScroll;
    float m_autoScrollAddUpTime;
    float m_autoScrollOriginalSpeed;
    float m_autoScrollAcceleration;
    bool m_autoScrollAttenuate;
    bool m_pressed;
    float m_slidTime;
    float m_childFocusCancelOffset;
    bool m_leftBounceNeeded;
    bool m_topBounceNeeded;
    bool m_rightBounceNeeded;
    bool m_bottomBounceNeeded;
    bool m_bounceEnabled;
    bool m_bouncing;
    TSPoint m_bounceDir;
    float m_bounceOriginalSpeed;
    bool m_inertiaScrollEnabled;
    /** A scroll to a position by call: where the inner container goes, and how fast. */
    bool m_scrollingToPosition;
    TSPoint m_scrollDestination;
    float m_scrollToSpeed;
    TSObject* m_eventListener;
    SEL_ScrollViewEvent m_eventSelector;

private:
    ScrollView(const ScrollView&) = delete;
    ScrollView& operator=(const ScrollView&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
