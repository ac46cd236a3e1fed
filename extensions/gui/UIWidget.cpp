/*
 * Gives a scene node a size, a position and a look that can follow its parent, together with
 * widget children and a touch state. Size and position are kept both as lengths and as fractions
 * of the parent; updateSizeAndPosition brings the two in line, and onSizeChanged then does the
 * same for the children, so a change travels from the top down. Widget children and plain nodes
 * have a list each beside the node's own, and adding or removing must keep these in step. Touch
 * calls set the hit and focus state, go up through the widget parents and then reach the listener.
 * Subclasses supply drawing through hooks that are empty here.
 */
#include "gui/UIWidget.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "gui/UIWidgetImage.h"
#include "gui/layoutNumbers.h"
#include "input/TSTouch.h"

namespace tessera {
namespace ui {

namespace {

/** A fraction of `whole`, 0 when `whole` is not positive; finite. */
float fractionOf(float part, float whole)
{
    // The test also turns a NaN `whole` into 0, as a comparison with NaN is false. Dividing by a
    // tiny `whole` can overflow, which is why the quotient goes through finiteLength. 50 of 200
    // gives 0.25.
    return whole > 0.0f ? finiteLength(part / whole) : 0.0f;
}

/** The place at `percent` of a parent of size `whole`, finite. */
TSPoint placeAt(const TSSize& whole, const TSPoint& percent)
{
    // Percents are fractions of one, not of a hundred: (0.5, 0.25) of 200 x 100 is (100, 25).
    return finitePoint(TSPoint(whole.width * percent.x, whole.height * percent.y));
}

/** `percent` of `whole`, finite. */
TSSize percentOf(const TSSize& whole, const TSPoint& percent)
{
    const TSPoint size = placeAt(whole, percent);
    return TSSize(size.x, size.y);
}

/** Where `position` lies as fractions of `whole`; (0, 0) in a parent without area. */
TSPoint placeInPercent(const TSPoint& position, const TSSize& whole)
{
    // Both sides must be positive for either fraction to count: x = 50 in a parent of 200 x 0
    // gives (0, 0), not (0.25, 0).
    if (whole.width <= 0.0f || whole.height <= 0.0f)
        return TSPoint();
    return TSPoint(fractionOf(position.x, whole.width), fractionOf(position.y, whole.height));
}

/**
 * The nodes of an array as they are now, each retained until the holder
 * goes: callbacks run on them may change the array.
 */
class HeldNodes {
public:
    explicit HeldNodes(TSArray* array)
    {
        // A null array gives an empty holder, so a loop over it simply does not run.
        if (!array)
            return;
        m_nodes.reserve(array->count());
        for (TSObject* object : *array) {
            object->retain();
            m_nodes.push_back(static_cast<TSNode*>(object));
        }
    }
    ~HeldNodes()
    {
        for (TSNode* node : m_nodes)
            node->release();
    }
    // A copy would release the same nodes a second time when it goes.
    HeldNodes(const HeldNodes&) = delete;
    HeldNodes& operator=(const HeldNodes&) = delete;

