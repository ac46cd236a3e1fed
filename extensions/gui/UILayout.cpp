/*
 * Arranges child widgets in a column, in a row or by relative rules, and can put a colour and an
 * image behind them and clip them to its rectangle. Changes to children, size or type only raise
 * m_layoutDirty; sortAllChildren then runs doLayout, which places the children and lowers the
 * flag. Each arrangement reads the layout parameter a child holds, and skips children without a
 * fitting one. Background nodes go in through TSNode's own methods, and their settings live in
 * fields, so that a node can be dropped and rebuilt. The clip stencil is a retained node that is
 * entered, left and redrawn by hand.
 */
#include "gui/UILayout.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "draw/TSDrawNode.h"
#include "draw/TSStencilClip.h"
#include "gui/TSScale9Sprite.h"
#include "gui/UIWidgetImage.h"
#include "scene/TSLayer.h"
#include "sprites/TSSprite.h"

namespace tessera {
namespace ui {

namespace {

/** Background nodes stand behind the children: the image at z -1, the colour at z -2. */
constexpr int kBackGroundImageZ = -1;
constexpr int kBackGroundColorZ = -2;
constexpr int kBackGroundTag = -1;

/** Takes a background node out of the layout's node children; null stays null. */
template <class N>
void dropBackGroundNode(Layout* layout, N*& node)
{
    // The call names TSNode's version so that Layout's own removeChild, which marks the
    // arrangement dirty, does not run for a node that takes no part in it.
    if (node)
        layout->TSNode::removeChild(node, true);
    // The caller's pointer is cleared through the reference, because the removal may have
    // destroyed the node, and the rest of the class takes a non-null pointer for a live one.
    node = nullptr;
}

/** The parameter of that class a widget holds under its type; null when it holds none. */
template <class P>
P* parameterOf(Widget* widget, LayoutParameterType type)
{
    // The cast also turns a parameter of another class into null, so callers test for one thing
    // only.
    return dynamic_cast<P*>(widget->getLayoutParameter(type));
}

} // namespace

Layout::Layout()
    : m_clippingEnabled(false), m_backgroundSliced(false), m_backgroundImage(nullptr),
      m_backgroundColorType(kLayoutBackGroundColorNone), m_backgroundResType(kTextureResLocal),
      m_colorLayer(nullptr),
      m_gradientLayer(nullptr), m_solidColor{255, 255, 255}, m_gradientStart{255, 255, 255}, m_gradientEnd{255,
                                                                                                           255,
                                                                                                           255},
      m_gradientVector(0.0f, -1.0f), m_backgroundOpacity(255), m_layoutType(kLayoutAbsolute), m_stencil(nullptr),
      m_layoutDirty(true), m_imageColor{255, 255, 255}, m_imageOpacity(255)
{
    m_widgetType = kWidgetTypeContainer;
}

Layout::~Layout()
{
    // The stencil is the one node retained by hand, so it is the one released here; the background
    // nodes belong to the node's child list.
    TS_SAFE_RELEASE(m_stencil);
}

Layout* Layout::create()
{
    Layout* layout = new Layout();
    if (!layout->init()) {
        delete layout;
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

bool Layout::init()
{
    if (!Widget::init())
        return false;
    // A layout's size is set from outside and not taken from content, so ignoring the size is
    // switched off before the first size is given.
    setIgnoreSize(false);
    setSize(TSSize());
    setAnchorPoint(TSPoint());
    return true;
}

void Layout::onEnter()
{
    Widget::onEnter();
    // The stencil is not a child, so the enter call does not reach it through the tree and is
    // passed on here; onExit does the same for leaving.
    if (m_stencil)
        m_stencil->onEnter();
    m_layoutDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (m_stencil)
        m_stencil->onExit();
}

// ---------------------------------------------------------------------------
// Children

void Layout::addChild(TSNode* child)
{
    Widget::addChild(child);
}

void Layout::addChild(TSNode* child, int zOrder)
{
    Widget::addChild(child, zOrder);
}

void Layout::addChild(TSNode* child, int zOrder, int tag)
{
    // The child's kind is found once, for both steps.
    Widget* widget = child ? dynamic_cast<Widget*>(child) : nullptr;
    // The parameter is supplied before the child is added, so a widget is ready for the current
    // arrangement by the time it is in the list. A null child or a plain node gives a null widget,
    // for which this does nothing.
    supplyLayoutParameter(widget);
    addChildOfKind(child, widget, zOrder, tag);
    m_layoutDirty = true;
}

void Layout::removeChild(TSNode* child)
{
    removeChild(child, true);
}

void Layout::removeChild(TSNode* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    m_layoutDirty = true;
}

void Layout::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    m_layoutDirty = true;
}

void Layout::supplyLayoutParameter(Widget* widget)
{
    if (!widget)
        return;
    switch (m_layoutType) {
    case kLayoutLinearVertical:
    case kLayoutLinearHorizontal:
        // A parameter of the right class is kept, so a margin or gravity set before the child was
        // added survives. Only a missing one is filled in with a default.
        if (!parameterOf<LinearLayoutParameter>(widget, kLayoutParameterLinear))
            widget->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case kLayoutRelative:
        if (!parameterOf<RelativeLayoutParameter>(widget, kLayoutParameterRelative))
            widget->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    default:
        break;
    }
}

void Layout::setLayoutType(LayoutType type)
{
    m_layoutType = type;
    // Children added under another type may lack the parameter the new one needs, and without it
    // they would be skipped when arranging. The absolute type supplies nothing and leaves
    // positions alone.
    for (TSObject* child : *m_widgetChildren)
        supplyLayoutParameter(static_cast<Widget*>(child));
    m_layoutDirty = true;
}

LayoutType Layout::getLayoutType()
{
    return m_layoutType;
}

void Layout::sortAllChildren()
{
    Widget::sortAllChildren();
    // Arranging hangs on the sorting step, so several changes made before it cost one arrangement.
    doLayout();
}

// ---------------------------------------------------------------------------
// Size, hit test and clipping

void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    TSNode::setContentSize(m_size);
    drawStencilRectangle();
    m_layoutDirty = true;
    // The image's position is the layout's middle: a layout of 200 x 100 puts it at (100, 50). A
    // plain image keeps its own size, and only a nine-slice one is stretched below.
    if (m_backgroundImage)
        m_backgroundImage->setPosition(TSPoint(m_size.width / 2.0f, m_size.height / 2.0f));
    if (auto* sliced = dynamic_cast<extension::TSScale9Sprite*>(m_backgroundImage))
        sliced->setPreferredSize(m_size);
    if (m_colorLayer)
        m_colorLayer->setContentSize(m_size);
    if (m_gradientLayer)
        m_gradientLayer->setContentSize(m_size);
}

bool Layout::hitTest(const TSPoint& point)
{
    const TSPoint local = convertToNodeSpace(point);
    // The test uses the layout's rectangle and not its children, with all four edges included: in
    // a layout of 100 x 50 the point (100, 50) hits and (100.5, 10) does not.
    return local.x >= 0.0f && local.x <= m_size.width && local.y >= 0.0f && local.y <= m_size.height;
}

std::string Layout::getClassName()
{
    return "Layout";
}

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == m_clippingEnabled)
        return;
    m_clippingEnabled = enabled;
    if (!enabled) {
        // While the layout is running, the stencil has been entered and must be left before its
        // last reference here goes.
        if (m_running)
            m_stencil->onExit();
        TS_SAFE_RELEASE_NULL(m_stencil);
        return;
    }
    TSStencilClip::stencilBits();
    m_stencil = TSDrawNode::create();
    // Nothing else holds the new stencil, as it is never added as a child, so this reference keeps
    // it alive until clipping is switched off or the layout is destroyed.
    m_stencil->retain();
    // Clipping switched on in a running layout has missed onEnter, so the stencil is entered here
    // instead.
    if (m_running)
        m_stencil->onEnter();
    drawStencilRectangle();
}

