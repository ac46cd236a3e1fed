/*
 * Checks the widget base class from outside: size and position rules, look hooks, child lists,
 * layout parameters, cloning and the finders. Most tests hang widgets under a plain 400 by 300
 * node that is already running, because percent values are resolved only once a widget has entered
 * a running tree. A recording subclass logs which hooks the base calls and in which order. The
 * autorelease pool is cleared in the teardown, after the test body, so the raw pointers held by a
 * test stay usable even after a node has been removed from its parent.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/TSAutoreleasePool.h"
#include "gui/UIScrollView.h"
#include "gui/UIWidget.h"
#include "gui/UIWidgetFinder.h"
#include "sprites/TSSprite.h"

using namespace tessera;
using namespace tessera::ui;

namespace {

/** A widget that records what the base calls on it and draws nothing. */
class Probe : public Widget {
public:
    // Gives the one reference from new to the autorelease pool, so a caller must not release the
    // result and must retain it to keep it past the test.
    static Probe* make(const char* name)
    {
        auto* probe = new Probe();
        probe->init();
        probe->autorelease();
        probe->setName(name);
        // init() already calls the normal hook, as the first test shows. Without this line every
        // expected list would start with an extra "normal".
        probe->calls.clear();
        return probe;
    }
    // Counts instead of drawing, so a test can tell whether visit() reached this widget.
    void draw() override { ++draws; }

    // Hook names in call order. Tests compare the whole list, so an additional or missing call
    // fails as much as a wrong one.
    std::vector<std::string> calls;
    int draws = 0;

protected:
    void onPressStateNormal() override { calls.push_back("normal"); }
    void onPressStatePressed() override { calls.push_back("pressed"); }
    void onPressStateDisabled() override { calls.push_back("disabled"); }
    void updateTextureColor() override { calls.push_back("color"); }
    void updateTextureOpacity() override { calls.push_back("opacity"); }
    void updateFlippedX() override { calls.push_back("flipX"); }
    // clone() gets its blank copy from here, which is why the clone of a Probe can be cast back to
    // Probe in the clone test.
    Widget* createCloneInstance() override { return make(""); }
};

// Makes a widget that really has the given size. A new widget ignores its size, so without
// setIgnoreSize(false) getSize() would stay 0 by 0 and the values would be kept only as the custom
// size.
Widget* sizedWidget(const char* name, float width, float height)
{
    Widget* widget = Widget::create();
    widget->setName(name);
    widget->setIgnoreSize(false);
    widget->setSize(TSSize(width, height));
    return widget;
}

/** A running plain node of the given size, the parent of the widgets under test. */
class WidgetTest : public ::testing::Test {
protected:
    // Enters the stage by hand, so no scene is needed. Widgets added afterwards enter at once, and
    // that is what makes their percents resolve. The retain() keeps the stage alive independently
    // of the pool until TearDown() releases it.
    void SetUp() override
    {
        m_stage = TSNode::create();
        m_stage->retain();
        m_stage->setContentSize(TSSize(400, 300));
        m_stage->onEnter();
    }
    void TearDown() override
    {
        // Leaves while the children are still attached, then drops them and the stage. The pool
        // comes last: it holds the remaining references to what the test created, and clearing it
        // keeps them from piling up into the next test.
        m_stage->onExit();
        m_stage->removeAllChildren();
        m_stage->release();
        AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    }

    // Owned: one reference is held from SetUp() to TearDown().
    TSNode* m_stage = nullptr;
};

// Compares with the tolerance of EXPECT_FLOAT_EQ (4 units in the last place), so products such as
// 200 * 0.1f need not be exact. A failure is reported at the lines in here, not at the caller, so
// loops add a SCOPED_TRACE.
void expectSize(const TSSize& size, float width, float height)
{
    EXPECT_FLOAT_EQ(width, size.width);
    EXPECT_FLOAT_EQ(height, size.height);
}

void expectPoint(const TSPoint& point, float x, float y)
{
    EXPECT_FLOAT_EQ(x, point.x);
    EXPECT_FLOAT_EQ(y, point.y);
}

} // namespace