    std::vector<TSNode*>::const_iterator begin() const { return m_nodes.begin(); }
    std::vector<TSNode*>::const_iterator end() const { return m_nodes.end(); }

private:
    std::vector<TSNode*> m_nodes;
};

/**
 * How many widgets deep a size change is followed on the stack. Below that
 * the widgets wait in a queue and go on from there, so a tree built in code
 * as deep as it likes lays out without running out of stack. Twice the
 * deepest UI file, whose scroll views put a container in every level.
 */
constexpr int kLayoutStackDepth = 256;
// How many onSizeChanged calls are laying out children on the stack right now, over all widgets
// together. It is 0 between layouts.
int s_layoutDepth = 0;
/** The widgets (retained) whose size and position wait for the stack to unwind. */
std::deque<Widget*> s_layoutWaiting;

/** Equal lengths; two NaNs count as the same too. */
bool sameLength(float a, float b)
{
    // NaN is not equal to itself. Without the second test a NaN size would look changed at every
    // call, and the children would be laid out again each time.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameSize(const TSSize& a, const TSSize& b)
{
    return sameLength(a.width, b.width) && sameLength(a.height, b.height);
}

} // namespace

Widget::Widget()
    : m_enabled(true), m_bright(true), m_touchEnabled(false), m_focused(false), m_brightStyle(kBrightNone),
      m_touchListener(nullptr), m_touchSelector(nullptr), m_name("default"), m_widgetType(kWidgetTypeWidget),
      m_actionTag(0), m_ignoreSize(false), m_sizeType(kSizeAbsolute), m_positionType(kPositionAbsolute),
      m_widgetChildrenReorderDirty(true), m_hit(false), m_widgetChildren(nullptr), m_layoutParameters(nullptr),
      m_nodes(nullptr), m_flippedX(false), m_flippedY(false), m_reference(nullptr), m_childrenLaidOut(false)
{
}

Widget::~Widget()
{
    // The reference can outlive the widget. Clearing its pointer first lets whoever still holds it
    // see that the widget is gone.
    if (m_reference) {
        m_reference->m_widget = nullptr;
        m_reference->release();
    }
    m_touchListener = nullptr;
    m_touchSelector = nullptr;
    if (m_widgetChildren) {
        m_widgetChildren->removeAllObjects();
        m_widgetChildren->release();
    }
    if (m_layoutParameters) {
        m_layoutParameters->removeAllObjects();
        m_layoutParameters->release();
    }
    if (m_nodes) {
        m_nodes->removeAllObjects();
        m_nodes->release();
    }
}

WidgetReference* Widget::getReference()
{
    // Made at the first request and the same object from then on. The widget keeps the count that
    // `new` gave it until its destructor; a caller who wants the reference for longer has to
    // retain it.
    if (!m_reference)
        m_reference = new WidgetReference(this);
    return m_reference;
}

Widget* Widget::create()
{
    Widget* widget = new Widget();
    if (!widget->init()) {
        delete widget;
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

bool Widget::init()
{
    if (!TSNodeRGBA::init())
        return false;
    // Owned by the widget alone from the start, without a trip through the
    // autorelease pool (a new array holds room for one object already).
    m_widgetChildren = new TSArray();
    // The plain nodes and layout parameters, which most widgets never have,
    // are made for the first one.
    initRenderer();
    // These setters call hooks that may reach for the renderer, so they come after initRenderer.
    // m_ignoreSize starts as false, which makes setIgnoreSize(true) a real change that takes the
    // size from getContentSize at once.
    setBright(true);
    setIgnoreSize(true);
    setAnchorPoint(TSPoint(0.5f, 0.5f));
    return true;
}

// ---------------------------------------------------------------------------
// The node's operations

void Widget::setPosition(const TSPoint& position)
{
    const TSPoint place = finitePoint(position);
    // Only a running widget derives its fractions from the new place: (50, 30) in a parent of 200
    // x 100 becomes (0.25, 0.3). Before that the stored percent is left alone, so one set while
    // building the tree survives a later setPosition.
    if (m_running) {
        if (Widget* parent = getWidgetParent())
            m_positionPercent = placeInPercent(place, parent->getSize());
    }
    TSNodeRGBA::setPosition(place);
}

const TSSize& Widget::getContentSize()
{
    // A plain widget has no content to measure and answers with its current size. While
    // m_ignoreSize is on, assigning getContentSize() to m_size therefore changes nothing here; a
    // subclass with content overrides this to give its natural size.
    return m_size;
}

void Widget::addChild(TSNode* child)
{
    TSNodeRGBA::addChild(child);
}

void Widget::addChild(TSNode* child, int zOrder)
{
    TSNodeRGBA::addChild(child, zOrder);
}

void Widget::addChild(TSNode* child, int zOrder, int tag)
{
    if (!child)
        return;
    addChildOfKind(child, dynamic_cast<Widget*>(child), zOrder, tag);
}

void Widget::addChildOfKind(TSNode* child, Widget* widget, int zOrder, int tag)
{
    // `widget` must be `child` itself seen as a Widget, or null when it is not one; it decides
    // which of the two lists the child joins.
    if (!child)
        return;
    if (!widget) {
        // Every walk over the widget children takes them for widgets.
        addNode(child, zOrder, tag);
        return;
    }
    TSNodeRGBA::addChild(child, zOrder, tag);
    m_widgetChildren->addObject(child);
    // The newcomer follows this widget's size at the next change, whatever it is.
    m_childrenLaidOut = false;
}

TSNode* Widget::getChildByTag(int tag)
{
    // Looks at direct widget children only. Plain nodes are found through getNodeByTag, so
    // removeChildByTag does not reach them either.
    for (TSObject* object : *m_widgetChildren) {
        TSNode* child = static_cast<TSNode*>(object);
        if (child->getTag() == tag)
            return child;
    }
    return nullptr;
}

TSArray* Widget::getChildren()
{
    return m_widgetChildren;
}

unsigned int Widget::getChildrenCount() const
{
    return m_widgetChildren ? m_widgetChildren->count() : 0;
}

void Widget::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Widget::removeFromParentAndCleanup(bool cleanup)
{
    TSNodeRGBA::removeFromParentAndCleanup(cleanup);
}

void Widget::removeChild(TSNode* child)
{
    removeChild(child, true);
}

void Widget::removeChild(TSNode* child, bool cleanup)
{
    if (!child)
        return;
    // Removing it from the node may drop the last outside reference, and the pointer is still
    // needed for the two lists.
    child->retain();
    TSNodeRGBA::removeChild(child, cleanup);
    // The caller may pass either kind, so both lists are tried.
    m_widgetChildren->removeObject(child);
    if (m_nodes)
        m_nodes->removeObject(child);
    child->release();
}

void Widget::removeChildByTag(int tag)
{
    removeChildByTag(tag, true);
}

void Widget::removeChildByTag(int tag, bool cleanup)
{
    if (TSNode* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Widget::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Widget::removeAllChildrenWithCleanup(bool cleanup)
{
    // Goes over a held copy, because removing a child can run code that changes the list. Plain
    // nodes stay; removeAllNodes takes those.
    for (TSNode* child : HeldNodes(m_widgetChildren))
        TSNodeRGBA::removeChild(child, cleanup);
    m_widgetChildren->removeAllObjects();
}

void Widget::sortAllChildren()
{
    // Read before the node sorts, since that sort may reset its flag and the widget list would
    // then keep its old order.
    m_widgetChildrenReorderDirty = m_reorderChildDirty;
    TSNodeRGBA::sortAllChildren();
    if (!m_widgetChildrenReorderDirty)
        return;
    // The same stable order as the node's: z order, then order of arrival.
    TSObject** items = m_widgetChildren->data->arr;
    const unsigned int count = m_widgetChildren->count();
    for (unsigned int i = 1; i < count; ++i) {
        // Insertion sort on the raw pointers, which leaves the count and the references as they
        // are. Z orders 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. The child drawn last ends up at
        // the back, where TouchGroup starts its search.
        TSNode* moving = static_cast<TSNode*>(items[i]);
        unsigned int j = i;
        while (j > 0) {
            TSNode* before = static_cast<TSNode*>(items[j - 1]);
            if (moving->getZOrder() < before->getZOrder() ||
                (moving->getZOrder() == before->getZOrder() &&
                 moving->getArrivalOrder() < before->getArrivalOrder())) {
                items[j] = before;
                --j;
            } else {
                break;
            }
        }
        items[j] = moving;
    }
    m_widgetChildrenReorderDirty = false;
}

void Widget::onEnter()
{
    // Sizes and places are settled first, so that whatever the node's onEnter sets off already
    // finds them.
    updateSizeAndPosition();
    TSNodeRGBA::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    TSNodeRGBA::onExit();
}

void Widget::visit()
{
    // A disabled widget is not visited at all, so what lies below it is not drawn either.
    if (m_enabled)
        TSNodeRGBA::visit();
}

void Widget::setColor(const tsColorRGB8& color)
{
    TSNodeRGBA::setColor(color);
    // Runs after the node has its new colour, because updateColorToRenderer reads it back through
    // getColor.
    updateTextureColor();
}

void Widget::setOpacity(unsigned char opacity)
{
    TSNodeRGBA::setOpacity(opacity);
    updateTextureOpacity();
}

// ---------------------------------------------------------------------------
// Widget children and plain nodes

void Widget::setEnabled(bool enabled)
{
    // Goes down the whole widget subtree and overwrites the state of each child. A child that was
    // disabled by itself is enabled again when its parent is.
    m_enabled = enabled;
    for (TSObject* object : *m_widgetChildren)
        static_cast<Widget*>(object)->setEnabled(enabled);
}

void Widget::setTouchEnabled(bool enabled)
{
    m_touchEnabled = enabled;
}

Widget* Widget::getChildByName(const char* name)
{
    // Comparing a std::string with a null pointer is undefined, hence the check. Only direct
    // children are searched, and the first match wins.
    if (!name)
        return nullptr;
    for (TSObject* object : *m_widgetChildren) {
        Widget* child = static_cast<Widget*>(object);
        if (child->m_name == name)
            return child;
    }
    return nullptr;
}

void Widget::addNode(TSNode* node)
{
    if (node)
        addNode(node, node->getZOrder(), node->getTag());
}

void Widget::addNode(TSNode* node, int zOrder)
{
    if (node)
        addNode(node, zOrder, node->getTag());
}

void Widget::addNode(TSNode* node, int zOrder, int tag)
{
    if (!node)
        return;
    TSNodeRGBA::addChild(node, zOrder, tag);
    getNodes()->addObject(node);
}

TSNode* Widget::getNodeByTag(int tag)
{
    if (!m_nodes)
        return nullptr;
    for (TSObject* object : *m_nodes) {
        TSNode* node = static_cast<TSNode*>(object);
        if (node->getTag() == tag)
            return node;
    }
    return nullptr;
}

TSArray* Widget::getNodes()
{
    // Creates the array when there is none, so code that only looks or removes tests m_nodes
    // directly instead of calling this.
    if (!m_nodes)
        m_nodes = new TSArray();
    return m_nodes;
}

void Widget::removeNode(TSNode* node)
{
    if (!node)
        return;
    TSNodeRGBA::removeChild(node, true);
    if (m_nodes)
        m_nodes->removeObject(node);
}

void Widget::removeNodeByTag(int tag)
{
    if (TSNode* node = getNodeByTag(tag))
        removeNode(node);
}

void Widget::removeAllNodes()
{
    if (!m_nodes)
        return;
    // Held for the same reason as in removeAllChildrenWithCleanup; here the widget children are
    // the ones that stay.
    for (TSNode* node : HeldNodes(m_nodes))
        TSNodeRGBA::removeChild(node, true);
    m_nodes->removeAllObjects();
}

// ---------------------------------------------------------------------------
// Look

void Widget::setFlipX(bool flipX)
{
    m_flippedX = flipX;
    updateFlippedX();
}

bool Widget::isFlipX()
{
    return m_flippedX;
}

void Widget::setFlipY(bool flipY)
{
    m_flippedY = flipY;
    updateFlippedY();
}

bool Widget::isFlipY()
{
    return m_flippedY;
}

void Widget::setBright(bool bright)
{
    m_bright = bright;
    if (m_bright) {
        // setBrightStyle ignores a style that is already set, and going dark does not change
        // m_brightStyle. Without this reset a widget going from normal to dark and back would
        // still read kBrightNormal, and onPressStateNormal would not run.
        m_brightStyle = kBrightNone;
        setBrightStyle(kBrightNormal);
    } else {
        onPressStateDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style)
{
    if (m_brightStyle == style)
        return;
    m_brightStyle = style;
    switch (m_brightStyle) {
    case kBrightNormal:
        onPressStateNormal();
        break;
    case kBrightHighlight:
        onPressStatePressed();
        break;
    default:
        break;
    }
}

void Widget::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    // Focus shows as the highlight only on a bright widget. A dark one keeps its disabled look but
    // still records the focus, which onTouchEnded needs.
    if (m_bright)
        setBrightStyle(m_focused ? kBrightHighlight : kBrightNormal);
    else
        onPressStateDisabled();
}

void Widget::updateColorToRenderer(TSNode* renderer)
{
    // getRendererNode answers the widget itself by default. Setting the colour on it from within
    // updateTextureColor would lead back into setColor without end.
    if (renderer == this)
        return;
    if (TSRGBAProtocol* rgba = rendererRGBA(renderer))
        rgba->setColor(getColor());
}

void Widget::updateOpacityToRenderer(TSNode* renderer)
{
    if (renderer == this)
        return;
    if (TSRGBAProtocol* rgba = rendererRGBA(renderer))
        rgba->setOpacity(getOpacity());
}

void Widget::updateRGBAToRenderer(TSNode* renderer)
{
    updateColorToRenderer(renderer);
    updateOpacityToRenderer(renderer);
}

void Widget::onPressStateNormal() {}

void Widget::onPressStatePressed() {}

void Widget::onPressStateDisabled() {}

void Widget::updateTextureColor() {}

void Widget::updateTextureOpacity() {}

void Widget::updateTextureRGBA() {}

void Widget::updateFlippedX() {}

void Widget::updateFlippedY() {}

void Widget::initRenderer() {}

TSNode* Widget::getRendererNode()
{
    return this;
}

std::string Widget::getClassName()
{
    return "Widget";
}

bool Widget::isClippingEnabled()
{
    return false;
}

Widget* Widget::getWidgetParent()
{
    // Null both without a parent and below a node that is not a widget, such as the layer above a
    // TouchGroup's root. Walks up the tree stop there.
    return dynamic_cast<Widget*>(m_parent);
}

// ---------------------------------------------------------------------------
// Size and position

TSSize Widget::getParentSize()
{
    // A widget parent offers its layout size, which a subclass may make different from its own
    // size. Without any parent the size is empty, and percent sizes come out as 0.
    if (Widget* parent = getWidgetParent())
        return parent->getLayoutSize();
    if (m_parent)
        return m_parent->getContentSize();
    return TSSize();
}

const TSSize& Widget::getLayoutSize()
{
    return m_size;
}

void Widget::setSize(const TSSize& size)
{
    m_customSize = finiteSize(size);
    // The wanted size is remembered even while it is ignored, so setIgnoreSize(false) can bring it
    // into force later.
    m_size = m_ignoreSize ? getContentSize() : m_customSize;
    // Outside a running tree the parent may not have its final size, so the fractions wait for
    // updateSizeAndPosition.
    if (m_running) {
        const TSSize parentSize = getParentSize();
        m_sizePercent = TSPoint(fractionOf(m_customSize.width, parentSize.width),
                                fractionOf(m_customSize.height, parentSize.height));
    }
    onSizeChanged();
}

void Widget::setSizePercent(const TSPoint& percent)
{
    m_sizePercent = finitePoint(percent);
    TSSize custom = m_customSize;
    // While not running, only the percent is stored and the custom size stays as it was. With
    // kSizePercent, entering the scene applies it: (0.5, 0.25) in a parent of 200 x 100 gives 100
    // x 25. With kSizeAbsolute, the percent is worked out anew from the custom size instead.
    if (m_running)
        custom = percentOf(getParentSize(), m_sizePercent);
    m_size = m_ignoreSize ? getContentSize() : custom;
    m_customSize = custom;
    onSizeChanged();
}

void Widget::setIgnoreSize(bool ignore)
{
    if (ignore == m_ignoreSize)
        return;
    m_ignoreSize = ignore;
    m_size = m_ignoreSize ? getContentSize() : m_customSize;
    onSizeChanged();
}

void Widget::updateSizeAndPosition()
{
    updateSizeAndPosition(getParentSize());
}

void Widget::updateSizeAndPosition(const TSSize& parentSize)
{
    // The size type says which value leads. With kSizePercent the length follows the parent;
    // otherwise the length stays and the fraction is recomputed, so 50 wide goes from 0.25 to
    // 0.125 when the parent grows from 200 to 400.
    if (m_sizeType == kSizePercent) {
        const TSSize custom = percentOf(parentSize, m_sizePercent);
        m_size = m_ignoreSize ? getContentSize() : custom;
        m_customSize = custom;
    } else {
        m_size = m_ignoreSize ? getContentSize() : m_customSize;
        m_sizePercent = TSPoint(fractionOf(m_customSize.width, parentSize.width),
                                fractionOf(m_customSize.height, parentSize.height));
    }
    // The children depend on the size just set, not on this widget's place, so they can be laid
    // out before the position is worked out.
    onSizeChanged();

    TSPoint position = getPosition();
    // The same choice as for the size: the percent leads for kPositionPercent, the place for the
    // other type.
    if (m_positionType == kPositionPercent)
        position = placeAt(parentSize, m_positionPercent);
    else
        m_positionPercent = placeInPercent(position, parentSize);
    setPosition(position);
}

void Widget::setPositionPercent(const TSPoint& percent)
{
    m_positionPercent = finitePoint(percent);
    // Only stored for now. updateSizeAndPosition uses it later if the type is kPositionPercent,
    // and overwrites it otherwise.
    if (!m_running)
        return;
    if (Widget* parent = getWidgetParent())
        setPosition(placeAt(parent->getSize(), m_positionPercent));
}

void Widget::onSizeChanged()
{
    // The children follow the area this widget offers them and its size
    // (against which a running child keeps its position percent): while
    // neither changed they stand where they are, and a tree of containers
    // that pass a size on to one another is laid out once per change.
    const TSSize& layoutSize = getLayoutSize();
    // Both sizes have to match, as a subclass can change its layout size while m_size stays the
    // same. addChildOfKind clears the flag, so a new child is not passed over.
    if (m_childrenLaidOut && sameSize(layoutSize, m_childrenLayoutSize) && sameSize(m_size, m_childrenSize))
        return;
    // Noted before the children run. If one of them leads back here with the sizes unchanged, the
    // call returns at once instead of going round again.
    m_childrenLaidOut = true;
    m_childrenLayoutSize = layoutSize;
    m_childrenSize = m_size;

    if (s_layoutDepth >= kLayoutStackDepth) {
        for (TSObject* child : *m_widgetChildren) {
            // A queued widget may be removed from the tree before its turn. This reference keeps
            // it alive until the loop below releases it.
            child->retain();
            s_layoutWaiting.push_back(static_cast<Widget*>(child));
        }
        return;
    }
    ++s_layoutDepth;
    // Each child asks for this widget's layout size itself, so it sees the values set above. The
    // list is held because a child's layout may change it.
    for (TSNode* child : HeldNodes(m_widgetChildren))
        static_cast<Widget*>(child)->updateSizeAndPosition();
    if (s_layoutDepth == 1) {
        // Back at the change that started it all: the widgets that waited,
        // in the order they came, each with what lies below it.
        while (!s_layoutWaiting.empty()) {
            // The depth stays at 1 here, so each waiting widget has nearly the full stack again,
            // and what it queues joins this same loop. In a chain of 600 new widgets the 257th
            // queues the 258th, and going on from there the 513th queues the 514th, which reaches
            // the end.
            Widget* widget = s_layoutWaiting.front();
            s_layoutWaiting.pop_front();
            widget->updateSizeAndPosition();
            widget->release();
        }
    }
    --s_layoutDepth;
}

void Widget::updateAnchorPoint()
{
    // Passes a copy, so that a setter taking a reference is not handed the very field it writes.
    setAnchorPoint(TSPoint(m_anchorPoint));
}

float Widget::getLeftInParent()
{
    // The position is that of the anchor point. At x = 100 with anchor 0.5 and width 40 the left
    // edge is 80 and the right edge 120. Scale and rotation do not enter into it.
    return getPosition().x - getAnchorPoint().x * m_size.width;
}

float Widget::getBottomInParent()
{
    return getPosition().y - getAnchorPoint().y * m_size.height;
}

float Widget::getRightInParent()
{
    return getLeftInParent() + m_size.width;
}

float Widget::getTopInParent()
{
    return getBottomInParent() + m_size.height;
}

// ---------------------------------------------------------------------------
// Layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (!parameter)
        return;
    if (!m_layoutParameters)
        m_layoutParameters = new TSDictionary();
    // Filed under its layout type, the key by which getLayoutParameter finds it again.
    m_layoutParameters->setObjectForIntKey(parameter, parameter->getLayoutType());
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameterType type)
{
    if (!m_layoutParameters)
        return nullptr;
    return static_cast<LayoutParameter*>(m_layoutParameters->objectForIntKey(type));
}

// ---------------------------------------------------------------------------
// Touches

bool Widget::hitTest(const TSPoint& point)
{
    // In the widget's own space the anchor point is the origin, so a 100 x 40 widget with anchor
    // (0.5, 0.5) spans -50 to 50 and -20 to 20. The borders count as inside. Converting the point
    // rather than the box lets the test work for a scaled or rotated widget.
    const TSPoint local = convertToNodeSpace(point);
    const float left = -m_size.width * m_anchorPoint.x;
    const float bottom = -m_size.height * m_anchorPoint.y;
    return local.x >= left && local.x <= left + m_size.width && local.y >= bottom &&
           local.y <= bottom + m_size.height;
}

bool Widget::isInsideClippingAncestors(const TSPoint& point)
{
    // Every clipping ancestor must contain the point, not just the nearest: a part of the widget
    // that any of them cuts off cannot be touched.
    for (Widget* ancestor = getWidgetParent(); ancestor; ancestor = ancestor->getWidgetParent())
        if (ancestor->isClippingEnabled() && !ancestor->hitTest(point))
            return false;
    return true;
}

void Widget::addTouchEventListener(TSObject* target, SEL_TouchEvent selector)
{
    // The target is stored without a retain, so it has to outlive the widget or be replaced by
    // null before it goes.
    m_touchListener = target;
    m_touchSelector = selector;
}

void Widget::callTouchListener(TouchEventType type)
{
    if (m_touchListener && m_touchSelector)
        (m_touchListener->*m_touchSelector)(this, type);
}

void Widget::passTouchToParent(int state, Widget* sender, const TSPoint& point)
{
    Widget* parent = getWidgetParent();
    if (!parent)
        return;
    // Kept through the call, as handling the touch may take the parent out of the tree.
    parent->retain();
    parent->interceptChildTouch(state, sender, point);
    parent->release();
}

void Widget::interceptChildTouch(int state, Widget* sender, const TSPoint& point)
{
    // By default the touch goes one parent further up with the original sender, until an override
    // deals with it or the widget parents end. The state is 0 for a begin, 1 for a move and 2 for
    // an end, as the touch methods below pass it.
    passTouchToParent(state, sender, point);
}

bool Widget::onTouchBegan(TSTouch* touch, TSEvent* /*event*/)
{
    // Cleared first because TouchGroup reads the flag right after this call; a hit left from an
    // earlier touch would claim this one.
    m_hit = false;
    if (m_enabled && m_touchEnabled) {
        m_touchStart = touch->getLocation();
        if (hitTest(m_touchStart) && isInsideClippingAncestors(m_touchStart))
            m_hit = true;
    }
    if (!m_hit)
        return false;
    // Focus comes before the parents and the listener, so both find the widget already pressed.
    // Either may drop it from the tree, and the caller is expected to hold a reference meanwhile,
    // as TouchGroup does.
    setFocused(true);
    passTouchToParent(0, this, m_touchStart);
    callTouchListener(kTouchEventBegan);
    return true;
}

void Widget::onTouchMoved(TSTouch* touch, TSEvent* /*event*/)
{
    m_touchMove = touch->getLocation();
    // The focus follows the finger: leaving the box takes the highlight away and coming back
    // restores it.
    setFocused(hitTest(m_touchMove));
    passTouchToParent(1, this, m_touchMove);
    callTouchListener(kTouchEventMoved);
}

void Widget::onTouchEnded(TSTouch* touch, TSEvent* /*event*/)
{
    m_touchEnd = touch->getLocation();
    // Read before the focus is cleared. The last move, or a parent that changed the focus since,
    // decides here, not the place of the end: a finger that slid off the widget gives
    // kTouchEventCanceled.
    const bool inside = m_focused;
    setFocused(false);
    passTouchToParent(2, this, m_touchEnd);
    callTouchListener(inside ? kTouchEventEnded : kTouchEventCanceled);
}

void Widget::onTouchCancelled(TSTouch* /*touch*/, TSEvent* /*event*/)
{
    setFocused(false);
    callTouchListener(kTouchEventCanceled);
}

// ---------------------------------------------------------------------------
// Cloning

Widget* Widget::clone()
{
    Widget* widget = createCloneInstance();
    if (!widget)
        return nullptr;
    // The properties come before the children. setEnabled passes its value down, and with children
    // already in place it would overwrite the state each had copied from its own model.
    widget->copyProperties(this);
    widget->copyClonedWidgetChildren(this);
    return widget;
}

Widget* Widget::createCloneInstance()
{
    return Widget::create();
}

void Widget::copySpecialProperties(Widget* /*model*/) {}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    // A child whose clone fails is left out and the rest still follow. Only widget children are
    // copied; plain nodes are not.
    for (TSNode* child : HeldNodes(model->getChildren()))
        if (Widget* copy = static_cast<Widget*>(child)->clone())
            addChild(copy);
}

void Widget::copyProperties(Widget* model)
{
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setZOrder(model->getZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // The sizes are assigned directly, not through setSize or setIgnoreSize, which would measure
    // the content and work out fractions before the subclass has copied its own properties. The
    // touch listener is not carried over.
    m_ignoreSize = model->m_ignoreSize;
    m_size = model->m_size;
    m_customSize = model->m_customSize;
    copySpecialProperties(model);
    m_sizeType = model->m_sizeType;
    m_sizePercent = model->m_sizePercent;
    m_positionType = model->m_positionType;
    m_positionPercent = model->m_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationX(model->getRotationX());
    setRotationY(model->getRotationY());
    setFlipX(model->isFlipX());
    setFlipY(model->isFlipY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    TSDICT_FOREACH(model->m_layoutParameters, element)
    {
        // Each copy gets parameters of its own, so changing them on one widget leaves the other as
        // it was.
        setLayoutParameter(static_cast<LayoutParameter*>(element->getObject())->clone());
    }
    // The direct assignments above told nobody of the new size, so subclasses that react to it
    // hear of it here, once everything is copied.
    onSizeChanged();
}

} // namespace ui
} // namespace tessera
