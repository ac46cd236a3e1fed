/*
 * Tests a container widget that places its children by rule, fills its background and clips what
 * it holds. The first fixture works without drawing: children get layout parameters when they join
 * a layout of a matching type, the test adjusts these, and doLayout() or sortAllChildren() then
 * moves the children, so positions are compared after that call. The second fixture draws a scene
 * and probes single pixels just inside and just outside the expected edges. Expected positions are
 * those of a child's anchor point, with y growing upwards.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "../../draw/DrawTestSupport.h"
#include "SceneTestFixture.h"
#include "core/TSAutoreleasePool.h"
#include "draw/TSClippingNode.h"
#include "draw/TSStencilClip.h"
#include "gui/ObjectFactory.h"
#include "gui/UILayout.h"

using namespace tessera;
using namespace tessera::ui;
using tessera::extension::ObjectFactory;
using namespace tessera_test;

namespace {

// With the default anchor in the middle, a 100 x 100 child that touches the left edge has x 50,
// not 0. Tests that want plain corner coordinates pass TSPoint(0, 0).
Widget* child(const char* name, float width, float height, const TSPoint& anchor = TSPoint(0.5f, 0.5f))
{
    Widget* widget = Widget::create();
    widget->setName(name);
    widget->setIgnoreSize(false);
    widget->setSize(TSSize(width, height));
    widget->setAnchorPoint(anchor);
    return widget;
}

Layout* layout(float width, float height, LayoutType type)
{
    Layout* layout = Layout::create();
    layout->setSize(TSSize(width, height));
    layout->setLayoutType(type);
    return layout;
}

// Gives null for a child without a linear parameter, which is how a test sees that an absolute
// layout hands out none. Elsewhere the child has to be in a linear layout before the result is
// used.
LinearLayoutParameter* linear(Widget* widget)
{
    return dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter(kLayoutParameterLinear));
}

// Call it after the child was added to a relative layout, because that is where the parameter
// comes from and it is used at once. `name` is the name siblings refer to and may differ from the
// widget's own name, which serves the failure messages.
RelativeLayoutParameter* relative(Widget* widget, RelativeAlign align, const char* name = "", const char* to = "",
                                  const Margin& margin = MarginZero)
{
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter(kLayoutParameterRelative));
    parameter->setAlign(align);
    parameter->setRelativeName(name);
    parameter->setRelativeToWidgetName(to);
    parameter->setMargin(margin);
    return parameter;
}

void expectAt(Widget* widget, float x, float y)
{
    SCOPED_TRACE(widget->getName());
    EXPECT_FLOAT_EQ(x, widget->getPosition().x);
    EXPECT_FLOAT_EQ(y, widget->getPosition().y);
}

/** Runs `work` on a thread of its own with a stack of `bytes`, and waits for it. */
void runOnStackOf(size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so the work travels through the void pointer instead.
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // The cast only gets the address through the void pointer; the thread makes it const again
    // before the call. The address stays valid because the join below waits for the thread before
    // this function returns.
    ASSERT_EQ(0, pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

class LayoutTest : public ::testing::Test {
protected:
    // Drains what the test left in the current autorelease pool, so that its widgets do not pile
    // up over the following tests.
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear(); }
};

} // namespace

TEST_F(LayoutTest, ANewLayoutIsAContainerAnchoredAtItsCorner)
{
    Layout* panel = Layout::create();
    EXPECT_EQ(kWidgetTypeContainer, panel->getWidgetType());
    EXPECT_EQ("Layout", panel->getClassName());
    EXPECT_FALSE(panel->isIgnoreContentAdaptWithSize());
    EXPECT_FLOAT_EQ(0, panel->getAnchorPoint().x);
    panel->setSize(TSSize(100, 50));
    panel->setPosition(TSPoint(10, 10));
    panel->setAnchorPoint(TSPoint(0.5f, 0.5f)); // the node has the size: centred on its position
    // Half of 100 x 50 on each side of (10, 10) gives x from -40 to 60 and y from -15 to 35. Both
    // corners count as inside, and x 61 is the first whole point outside.
    EXPECT_TRUE(panel->hitTest(TSPoint(-40, -15)));
    EXPECT_TRUE(panel->hitTest(TSPoint(60, 35)));
    EXPECT_FALSE(panel->hitTest(TSPoint(61, 35)));

    // The factory makes it under its name and the old one.
    EXPECT_NE(nullptr, dynamic_cast<Layout*>(ObjectFactory::sharedFactory()->createWidget("Layout")));
    EXPECT_NE(nullptr, dynamic_cast<Layout*>(ObjectFactory::sharedFactory()->createWidget("Panel")));
}