TEST_F(WidgetTest, ANewWidgetIgnoresItsSizeAndIsBrightAndCentred)
{
    // Built by hand and not with make(), which would clear the log and hide the hook call made by
    // init(). For the same reason it is not in the pool, and the test releases it itself.
    Probe* probe = new Probe();
    ASSERT_TRUE(probe->init());
    EXPECT_EQ(std::vector<std::string>{"normal"}, probe->calls);
    EXPECT_TRUE(probe->isEnabled());
    EXPECT_TRUE(probe->isBright());
    EXPECT_FALSE(probe->isTouchEnabled());
    EXPECT_TRUE(probe->isIgnoreContentAdaptWithSize());
    expectPoint(probe->getAnchorPoint(), 0.5f, 0.5f);
    expectSize(probe->getSize(), 0, 0);
    expectSize(probe->getContentSize(), 0, 0);
    EXPECT_STREQ("default", probe->getName());
    EXPECT_EQ("Widget", probe->getClassName());
    EXPECT_EQ(kWidgetTypeWidget, probe->getWidgetType());

    // With no size and a centred anchor the hit area shrinks to the single point of the position.
    // That point still counts as inside, so the borders belong to the area, while half a unit to
    // the right is outside.
    probe->setPosition(TSPoint(10, 20));
    EXPECT_TRUE(probe->hitTest(TSPoint(10, 20)));
    EXPECT_FALSE(probe->hitTest(TSPoint(10.5f, 20)));
    probe->release();
}

TEST_F(WidgetTest, IgnoredSizeKeepsTheCustomSizeForLater)
{
    Widget* widget = Widget::create();
    // While the size is ignored, setSize() reaches only the custom size. Switching the flag off
    // makes the stored 50 by 40 both the size and the content size, with no second setSize().
    widget->setSize(TSSize(50, 40));
    expectSize(widget->getSize(), 0, 0);
    expectSize(widget->getCustomSize(), 50, 40);
    widget->setIgnoreSize(false);
    expectSize(widget->getSize(), 50, 40);
    expectSize(widget->getContentSize(), 50, 40);
}

TEST_F(WidgetTest, PercentSizeAndPositionFollowTheParent)
{
    Widget* parent = sizedWidget("parent", 200, 100);
    Widget* child = sizedWidget("child", 0, 0);
    // Percents are fractions, not hundredths: 0.5 is half of the parent. The child has no size of
    // its own, so any size seen later comes from them.
    child->setSizeType(kSizePercent);
    child->setSizePercent(TSPoint(0.5f, 0.25f));
    child->setPositionType(kPositionPercent);
    child->setPositionPercent(TSPoint(0.5f, 0.5f));
    Widget* fixed = sizedWidget("fixed", 40, 20);
    fixed->setPosition(TSPoint(50, 25));
    parent->addChild(child);
    parent->addChild(fixed);
    expectSize(child->getSize(), 0, 0); // not resolved before entering

    m_stage->addChild(parent);
    // Entering resolves in both directions. The percent child gets 200 * 0.5 = 100 by 100 * 0.25 =
    // 25 and is placed at 100, 50. The fixed child keeps its values and gets the matching
    // percents: 40 / 200 and 20 / 100 are both 0.2, and 50 / 200 and 25 / 100 are both 0.25.
    expectSize(child->getSize(), 100, 25);
    expectPoint(child->getPosition(), 100, 50);
    expectPoint(fixed->getSizePercent(), 0.2f, 0.2f);
    expectPoint(fixed->getPositionPercent(), 0.25f, 0.25f);

    // A new parent size goes on to the children without entering again. The percent child doubles
    // with the parent to 200 by 50, and the fixed one does not move or grow.
    parent->setSize(TSSize(400, 200));
    expectSize(child->getSize(), 200, 50);
    expectPoint(child->getPosition(), 200, 100);
    expectSize(fixed->getSize(), 40, 20);
    expectPoint(fixed->getPosition(), 50, 25);

    // A parent of no size: percent sizes and position percents become 0.
    parent->setSize(TSSize(0, 0));
    expectSize(child->getSize(), 0, 0);
    // A plain division would be 50 / 0 here and give infinity, which would then spoil each later
    // calculation made from the percent.
    expectPoint(fixed->getPositionPercent(), 0, 0);

    // Against a plain node the node's content size counts.
    Widget* top = sizedWidget("top", 0, 0);
    top->setSizeType(kSizePercent);
    top->setSizePercent(TSPoint(0.5f, 0.5f));
    m_stage->addChild(top);
    // Half of the stage's 400 by 300.
    expectSize(top->getSize(), 200, 150);
}