bool Layout::isClippingEnabled()
{
    return m_clippingEnabled;
}

void Layout::drawStencilRectangle()
{
    // onSizeChanged calls this whether clipping is on or not, so having no stencil is an ordinary
    // case.
    if (!m_stencil)
        return;
    const TSPoint corners[4] = {TSPoint(0, 0), TSPoint(m_size.width, 0), TSPoint(m_size.width, m_size.height),
                                TSPoint(0, m_size.height)};
    // The old rectangle is cleared first; otherwise a layout that shrinks would still be clipped
    // to its earlier, larger area.
    m_stencil->clear();
    m_stencil->drawPolygon(corners, 4, tsColorRGBAF{0, 1, 0, 1}, 0, tsColorRGBAF{0, 0, 0, 0});
}

void Layout::visit()
{
    // A layout that is not enabled draws nothing at all, neither its background nor its children.
    if (!m_enabled)
        return;
    if (!m_clippingEnabled || !m_stencil || !m_stencil->isVisible()) {
        Widget::visit();
        return;
    }
    // With every stencil bit in use by the clips around, unclipped.
    TSStencilClip clip;
    const bool clipped = clip.begin(this, m_stencil, false);
    Widget::visit();
    if (clipped)
        clip.end();
}

// ---------------------------------------------------------------------------
// Arranging