TEST_F(LayoutTest, AVerticalLayoutStacksFromTheTopWithMarginsAndGravity)
{
    Layout* column = layout(200, 300, kLayoutLinearVertical);
    Widget* a = child("a", 100, 100);
    Widget* b = child("b", 100, 100);
    Widget* c = child("c", 100, 100);
    column->addChild(a);
    column->addChild(b);
    column->addChild(c);
    column->doLayout();
    // The first child hangs from the top edge: 300 - 50 puts its centre at 250, and each further
    // one lies 100 lower. Without a gravity they stand at the left, at x 50.
    expectAt(a, 50, 250);
    expectAt(b, 50, 150);
    expectAt(c, 50, 50);

    linear(a)->setMargin(Margin(0, 10, 0, 0));
    linear(b)->setGravity(kLinearGravityCenterHorizontal);
    linear(c)->setGravity(kLinearGravityRight);
    linear(c)->setMargin(Margin(5, 0, 0, 0));
    column->setSize(TSSize(200, 300)); // marks it for placing again
    column->doLayout();
    // The top margin of a shifts the whole column: 300 - 10 - 50 = 240, and b and c follow 100
    // apart. Across, b is centred at 100, and c stands at the right with its left margin added:
    // 200 - 50 + 5 = 155.
    expectAt(a, 50, 240);
    expectAt(b, 100, 140);
    expectAt(c, 155, 40);
}

TEST_F(LayoutTest, AHorizontalLayoutLinesUpFromTheLeft)
{
    Layout* row = layout(300, 100, kLayoutLinearHorizontal);
    Widget* a = child("a", 50, 40, TSPoint(0, 0));
    Widget* b = child("b", 60, 40);
    Widget* c = child("c", 70, 40);
    row->addChild(a);
    row->addChild(b);
    row->addChild(c);
    // The first child is anchored at its corner and the others at their centres, so its expected x
    // is its left edge. Its y is its lower edge: 100 - 5 - 40 = 55.
    linear(a)->setMargin(Margin(10, 5, 20, 0));
    linear(b)->setGravity(kLinearGravityBottom);
    linear(c)->setGravity(kLinearGravityCenterVertical);
    row->doLayout();
    expectAt(a, 10, 55);  // after its left margin, under its top margin
    expectAt(b, 110, 20); // after a's right edge (60) and right margin (20)
    expectAt(c, 175, 50); // after b's right edge, centred on the height
}

TEST_F(LayoutTest, AChangeOfTypeGivesParametersAndPlacesAtTheNextSort)
{
    Layout* panel = layout(100, 200, kLayoutAbsolute);
    Widget* a = child("a", 100, 100);
    a->setPosition(TSPoint(7, 7));
    panel->addChild(a);
    EXPECT_EQ(nullptr, linear(a));
    // A sort is also what places children, but an absolute layout leaves them where they were put.
    panel->sortAllChildren();
    expectAt(a, 7, 7);

    // The change hands parameters to children that are already there at once, while the placing
    // waits for the next sort. There the child ends up at the top left: x 50 and y 200 - 50 = 150.
    panel->setLayoutType(kLayoutLinearVertical);
    EXPECT_NE(nullptr, linear(a));
    expectAt(a, 7, 7); // not before the next sort
    panel->sortAllChildren();
    expectAt(a, 50, 150);
}