TEST_F(WidgetTest, RunningWidgetsRecordPercentsOfTheirParent)
{
    Widget* parent = sizedWidget("parent", 200, 100);
    Widget* child = sizedWidget("child", 20, 10);
    parent->addChild(child);
    m_stage->addChild(parent);
    // On a running widget the absolute setters also write the percents: 50 / 200 = 0.25 and 50 /
    // 100 = 0.5. The widget must already be in the running tree, or there is no parent size to
    // measure against.
    child->setPosition(TSPoint(50, 50));
    expectPoint(child->getPositionPercent(), 0.25f, 0.5f);
    child->setSize(TSSize(100, 50));
    expectPoint(child->getSizePercent(), 0.5f, 0.5f);
    // The percent setters work the other way, although this child was not switched to the percent
    // types: 200 * 0.1 and 100 * 0.2 both give 20.
    child->setSizePercent(TSPoint(0.1f, 0.2f));
    expectSize(child->getSize(), 20, 20);
    child->setPositionPercent(TSPoint(1, 1));
    expectPoint(child->getPosition(), 200, 100);
    // The edges come from position, size and anchor. The child is 20 by 20 with its centre at 200,
    // 100, so it reaches 10 to each side: 190 to 210 and 90 to 110.
    EXPECT_FLOAT_EQ(190, child->getLeftInParent());
    EXPECT_FLOAT_EQ(90, child->getBottomInParent());
    EXPECT_FLOAT_EQ(210, child->getRightInParent());
    EXPECT_FLOAT_EQ(110, child->getTopInParent());
}

