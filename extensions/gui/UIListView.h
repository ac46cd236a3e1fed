#ifndef TESSERA_GUI_UILISTVIEW_H
#define TESSERA_GUI_UILISTVIEW_H

#include "gui/UIScrollView.h"

namespace tessera {
namespace ui {

enum ListViewGravity {
    // Vertical lists.
    kListViewGravityLeft = 0,
    kListViewGravityRight = 1,
    kListViewGravityCenterHorizontal = 2,
    // Horizontal lists.
    kListViewGravityTop = 3,
    kListViewGravityBottom = 4,
    kListViewGravityCenterVertical = 5,
};

enum ListViewEventType {
    /** A touch began on an item. */
    kListViewEventSelectedItemStart = 0,
    /** A touch that began on an item ended. */
    kListViewEventSelectedItemEnd = 1,
};

/** A list view's listener: `static_cast<SEL_ListViewEvent>(&Screen::onItem)`, called with (view, type). */
typedef void (TSObject::*SEL_ListViewEvent)(TSObject* sender, ListViewEventType type);

/**
 * A scroll view that stacks its items in one direction, top to bottom or
 * left to right, with a gap between neighbours and one cross-axis gravity
 * for all; its inner container is as long as the items, so the scroll range
 * always fits the list. Items are laid out again at the next draw after any
 * change. The selected index is the item that last took a touch.
 */
class ListView : public ScrollView {
public:
    ListView();
    ~ListView() override;

    /** A new vertical list, autoreleased; null when init fails. */
    static ListView* create();

    bool init() override;
    void sortAllChildren() override;

    /** Appends an item; null is ignored. */
    void pushBackCustomItem(Widget* item);
    /** Inserts an item before the one at `index` (at the end past the last); null is ignored. */
    void insertCustomItem(Widget* item, int index);
    /** Removes the item at `index`; out of range is ignored. */
    void removeItem(int index);
    /** The item at `index`, null out of range. */
    Widget* getItem(int index);
    /** The item's index, -1 when it is no item. */
    int getIndex(Widget* item);
    TSArray* getItems() { return m_items; }
    /** Kept for cloning. Null is ignored. */
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return m_model; }
    void setGravity(ListViewGravity gravity);
    ListViewGravity getGravity() const { return m_gravity; }
    /** The gap between neighbouring items, in points. */
    void setItemsMargin(float margin);
    float getItemsMargin() const { return m_itemsMargin; }
    /** The index of the item that last took a touch. */
    int getCurSelectedIndex() const { return m_curSelectedIndex; }
    using ScrollView::addEventListener;
    /** The listener of item selections (target not retained); a later call replaces it. */
    void addEventListener(TSObject* target, SEL_ListViewEvent selector);
    /** Only vertical and horizontal: a list never scrolls both ways or not at all. */
    void setDirection(ScrollViewDir direction) override;
    /** An item removed this way leaves the list too. */
    void removeChild(TSNode* child) override;
    void removeChild(TSNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void interceptTouchEvent(int state, Widget* sender, const TSPoint& touchPoint) override;
    std::string getClassName() override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    /** Sizes the inner container to the items and gives each its place in the order, gap and gravity. */
    void refreshView();
    /** The item's gap before it and its gravity, as the list's. */
    void remedyLayoutParameter(Widget* item);

    Widget* m_model;
    ListViewGravity m_gravity;
    float m_itemsMargin;
    TSObject* m_listViewEventListener;
    SEL_ListViewEvent m_listViewEventSelector;
    int m_curSelectedIndex;
    bool m_refreshViewDirty;
    TSArray* m_items;

private:
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