TEST_F(LayoutTest, ARelativeLayoutPlacesAgainstItselfAndNamedSiblings)
{
    Layout* panel = layout(300, 200, kLayoutRelative);
    const Margin margin(1, 2, 3, 4);
    struct Case {
        RelativeAlign align;
        float x, y;
    };
    // A 20 x 10 child, anchor (0.5, 0.5), margin (left 1, top 2, right 3, bottom 4).
    const Case parentCases[] = {
        {kRelativeAlignNone, 11, 193},
        {kRelativeAlignParentTopLeft, 11, 193},
        {kRelativeAlignParentTopCenterHorizontal, 150, 193},
        {kRelativeAlignParentTopRight, 287, 193},
        {kRelativeAlignParentLeftCenterVertical, 11, 100},
        {kRelativeAlignParentCenter, 150, 100},
        {kRelativeAlignParentRightCenterVertical, 287, 100},
        {kRelativeAlignParentLeftBottom, 11, 9},
        {kRelativeAlignParentBottomCenterHorizontal, 150, 9},
        {kRelativeAlignParentRightBottom, 287, 9},
    };
    std::vector<Widget*> children;
    for (const Case& c : parentCases) {
        // Named after the number of its alignment, so that a failure tells which row it belongs
        // to.
        Widget* widget = child(std::to_string(c.align).c_str(), 20, 10);
        panel->addChild(widget);
        relative(widget, c.align, "", "", margin);
        children.push_back(widget);
    }

    // Against a 40 x 20 sibling whose lower-left corner is at (100, 50): a
    // child declared before the sibling it refers to is placed after it.
    const Case siblingCases[] = {
        {kRelativeLocationAboveLeftAlign, 111, 79},     {kRelativeLocationAboveCenter, 120, 79},
        {kRelativeLocationAboveRightAlign, 127, 79},    {kRelativeLocationLeftOfTopAlign, 87, 63},
        {kRelativeLocationLeftOfCenter, 87, 60},        {kRelativeLocationLeftOfBottomAlign, 87, 59},
        {kRelativeLocationRightOfTopAlign, 151, 63},    {kRelativeLocationRightOfCenter, 151, 60},
        {kRelativeLocationRightOfBottomAlign, 151, 59}, {kRelativeLocationBelowLeftAlign, 111, 43},
        {kRelativeLocationBelowCenter, 120, 43},        {kRelativeLocationBelowRightAlign, 127, 43},
    };
    // Splits the list: children before this index belong to the first table, and those from it on
    // to the second.
    const size_t parentCount = children.size();
    for (const Case& c : siblingCases) {
        Widget* widget = child(std::to_string(c.align).c_str(), 20, 10);
        panel->addChild(widget);
        relative(widget, c.align, "", "anchor", margin);
        children.push_back(widget);
    }
    Widget* anchor = child("anchor", 40, 20, TSPoint(0, 0));
    panel->addChild(anchor);
    relative(anchor, kRelativeAlignParentLeftBottom, "anchor", "", Margin(100, 0, 0, 50));
    // No sibling of that name: as if it stood at the origin.
    Widget* lost = child("lost", 20, 10);
    panel->addChild(lost);
    relative(lost, kRelativeLocationRightOfTopAlign, "", "nobody", margin);

    panel->doLayout();
    for (size_t i = 0; i < parentCount; ++i)
        expectAt(children[i], parentCases[i].x, parentCases[i].y);
    expectAt(anchor, 100, 50);
    for (size_t i = 0; i < sizeof siblingCases / sizeof siblingCases[0]; ++i)
        expectAt(children[parentCount + i], siblingCases[i].x, siblingCases[i].y);
    // With no sibling to measure from, just the margins move it: 0 + 1 across and 0 - 2 down. Its
    // own size and anchor play no part.
    expectAt(lost, 1, -2);
}

TEST_F(LayoutTest, RelativeReferencesInACycleAreLeftWhereTheyAre)
{
    Layout* panel = layout(300, 200, kLayoutRelative);
    Widget* a = child("a", 20, 10);
    Widget* b = child("b", 20, 10);
    Widget* self = child("self", 20, 10);
    Widget* free = child("free", 20, 10);
    for (Widget* widget : {a, b, self, free}) {
        // A position that no placing in this test would give, so a child still there was not
        // touched.
        widget->setPosition(TSPoint(-1, -1));
        panel->addChild(widget);
    }
    relative(a, kRelativeLocationBelowCenter, "a", "b");
    relative(b, kRelativeLocationAboveCenter, "b", "a");
    relative(self, kRelativeLocationRightOfCenter, "self", "self");
    // Depends on no sibling, so the cycle beside it must not keep it from being placed.
    relative(free, kRelativeAlignParentCenter);
    // Placed against a child of the cycle: it waits with it.
    Widget* tail = child("tail", 20, 10);
    tail->setPosition(TSPoint(-1, -1));
    panel->addChild(tail);
    relative(tail, kRelativeLocationBelowCenter, "tail", "a");

    panel->doLayout(); // returns
    expectAt(free, 150, 100);
    expectAt(a, -1, -1);
    expectAt(b, -1, -1);
    expectAt(self, -1, -1);
    expectAt(tail, -1, -1);
}