TEST_F(WidgetTest, SizesAndPlacesPastTheFloatRangeStayTheLargestAndNoNumberBecomesZero)
{
    // Each case builds on the running stage and gives the widget to look at.
    const auto child = [this](Widget* parent) {
        Widget* widget = sizedWidget("child", 10, 10);
        parent->addChild(widget);
        // The parent joins the stage last and takes the child in with it. Whatever a case sets
        // afterwards is therefore set on a running widget and resolved at once.
        m_stage->addChild(parent);
        return widget;
    };
    const auto percentChild = [&](float parentWidth, const TSPoint& percent) {
        Widget* widget = child(sizedWidget("parent", parentWidth, 100));
        widget->setSizeType(kSizePercent);
        widget->setSizePercent(percent);
        return widget;
    };
    const struct {
        const char* what;
        // A function and not a ready widget, so that each case is built only when its turn comes,
        // on a stage the previous one has left empty.
        std::function<Widget*()> make;
        // Expected both as the size and as the custom size, so a bad value must not survive in
        // either.
        TSSize size;
        TSPoint position;
    } cases[] = {
        {"a size of no number, endless both ways",
         [&] {
             Widget* widget = child(sizedWidget("parent", 200, 100));
             // NaN is to end as 0, and an infinity as the largest finite float with its sign kept.
             widget->setSize(TSSize(NAN, INFINITY));
             widget->setPosition(TSPoint(NAN, -INFINITY));
             return widget;
         },
         TSSize(0, FLT_MAX), TSPoint(0, -FLT_MAX)},
        {"a percent past the float range", [&] { return percentChild(200, TSPoint(3e38f, 1)); },
         TSSize(FLT_MAX, 100), TSPoint(0, 0)},
        {"a percent of no number, an endless one", [&] { return percentChild(200, TSPoint(NAN, INFINITY)); },
         TSSize(0, FLT_MAX), TSPoint(0, 0)},
        {"nothing of an endless parent", [&] { return percentChild(INFINITY, TSPoint(0, 1)); }, TSSize(0, 100),
         TSPoint(0, 0)},
        {"half of an endless parent", [&] { return percentChild(INFINITY, TSPoint(0.5f, 1)); },
         TSSize(FLT_MAX / 2, 100), TSPoint(0, 0)},
        {"placed past an endless parent",
         [&] {
             // Twice the largest float overflows and is held at FLT_MAX, while the height is
             // ordinary: 0.5 * 100 = 50.
             Widget* widget = child(sizedWidget("parent", INFINITY, 100));
             widget->setPositionType(kPositionPercent);
             widget->setPositionPercent(TSPoint(2, 0.5f));
             return widget;
         },
         TSSize(10, 10), TSPoint(FLT_MAX, 50)},
    };
    // The other rows worked out: 200 * 3e38 leaves the float range and is held at FLT_MAX. An
    // infinite parent width counts as FLT_MAX, which is why half of it is FLT_MAX / 2 and nothing
    // of it is 0, where 0 * infinity would be NaN.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Widget* widget = c.make();
        expectSize(widget->getSize(), c.size.width, c.size.height);
        expectSize(widget->getCustomSize(), c.size.width, c.size.height);
        expectPoint(widget->getPosition(), c.position.x, c.position.y);
        // Percents are quotients of such extreme sizes, so they are checked too, though only for
        // being finite, not for a value.
        for (float percent : {widget->getSizePercent().x, widget->getSizePercent().y,
                              widget->getPositionPercent().x, widget->getPositionPercent().y})
            EXPECT_TRUE(std::isfinite(percent)) << percent;
        m_stage->removeAllChildren();
    }

    // A scroll view's content asked to be of no number width keeps the
    // view's width; asked to be endless, it is the largest.
    ScrollView* view = ScrollView::create();
    // The fallback differs from the cases above: a NaN width becomes the view's 100 here, not 0.
    view->setSize(TSSize(100, 100));
    m_stage->addChild(view);
    view->setInnerContainerSize(TSSize(NAN, INFINITY));
    expectSize(view->getInnerContainerSize(), 100, FLT_MAX);
    // The container is now FLT_MAX high, so placing it could easily overflow. Only a finite
    // position is asked for, not a particular one.
    const TSPoint& inner = view->getInnerContainer()->getPosition();
    EXPECT_TRUE(std::isfinite(inner.x) && std::isfinite(inner.y)) << inner.x << " " << inner.y;
}

TEST_F(WidgetTest, BrightStyleFocusAndLookCallTheirHooks)
{
    // The seven calls up to setBrightStyle() leave five entries. The repeated setFocused(true)
    // adds none, a focus change on a widget that is not bright calls the disabled hook again, and
    // the return to normal is logged once although setBright(true) and setBrightStyle() both ask
    // for it.
    Probe* probe = Probe::make("probe");
    probe->setFocused(true);
    probe->setFocused(true);
    probe->setFocused(false);
    probe->setBright(false);
    probe->setFocused(true);
    probe->setBright(true);
    probe->setBrightStyle(kBrightNormal);
    probe->setColor(tsColorRGB8{10, 20, 30});
    probe->setOpacity(40);
    probe->setFlipX(true);
    EXPECT_EQ((std::vector<std::string>{"pressed", "normal", "disabled", "disabled", "normal", "color", "opacity",
                                        "flipX"}),
              probe->calls);
    EXPECT_EQ(20, probe->getColor().g);
    EXPECT_EQ(40, probe->getOpacity());
    EXPECT_TRUE(probe->isFlipX());

    // A renderer with colour takes the widget's; one without is left alone.
    TSSprite* renderer = TSSprite::create();
    probe->updateRGBAToRenderer(renderer);
    EXPECT_EQ(30, renderer->getColor().b);
    EXPECT_EQ(40, renderer->getOpacity());
    // These two calls have no expectation after them: they pass by returning normally for a node
    // without colour and for the widget itself.
    probe->updateRGBAToRenderer(TSNode::create());
    probe->updateRGBAToRenderer(probe);
}