void Layout::doLayout()
{
    // The flag keeps an unchanged layout from moving its children again, so a position set on a
    // child by hand stays until something marks the layout dirty.
    if (!m_layoutDirty)
        return;
    switch (m_layoutType) {
    case kLayoutLinearVertical:
        layoutLinearVertical();
        break;
    case kLayoutLinearHorizontal:
        layoutLinearHorizontal();
        break;
    case kLayoutRelative:
        layoutRelative();
        break;
    default:
        break;
    }
    // Lowered after the arranging, so a mark raised by the placing itself is dropped too and does
    // not cause another round.
    m_layoutDirty = false;
}

void Layout::layoutLinearVertical()
{
    // Works downwards from the upper edge, y growing upwards; `top` is the highest y still free
    // for the next child.
    float top = m_size.height;
    for (TSObject* object : *m_widgetChildren) {
        auto* child = static_cast<Widget*>(object);
        auto* parameter = parameterOf<LinearLayoutParameter>(child, kLayoutParameterLinear);
        // A child without a linear parameter keeps its position and takes up no room in the
        // column.
        if (!parameter)
            continue;
        const TSSize& cs = child->getSize();
        const TSPoint& ap = child->getAnchorPoint();
        float x = ap.x * cs.width;
        // Positions are those of the anchor point, so the part of the child above its anchor is
        // taken off. In a layout 100 high, a child 20 high with anchor 0.5 gets y = 100 - 10 = 90.
        float y = top - (1.0f - ap.y) * cs.height;
        if (parameter->getGravity() == kLinearGravityCenterHorizontal)
            x = m_size.width / 2.0f - cs.width * (0.5f - ap.x);
        else if (parameter->getGravity() == kLinearGravityRight)
            x = m_size.width - (1.0f - ap.x) * cs.width;
        const Margin& margin = parameter->getMargin();
        child->setPosition(TSPoint(x + margin.left, y - margin.top));
        // Read back after placing, so the top margin is already counted. With margins of 5 above
        // and 3 below, the child from the example sits at 85, its lower edge is at 75, and the
        // next child starts from 72.
        top = child->getBottomInParent() - margin.bottom;
    }
}