TEST_F(LayoutTest, AChainListedInEitherOrderIsPlacedLinkByLink)
{
    // Each child stands below the next one listed (or the one before), the
    // chain's end at the top left; a second child of a taken name is not
    // the one found by it.
    for (bool reversed : {true, false}) {
        SCOPED_TRACE(reversed ? "reversed" : "forward");
        Layout* panel = layout(300, 400, kLayoutRelative);
        const int count = 30;
        std::vector<Widget*> chain;
        for (int i = 0; i < count; ++i) {
            Widget* widget = child(std::to_string(i).c_str(), 20, 10, TSPoint(0, 0));
            panel->addChild(widget);
            // Reversed, child 0 hangs on 1 and so on to 29, so the order of the children is the
            // opposite of the order in which they can be placed. Forward, each refers to one that
            // was added before it. The one whose neighbour falls outside the range is the fixed
            // end.
            const int next = reversed ? i + 1 : i - 1;
            if (next < 0 || next >= count)
                relative(widget, kRelativeAlignParentTopLeft, widget->getName());
            else
                relative(widget, kRelativeLocationBelowLeftAlign, widget->getName(), std::to_string(next).c_str());
            chain.push_back(widget);
        }
        Widget* twin = child("twin", 20, 10, TSPoint(0, 0));
        panel->addChild(twin);
        // Takes the relative name "5" a second time, in the opposite corner. If a lookup found
        // this one, the child placed beside "5" would land at x 300 and not at 20.
        relative(twin, kRelativeAlignParentRightBottom, "5");
        Widget* beside = child("beside", 20, 10, TSPoint(0, 0));
        panel->addChild(beside);
        relative(beside, kRelativeLocationRightOfTopAlign, "beside", "5");

        panel->doLayout();
        // The fixed end lies at 400 - 10 = 390 and each link 10 lower. Child 5 is 24 links away
        // from the end when reversed, at y 150, and 5 links away when forward, at y 340.
        for (int i = 0; i < count; ++i)
            expectAt(chain[i], 0, 390 - 10 * float(reversed ? count - 1 - i : i));
        expectAt(twin, 280, 0);
        expectAt(beside, 20, 390 - 10 * float(reversed ? count - 6 : 5));
    }
}

TEST_F(LayoutTest, ACloneKeepsTheBackgroundTypeAndClipping)
{
    Layout* model = layout(50, 60, kLayoutLinearHorizontal);
    model->setBackGroundColorType(kLayoutBackGroundColorGradient);
    // The setter with two colours fills the gradient's ends and the one with a single colour the
    // plain fill. They are stored apart, so the copy must show 4 from the first call and 8 from
    // the second.
    model->setBackGroundColor(tsColorRGB8{1, 2, 3}, tsColorRGB8{4, 5, 6});
    model->setBackGroundColor(tsColorRGB8{7, 8, 9});
    model->setBackGroundColorOpacity(100);
    model->setBackGroundColorVector(TSPoint(1, 0));
    model->setClippingEnabled(true);
    model->setBackGroundImageScale9Enabled(true);
    model->setBackGroundImageCapInsets(Rect(1, 2, 3, 4));
    model->addChild(child("a", 1, 1));

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(kLayoutLinearHorizontal, copy->getLayoutType());
    EXPECT_EQ(kLayoutBackGroundColorGradient, copy->getBackGroundColorType());
    EXPECT_EQ(4, copy->getBackGroundEndColor().r);
    EXPECT_EQ(8, copy->getBackGroundColor().g);
    EXPECT_EQ(100, copy->getBackGroundColorOpacity());
    EXPECT_FLOAT_EQ(1, copy->getBackGroundColorVector().x);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_TRUE(copy->isBackGroundImageScale9Enabled());
    EXPECT_FLOAT_EQ(4, copy->getBackGroundImageCapInsets().size.height);
    EXPECT_FLOAT_EQ(60, copy->getSize().height);
    ASSERT_EQ(1u, copy->getChildrenCount());
    // The child is copied too, and it must have a linear parameter in the copy, or the copied
    // layout could not place it.
    EXPECT_NE(nullptr, linear(static_cast<Widget*>(copy->getChildren()->objectAtIndex(0))));
}

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlack{0, 0, 0, 255};

