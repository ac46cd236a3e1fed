#ifndef TESSERA_GUI_UIPAGEVIEW_H
#define TESSERA_GUI_UIPAGEVIEW_H

#include "gui/UILayout.h"
#include "gui/UIScrollInterface.h"

namespace tessera {
namespace ui {

enum PageViewEventType {
    /** A page turn has finished. */
    kPageViewEventTurning = 0,
};

/** A page view's listener: `static_cast<SEL_PageViewEvent>(&Dialog::onPage)`, called with (view, type). */
typedef void (TSObject::*SEL_PageViewEvent)(TSObject* sender, PageViewEventType type);

/**
 * Pages of the view's size side by side, one shown at a time. A
 * horizontal drag moves them (never past the first page's left edge or the
 * last page's right edge); on release they glide in 0.2 s to the next page
 * when the drag went past half a page, else back to the current one, and
 * the listener hears the turn once the glide ends. A drag that begins on a
 * widget inside a page takes over once it has moved more than 5 points
 * sideways, and the widget loses the touch. Clips its pages to itself.
 */
class PageView : public Layout, public UIScrollInterface {
public:
    PageView();
    ~PageView() override;

    /** A new empty page view, autoreleased; null when init fails. */
    static PageView* create();

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    /** Adds a page (resized to the view) after the last; null, a widget that is no container or a page already in is ignored. */
    void addPage(Layout* page);
    /** Starts the 0.2 s turn to the page at `index`; out of range is ignored. */
    void scrollToPage(int index);
    /** The page shown, or being turned to. */
    int getCurPageIndex() const { return m_curPageIdx; }
    TSArray* getPages() { return m_pages; }
    /** The listener of page turns (target not retained); a later call replaces it. */
    void addEventListener(TSObject* target, SEL_PageViewEvent selector);

    /** A page removed this way leaves the pages; the page shown stays shown where it can. */
    void removeChild(TSNode* child) override;
    void removeChild(TSNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void interceptChildTouch(int state, Widget* sender, const TSPoint& point) override;
    bool onTouchBegan(TSTouch* touch, TSEvent* event) override;
    void onTouchMoved(TSTouch* touch, TSEvent* event) override;
    void onTouchEnded(TSTouch* touch, TSEvent* event) override;
    void onTouchCancelled(TSTouch* touch, TSEvent* event) override;
    std::string getClassName() override;
    /** Pages are placed by the view: the layout type stays absolute. */
    void setLayoutType(LayoutType type) override;
    LayoutType getLayoutType() override;
    void doLayout() override;

    void handlePressLogic(const TSPoint& touchPoint) override;
    void handleMoveLogic(const TSPoint& touchPoint) override;
    void handleReleaseLogic(const TSPoint& touchPoint) override;
    void interceptTouchEvent(int state, Widget* sender, const TSPoint& touchPoint) override;

protected:
    enum Direction { kDirectionLeft = 0, kDirectionRight = 1 };

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    /** Moves every page sideways, stopping at the ends; false when it stopped. */
    virtual bool scrollPages(float offset);
    /** Places page i at (i - current) view widths. */
    void placePages();
    void updateBoundaryPages();

    int m_curPageIdx;
    TSArray* m_pages;
    Direction m_touchMoveDir;
    float m_touchStartLocation;
    Layout* m_leftChild;
    Layout* m_rightChild;
    float m_leftBoundary;
    float m_rightBoundary;
    bool m_isAutoScrolling;
    float m_autoScrollDistance;
    float m_autoScrollSpeed;
    Direction m_autoScrollDir;
    float m_childFocusCancelOffset;
    TSObject* m_eventListener;
    SEL_PageViewEvent m_eventSelector;

private:
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