void Layout::layoutLinearHorizontal()
{
    // The mirror of the vertical case: `left` is the first free x. A child 40 wide with anchor 0.5
    // and margins of 10 left and 5 right goes to x = 20 + 10 = 30, ends at 50, and leaves 55 for
    // the next.
    float left = 0.0f;
    for (TSObject* object : *m_widgetChildren) {
        auto* child = static_cast<Widget*>(object);
        auto* parameter = parameterOf<LinearLayoutParameter>(child, kLayoutParameterLinear);
        if (!parameter)
            continue;
        const TSSize& cs = child->getSize();
        const TSPoint& ap = child->getAnchorPoint();
        float x = left + ap.x * cs.width;
        // The child touches the layout's upper edge unless its gravity says otherwise below.
        float y = m_size.height - (1.0f - ap.y) * cs.height;
        if (parameter->getGravity() == kLinearGravityBottom)
            y = ap.y * cs.height;
        else if (parameter->getGravity() == kLinearGravityCenterVertical)
            y = m_size.height / 2.0f - cs.height * (0.5f - ap.y);
        const Margin& margin = parameter->getMargin();
        child->setPosition(TSPoint(x + margin.left, y - margin.top));
        left = child->getRightInParent() + margin.right;
    }
}

namespace {

/** How an align applies the child's margin: the edge it keeps the margin from, per axis. */
enum MarginSide { kNoMargin, kFromLeft, kFromRight, kFromTop, kFromBottom };

// One row for each align, horizontal side first and vertical side second. The row is picked by the
// align's numeric value, so the order here must follow the enum, and a new align needs its row in
// the same place.
constexpr MarginSide kMarginSides[22][2] = {
    {kFromLeft, kFromTop},     {kFromLeft, kFromTop},     {kNoMargin, kFromTop},    {kFromRight, kFromTop},
    {kFromLeft, kNoMargin},    {kNoMargin, kNoMargin},    {kFromRight, kNoMargin},  {kFromLeft, kFromBottom},
    {kNoMargin, kFromBottom},  {kFromRight, kFromBottom}, {kFromLeft, kFromBottom}, {kNoMargin, kFromBottom},
    {kFromRight, kFromBottom}, {kFromRight, kFromTop},    {kFromRight, kNoMargin},  {kFromRight, kFromBottom},
    {kFromLeft, kFromTop},     {kFromLeft, kNoMargin},    {kFromLeft, kFromBottom}, {kFromLeft, kFromTop},
    {kNoMargin, kFromTop},     {kFromRight, kFromTop},
};

/**
 * Where a relative layout puts a child of size `cs` and anchor `ap` in a
 * layout of size `layout` by its align, margin included. The aligns next
 * to a sibling place it against `r`, or at the layout's origin when there
 * is no such sibling. An unknown align gives the origin, without margin.
 */
TSPoint relativePosition(int align, const TSSize& layout, const TSSize& cs, const TSPoint& ap, Widget* r,
                         const Margin& mg)
{
    // This check also guards the table lookup further down, which uses the align as an index.
    if (align < kRelativeAlignNone || align > kRelativeLocationBelowRightAlign)
        return TSPoint();
    // Against the layout's edges, or centred in it.
    const float left = ap.x * cs.width;
    // With a layout 200 wide and a child 40 wide with anchor 0.5, left is 20, centreX is 100 and
    // right is 180: the anchor's x for a child that starts at 0, is centred, or ends at 200.
    const float centreX = layout.width * 0.5f - cs.width * (0.5f - ap.x);
    const float right = layout.width - (1.0f - ap.x) * cs.width;
    const float top = layout.height - (1.0f - ap.y) * cs.height;
    const float centreY = layout.height * 0.5f - cs.height * (0.5f - ap.y);
    const float bottom = ap.y * cs.height;
    // Against the sibling's edges: beside them (outside) or along them (inside).
    const float rl = r ? r->getLeftInParent() : 0.0f;
    // Taken from where the sibling stands now, so for the aligns that use these edges the sibling
    // must have been placed before this call.
    const float rr = r ? r->getRightInParent() : 0.0f;
    const float rt = r ? r->getTopInParent() : 0.0f;
    const float rb = r ? r->getBottomInParent() : 0.0f;
    // For a sibling from x 60 to 100 and a child 40 wide with anchor 0.25, toLeftOf is 60 - 30 =
    // 30, so the child covers 20 to 60. alongLeft is 60 + 10 = 70, so it covers 60 to 100.
    const float toLeftOf = rl - (1.0f - ap.x) * cs.width;
    const float alongLeft = rl + ap.x * cs.width;
    // The sibling's middle, corrected for the child's anchor: left edge 50, width 100, child width
    // 40 and anchor 0 give 50 + 50 - 20 = 80, and the child covers 80 to 120 around 100.
    const float centredOnX = r ? rl + r->getSize().width * 0.5f + ap.x * cs.width - cs.width * 0.5f : 0.0f;
    const float alongRight = rr - (1.0f - ap.x) * cs.width;
    const float toRightOf = rr + ap.x * cs.width;
    const float above = rt + ap.y * cs.height;
    const float alongTop = rt - (1.0f - ap.y) * cs.height;
    const float centredOnY = r ? rb + r->getSize().height * 0.5f + ap.y * cs.height - cs.height * 0.5f : 0.0f;
    const float alongBottom = rb + ap.y * cs.height;
    const float below = rb - (1.0f - ap.y) * cs.height;

    TSPoint position;
    switch (align) {
    case kRelativeAlignNone:
    case kRelativeAlignParentTopLeft:
        position = TSPoint(left, top);
        break;
    case kRelativeAlignParentTopCenterHorizontal:
        position = TSPoint(centreX, top);
        break;
    case kRelativeAlignParentTopRight:
        position = TSPoint(right, top);
        break;
    case kRelativeAlignParentLeftCenterVertical:
        position = TSPoint(left, centreY);
        break;
    case kRelativeAlignParentCenter:
        position = TSPoint(centreX, centreY);
        break;
    case kRelativeAlignParentRightCenterVertical:
        position = TSPoint(right, centreY);
        break;
    case kRelativeAlignParentLeftBottom:
        position = TSPoint(left, bottom);
        break;
    case kRelativeAlignParentBottomCenterHorizontal:
        position = TSPoint(centreX, bottom);
        break;
    case kRelativeAlignParentRightBottom:
        position = TSPoint(right, bottom);
        break;
    case kRelativeLocationAboveLeftAlign:
        position = TSPoint(alongLeft, above);
        break;
    case kRelativeLocationAboveCenter:
        position = TSPoint(centredOnX, above);
        break;
    case kRelativeLocationAboveRightAlign:
        position = TSPoint(alongRight, above);
        break;
    case kRelativeLocationLeftOfTopAlign:
        position = TSPoint(toLeftOf, alongTop);
        break;
    case kRelativeLocationLeftOfCenter:
        position = TSPoint(toLeftOf, centredOnY);
        break;
    case kRelativeLocationLeftOfBottomAlign:
        position = TSPoint(toLeftOf, alongBottom);
        break;
    case kRelativeLocationRightOfTopAlign:
        position = TSPoint(toRightOf, alongTop);
        break;
    case kRelativeLocationRightOfCenter:
        position = TSPoint(toRightOf, centredOnY);
        break;
    case kRelativeLocationRightOfBottomAlign:
        position = TSPoint(toRightOf, alongBottom);
        break;
    case kRelativeLocationBelowLeftAlign:
        position = TSPoint(alongLeft, below);
        break;
    case kRelativeLocationBelowCenter:
        position = TSPoint(centredOnX, below);
        break;
    default:
        position = TSPoint(alongRight, below);
        break;
    }
    // Without a sibling the edges above are all zero and would still give offsets made from the
    // child's own size, so the position is reset. It happens before the margins, which therefore
    // still apply.
    if (align >= kRelativeLocationAboveLeftAlign && !r)
        position = TSPoint();

    const MarginSide* sides = kMarginSides[align];
    if (sides[0] == kFromLeft)
        position.x += mg.left;
    else if (sides[0] == kFromRight)
        position.x -= mg.right;
    // y grows upwards, so keeping away from the top lowers the child and keeping away from the
    // bottom raises it.
    if (sides[1] == kFromTop)
        position.y -= mg.top;
    else if (sides[1] == kFromBottom)
        position.y += mg.bottom;
    return position;
}

} // namespace