/** The drawing of layouts: one point per pixel. */
class LayoutPictures : public SceneTestFixture {
protected:
    /** A layout filled with one colour. */
    static Layout* solid(const tsColorRGB8& color, float x, float y, float width, float height)
    {
        Layout* panel = Layout::create();
        panel->setSize(TSSize(width, height));
        panel->setPosition(TSPoint(x, y));
        panel->setBackGroundColorType(kLayoutBackGroundColorSolid);
        panel->setBackGroundColor(color);
        return panel;
    }

    // Points are in scene coordinates. Black stands for the empty scene as well as for layouts
    // filled with black, which the tests use so that just the red content shows where clipping let
    // it through.
    static void expectColors(const std::vector<TSPoint>& red, const std::vector<TSPoint>& black, const char* what)
    {
        for (const TSPoint& p : red)
            EXPECT_TRUE(rgbNear(int(p.x), int(p.y), kRed)) << what;
        for (const TSPoint& p : black)
            EXPECT_TRUE(rgbNear(int(p.x), int(p.y), kBlack)) << what;
    }
};

} // namespace

TEST_F(LayoutPictures, BackgroundColourAndGradientFillTheLayout)
{
    Layout* panel = solid(tsColorRGB8{255, 0, 0}, 100, 100, 200, 100);
    m_scene->addChild(panel);
    drawScene();
    // The layout covers x 100 to 300 and y 100 to 200; the probes lie one or two points on either
    // side of these edges.
    expectColors({{101, 101}, {298, 198}}, {{99, 150}, {302, 150}, {200, 202}}, "solid");

    panel->setBackGroundColorOpacity(128);
    panel->setBackGroundColor(tsColorRGB8{0, 255, 0});
    drawScene();
    // Green at opacity 128 over black gives 255 * 128 / 255 = 128.
    EXPECT_TRUE(rgbNear(200, 150, Pixel{0, 128, 0, 255}, 4));

    // Red at the top to green at the bottom.
    panel->setBackGroundColorOpacity(255);
    // Opacity is back at 255 first, because the gradient would otherwise come out at half
    // strength. Over 100 rows the colours change by about 2.55 a row, so the tolerance of 6 covers
    // the distance of a probe from the very end.
    panel->setBackGroundColorType(kLayoutBackGroundColorGradient);
    panel->setBackGroundColor(tsColorRGB8{255, 0, 0}, tsColorRGB8{0, 255, 0});
    drawScene();
    EXPECT_TRUE(rgbNear(200, 199, kRed, 6));
    EXPECT_TRUE(rgbNear(200, 100, kGreen, 6));
    EXPECT_TRUE(rgbNear(200, 150, Pixel{128, 128, 0, 255}, 6));

    panel->setBackGroundColorType(kLayoutBackGroundColorNone);
    // Asks the base class's version by name, which looks at plain child nodes. With the type set
    // to none, no node with tag -1 may remain.
    EXPECT_EQ(nullptr, panel->TSNode::getChildByTag(-1));
    drawScene();
    EXPECT_TRUE(rgbNear(200, 150, kBlack));
}

TEST_F(LayoutPictures, AClippingLayoutCutsItsSubtreeAtItsEdge)
{
    Layout* outer = solid(tsColorRGB8{0, 0, 0}, 100, 100, 300, 300);
    outer->setClippingEnabled(true);
    // Placed at -100 within a parent at 100, it covers 0 to 600 in the scene and reaches past the
    // clipping layout on all four sides.
    Layout* big = solid(tsColorRGB8{255, 0, 0}, -100, -100, 600, 600);
    outer->addChild(big);
    m_scene->addChild(outer);
    drawScene();
    expectColors({{102, 102}, {398, 398}}, {{98, 200}, {402, 200}, {200, 402}}, "one clipping layout");

    // Nested: both edges cut.
    Layout* inner = solid(tsColorRGB8{0, 0, 0}, 150, -50, 300, 200);
    inner->setClippingEnabled(true);
    // The parent's reference goes away with the removal, so one is held until the new parent has
    // taken its own.
    big->retain();
    big->removeFromParent();
    inner->addChild(big);
    big->release();
    outer->addChild(inner);
    drawScene();
    expectColors({{252, 102}, {398, 248}}, {{248, 200}, {300, 252}, {300, 98}, {420, 200}}, "nested");

    // Off again: nothing is cut.
    outer->setClippingEnabled(false);
    inner->setClippingEnabled(false);
    drawScene();
    // The red layout now starts at x 150 in the scene, so (140, 60) is black because nothing is
    // drawn there and not because of a cut.
    expectColors({{160, 60}, {600, 500}}, {{140, 60}}, "unclipped");
}