TEST_F(WidgetTest, WidgetChildrenPlainNodesAndRenderersAreKeptApart)
{
    Widget* parent = Widget::create();
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    b->setTag(7);
    TSNode* renderer = TSNode::create();
    TSNode* plain = TSNode::create();
    TSNode* stray = TSNode::create(); // no widget: goes with the plain nodes
    // The qualified call goes past the widget's own addChild(), so the node ends up in neither the
    // widget children nor the plain nodes. Later only TSNode::getChildByTag() finds tag 3.
    parent->TSNode::addChild(renderer, 0, 3);
    parent->addChild(a, 2);
    parent->addChild(b, 1);
    parent->addNode(plain, 0, 5);
    parent->addChild(stray, 0, 6);
    // Five nodes are attached by now, but only a and b are counted.
    EXPECT_EQ(2u, parent->getChildrenCount());
    EXPECT_EQ(b, parent->getChildByTag(7));
    EXPECT_EQ(nullptr, parent->getChildByTag(3));
    EXPECT_EQ(plain, parent->getNodeByTag(5));
    EXPECT_EQ(stray, parent->getNodeByTag(6));

    // Every node child enters and leaves with the widget.
    m_stage->addChild(parent);
    // All three kinds are checked, since a node missing from the base's child list would not be
    // entered.
    for (TSNode* node : {static_cast<TSNode*>(a), static_cast<TSNode*>(b), renderer, plain, stray})
        EXPECT_TRUE(node->isRunning());

    // Sorting puts the widget children in the node's order.
    parent->sortAllChildren();
    // b was added after a but has z order 1 against 2, so it moves to the front. Until the sort
    // the list may still be in the order of adding.
    EXPECT_EQ(b, parent->getChildren()->objectAtIndex(0));
    EXPECT_EQ(a, parent->getChildren()->objectAtIndex(1));

    // removeChild() accepts a plain node as well and takes it out of the plain list.
    parent->removeChild(stray);
    EXPECT_EQ(nullptr, parent->getNodeByTag(6));
    // Drops the widget children only. The renderer and the plain node must outlive it, or a widget
    // would lose its picture when its children are cleared.
    parent->removeAllChildren();
    EXPECT_EQ(0u, parent->getChildrenCount());
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(renderer, parent->TSNode::getChildByTag(3));
    EXPECT_EQ(plain, parent->getNodeByTag(5));
    parent->removeNodeByTag(5);
    EXPECT_EQ(0u, parent->getNodes()->count());
    // The node has been removed, but the pool still holds it, so reading its parent is valid.
    EXPECT_EQ(nullptr, plain->getParent());
}

TEST_F(WidgetTest, ADisabledWidgetHidesItsSubtree)
{
    Probe* parent = Probe::make("parent");
    Probe* child = Probe::make("child");
    parent->addChild(child);
    parent->visit();
    EXPECT_EQ(1, child->draws);
    // Goes down to the child, which is then disabled itself. That is why the direct child->visit()
    // below draws nothing either: it does not depend on the parent skipping it. Both counters stay
    // at the 1 from the first visit.
    parent->setEnabled(false);
    EXPECT_FALSE(child->isEnabled());
    parent->visit();
    child->visit();
    EXPECT_EQ(1, parent->draws);
    EXPECT_EQ(1, child->draws);
}

