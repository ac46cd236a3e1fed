/*
 * Shows a row of equally sized pages, with the current page at x = 0 and the others whole view
 * widths to its sides. Touches on the view, or passed on by widgets inside it, end up in the
 * press, move and release methods: a move shifts the pages through scrollPages, and a release
 * usually starts a glide with scrollToPage. update then runs the glide frame by frame and calls
 * the listener at its end. The pages are both in m_pages and children of the layout, so adding and
 * removing has to change both.
 */
#include "gui/UIPageView.h"

#include <cmath>

#include "gui/layoutNumbers.h"
#include "input/TSTouch.h"

namespace tessera {
namespace ui {

namespace {

/** How long a page turn glides, in seconds. */
constexpr float kTurnDuration = 0.2f;

} // namespace

PageView::PageView()
    : m_curPageIdx(0), m_pages(nullptr), m_touchMoveDir(kDirectionLeft), m_touchStartLocation(0.0f),
      m_leftChild(nullptr), m_rightChild(nullptr), m_leftBoundary(0.0f), m_rightBoundary(0.0f),
      m_isAutoScrolling(false), m_autoScrollDistance(0.0f), m_autoScrollSpeed(0.0f),
      m_autoScrollDir(kDirectionLeft), m_childFocusCancelOffset(5.0f), m_eventListener(nullptr),
      m_eventSelector(nullptr)
{
}

PageView::~PageView()
{
    m_eventListener = nullptr;
    m_eventSelector = nullptr;
    if (m_pages) {
        m_pages->removeAllObjects();
        m_pages->release();
    }
}

PageView* PageView::create()
{
    PageView* view = new PageView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool PageView::init()
{
    // Before the layout's init, whose size changes place the pages.
    m_pages = TSArray::create();
    // The destructor's release balances this retain, which keeps the list alive past the current
    // autorelease pool.
    m_pages->retain();
    if (!Layout::init())
        return false;
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

void PageView::onEnter()
{
    Layout::onEnter();
    scheduleUpdate();
}

void PageView::addEventListener(TSObject* target, SEL_PageViewEvent selector)
{
    m_eventListener = target;
    m_eventSelector = selector;
}

// ---------------------------------------------------------------------------
// Pages

void PageView::addPage(Layout* page)
{
    if (!page || page->getWidgetType() != kWidgetTypeContainer || m_pages->containsObject(page))
        return;
    const TSSize& size = page->getSize();
    if (size.width != m_size.width || size.height != m_size.height)
        page->setSize(m_size);
    const int count = static_cast<int>(m_pages->count());
    // count is the new page's index, as the page is not in the list yet: with a width of 320, two
    // pages in and page 1 current, it goes to x = 320.
    page->setPosition(TSPoint(m_size.width * static_cast<float>(count - m_curPageIdx), 0.0f));
    m_pages->addObject(page);
    addChild(page);
    updateBoundaryPages();
}

// The end pages are kept as plain pointers without a retain, so this has to run after each change
// to m_pages, or scrollPages could measure a page that is gone.
void PageView::updateBoundaryPages()
{
    if (m_pages->count() == 0) {
        m_leftChild = nullptr;
        m_rightChild = nullptr;
        return;
    }
    m_leftChild = static_cast<Layout*>(m_pages->objectAtIndex(0));
    m_rightChild = static_cast<Layout*>(m_pages->lastObject());
}

void PageView::placePages()
{
    const int count = static_cast<int>(m_pages->count());
    if (count == 0) {
        m_curPageIdx = 0;
        return;
    }
    if (m_curPageIdx > count - 1)
        m_curPageIdx = count - 1;
    for (int i = 0; i < count; ++i)
        static_cast<Layout*>(m_pages->objectAtIndex(i))
            ->setPosition(TSPoint(static_cast<float>(i - m_curPageIdx) * m_size.width, 0.0f));
}

void PageView::onSizeChanged()
{
    Layout::onSizeChanged();
    m_rightBoundary = m_size.width;
    for (TSObject* object : *m_pages)
        static_cast<Layout*>(object)->setSize(m_size);
    placePages();
}

void PageView::removeChild(TSNode* child)
{
    removeChild(child, true);
}

void PageView::removeChild(TSNode* child, bool cleanup)
{
    if (!child)
        return;
    const unsigned int index = m_pages->indexOfObject(child);
    // An index not below the count means the child is no page; it is then removed from the layout
    // alone.
    const bool isPage = index < m_pages->count();
    // Keeps the child alive while both the list and the layout let go of it.
    child->retain();
    if (isPage)
        m_pages->removeObjectAtIndex(index, true);
    Layout::removeChild(child, cleanup);
    child->release();
    if (isPage) {
        // The page shown stays shown; when it was the one removed, its
        // neighbour takes its place, so the index always names a page.
        if (static_cast<int>(index) < m_curPageIdx)
            --m_curPageIdx;
        // The remaining distance of a glide was measured from the old positions, so the glide is
        // dropped and the pages are placed directly; the listener is not called for it.
        m_isAutoScrolling = false;
        placePages();
    }
    updateBoundaryPages();
}

void PageView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void PageView::removeAllChildrenWithCleanup(bool cleanup)
{
    m_pages->removeAllObjects();
    Layout::removeAllChildrenWithCleanup(cleanup);
    m_curPageIdx = 0;
    m_isAutoScrolling = false;
    updateBoundaryPages();
}

// m_touchMoveDir picks the end that is checked, and the offset is shortened to land exactly on it:
// dragging right by 50 with the first page's left edge at -30 moves the pages by 30 and returns
// false.
bool PageView::scrollPages(float offset)
{
    if (m_pages->count() == 0 || !m_leftChild || !m_rightChild)
        return false;
    bool whole = true;
    if (m_touchMoveDir == kDirectionRight) {
        const float left = m_leftChild->getLeftInParent();
        if (m_leftBoundary <= left + offset) {
            offset = m_leftBoundary - left;
            whole = false;
        }
    } else {
        const float right = m_rightChild->getRightInParent();
        if (m_rightBoundary >= right + offset) {
            offset = m_rightBoundary - right;
            whole = false;
        }
    }
    for (TSObject* object : *m_pages) {
        auto* page = static_cast<Layout*>(object);
        const TSPoint position = page->getPosition();
        page->setPosition(TSPoint(position.x + offset, position.y));
    }
    return whole;
}

void PageView::scrollToPage(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pages->count()))
        return;
    m_curPageIdx = index;
    Layout* page = static_cast<Layout*>(m_pages->objectAtIndex(static_cast<unsigned int>(index)));
    // The distance is signed: a page at x = 320 gives -320, a speed of 1600 points per second and
    // a glide to the left.
    m_autoScrollDistance = -page->getPosition().x;
    m_autoScrollSpeed = finiteLength(std::fabs(m_autoScrollDistance) / kTurnDuration);
    m_autoScrollDir = m_autoScrollDistance > 0.0f ? kDirectionRight : kDirectionLeft;
    m_isAutoScrolling = true;
}

void PageView::update(float dt)
{
    if (!m_isAutoScrolling)
        return;
    // The last step is cut to the distance left, so the glide does not overshoot. At speed 1600
    // and a dt of 0.016 a step is 25.6, and a distance of -320 becomes -294.4.
    float step = finiteLength(m_autoScrollSpeed * dt);
    if (m_autoScrollDir == kDirectionRight) {
        if (m_autoScrollDistance - step <= 0.0f) {
            step = m_autoScrollDistance;
            m_autoScrollDistance = 0.0f;
            m_isAutoScrolling = false;
        } else {
            m_autoScrollDistance -= step;
        }
        scrollPages(step);
    } else {
        if (m_autoScrollDistance + step >= 0.0f) {
            step = -m_autoScrollDistance;
            m_autoScrollDistance = 0.0f;
            m_isAutoScrolling = false;
        } else {
            m_autoScrollDistance += step;
        }
        scrollPages(-step);
    }
    if (m_isAutoScrolling)
        return;
    // Steps summed in floats drift by a fraction of a point: the turn ends
    // with the pages exactly in place (unless a finger moved them meanwhile).
    if (m_curPageIdx < static_cast<int>(m_pages->count()) &&
        std::fabs(static_cast<Layout*>(m_pages->objectAtIndex(static_cast<unsigned int>(m_curPageIdx)))
                      ->getPosition()
                      .x) < 0.01f)
        placePages();
    // Called last, with the glide over, so a listener may start another one with scrollToPage. A
    // glide back to the same page is reported as well.
    if (m_eventListener && m_eventSelector)
        (m_eventListener->*m_eventSelector)(this, kPageViewEventTurning);
}

// ---------------------------------------------------------------------------
// Touches

void PageView::handlePressLogic(const TSPoint& touchPoint)
{
    m_touchStartLocation = convertToNodeSpace(touchPoint).x;
}

void PageView::handleMoveLogic(const TSPoint& touchPoint)
{
    const float x = convertToNodeSpace(touchPoint).x;
    const float offset = x - m_touchStartLocation;
    // Moving the start along makes each offset the distance since the previous event: x values of
    // 100, 90 and 70 give -10 and -20.
    m_touchStartLocation = x;
    if (offset < 0.0f)
        m_touchMoveDir = kDirectionLeft;
    else if (offset > 0.0f)
        m_touchMoveDir = kDirectionRight;
    scrollPages(offset);
}

void PageView::handleReleaseLogic(const TSPoint& /*touchPoint*/)
{
    const int count = static_cast<int>(m_pages->count());
    if (count == 0 || m_curPageIdx < 0 || m_curPageIdx >= count)
        return;
    auto* page = static_cast<Layout*>(m_pages->objectAtIndex(static_cast<unsigned int>(m_curPageIdx)));
    const float current = page->getPosition().x;
    const float half = m_size.width / 2.0f;
    // With a width of 320, a page at -170 has passed half and the next one is turned to, while at
    // -100 it glides back. Where there is no neighbour, the pages are put back at once, without a
    // glide or a listener call.
    if (current <= -half) {
        if (m_curPageIdx < count - 1)
            scrollToPage(m_curPageIdx + 1);
        else
            scrollPages(-current);
    } else if (current >= half) {
        if (m_curPageIdx > 0)
            scrollToPage(m_curPageIdx - 1);
        else
            scrollPages(-current);
    } else {
        scrollToPage(m_curPageIdx);
    }
}

void PageView::interceptChildTouch(int state, Widget* sender, const TSPoint& point)
{
    interceptTouchEvent(state, sender, point);
}

void PageView::interceptTouchEvent(int state, Widget* sender, const TSPoint& touchPoint)
{
    switch (state) {
    case 0:
        handlePressLogic(touchPoint);
        break;
    case 1:
        // Only a sideways move takes the drag over from the widget.
        if (std::fabs(sender->getTouchStartPos().x - touchPoint.x) > m_childFocusCancelOffset) {
            // The drag start was stored at the press, so the first move past the limit carries the
            // whole distance: in an unscaled view a press at 100 does nothing at 104, and at 107
            // moves the pages by 7.
            sender->setFocused(false);
            handleMoveLogic(touchPoint);
        }
        break;
    case 2:
        handleReleaseLogic(touchPoint);
        break;
    default:
        break;
    }
}

bool PageView::onTouchBegan(TSTouch* touch, TSEvent* event)
{
    const bool taken = Layout::onTouchBegan(touch, event);
    if (m_hit)
        handlePressLogic(m_touchStart);
    return taken;
}

void PageView::onTouchMoved(TSTouch* touch, TSEvent* /*event*/)
{
    m_touchMove = touch->getLocation();
    handleMoveLogic(m_touchMove);
    passTouchToParent(1, this, m_touchMove);
    callTouchListener(kTouchEventMoved);
}

void PageView::onTouchEnded(TSTouch* touch, TSEvent* event)
{
    Layout::onTouchEnded(touch, event);
    handleReleaseLogic(m_touchEnd);
}

void PageView::onTouchCancelled(TSTouch* touch, TSEvent* event)
{
    Layout::onTouchCancelled(touch, event);
    // A cancelled touch settles the pages like a release, or they could stay between two
    // positions.
    handleReleaseLogic(touch->getLocation());
}

// ---------------------------------------------------------------------------
// Layout

std::string PageView::getClassName()
{
    return "PageView";
}

void PageView::setLayoutType(LayoutType /*type*/) {}

LayoutType PageView::getLayoutType()
{
    return kLayoutAbsolute;
}

void PageView::doLayout()
{
    // Positions belong to placePages and scrollPages, so the layout is only marked as done;
    // arranging the children here would move the pages.
    m_layoutDirty = false;
}

// ---------------------------------------------------------------------------
// Cloning

Widget* PageView::createCloneInstance()
{
    return PageView::create();
}

void PageView::copySpecialProperties(Widget* model)
{
    if (dynamic_cast<PageView*>(model))
        Layout::copySpecialProperties(model);
}

void PageView::copyClonedWidgetChildren(Widget* model)
{
    auto* view = dynamic_cast<PageView*>(model);
    if (!view)
        return;
    // addPage keeps the list and the children in step and sizes each copy to this view. The
    // current index is not copied, so a fresh clone begins at page 0.
    for (TSObject* object : *view->m_pages)
        if (auto* page = dynamic_cast<Layout*>(static_cast<Layout*>(object)->clone()))
            addPage(page);
}

} // namespace ui
} // namespace tessera