TEST_F(LayoutPictures, AClippingLayoutInsideAClippingNodeTakesTheNextStencilBit)
{
    // The node shows only a square at the lower left (to 320, 320); the
    // layout cuts at its edges inside it; a sibling drawn after the layout
    // is still cut by the node.
    TSClippingNode* node = TSClippingNode::create();
    node->setStencil(squareNode(0, 0, 320));
    // The layout spans x 100 to 500 and y 50 to 250, and the node ends at 320. So (450, 100) lies
    // inside the layout and must still be black, while the bar at y 260 to 300 shows from x 0,
    // which the layout's own clip would have cut at 100.
    Layout* panel = Layout::create();
    panel->setSize(TSSize(400, 200));
    panel->setPosition(TSPoint(100, 50));
    panel->setClippingEnabled(true);
    panel->addChild(solid(tsColorRGB8{255, 0, 0}, -50, -50, 640, 960));
    node->addChild(panel);
    node->addChild(colorLayer(tsColorRGBA8{255, 0, 0, 255}, 0, 260, 640, 40));
    m_scene->addChild(node);
    drawScene();
    expectColors({{102, 52}, {318, 248}, {10, 280}, {318, 280}},
                 {{98, 100}, {322, 100}, {450, 100}, {200, 252}, {322, 280}}, "layout in a clipping node");
    // After drawing, no stencil layer may still count as in use, or later clips would start from
    // the wrong bit.
    EXPECT_EQ(-1, TSStencilClip::currentLayer());
}

TEST_F(LayoutPictures, TheBackgroundImageIsCentredOrNineSlicedOverTheLayout)
{
    // 16 x 16 quadrants: red top left, green top right, blue bottom left, yellow bottom right.
    const std::string image = std::string(TESSERA_TEST_DATA_DIR) + "/textures/quadrants_16x16.png";
    const Pixel kBlue{0, 0, 255, 255};
    const Pixel kYellow{255, 255, 0, 255};
    Layout* panel = solid(tsColorRGB8{0, 0, 0}, 100, 100, 200, 100);
    panel->setBackGroundImage(image.c_str());
    m_scene->addChild(panel);
    drawScene();
    EXPECT_FLOAT_EQ(16, panel->getBackGroundImageTextureSize().width);
    // Centred on (200, 150), the 16 x 16 image covers x 192 to 208 and y 142 to 158. The probes
    // lie 6 points from the centre, one in each quadrant, and x 190 is just outside.
    EXPECT_TRUE(rgbNear(194, 156, kRed));
    EXPECT_TRUE(rgbNear(206, 156, kGreen));
    EXPECT_TRUE(rgbNear(194, 144, kBlue));
    EXPECT_TRUE(rgbNear(206, 144, kYellow));
    EXPECT_TRUE(rgbNear(190, 150, kBlack));

    // Nine-sliced it covers the layout, corners kept, and follows its size.
    panel->setBackGroundImageScale9Enabled(true);
    panel->setSize(TSSize(300, 100));
    drawScene();
    EXPECT_FLOAT_EQ(16, panel->getBackGroundImageTextureSize().height);
    for (const auto& check : std::vector<std::pair<TSPoint, Pixel>>{{{102, 198}, kRed},
                                                                    {{200, 198}, kRed},
                                                                    {{300, 198}, kGreen},
                                                                    {{398, 198}, kGreen},
                                                                    {{102, 102}, kBlue},
                                                                    {{398, 102}, kYellow},
                                                                    {{98, 150}, kBlack},
                                                                    {{402, 150}, kBlack}})
        EXPECT_TRUE(rgbNear(int(check.first.x), int(check.first.y), check.second));

    // A file that cannot be loaded leaves no image on show.
    panel->setBackGroundImage("missing.png");
    // Fails by the other route, as a sprite frame name instead of a file. The black seen
    // afterwards is the layout's own fill.
    panel->setBackGroundImage("missing-frame", kTextureResPlist);
    drawScene();
    EXPECT_TRUE(rgbNear(102, 198, kBlack));
    EXPECT_FLOAT_EQ(0, panel->getBackGroundImageTextureSize().width);
}