TEST_F(WidgetTest, AWidgetWithoutPlainNodesOrLayoutParametersFindsAndRemovesNothing)
{
    Widget* widget = Widget::create();
    TSNode* renderer = TSNode::create();
    widget->TSNode::addChild(renderer, 0, 3);
    // The plain-node calls must not see the renderer, even by its own tag. Only removeChild()
    // further down detaches it.
    EXPECT_EQ(nullptr, widget->getNodeByTag(3));
    widget->removeNodeByTag(3);
    widget->removeAllNodes();
    EXPECT_EQ(widget, renderer->getParent());
    widget->removeChild(renderer);
    EXPECT_EQ(nullptr, renderer->getParent());
    EXPECT_EQ(nullptr, widget->getLayoutParameter(kLayoutParameterLinear));
    EXPECT_EQ(nullptr, widget->clone()->getLayoutParameter(kLayoutParameterLinear));
    // The list is there and empty, not null, before any plain node has been added.
    ASSERT_NE(nullptr, widget->getNodes());
    EXPECT_EQ(0u, widget->getNodes()->count());
}

TEST_F(WidgetTest, LayoutParametersAreKeptOnePerType)
{
    Widget* widget = Widget::create();
    LinearLayoutParameter* first = LinearLayoutParameter::create();
    LinearLayoutParameter* second = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    widget->setLayoutParameter(first);
    widget->setLayoutParameter(relative);
    // Replaces the first linear parameter and leaves the relative one alone, since the type is the
    // key. The null that follows has no type and must change nothing.
    widget->setLayoutParameter(second);
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(second, widget->getLayoutParameter(kLayoutParameterLinear));
    EXPECT_EQ(relative, widget->getLayoutParameter(kLayoutParameterRelative));
    EXPECT_EQ(nullptr, widget->getLayoutParameter(kLayoutParameterNone));
}

TEST(LayoutParameters, StartEmptyAndCloneTheirSettings)
{
    // This test has no stage: the parameters are plain objects that need no running tree.
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    EXPECT_EQ(0, relative->getMargin().left + relative->getMargin().bottom);
    EXPECT_EQ(kRelativeAlignNone, relative->getAlign());
    EXPECT_STREQ("", relative->getRelativeName());
    EXPECT_EQ(kLinearGravityNone, LinearLayoutParameter::create()->getGravity());

    relative->setMargin(Margin(1, 2, 3, 4));
    relative->setAlign(kRelativeLocationBelowCenter);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("other");
    // clone() returns the base type, so the cast fails if the copy was made as a plain
    // LayoutParameter and lost the relative settings.
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(relative, copy);
    // Margin takes left first and right third, hence 3 here and 5 for the left of the linear copy
    // below.
    EXPECT_EQ(3, copy->getMargin().right);
    EXPECT_EQ(kRelativeLocationBelowCenter, copy->getAlign());
    EXPECT_STREQ("me", copy->getRelativeName());
    EXPECT_STREQ("other", copy->getRelativeToWidgetName());

    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(kLinearGravityRight);
    linear->setMargin(Margin(5, 0, 0, 0));
    auto* linearCopy = dynamic_cast<LinearLayoutParameter*>(linear->clone());
    ASSERT_NE(nullptr, linearCopy);
    EXPECT_EQ(kLinearGravityRight, linearCopy->getGravity());
    EXPECT_EQ(5, linearCopy->getMargin().left);
    EXPECT_EQ(kLayoutParameterNone, LayoutParameter::create()->clone()->getLayoutType());
    // There is no fixture to do this here, so the test empties the pool itself.
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
}

namespace {

class Listener : public TSObject {
public:
    void onTouch(TSObject*, TouchEventType) { ++calls; }
    int calls = 0;
};

/** A property of a widget as text, for comparing a model with its clone. */
struct Property {
    const char* name;
    // Turns the property into text, so that values of unlike types fit in one table and a failure
    // prints both sides.
    std::function<std::string(Widget*)> read;
};

// Streams with the default settings: a bool gives 1 or 0, and a float six significant digits, so
// smaller differences go unseen. A byte would come out as a character, which is why colours and
// opacity are cast to int first.
template <class T>
std::string text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Being no template, this overload is preferred for a point, as the next one is for a size.
std::string text(const TSPoint& p)
{
    return text(p.x) + "," + text(p.y);
}

std::string text(const TSSize& s)
{
    return text(s.width) + "x" + text(s.height);
}

} // namespace

