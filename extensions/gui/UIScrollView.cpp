/*
 * Moves one inner container, at least as large as the view, behind a clipped rectangle. The view's
 * own touches and those handed up by widgets inside it meet in the same press, move and release
 * handlers: a move shifts the container through scrollChildren, and a release lets finishSlide
 * choose between a bounce, a glide and nothing. After that update() advances whichever motion is
 * flagged as running, frame by frame, and a new press stops them. Edges are compared in the view's
 * coordinates with y pointing up, so content scrolled to its top has a negative y. The container
 * is made in initRenderer and must exist before a size, a child or a touch arrives, since the
 * other methods use it without a null check.
 */
#include "gui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "gui/layoutNumbers.h"
#include "input/TSTouch.h"

namespace tessera {
namespace ui {

namespace {

/** How long the spring back takes, in seconds. */
constexpr float kBounceDuration = 0.2f;
/** The fastest glide, in points per second, and how fast it slows (points per second squared). */
constexpr float kMaxGlideSpeed = 1000.0f;
// Negative because it is added to the starting speed: a glide at 500 points per second stops after
// 0.5 s.
constexpr float kGlideDeceleration = -1000.0f;
/** A drag held no longer than this (seconds) does not glide. */
constexpr float kMinSlideTime = 0.016f;

// Worked out in doubles: the squares of a float may pass the float range.
float length(const TSPoint& p)
{
    return finiteLength(static_cast<float>(std::hypot(double(p.x), double(p.y))));
}

// The unit vector of p, for example (3, 4) gives (0.6, 0.8). A zero vector has no direction and
// gives the default point, which avoids a division by zero.
TSPoint normalized(const TSPoint& p)
{
    const double l = std::hypot(double(p.x), double(p.y));
    return l > 0.0 ? TSPoint(static_cast<float>(p.x / l), static_cast<float>(p.y / l)) : TSPoint();
}

} // namespace

ScrollInnerContainer* ScrollInnerContainer::create()
{
    auto* container = new ScrollInnerContainer();
    if (!container->init()) {
        // Not autoreleased yet at this point, so a container that failed to init is deleted
        // directly.
        delete container;
        return nullptr;
    }
    container->autorelease();
    return container;
}

// Children that ask for the layout size get the visible rectangle, not the much larger scrolled
// area. Without a parent widget the container falls back to its own size.
const TSSize& ScrollInnerContainer::getLayoutSize()
{
    if (Widget* parent = getWidgetParent())
        return parent->getSize();
    return m_size;
}

// The inner container stays null until initRenderer runs. Bottom and left boundaries keep their 0
// from here on, as onSizeChanged sets just the ones that depend on the size.
ScrollView::ScrollView()
    : m_innerContainer(nullptr), m_direction(kScrollDirVertical), m_topBoundary(0.0f), m_bottomBoundary(0.0f),
      m_leftBoundary(0.0f), m_rightBoundary(0.0f), m_bounceTopBoundary(0.0f), m_bounceBottomBoundary(0.0f),
      m_bounceLeftBoundary(0.0f), m_bounceRightBoundary(0.0f), m_autoScroll(false), m_autoScrollAddUpTime(0.0f),
      m_autoScrollOriginalSpeed(0.0f), m_autoScrollAcceleration(kGlideDeceleration), m_autoScrollAttenuate(false),
      m_pressed(false), m_slidTime(0.0f), m_childFocusCancelOffset(5.0f), m_leftBounceNeeded(false),
      m_topBounceNeeded(false), m_rightBounceNeeded(false), m_bottomBounceNeeded(false), m_bounceEnabled(false),
      m_bouncing(false), m_bounceOriginalSpeed(0.0f), m_inertiaScrollEnabled(true), m_scrollingToPosition(false),
      m_scrollToSpeed(0.0f), m_eventListener(nullptr), m_eventSelector(nullptr)
{
}

ScrollView::~ScrollView()
{
    m_eventListener = nullptr;
    m_eventSelector = nullptr;
}

ScrollView* ScrollView::create()
{
    ScrollView* view = new ScrollView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

// Relies on Layout::init having led to initRenderer, because the inner container is used right
// after it.
bool ScrollView::init()
{
    if (!Layout::init())
        return false;
    setTouchEnabled(true);
    setClippingEnabled(true);
    // Touches on empty content are left to the view itself, which does the dragging.
    m_innerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::initRenderer()
{
    Layout::initRenderer();
    m_innerContainer = ScrollInnerContainer::create();
    // The qualified call is needed: the view's own addChild forwards to the inner container, which
    // would then be added to itself.
    Layout::addChild(m_innerContainer, 1, 1);
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Glides, bounces, timed scrolls and the drag clock advance in update(), so nothing but direct
    // dragging and immediate jumps would work without this.
    scheduleUpdate();
}

// The target is a plain pointer that is not retained, so it has to outlive the view or be replaced
// first. Passing null for either argument turns the events off.
void ScrollView::addEventListener(TSObject* target, SEL_ScrollViewEvent selector)
{
    m_eventListener = target;
    m_eventSelector = selector;
}

// Calls the listener at once, in the middle of the scroll code that raised the event, so it may
// see a position that is about to change.
void ScrollView::sendEvent(ScrollViewEventType type)
{
    if (m_eventListener && m_eventSelector)
        (m_eventListener->*m_eventSelector)(this, type);
}

// ---------------------------------------------------------------------------
// Size

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    const float width = m_size.width;
    const float height = m_size.height;
    // For a view 300 high the top boundary is 300, the bounce top 200 and the bounce bottom 100:
    // pulled content may leave a gap of up to a third of the view at either edge.
    m_topBoundary = height;
    m_rightBoundary = width;
    m_bounceTopBoundary = height - height / 3.0f;
    m_bounceBottomBoundary = height / 3.0f;
    m_bounceLeftBoundary = width / 3.0f;
    m_bounceRightBoundary = width - width / 3.0f;
    const TSSize& inner = m_innerContainer->getSize();
    m_innerContainer->setSize(TSSize(std::max(inner.width, width), std::max(inner.height, height)));
    // A resize discards the scroll position and shows the top left of the content. With a view 300
    // high and content 900 high, y becomes -600.
    m_innerContainer->setPosition(TSPoint(0.0f, height - m_innerContainer->getSize().height));
}

void ScrollView::setInnerContainerSize(const TSSize& size)
{
    const float width = m_size.width;
    const float height = m_size.height;
    // A copy, not a reference, because setSize below changes the size that getSize refers to and
    // the difference would be lost.
    const TSSize old = m_innerContainer->getSize();
    // A size that is no number gives the view's.
    const TSSize asked = finiteSize(size);
    m_innerContainer->setSize(TSSize(std::max(asked.width, width), std::max(asked.height, height)));
    const TSSize inner = m_innerContainer->getSize();
    switch (m_direction) {
    case kScrollDirVertical:
        // Growth extends the container upwards from its position, so it is moved down by the same
        // amount to keep its top edge in place: from 300 to 900 the offset is -600. Going through
        // scrollChildren also means that a size change sends scroll events.
        scrollChildren(0.0f, old.height - inner.height);
        break;
    case kScrollDirHorizontal:
        // Horizontally the left edge stays put by itself, so a shift is needed just when shrinking
        // has brought the right edge to or inside the view's. Shrinking from 900 to 600 then moves
        // the content right by 300.
        if (m_innerContainer->getRightInParent() <= width)
            scrollChildren(old.width - inner.width, 0.0f);
        break;
    case kScrollDirBoth:
        scrollChildren(m_innerContainer->getRightInParent() <= width ? old.width - inner.width : 0.0f,
                       old.height - inner.height);
        break;
    default:
        break;
    }
    // The content keeps to the view's edges.
    const TSPoint anchor = m_innerContainer->getAnchorPoint();
    TSPoint position = m_innerContainer->getPosition();
    // The shift above may have stopped at the bounce limits, or left this axis alone because of
    // the direction, so the edges are checked again. In a view 300 wide with content 600 wide and
    // anchor 0, a right edge inside the view puts x at -300.
    if (m_innerContainer->getLeftInParent() > 0.0f)
        position.x = anchor.x * inner.width;
    if (m_innerContainer->getRightInParent() < width)
        position.x = width - (1.0f - anchor.x) * inner.width;
    m_innerContainer->setPosition(position);
    if (position.y > 0.0f)
        position.y = anchor.y * inner.height;
    if (m_innerContainer->getTopInParent() < height)
        position.y = height - (1.0f - anchor.y) * inner.height;
    m_innerContainer->setPosition(position);
}

const TSSize& ScrollView::getInnerContainerSize() const
{
    // Refers to the container's live size; copy it before resizing if the old value is needed.
    return m_innerContainer->getSize();
}

void ScrollView::setDirection(ScrollViewDir direction)
{
    m_direction = direction;
}

// ---------------------------------------------------------------------------
// Moving the content

void ScrollView::moveChildren(float offsetX, float offsetY)
{
    const TSPoint position = m_innerContainer->getPosition();
    m_innerContainer->setPosition(TSPoint(position.x + offsetX, position.y + offsetY));
}

// Cuts the offset so that no edge passes its limit, then moves the content. The limits are the
// view's edges, or a third of the view further in when bounce is on. Events go out before the
// move. With no direction set, the scrolling event is still sent, nothing moves and the result is
// true.
bool ScrollView::scrollChildren(float offsetX, float offsetY)
{
    sendEvent(kScrollViewEventScrolling);
    const float topLimit = m_bounceEnabled ? m_bounceTopBoundary : m_topBoundary;
    const float bottomLimit = m_bounceEnabled ? m_bounceBottomBoundary : m_bottomBoundary;
    const float leftLimit = m_bounceEnabled ? m_bounceLeftBoundary : m_leftBoundary;
    const float rightLimit = m_bounceEnabled ? m_bounceRightBoundary : m_rightBoundary;
    Layout* inner = m_innerContainer;
    bool whole = true;
    // The clamps rewrite the captured offset, so a later clamp works on what an earlier one left.
    // Without bounce, content with its bottom at -10 and an offset of 30 moves by 10. Landing
    // exactly on the limit also counts as stopped.
    auto clampBottom = [&] {
        if (inner->getBottomInParent() + offsetY >= bottomLimit) {
            offsetY = bottomLimit - inner->getBottomInParent();
            sendEvent(kScrollViewEventScrollToBottom);
            whole = false;
        }
    };
    auto clampTop = [&] {
        if (inner->getTopInParent() + offsetY <= topLimit) {
            offsetY = topLimit - inner->getTopInParent();
            sendEvent(kScrollViewEventScrollToTop);
            whole = false;
        }
    };
    auto clampRight = [&] {
        if (inner->getRightInParent() + offsetX <= rightLimit) {
            offsetX = rightLimit - inner->getRightInParent();
            sendEvent(kScrollViewEventScrollToRight);
            whole = false;
        }
    };
    auto clampLeft = [&] {
        if (inner->getLeftInParent() + offsetX >= leftLimit) {
            offsetX = leftLimit - inner->getLeftInParent();
            sendEvent(kScrollViewEventScrollToLeft);
            whole = false;
        }
    };
    switch (m_direction) {
    // Both clamps run whatever the sign of the offset, so content resting on an edge reports that
    // edge again even for a zero offset.
    case kScrollDirVertical:
        clampBottom();
        clampTop();
        moveChildren(0.0f, offsetY);
        break;
    case kScrollDirHorizontal:
        clampRight();
        clampLeft();
        moveChildren(offsetX, 0.0f);
        break;
    case kScrollDirBoth:
        // Here just the edge that the content moves towards is tested, so an axis with a zero
        // offset neither raises an event nor ends a glide that runs along the other axis.
        if (offsetX > 0.0f)
            clampLeft();
        else if (offsetX < 0.0f)
            clampRight();
        if (offsetY > 0.0f)
            clampBottom();
        else if (offsetY < 0.0f)
            clampTop();
        moveChildren(offsetX, offsetY);
        break;
    default:
        break;
    }
    return whole;
}

// ---------------------------------------------------------------------------
// Glide and bounce

void ScrollView::stopAutoScroll()
{
    m_autoScroll = false;
    m_autoScrollOriginalSpeed = 0.0f;
    m_autoScrollAddUpTime = 0.0f;
}

// Advances the glide by one frame. With a starting speed of 500, 0.1 s already elapsed and a frame
// of 0.02 s, the mean speed is 500 - 1000 * 0.11 = 390 and the content moves 7.8 points.
void ScrollView::autoScrollStep(float dt)
{
    const float previous = m_autoScrollAddUpTime;
    m_autoScrollAddUpTime += dt;
    // The frame in which the speed would reach zero moves nothing. It ends the glide and checks
    // for a bounce, since the glide may have stopped with an edge inside the view.
    if (m_autoScrollOriginalSpeed + m_autoScrollAcceleration * m_autoScrollAddUpTime <= 0.0f) {
        stopAutoScroll();
        checkNeedBounce();
        return;
    }
    // The distance covered in this step at the decelerating speed.
    const float offset =
        (m_autoScrollOriginalSpeed + m_autoScrollAcceleration * (previous * 2.0f + dt) * 0.5f) * dt;
    // With bounce on, the glide runs on to the bounce limit before it is cut, and the check then
    // springs the content back.
    if (!scrollChildren(offset * m_autoScrollDir.x, offset * m_autoScrollDir.y)) {
        stopAutoScroll();
        checkNeedBounce();
    }
}

// Marks the edges that lie inside the view and derives one straight correction from them. The
// comparisons are strict, so content resting exactly on an edge does not bounce.
bool ScrollView::checkNeedBounce()
{
    if (!m_bounceEnabled)
        return false;
    Layout* inner = m_innerContainer;
    const float width = m_size.width;
    const float height = m_size.height;
    if (inner->getBottomInParent() > m_bottomBoundary) {
        m_bottomBounceNeeded = true;
        sendEvent(kScrollViewEventScrollToBottom);
    }
    if (inner->getTopInParent() < m_topBoundary) {
        m_topBounceNeeded = true;
        sendEvent(kScrollViewEventScrollToTop);
    }
    if (inner->getRightInParent() < m_rightBoundary) {
        m_rightBounceNeeded = true;
        sendEvent(kScrollViewEventScrollToRight);
    }
    if (inner->getLeftInParent() > m_leftBoundary) {
        m_leftBounceNeeded = true;
        sendEvent(kScrollViewEventScrollToLeft);
    }
    if (!m_topBounceNeeded && !m_bottomBounceNeeded && !m_leftBounceNeeded && !m_rightBounceNeeded)
        return false;
    const float left = inner->getLeftInParent();
    const float right = inner->getRightInParent();
    const float top = inner->getTopInParent();
    const float bottom = inner->getBottomInParent();
    TSPoint correction;
    // Corners are tested before single edges, so content pulled in on both axes returns diagonally
    // in one motion instead of correcting just one axis.
    if (m_topBounceNeeded && m_leftBounceNeeded)
        correction = TSPoint(0.0f - left, height - top);
    else if (m_topBounceNeeded && m_rightBounceNeeded)
        correction = TSPoint(width - right, height - top);
    else if (m_bottomBounceNeeded && m_leftBounceNeeded)
        correction = TSPoint(0.0f - left, 0.0f - bottom);
    else if (m_bottomBounceNeeded && m_rightBounceNeeded)
        correction = TSPoint(width - right, 0.0f - bottom);
    else if (m_topBounceNeeded)
        correction = TSPoint(0.0f, height - top);
    else if (m_bottomBounceNeeded)
        correction = TSPoint(0.0f, -bottom);
    else if (m_leftBounceNeeded)
        correction = TSPoint(-left, 0.0f);
    else
        correction = TSPoint(width - right, 0.0f);
    // The speed is fixed for the whole spring back, so its duration does not depend on the
    // distance: a gap of 50 points gives 250 points per second.
    m_bounceOriginalSpeed = finiteLength(length(correction) / kBounceDuration);
    m_bounceDir = normalized(correction);
    m_bouncing = true;
    return true;
}

// The edge flags must be cleared with the motion, because checkNeedBounce only ever sets them and
// a leftover flag would steer the next correction to the wrong edge.
void ScrollView::stopBounce()
{
    m_bouncing = false;
    m_bounceOriginalSpeed = 0.0f;
    m_leftBounceNeeded = false;
    m_rightBounceNeeded = false;
    m_topBounceNeeded = false;
    m_bottomBounceNeeded = false;
}

void ScrollView::bounceStep(float dt)
{
    // With no speed left the step below is 0, so falling through moves nothing.
    if (m_bounceOriginalSpeed <= 0.0f)
        stopBounce();
    const float step = finiteLength(dt * m_bounceOriginalSpeed);
    if (!bounceScrollChildren(m_bounceDir.x * step, m_bounceDir.y * step))
        stopBounce();
}

// The sign of each offset tells which edge is being pulled back, as positive x carries the right
// edge outwards and positive y the top edge. The last step is shortened to land exactly on the
// view's edge, not on the bounce limit.
bool ScrollView::bounceScrollChildren(float offsetX, float offsetY)
{
    Layout* inner = m_innerContainer;
    bool whole = true;
    if (offsetX > 0.0f && inner->getRightInParent() + offsetX >= m_rightBoundary) {
        offsetX = m_rightBoundary - inner->getRightInParent();
        sendEvent(kScrollViewEventBounceRight);
        whole = false;
    }
    if (offsetX < 0.0f && inner->getLeftInParent() + offsetX <= m_leftBoundary) {
        offsetX = m_leftBoundary - inner->getLeftInParent();
        sendEvent(kScrollViewEventBounceLeft);
        whole = false;
    }
    if (offsetY > 0.0f && inner->getTopInParent() + offsetY >= m_topBoundary) {
        offsetY = m_topBoundary - inner->getTopInParent();
        sendEvent(kScrollViewEventBounceTop);
        whole = false;
    }
    if (offsetY < 0.0f && inner->getBottomInParent() + offsetY <= m_bottomBoundary) {
        offsetY = m_bottomBoundary - inner->getBottomInParent();
        sendEvent(kScrollViewEventBounceBottom);
        whole = false;
    }
    moveChildren(offsetX, offsetY);
    return whole;
}

void ScrollView::finishSlide()
{
    // A bounce takes precedence over a glide, so content released with an edge inside the view
    // goes straight back.
    if (checkNeedBounce())
        return;
    // The time limit also keeps the division below away from zero.
    if (!m_inertiaScrollEnabled || m_slidTime <= kMinSlideTime)
        return;
    // The glide uses the average over the whole drag, from press to release, not the speed at the
    // end. A drag of 150 points in 0.1 s would give 1500 and is held to 1000. One that ends where
    // it began gets speed 0, and the next update ends it.
    float distance = 0.0f;
    TSPoint direction;
    switch (m_direction) {
    case kScrollDirVertical:
        distance = m_touchEndedPoint.y - m_touchBeganPoint.y;
        direction = TSPoint(0.0f, distance < 0.0f ? -1.0f : 1.0f);
        break;
    case kScrollDirHorizontal:
        distance = m_touchEndedPoint.x - m_touchBeganPoint.x;
        direction = TSPoint(distance < 0.0f ? -1.0f : 1.0f, 0.0f);
        break;
    case kScrollDirBoth: {
        const TSPoint moved(m_touchEndedPoint.x - m_touchBeganPoint.x, m_touchEndedPoint.y - m_touchBeganPoint.y);
        distance = length(moved);
        direction = normalized(moved);
        break;
    }
    default:
        break;
    }
    m_autoScrollDir = direction;
    m_autoScrollOriginalSpeed = std::min(std::fabs(distance) / m_slidTime, kMaxGlideSpeed);
    m_autoScrollAttenuate = true;
    m_autoScrollAcceleration = kGlideDeceleration;
    m_autoScrollAddUpTime = 0.0f;
    m_autoScroll = true;
    m_slidTime = 0.0f;
}

// ---------------------------------------------------------------------------
// Scrolling by call

void ScrollView::scrollToPosition(const TSPoint& position, float time)
{
    // The other motions are stopped first, as update() would otherwise add their movement to this
    // one in the same frame.
    stopAutoScroll();
    stopBounce();
    const TSPoint from = m_innerContainer->getPosition();
    const float distance = length(TSPoint(position.x - from.x, position.y - from.y));
    // A jump happens within the call and sends no scrolling event. Clearing the flag drops an
    // earlier timed scroll that would pull the content away again.
    if (time <= 0.0f || distance <= 0.0f) {
        m_scrollingToPosition = false;
        m_innerContainer->setPosition(position);
        return;
    }
    m_scrollDestination = position;
    // The speed is set once here: 600 points in 2 s give 300 points per second. The destination is
    // not limited to the content's edges, so callers have to pass a valid one.
    m_scrollToSpeed = finiteLength(distance / time);
    m_scrollingToPosition = true;
}

// The top is the lowest position of the container: content 900 high in a view 300 high goes to y =
// -600, while the bottom is y = 0.
void ScrollView::scrollToTop(float time)
{
    const TSPoint position = m_innerContainer->getPosition();
    scrollToPosition(TSPoint(position.x, m_size.height - m_innerContainer->getSize().height), time);
}

void ScrollView::scrollToBottom(float time)
{
    scrollToPosition(TSPoint(m_innerContainer->getPosition().x, 0.0f), time);
}

void ScrollView::scrollToLeft(float time)
{
    scrollToPosition(TSPoint(0.0f, m_innerContainer->getPosition().y), time);
}

void ScrollView::scrollToRight(float time)
{
    const TSPoint position = m_innerContainer->getPosition();
    scrollToPosition(TSPoint(m_size.width - m_innerContainer->getSize().width, position.y), time);
}

// The percent is limited to 0 to 100 and counts from the top, hence the inverted fraction. With a
// view 300 high and content 900 high, 25 percent gives -600 * 0.75 = -450.
void ScrollView::scrollToPercentVertical(float percent, float time)
{
    const float fraction = std::min(std::max(percent, 0.0f), 100.0f) / 100.0f;
    const float top = m_size.height - m_innerContainer->getSize().height;
    scrollToPosition(TSPoint(m_innerContainer->getPosition().x, top * (1.0f - fraction)), time);
}

// Counts from the left, where x is 0, so the fraction is used directly: 25 percent of a range of
// -600 gives x = -150.
void ScrollView::scrollToPercentHorizontal(float percent, float time)
{
    const float fraction = std::min(std::max(percent, 0.0f), 100.0f) / 100.0f;
    const float right = m_size.width - m_innerContainer->getSize().width;
    scrollToPosition(TSPoint(right * fraction, m_innerContainer->getPosition().y), time);
}

void ScrollView::update(float dt)
{
    if (m_scrollingToPosition) {
        const TSPoint from = m_innerContainer->getPosition();
        const TSPoint left(m_scrollDestination.x - from.x, m_scrollDestination.y - from.y);
        const float step = finiteLength(m_scrollToSpeed * dt);
        // A step that would reach or pass the destination sets it exactly, so rounding and long
        // frames cannot overshoot.
        if (step >= length(left)) {
            m_innerContainer->setPosition(m_scrollDestination);
            m_scrollingToPosition = false;
        } else {
            const TSPoint direction = normalized(left);
            moveChildren(direction.x * step, direction.y * step);
        }
        sendEvent(kScrollViewEventScrolling);
    }
    // The glide comes before the bounce, so a glide that ends with an edge inside the view starts
    // springing back in the same frame.
    if (m_autoScroll)
        autoScrollStep(dt);
    if (m_bouncing)
        bounceStep(dt);
    // The drag is timed in whole frames. A press and release between two updates leaves the time
    // at 0 and does not glide.
    if (m_pressed)
        m_slidTime += dt;
}

// ---------------------------------------------------------------------------
// Touches

void ScrollView::handlePressLogic(const TSPoint& touchPoint)
{
    // Points are kept in the view's space, which does not shift as the content scrolls. Both
    // points start equal, so the first move is measured from the press.
    m_touchBeganPoint = convertToNodeSpace(touchPoint);
    m_touchMovingPoint = m_touchBeganPoint;
    if (m_autoScroll)
        stopAutoScroll();
    // Content caught while springing back stays where the finger stops it; the release checks its
    // edges again.
    if (m_bouncing)
        stopBounce();
    m_scrollingToPosition = false;
    m_slidTime = 0.0f;
    m_pressed = true;
}

// Moves the content by the distance since the previous handled move. The last point is updated
// even when a limit cut the movement, so content held at an edge follows as soon as the finger
// turns back.
void ScrollView::handleMoveLogic(const TSPoint& touchPoint)
{
    m_touchMovedPoint = convertToNodeSpace(touchPoint);
    const TSPoint delta(m_touchMovedPoint.x - m_touchMovingPoint.x, m_touchMovedPoint.y - m_touchMovingPoint.y);
    m_touchMovingPoint = m_touchMovedPoint;
    switch (m_direction) {
    case kScrollDirVertical:
        scrollChildren(0.0f, delta.y);
        break;
    case kScrollDirHorizontal:
        scrollChildren(delta.x, 0.0f);
        break;
    case kScrollDirBoth:
        scrollChildren(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::handleReleaseLogic(const TSPoint& touchPoint)
{
    // Must be stored before finishSlide, which measures the drag from it.
    m_touchEndedPoint = convertToNodeSpace(touchPoint);
    finishSlide();
    m_pressed = false;
}

// Hands over to the virtual interceptTouchEvent, so a subclass can change the behaviour there.
void ScrollView::interceptChildTouch(int state, Widget* sender, const TSPoint& point)
{
    interceptTouchEvent(state, sender, point);
}

void ScrollView::interceptTouchEvent(int state, Widget* sender, const TSPoint& touchPoint)
{
    switch (state) {
    case 0:
        handlePressLogic(touchPoint);
        break;
    case 1: {
        const TSPoint start = sender->getTouchStartPos();
        // The distance is taken from where the touch began on the widget. Moves within the limit
        // are not passed on, so the first one beyond it, say at 6 points, shifts the content by
        // the full 6 and it catches up with the finger.
        if (length(TSPoint(start.x - touchPoint.x, start.y - touchPoint.y)) > m_childFocusCancelOffset) {
            sender->setFocused(false);
            handleMoveLogic(touchPoint);
        }
        break;
    }
    // State 3 ends the drag just as state 2 does, so the pressed flag is cleared and a bounce can
    // still start.
    case 2:
    case 3:
        handleReleaseLogic(touchPoint);
        break;
    default:
        break;
    }
}

bool ScrollView::onTouchBegan(TSTouch* touch, TSEvent* event)
{
    // The base handler has to run first, because m_hit and m_touchStart are read after it and are
    // not set here. A touch that misses the view leaves running motions alone.
    const bool taken = Layout::onTouchBegan(touch, event);
    if (m_hit)
        handlePressLogic(m_touchStart);
    return taken;
}

void ScrollView::onTouchMoved(TSTouch* touch, TSEvent* event)
{
    Layout::onTouchMoved(touch, event);
    handleMoveLogic(m_touchMove);
}

void ScrollView::onTouchEnded(TSTouch* touch, TSEvent* event)
{
    Layout::onTouchEnded(touch, event);
    handleReleaseLogic(m_touchEnd);
}

void ScrollView::onTouchCancelled(TSTouch* touch, TSEvent* event)
{
    Layout::onTouchCancelled(touch, event);
    // A cancelled touch is handled as a release at its current location; otherwise the drag clock
    // would keep running and content pulled inside would not spring back.
    handleReleaseLogic(touch->getLocation());
}

// ---------------------------------------------------------------------------
// The inner container's children

void ScrollView::addChild(TSNode* child)
{
    // Children go to the inner container so that they move with it. The lookups and removals below
    // are forwarded in the same way.
    m_innerContainer->addChild(child);
}

void ScrollView::addChild(TSNode* child, int zOrder)
{
    m_innerContainer->addChild(child, zOrder);
}

void ScrollView::addChild(TSNode* child, int zOrder, int tag)
{
    m_innerContainer->addChild(child, zOrder, tag);
}

TSNode* ScrollView::getChildByTag(int tag)
{
    return m_innerContainer->getChildByTag(tag);
}

TSArray* ScrollView::getChildren()
{
    // Lists what was added to the view; the inner container itself does not appear in it.
    return m_innerContainer->getChildren();
}

unsigned int ScrollView::getChildrenCount() const
{
    return m_innerContainer->getChildrenCount();
}

void ScrollView::removeChild(TSNode* child)
{
    m_innerContainer->removeChild(child);
}

void ScrollView::removeChild(TSNode* child, bool cleanup)
{
    m_innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren()
{
    // Empties the inner container but leaves it in the view, so m_innerContainer stays usable and
    // new children can follow.
    m_innerContainer->removeAllChildren();
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    m_innerContainer->removeAllChildrenWithCleanup(cleanup);
}

Widget* ScrollView::getChildByName(const char* name)
{
    return m_innerContainer->getChildByName(name);
}

void ScrollView::addNode(TSNode* node)
{
    m_innerContainer->addNode(node);
}

void ScrollView::addNode(TSNode* node, int zOrder)
{
    m_innerContainer->addNode(node, zOrder);
}

void ScrollView::addNode(TSNode* node, int zOrder, int tag)
{
    m_innerContainer->addNode(node, zOrder, tag);
}

TSNode* ScrollView::getNodeByTag(int tag)
{
    return m_innerContainer->getNodeByTag(tag);
}

TSArray* ScrollView::getNodes()
{
    return m_innerContainer->getNodes();
}

void ScrollView::removeNode(TSNode* node)
{
    m_innerContainer->removeNode(node);
}

void ScrollView::removeNodeByTag(int tag)
{
    m_innerContainer->removeNodeByTag(tag);
}

void ScrollView::removeAllNodes()
{
    m_innerContainer->removeAllNodes();
}

void ScrollView::setLayoutType(LayoutType type)
{
    // The layout type belongs to the container that holds the children, since it does the
    // arranging.
    m_innerContainer->setLayoutType(type);
}

LayoutType ScrollView::getLayoutType()
{
    return m_innerContainer->getLayoutType();
}

void ScrollView::doLayout()
{
    // Clears the flag without arranging anything, so the container's scroll position is left
    // untouched.
    m_layoutDirty = false;
}

std::string ScrollView::getClassName()
{
    return "ScrollView";
}

// ---------------------------------------------------------------------------
// Cloning

Widget* ScrollView::createCloneInstance()
{
    return ScrollView::create();
}

// Copies nothing when the model is not a scroll view. The listener, the scroll position and a
// running motion are not carried over here.
void ScrollView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model)
        return;
    Layout::copySpecialProperties(model);
    // The size is raised to this view's own size at the time of the call, and the shift follows
    // the direction this view has before the next line changes it.
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->m_direction);
    setBounceEnabled(model->m_bounceEnabled);
    setInertiaScrollEnabled(model->m_inertiaScrollEnabled);
}

} // namespace ui
} // namespace tessera