void Layout::layoutRelative()
{
    // The children with a relative parameter, in order; the first of each
    // relative name is the one found by that name.
    struct Entry {
        Widget* child;
        RelativeLayoutParameter* parameter;
        Widget* sibling;
        /** The entry that must be placed first (an align next to a sibling), or -1. */
        int after;
    };
    std::vector<Entry> entries;
    entries.reserve(m_widgetChildren->count());
    // The keys are views of the names and not copies, so the names must stay unchanged while this
    // map is in use.
    std::unordered_map<std::string_view, int> byName;
    for (TSObject* object : *m_widgetChildren) {
        auto* child = static_cast<Widget*>(object);
        if (auto* parameter = parameterOf<RelativeLayoutParameter>(child, kLayoutParameterRelative)) {
            parameter->m_placed = false;
            // emplace leaves an existing key alone, which is what makes the first child of a name
            // win.
            byName.emplace(parameter->getRelativeName(), static_cast<int>(entries.size()));
            entries.push_back({child, parameter, nullptr, -1});
        }
    }
    for (Entry& entry : entries) {
        const char* name = entry.parameter->getRelativeToWidgetName();
        // Tested before the lookup, because children without a relative name are in the map under
        // the empty one and would otherwise be found as siblings.
        if (!*name)
            continue;
        const auto found = byName.find(name);
        if (found == byName.end())
            continue;
        entry.sibling = entries[found->second].child;
        // Only an align beside a sibling depends on that sibling's final position. With an align
        // to the layout's edges a named sibling imposes no order, and `after` stays -1.
        const int align = entry.parameter->getAlign();
        if (align >= kRelativeLocationAboveLeftAlign && align <= kRelativeLocationBelowRightAlign)
            entry.after = found->second;
    }

    // Each child is placed after the sibling it is placed against, whatever
    // their order. Children that refer to each other in a cycle (or to
    // themselves), and those placed against them, keep where they are.
    enum State : unsigned char { kWaiting, kOnPath, kPlaced, kStuck };
    // An entry leaves kWaiting once and never returns to it, so each is put on the path at most
    // once and the total work grows with the number of children, not with the length of the
    // chains.
    std::vector<State> states(entries.size(), kWaiting);
    std::vector<int> path;
    auto place = [&](int i) {
        Entry& entry = entries[i];
        entry.child->setPosition(relativePosition(entry.parameter->getAlign(), m_size, entry.child->getSize(),
                                                  entry.child->getAnchorPoint(), entry.sibling,
                                                  entry.parameter->getMargin()));
        entry.parameter->m_placed = true;
        states[i] = kPlaced;
    };
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        // Down the chain of siblings to one placed, stuck, free of others, or already on the way.
        int j = i;
        // If A stands against B and B against C, starting at A puts A and B on the path and stops
        // at C, which waits for nobody. With A and B against each other, the walk comes back to A,
        // finds it kOnPath and stops there.
        while (states[j] == kWaiting && entries[j].after >= 0) {
            states[j] = kOnPath;
            path.push_back(j);
            j = entries[j].after;
        }
        if (states[j] == kWaiting)
            place(j);
        // The state of the last entry reached decides for the whole path: everything on it depends
        // on that entry, directly or through others.
        const bool placed = states[j] == kPlaced;
        // Emptied from the back, so the entry nearest the end of the chain goes first and each
        // finds its sibling already placed: B, then A. The path is empty again for the next child.
        for (; !path.empty(); path.pop_back()) {
            if (placed)
                place(path.back());
            else
                states[path.back()] = kStuck;
        }
    }
}