TEST_F(WidgetTest, ACloneCopiesEveryPropertyButTheListener)
{
    // A property left at its starting value would match in the copy even if clone() skipped it. So
    // each property in the table gets a value of its own below; one added to the table needs a
    // line here too.
    Widget* model = sizedWidget("model", 30, 40);
    model->setTouchEnabled(true);
    model->setVisible(false);
    model->setBright(false);
    model->setZOrder(3);
    model->setTag(11);
    model->setActionTag(12);
    model->setSizeType(kSizePercent);
    model->setSizePercent(TSPoint(0.3f, 0.4f));
    model->setPositionType(kPositionPercent);
    model->setPositionPercent(TSPoint(0.1f, 0.2f));
    model->setPosition(TSPoint(5, 6));
    model->setAnchorPoint(TSPoint(0.25f, 0.75f));
    model->setScaleX(2);
    model->setScaleY(3);
    model->setRotationX(10);
    model->setRotationY(20);
    model->setFlipX(true);
    model->setFlipY(true);
    model->setColor(tsColorRGB8{1, 2, 3});
    model->setOpacity(4);
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(kLinearGravityBottom);
    linear->setMargin(Margin(1, 2, 3, 4));
    model->setLayoutParameter(linear);
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setRelativeName("r");
    model->setLayoutParameter(relative);
    model->setEnabled(false); // last: it goes down to the children
    Listener listener;
    model->addTouchEventListener(&listener, static_cast<SEL_TouchEvent>(&Listener::onTouch));
    model->addChild(sizedWidget("first", 1, 1));
    model->getChildByName("first")->addChild(sizedWidget("nested", 2, 2));
    model->addChild(sizedWidget("second", 3, 3));
    model->addNode(TSNode::create());

    const Property properties[] = {
        {"enabled", [](Widget* w) { return text(w->isEnabled()); }},
        {"visible", [](Widget* w) { return text(w->isVisible()); }},
        {"bright", [](Widget* w) { return text(w->isBright()); }},
        {"touch enabled", [](Widget* w) { return text(w->isTouchEnabled()); }},
        {"z order", [](Widget* w) { return text(w->getZOrder()); }},
        {"tag", [](Widget* w) { return text(w->getTag()); }},
        {"name", [](Widget* w) { return std::string(w->getName()); }},
        {"action tag", [](Widget* w) { return text(w->getActionTag()); }},
        {"ignore size", [](Widget* w) { return text(w->isIgnoreContentAdaptWithSize()); }},
        {"size", [](Widget* w) { return text(w->getSize()); }},
        {"custom size", [](Widget* w) { return text(w->getCustomSize()); }},
        {"size type", [](Widget* w) { return text(w->getSizeType()); }},
        {"size percent", [](Widget* w) { return text(w->getSizePercent()); }},
        {"position type", [](Widget* w) { return text(w->getPositionType()); }},
        {"position percent", [](Widget* w) { return text(w->getPositionPercent()); }},
        {"position", [](Widget* w) { return text(w->getPosition()); }},
        {"anchor", [](Widget* w) { return text(w->getAnchorPoint()); }},
        {"scale", [](Widget* w) { return text(w->getScaleX()) + "," + text(w->getScaleY()); }},
        {"rotation", [](Widget* w) { return text(w->getRotationX()) + "," + text(w->getRotationY()); }},
        {"flips", [](Widget* w) { return text(w->isFlipX()) + text(w->isFlipY()); }},
        {"colour", [](Widget* w) { return text(int(w->getColor().r)) + text(int(w->getColor().b)); }},
        {"opacity", [](Widget* w) { return text(int(w->getOpacity())); }},
        {"linear parameter",
         [](Widget* w) {
             // A missing parameter reads as "none", so losing it shows up as a difference and not
             // as a null access.
             auto* p = dynamic_cast<LinearLayoutParameter*>(w->getLayoutParameter(kLayoutParameterLinear));
             return p ? text(p->getGravity()) + text(p->getMargin().bottom) : "none";
         }},
        {"relative parameter",
         [](Widget* w) {
             auto* p = dynamic_cast<RelativeLayoutParameter*>(w->getLayoutParameter(kLayoutParameterRelative));
             return p ? std::string(p->getRelativeName()) : "none";
         }},
        {"children",
         [](Widget* w) {
             // Lists the children with their sizes and the grandchildren by name after a slash,
             // two levels in all. Nothing separates one child from the next, so the text for this
             // model runs "nested" and "second" together.
             std::string names;
             for (TSObject* child : *w->getChildren()) {
                 auto* widget = static_cast<Widget*>(child);
                 names += std::string(widget->getName()) + "(" + text(widget->getSize()) + ")";
                 for (TSObject* grandchild : *widget->getChildren())
                     names += std::string("/") + static_cast<Widget*>(grandchild)->getName();
             }
             return names;
         }},
    };

    Widget* copy = model->clone();
    ASSERT_NE(nullptr, copy);
    for (const Property& property : properties) {
        SCOPED_TRACE(property.name);
        EXPECT_EQ(property.read(model), property.read(copy));
    }
    // Index 24 is the last row, "children", and shifts if a row is put in before it. The fixed
    // text also rules out that model and copy agree only because both lists are empty.
    EXPECT_EQ("first(1x1)/nestedsecond(3x3)", properties[24].read(copy));
    // Equal values are not enough: the copy must own separate parameters and children, or changing
    // one widget would change the other.
    EXPECT_NE(model->getLayoutParameter(kLayoutParameterLinear), copy->getLayoutParameter(kLayoutParameterLinear));
    EXPECT_NE(model->getChildByName("first"), copy->getChildByName("first"));
    // The model has one plain node, and clone() leaves such nodes behind.
    EXPECT_EQ(0u, copy->getNodes()->count());

    // The subclass's clone is of its own class.
    EXPECT_NE(nullptr, dynamic_cast<Probe*>(Probe::make("p")->clone()));
}