TEST_F(LayoutPictures, ClipsOfBothKindsNestAsDeepAsTheStencilHasBits)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // The counts of 8 and 9 levels below fit a stencil buffer of exactly 8 bits, one bit for each
    // level.
    ASSERT_EQ(8, bits);
    // Clipping nodes and clipping layouts in turn, each cutting to (100, 100)
    // - (300, 300) but the innermost, which cuts to (150, 150) - (200, 200).
    auto chain = [](int levels) {
        TSNode* content = colorLayer(tsColorRGBA8{255, 0, 0, 255}, 0, 0, 640, 960);
        // Builds from the inside out: each pass wraps what exists so far, so the last one, level
        // 1, is the outermost. Odd levels are nodes and even ones layouts, so the innermost is a
        // layout in a chain of 8 and a node in a chain of 9.
        for (int level = levels; level >= 1; --level) {
            const bool innermost = level == levels;
            TSNode* clip = nullptr;
            if (level % 2) {
                TSClippingNode* node = TSClippingNode::create();
                node->setStencil(innermost ? squareNode(150, 150, 50) : squareNode(100, 100, 200));
                clip = node;
            } else {
                Layout* panel = Layout::create();
                panel->setClippingEnabled(true);
                // The outer layouts stay at the origin so that they do not shift their content,
                // and cut at 0 to 300; the lower limit of 100 comes from the nodes' squares.
                panel->setSize(innermost ? TSSize(50, 50) : TSSize(300, 300));
                panel->setPosition(innermost ? TSPoint(150, 150) : TSPoint());
                clip = panel;
            }
            clip->addChild(content);
            content = clip;
        }
        return content;
    };
    m_scene->addChild(chain(8));
    drawScene();
    expectColors({{175, 175}}, {{120, 120}, {350, 350}}, "eight levels");

    m_scene->removeAllChildren();
    m_scene->addChild(chain(9));
    drawScene();
    // With all bits taken, the ninth clip has no effect and its content is drawn whole: (120,
    // 120), outside its small square, turns red. The eight outer clips still hold, so (350, 350)
    // stays black.
    expectColors({{175, 175}, {120, 120}}, {{350, 350}}, "the ninth level is not clipped");
}

TEST_F(LayoutTest, ThousandsOfLayoutsNestedInCodeFollowTheirRootsSize)
{
    // 7,000 layouts, each the only child of the one before and as large as it.
    constexpr int kLevels = 7000;
    Layout* root = Layout::create();
    Layout* parent = root;
    for (int level = 1; level < kLevels; ++level) {
        Layout* layout = Layout::create();
        layout->setSizeType(kSizePercent);
        // The full size of the parent in both directions, so the root's size must arrive unchanged
        // at the deepest layout.
        layout->setSizePercent(TSPoint(1, 1));
        parent->addChild(layout);
        parent = layout;
    }
    Layout* deepest = parent;

    // The size goes down the whole chain on a stack of 1 MiB, whatever its depth.
    runOnStackOf(1 << 20, [root] { root->setSize(TSSize(120, 80)); });
    EXPECT_FLOAT_EQ(120, deepest->getSize().width);
    EXPECT_FLOAT_EQ(80, deepest->getSize().height);

    // In a running tree as well.
    TSNode* stage = TSNode::create();
    stage->setContentSize(TSSize(400, 300));
    // Entered before the layouts are added, so that they join a tree that is already running.
    stage->onEnter();
    stage->addChild(root);
    root->setSize(TSSize(60, 50));
    // The stage is 400 x 300, so 60 x 50 shows that the chain follows its root and not the node
    // above it.
    EXPECT_FLOAT_EQ(60, deepest->getSize().width);
    EXPECT_FLOAT_EQ(50, deepest->getSize().height);
    stage->onExit();
    stage->removeAllChildren();
}