// ---------------------------------------------------------------------------
// Background

void Layout::addBackGroundImageNode()
{
    // The kind of node follows m_backgroundSliced, so the flag must be set before this is called.
    // Any earlier node must have been dropped, as the pointer is overwritten here.
    if (m_backgroundSliced) {
        auto* sliced = extension::TSScale9Sprite::create();
        sliced->setPreferredSize(m_size);
        m_backgroundImage = sliced;
    } else {
        m_backgroundImage = TSSprite::create();
    }
    TSNode::addChild(m_backgroundImage, kBackGroundImageZ, kBackGroundTag);
    m_backgroundImage->setPosition(TSPoint(m_size.width / 2.0f, m_size.height / 2.0f));
}

void Layout::setBackGroundImage(const char* fileName, TextureResType type)
{
    if (!fileName || !*fileName)
        return;
    m_backgroundFile = fileName;
    m_backgroundResType = type;
    bool loaded = false;
    if (!m_backgroundImage && !m_backgroundSliced) {
        // A plain background is made straight from its image, not as a blank
        // sprite loaded again at once.
        TSSprite* sprite =
            type == kTextureResLocal ? TSSprite::create(fileName) : TSSprite::createWithSpriteFrameName(fileName);
        // When no sprite comes back, the general way below takes over with a blank node and
        // reports the failure in the same manner as for the other cases.
        if (sprite) {
            m_backgroundImage = sprite;
            TSNode::addChild(m_backgroundImage, kBackGroundImageZ, kBackGroundTag);
            m_imageSize = sprite->getContentSize();
            loaded = true;
        }
    }
    if (!loaded) {
        if (!m_backgroundImage)
            addBackGroundImageNode();
        if (auto* sliced = dynamic_cast<extension::TSScale9Sprite*>(m_backgroundImage)) {
            loaded = type == kTextureResLocal ? sliced->initWithFile(fileName, RectZero, m_backgroundCapInsets)
                                              : sliced->initWithSpriteFrameName(fileName, m_backgroundCapInsets);
            m_imageSize = sliced->getOriginalSize();
            // Set after the load, so the node ends at the layout's size whatever size loading gave
            // it.
            sliced->setPreferredSize(m_size);
        } else {
            auto* sprite = static_cast<TSSprite*>(m_backgroundImage);
            loaded = type == kTextureResLocal ? sprite->initWithFile(fileName)
                                              : sprite->initWithSpriteFrameName(fileName);
            m_imageSize = sprite->getContentSize();
        }
    }
    if (!loaded) {
        // Nothing of an earlier image stays on show.
        dropBackGroundNode(this, m_backgroundImage);
        // The blank node keeps the pointer non-null for the lines below and lets a later image
        // load into it. The name stays stored although its image failed.
        addBackGroundImageNode();
        m_imageSize = TSSize();
    }
    m_backgroundImage->setPosition(TSPoint(m_size.width / 2.0f, m_size.height / 2.0f));
    // The tint and opacity are kept in the layout and given again after every load, as the node
    // may be a new one that has not received them.
    if (TSRGBAProtocol* rgba = rendererRGBA(m_backgroundImage)) {
        rgba->setColor(m_imageColor);
        rgba->setOpacity(m_imageOpacity);
    }
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (enabled == m_backgroundSliced)
        return;
    dropBackGroundNode(this, m_backgroundImage);
    // The flag is set between dropping the old node and making the new one, which is built by it.
    // The reload then finds a node in place and loads into that; with no name stored it returns at
    // once and the new node stays blank.
    m_backgroundSliced = enabled;
    addBackGroundImageNode();
    setBackGroundImage(m_backgroundFile.c_str(), m_backgroundResType);
    setBackGroundImageCapInsets(m_backgroundCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    // Kept even while the image is plain, so the insets are at hand when nine-slice mode is
    // switched on.
    m_backgroundCapInsets = capInsets;
    if (auto* sliced = dynamic_cast<extension::TSScale9Sprite*>(m_backgroundImage))
        sliced->setCapInsets(capInsets);
}

void Layout::setBackGroundColorType(LayoutBackGroundColorType type)
{
    if (type == m_backgroundColorType)
        return;
    // Both layers are dropped whatever the old type was, so at most one exists at a time, and with
    // no colour type neither does.
    dropBackGroundNode(this, m_colorLayer);
    dropBackGroundNode(this, m_gradientLayer);
    m_backgroundColorType = type;
    if (type == kLayoutBackGroundColorSolid) {
        m_colorLayer = TSLayerColor::create();
        m_colorLayer->setContentSize(m_size);
        // The new layer is filled from the fields, which the setters update even when no layer
        // exists; colours may therefore be chosen before or after the type.
        m_colorLayer->setOpacity(m_backgroundOpacity);
        m_colorLayer->setColor(m_solidColor);
        TSNode::addChild(m_colorLayer, kBackGroundColorZ, kBackGroundTag);
    } else if (type == kLayoutBackGroundColorGradient) {
        m_gradientLayer = TSLayerGradient::create();
        m_gradientLayer->setContentSize(m_size);
        m_gradientLayer->setOpacity(m_backgroundOpacity);
        m_gradientLayer->setStartColor(m_gradientStart);
        m_gradientLayer->setEndColor(m_gradientEnd);
        m_gradientLayer->setVector(m_gradientVector);
        TSNode::addChild(m_gradientLayer, kBackGroundColorZ, kBackGroundTag);
    }
}

void Layout::setBackGroundColor(const tsColorRGB8& color)
{
    // The solid colour and the gradient pair are stored apart, so changing one does not disturb
    // the other, and switching the type back brings the earlier values up again.
    m_solidColor = color;
    if (m_colorLayer)
        m_colorLayer->setColor(color);
}

void Layout::setBackGroundColor(const tsColorRGB8& startColor, const tsColorRGB8& endColor)
{
    m_gradientStart = startColor;
    m_gradientEnd = endColor;
    if (m_gradientLayer) {
        m_gradientLayer->setStartColor(startColor);
        m_gradientLayer->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(unsigned char opacity)
{
    m_backgroundOpacity = opacity;
    if (m_colorLayer)
        m_colorLayer->setOpacity(opacity);
    if (m_gradientLayer)
        m_gradientLayer->setOpacity(opacity);
}

void Layout::setBackGroundColorVector(const TSPoint& vector)
{
    m_gradientVector = vector;
    if (m_gradientLayer)
        m_gradientLayer->setVector(vector);
}

// ---------------------------------------------------------------------------
// Cloning

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

void Layout::copySpecialProperties(Widget* model)
{
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout)
        return;
    // The mode goes first, so that the model's image is loaded once the node is of the right kind.
    // The settings after it pass through the public setters, which create whatever nodes the copy
    // needs.
    setBackGroundImageScale9Enabled(layout->m_backgroundSliced);
    setBackGroundImage(layout->m_backgroundFile.c_str(), layout->m_backgroundResType);
    setBackGroundImageCapInsets(layout->m_backgroundCapInsets);
    setBackGroundColorType(layout->m_backgroundColorType);
    setBackGroundColor(layout->m_solidColor);
    setBackGroundColor(layout->m_gradientStart, layout->m_gradientEnd);
    setBackGroundColorOpacity(layout->m_backgroundOpacity);
    setBackGroundColorVector(layout->m_gradientVector);
    setLayoutType(layout->m_layoutType);
    setClippingEnabled(layout->m_clippingEnabled);
}

} // namespace ui
} // namespace tessera