TEST_F(WidgetTest, FindersSearchByNameRelativeNameAndActionTag)
{
    Widget* root = sizedWidget("root", 0, 0);
    Widget* a = sizedWidget("a", 0, 0);
    Widget* deep = sizedWidget("twin", 0, 0);
    Widget* b = sizedWidget("twin", 0, 0);
    // The tree is root, then a with deep below it, then b. deep and b share the name "twin" and
    // the action tag 5, so the result shows which one a search reaches first.
    root->addChild(a);
    a->addChild(deep);
    root->addChild(b);
    deep->setActionTag(5);
    b->setActionTag(5);
    RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
    parameter->setRelativeName("rel");
    b->setLayoutParameter(parameter);
    // Given a relative name as well, to show that this search does not go down to a grandchild.
    RelativeLayoutParameter* deeper = RelativeLayoutParameter::create();
    deeper->setRelativeName("deep");
    deep->setLayoutParameter(deeper);

    // The search starts with the root itself, and a null root below gives null.
    EXPECT_EQ(root, WidgetFinder::findWidgetByName(root, "root"));
    EXPECT_EQ(deep, WidgetFinder::findWidgetByName(root, "twin")); // the first in pre-order
    EXPECT_EQ(nullptr, WidgetFinder::findWidgetByName(root, "none"));
    EXPECT_EQ(nullptr, WidgetFinder::findWidgetByName(nullptr, "root"));
    EXPECT_EQ(b, root->getChildByName("twin")); // direct children only
    EXPECT_EQ(deep, WidgetFinder::findWidgetByActionTag(root, 5));
    EXPECT_EQ(nullptr, WidgetFinder::findWidgetByActionTag(root, 6));
    EXPECT_EQ(b, WidgetFinder::findWidgetByRelativeName(root, "rel"));
    EXPECT_EQ(nullptr, WidgetFinder::findWidgetByRelativeName(root, "deep")); // direct children only
    EXPECT_EQ(nullptr, WidgetFinder::findWidgetByRelativeName(nullptr, "rel"));
}
