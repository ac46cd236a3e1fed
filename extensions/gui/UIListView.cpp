/*
 * Keeps an ordered array of items beside the scroll view's children and turns that order into a
 * scrollable column or row. Changes to the items, gravity, margin, direction or size set
 * m_refreshViewDirty, and the next sortAllChildren calls refreshView, which writes z-orders and
 * layout parameters and fits the inner container to the total length. init creates the array, so
 * it has to succeed before items are added. A touch is followed from the widget that sent it up to
 * the item holding it, whose index becomes the selection and is reported to the listener.
 */
#include "gui/UIListView.h"

namespace tessera {
namespace ui {

ListView::ListView()
    : m_model(nullptr), m_gravity(kListViewGravityCenterHorizontal), m_itemsMargin(0.0f),
      m_listViewEventListener(nullptr), m_listViewEventSelector(nullptr), m_curSelectedIndex(0),
      m_refreshViewDirty(true), m_items(nullptr)
{
}

ListView::~ListView()
{
    m_listViewEventListener = nullptr;
    m_listViewEventSelector = nullptr;
    // The array is still null when the base init failed, and create() deletes such a list.
    if (m_items) {
        m_items->removeAllObjects();
        m_items->release();
    }
    TS_SAFE_RELEASE(m_model);
}

ListView* ListView::create()
{
    ListView* view = new ListView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    m_items = TSArray::create();
    m_items->retain();
    setLayoutType(kLayoutLinearVertical);
    return true;
}

void ListView::addEventListener(TSObject* target, SEL_ListViewEvent selector)
{
    m_listViewEventListener = target;
    m_listViewEventSelector = selector;
}

// ---------------------------------------------------------------------------
// Items

void ListView::pushBackCustomItem(Widget* item)
{
    insertCustomItem(item, m_items ? static_cast<int>(m_items->count()) : 0);
}

void ListView::insertCustomItem(Widget* item, int index)
{
    if (!item)
        return;
    const int count = static_cast<int>(m_items->count());
    // Any index outside 0 to count appends: with 3 items, -1 and 7 both become 3.
    if (index < 0 || index > count)
        index = count;
    // The item must be in the array before remedyLayoutParameter runs, which looks up its index to
    // decide whether it is the first and goes without a leading margin.
    m_items->insertObject(item, static_cast<unsigned int>(index));
    remedyLayoutParameter(item);
    ScrollView::addChild(item);
    // Inserting at 0 makes the former first item the second, so it now needs a margin; the refresh
    // gives it one.
    m_refreshViewDirty = true;
}

void ListView::removeItem(int index)
{
    if (Widget* item = getItem(index))
        removeChild(item);
}

Widget* ListView::getItem(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items->count()))
        return nullptr;
    return static_cast<Widget*>(m_items->objectAtIndex(static_cast<unsigned int>(index)));
}

int ListView::getIndex(Widget* item)
{
    const unsigned int index = m_items->indexOfObject(item);
    // A result not below count means the object was not found, and callers get -1.
    return index < m_items->count() ? static_cast<int>(index) : -1;
}

void ListView::removeChild(TSNode* child)
{
    removeChild(child, true);
}

void ListView::removeChild(TSNode* child, bool cleanup)
{
    if (!child)
        return;
    // The parent and the array may hold the last references, so this one keeps the child alive
    // until both have let go of it.
    child->retain();
    ScrollView::removeChild(child, cleanup);
    const unsigned int index = m_items->indexOfObject(child);
    if (index < m_items->count()) {
        m_items->removeObjectAtIndex(index, true);
        // Keeps the selection inside the shortened list: with 3 items and index 2, removing one
        // leaves index 1. An emptied list goes back to 0.
        if (m_curSelectedIndex >= static_cast<int>(m_items->count()))
            m_curSelectedIndex = m_items->count() > 0 ? static_cast<int>(m_items->count()) - 1 : 0;
        m_refreshViewDirty = true;
    }
    child->release();
}

void ListView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    m_items->removeAllObjects();
    m_curSelectedIndex = 0;
    m_refreshViewDirty = true;
}

void ListView::setItemModel(Widget* model)
{
    if (!model)
        return;
    // Retaining before releasing keeps the model alive when the one already held is passed in
    // again.
    model->retain();
    TS_SAFE_RELEASE(m_model);
    m_model = model;
}

void ListView::setGravity(ListViewGravity gravity)
{
    if (gravity == m_gravity)
        return;
    m_gravity = gravity;
    m_refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin)
{
    if (margin == m_itemsMargin)
        return;
    m_itemsMargin = margin;
    m_refreshViewDirty = true;
}

void ListView::setDirection(ScrollViewDir direction)
{
    switch (direction) {
    case kScrollDirVertical:
        setLayoutType(kLayoutLinearVertical);
        break;
    case kScrollDirHorizontal:
        setLayoutType(kLayoutLinearHorizontal);
        break;
    default:
        // Other directions change neither the layout type nor the scroll direction, which have to
        // agree for the items to run along the scrolled axis.
        return;
    }
    ScrollView::setDirection(direction);
    m_refreshViewDirty = true;
}

void ListView::remedyLayoutParameter(Widget* item)
{
    if (!item)
        return;
    const bool first = getIndex(item) == 0;
    Margin margin;
    LinearGravity gravity = kLinearGravityNone;
    // Turns false when the list's gravity belongs to the other axis, such as kListViewGravityTop
    // in a vertical list. An existing parameter then keeps its gravity, while a new one gets
    // kLinearGravityNone.
    bool gravityKnown = true;
    switch (m_direction) {
    case kScrollDirVertical:
        if (!first)
            margin.top = m_itemsMargin;
        if (m_gravity == kListViewGravityLeft)
            gravity = kLinearGravityLeft;
        else if (m_gravity == kListViewGravityRight)
            gravity = kLinearGravityRight;
        else if (m_gravity == kListViewGravityCenterHorizontal)
            gravity = kLinearGravityCenterHorizontal;
        else
            gravityKnown = false;
        break;
    case kScrollDirHorizontal:
        if (!first)
            margin.left = m_itemsMargin;
        if (m_gravity == kListViewGravityTop)
            gravity = kLinearGravityTop;
        else if (m_gravity == kListViewGravityBottom)
            gravity = kLinearGravityBottom;
        else if (m_gravity == kListViewGravityCenterVertical)
            gravity = kLinearGravityCenterVertical;
        else
            gravityKnown = false;
        break;
    default:
        return;
    }
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter(kLayoutParameterLinear));
    if (!parameter) {
        parameter = LinearLayoutParameter::create();
        parameter->setMargin(margin);
        parameter->setGravity(gravity);
        item->setLayoutParameter(parameter);
        return;
    }
    // The whole margin is replaced, so one set on the item from outside does not last: the leading
    // side gets the list's spacing and the others 0.
    parameter->setMargin(margin);
    if (gravityKnown)
        parameter->setGravity(gravity);
}

void ListView::refreshView()
{
    const unsigned int count = m_items->count();
    // Starts with the gaps, one fewer than the items: 4 items with a margin of 5 give 15, and
    // heights of 40 bring the total to 175. The test for an empty list keeps the unsigned count -
    // 1 from wrapping.
    float length = count > 0 ? static_cast<float>(count - 1) * m_itemsMargin : 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        auto* item = static_cast<Widget*>(m_items->objectAtIndex(i));
        // Array order is handed to the children as z-order, so after an insertion at the front the
        // former item 0 gets 1.
        if (item->getZOrder() != static_cast<int>(i))
            item->setZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
        length += m_direction == kScrollDirHorizontal ? item->getSize().width : item->getSize().height;
    }
    if (m_direction == kScrollDirHorizontal)
        setInnerContainerSize(TSSize(length, m_size.height));
    else
        setInnerContainerSize(TSSize(m_size.width, length));
    // Cleared last, so a flag raised during the calls above does not ask for another pass.
    m_refreshViewDirty = false;
}

void ListView::sortAllChildren()
{
    ScrollView::sortAllChildren();
    // Several changes between two sorts cost a single refresh.
    if (m_refreshViewDirty)
        refreshView();
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // The inner container takes its extent across the scroll axis from m_size, so a resize needs a
    // refresh even when no item changed.
    m_refreshViewDirty = true;
}

void ListView::interceptTouchEvent(int state, Widget* sender, const TSPoint& touchPoint)
{
    ScrollView::interceptTouchEvent(state, sender, touchPoint);
    // State 1 still reaches the scroll view but neither selects nor notifies; 0 is reported as the
    // start and other states as the end.
    if (state == 1)
        return;
    // The item is the sender's ancestor (or the sender) that the inner container holds.
    Widget* item = sender;
    while (item && item->getParent() != m_innerContainer)
        item = item->getWidgetParent();
    const int index = getIndex(item);
    // A widget held by the inner container without being in the item array leaves the selection
    // alone.
    if (index < 0)
        return;
    // Stored before the callback, so a listener that asks the list for its selection sees the item
    // just touched.
    m_curSelectedIndex = index;
    if (m_listViewEventListener && m_listViewEventSelector)
        (m_listViewEventListener->*m_listViewEventSelector)(this, state == 0 ? kListViewEventSelectedItemStart
                                                                             : kListViewEventSelectedItemEnd);
}

std::string ListView::getClassName()
{
    return "ListView";
}

// ---------------------------------------------------------------------------
// Cloning

Widget* ListView::createCloneInstance()
{
    return ListView::create();
}

void ListView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model)
        return;
    ScrollView::copySpecialProperties(model);
    // The model is shared with the source list, not cloned, and each list holds its own reference.
    // When the source has none, this list keeps what it had.
    setItemModel(model->m_model);
    setItemsMargin(model->m_itemsMargin);
    setGravity(model->m_gravity);
}

void ListView::copyClonedWidgetChildren(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model)
        return;
    // Clones go in through pushBackCustomItem, in order, so the array and the inner container stay
    // in step. Children of the source that are not items are not copied.
    for (TSObject* object : *model->m_items)
        pushBackCustomItem(static_cast<Widget*>(object)->clone());
}

} // namespace ui
} // namespace tessera
