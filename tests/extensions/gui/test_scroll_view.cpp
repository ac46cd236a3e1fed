#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "WidgetStage.h"
#include "gui/UIButton.h"
#include "gui/UIListView.h"
#include "gui/UIScrollView.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera_test;

namespace {

/** Hears scroll events. */
class ScrollRecorder : public EventRecorder {
public:
    void onScroll(TSObject* sender, ScrollViewEventType type)
    {
        static const char* const kTypes[] = {"top",           "bottom",      "left",
                                             "right",         "scrolling",   "bounce top",
                                             "bounce bottom", "bounce left", "bounce right"};
        if (type != kScrollViewEventScrolling)
            record(sender, kTypes[type]);
        if (type == removeOn)
            static_cast<Widget*>(sender)->removeFromParent();
    }
    void onList(TSObject* sender, ListViewEventType type)
    {
        record(sender, (type == kListViewEventSelectedItemStart ? "start " : "end ") +
                           std::to_string(static_cast<ListView*>(sender)->getCurSelectedIndex()));
    }
    /** The event on which the view takes itself out of the tree (by then the tree's hold is its only one). */
    int removeOn = -1;
};

Widget* box(float width, float height)
{
    Widget* widget = Widget::create();
    widget->setIgnoreSize(false);
    widget->setSize(TSSize(width, height));
    return widget;
}

/** How often each counted widget laid itself out since the count was cleared. */
class LayoutCount {
public:
    void add(const Widget* widget) { ++m_passes[widget]; }
    void clear() { m_passes.clear(); }
    int total() const
    {
        int sum = 0;
        for (const auto& entry : m_passes)
            sum += entry.second;
        return sum;
    }
    int most() const
    {
        int most = 0;
        for (const auto& entry : m_passes)
            most = std::max(most, entry.second);
        return most;
    }

private:
    std::map<const Widget*, int> m_passes;
};

/** A widget kind that counts its size changes. */
template <class Kind>
class Counted : public Kind {
public:
    static Counted* make(LayoutCount& count)
    {
        auto* widget = new Counted();
        widget->init();
        widget->autorelease();
        widget->m_count = &count;
        return widget;
    }

protected:
    void onSizeChanged() override
    {
        if (m_count)
            m_count->add(this);
        Kind::onSizeChanged();
    }

private:
    LayoutCount* m_count = nullptr;
};

class ScrollViewTest : public WidgetStage {
protected:
    /** A 200 x 200 view with its lower-left corner at (100, 300), over content 600 high (or wide). */
    ScrollView* makeView(ScrollViewDir direction, bool bounce, ScrollView* view = nullptr)
    {
        if (!view)
            view = ScrollView::create();
        view->setName("view");
        view->setSize(TSSize(200, 200));
        view->setPosition(TSPoint(100, 300));
        view->setDirection(direction);
        view->setBounceEnabled(bounce);
        view->setInnerContainerSize(direction == kScrollDirHorizontal ? TSSize(600, 200) : TSSize(200, 600));
        view->addEventListener(&m_events, static_cast<SEL_ScrollViewEvent>(&ScrollRecorder::onScroll));
        m_group->addWidget(view);
        tick();
        return view;
    }

    /** A drag by (dx, dy) from the view's centre in `moves` moves, one frame apart, then the finger lifts. */
    void drag(float dx, float dy, int moves = 4)
    {
        press(200, 400);
        for (int step = 1; step <= moves; ++step) {
            tick();
            moveTo(200 + dx * step / moves, 400 + dy * step / moves);
        }
        release(200 + dx, 400 + dy);
    }

    static float top(ScrollView* view) { return view->getInnerContainer()->getTopInParent(); }
    static float bottom(ScrollView* view) { return view->getInnerContainer()->getBottomInParent(); }

    ScrollRecorder m_events;
};

} // namespace

TEST_F(ScrollViewTest, TheContentStartsAtTheTopAndStopsAtItsEdgesWithoutBounce)
{
    ScrollView* view = makeView(kScrollDirVertical, false);
    EXPECT_FLOAT_EQ(200, top(view));
    EXPECT_FLOAT_EQ(-400, bottom(view));

    drag(0, -50); // down, past the top
    EXPECT_FLOAT_EQ(200, top(view));
    EXPECT_EQ("view:top", m_events.events.back());

    m_events.events.clear();
    drag(0, 500, 10); // up, past the bottom
    EXPECT_FLOAT_EQ(0, bottom(view));
    EXPECT_EQ("view:bottom", m_events.events.back());

    // Content smaller than the view is raised to it and does not move.
    view->setInnerContainerSize(TSSize(200, 120));
    EXPECT_FLOAT_EQ(200, view->getInnerContainerSize().height);
    drag(0, 50);
    EXPECT_FLOAT_EQ(0, bottom(view));
    EXPECT_FLOAT_EQ(200, top(view));
}

TEST_F(ScrollViewTest, ContentPulledPastItsEndBouncesBackIn02Seconds)
{
    ScrollView* view = makeView(kScrollDirVertical, true);
    press(200, 400);
    tick();
    moveTo(200, 340); // 60 points down: the top edge comes 60 points inside
    EXPECT_FLOAT_EQ(140, top(view));
    tick();
    moveTo(200, 200); // at most a third of the view inside
    EXPECT_NEAR(200.0f * 2 / 3, top(view), 1e-3);
    m_events.events.clear();
    release(200, 200);
    EXPECT_EQ((Events{"view:top"}), m_events.events);

    int frames = 0;
    while (m_events.events.back() != "view:bounce top" && frames < 60) {
        tick();
        ++frames;
    }
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 13);
    EXPECT_FLOAT_EQ(200, top(view));
    ticks(10);
    EXPECT_FLOAT_EQ(200, top(view)); // no glide after the bounce
}

TEST_F(ScrollViewTest, AFlickGlidesSlowingBy1000PointsPerSecondSquaredAndStopsAtTheEdge)
{
    ScrollView* view = makeView(kScrollDirVertical, false);
    drag(0, 60, 6); // 60 points in 6 frames: 600 points per second
    EXPECT_FLOAT_EQ(-340, bottom(view));
    // d(t) = 600 t - 500 t^2 until the speed is 0 at t = 0.6 s (180 points),
    // give or take the last frame's step.
    for (int frame = 1; frame <= 35; ++frame) {
        tick();
        const float t = frame / 60.0f;
        ASSERT_NEAR(-340 + 600 * t - 500 * t * t, bottom(view), 0.01f) << frame;
    }
    ticks(2);
    const float rest = bottom(view);
    EXPECT_NEAR(-160, rest, 0.15f);
    ticks(10);
    EXPECT_FLOAT_EQ(rest, bottom(view));

    // A flick towards a near edge stops there.
    view->setInnerContainerSize(TSSize(200, 400));
    view->scrollToTop(0);
    ASSERT_FLOAT_EQ(-200, bottom(view));
    m_events.events.clear();
    drag(0, 60, 6);
    ticks(40);
    EXPECT_FLOAT_EQ(0, bottom(view));
    EXPECT_EQ("view:bottom", m_events.events.back());

    // A press held still, or inertia off: no glide.
    view->scrollToTop(0);
    view->setInertiaScrollEnabled(false);
    drag(0, 60, 6);
    ticks(10);
    EXPECT_FLOAT_EQ(-140, bottom(view));
}

TEST_F(ScrollViewTest, ScrollingToAPercentOrAnEdgeByCallLandsExactly)
{
    ScrollView* vertical = makeView(kScrollDirVertical, false);
    vertical->scrollToBottom(0.5f);
    ticks(29);
    EXPECT_LT(bottom(vertical), -1);
    ticks(2);
    EXPECT_FLOAT_EQ(0, bottom(vertical));
    vertical->scrollToPercentVertical(25, 0.3f);
    ticks(20);
    EXPECT_FLOAT_EQ(-300, bottom(vertical)); // a quarter of the 400 points of range down from the top
    vertical->scrollToTop(0);
    EXPECT_FLOAT_EQ(200, top(vertical));

    m_group->clear();
    ScrollView* horizontal = makeView(kScrollDirHorizontal, false);
    EXPECT_FLOAT_EQ(0, horizontal->getInnerContainer()->getLeftInParent());
    horizontal->scrollToRight(0.2f);
    ticks(14);
    EXPECT_FLOAT_EQ(200, horizontal->getInnerContainer()->getRightInParent());
    horizontal->scrollToPercentHorizontal(150, 0); // cut to 100
    EXPECT_FLOAT_EQ(200, horizontal->getInnerContainer()->getRightInParent());
    horizontal->scrollToLeft(0.1f);
    ticks(8);
    EXPECT_FLOAT_EQ(0, horizontal->getInnerContainer()->getLeftInParent());
}

TEST_F(ScrollViewTest, ContentAlmostAsLargeAsTheFloatRangeScrollsByCallAtTheTimeAsked)
{
    // Distances past the square root of the largest float: half-way down
    // content 3e38 high in half a second.
    ScrollView* view = makeView(kScrollDirBoth, false);
    view->setInnerContainerSize(TSSize(3e38f, 3e38f));
    const float start = bottom(view);
    view->scrollToPercentVertical(50, 0.5f);
    const float end = 0.5f * start;
    ticks(15);
    EXPECT_GT(bottom(view), start);
    EXPECT_LT(bottom(view), end) << "arrived after a quarter of a second";
    ticks(16);
    EXPECT_FLOAT_EQ(end, bottom(view));
    EXPECT_FLOAT_EQ(0, view->getInnerContainer()->getLeftInParent());
}

TEST_F(ScrollViewTest, AWobbleKeepsAChildButtonPressedAndASixPointDragScrollsInstead)
{
    ScrollView* view = makeView(kScrollDirVertical, false);
    view->scrollToBottom(0); // room to move down
    Button* button = Button::create();
    button->setIgnoreSize(false);
    button->setSize(TSSize(100, 100));
    button->setPosition(TSPoint(100, 100)); // the view's centre once at the bottom
    listen(button, "button");
    view->addChild(button);
    tick();

    press(200, 400);
    moveTo(203, 403); // 4.2 points
    EXPECT_TRUE(button->isFocused());
    EXPECT_FLOAT_EQ(0, bottom(view));
    release(203, 403);
    EXPECT_EQ((Events{"button:began", "button:moved", "button:ended"}), m_recorder.events);

    m_recorder.events.clear();
    press(200, 400);
    moveTo(200, 394);
    EXPECT_FALSE(button->isFocused());
    EXPECT_NEAR(-6, bottom(view), 1e-3);
    release(200, 394);
    EXPECT_EQ((Events{"button:began", "button:moved", "button:canceled"}), m_recorder.events);
}

TEST_F(ScrollViewTest, ListItemsStackWithTheGravityAndGapGivenAndFollowInsertsAndRemovals)
{
    ListView* list = ListView::create();
    list->setItemsMargin(10);
    list->setGravity(kListViewGravityRight);
    makeView(kScrollDirVertical, false, list);
    for (int i = 0; i < 3; ++i)
        list->pushBackCustomItem(box(80, 50));
    tick();
    Layout* inner = list->getInnerContainer();
    EXPECT_FLOAT_EQ(200, inner->getSize().height); // 170 raised to the view
    auto expectTops = [&](std::vector<float> tops) {
        ASSERT_EQ(tops.size(), list->getItems()->count());
        for (size_t i = 0; i < tops.size(); ++i) {
            Widget* item = list->getItem(static_cast<int>(i));
            EXPECT_FLOAT_EQ(tops[i], item->getTopInParent()) << i;
            EXPECT_FLOAT_EQ(200, item->getRightInParent()) << i;
        }
    };
    expectTops({200, 140, 80});

    list->insertCustomItem(box(80, 50), 1);
    list->pushBackCustomItem(box(80, 50));
    list->pushBackCustomItem(box(80, 50));
    tick();
    EXPECT_FLOAT_EQ(350, inner->getSize().height); // 6 items: the list scrolls
    expectTops({350, 290, 230, 170, 110, 50});

    // Removed items leave the list's bookkeeping and the rest close up.
    Widget* second = list->getItem(1);
    list->removeChild(second);
    list->removeItem(0);
    list->removeItem(17); // out of range: nothing
    tick();
    EXPECT_EQ(-1, list->getIndex(second));
    EXPECT_FLOAT_EQ(230, inner->getSize().height);
    expectTops({230, 170, 110, 50});
    EXPECT_EQ(4u, inner->getChildrenCount());

    // Left gravity, horizontal direction ignored for "both".
    list->setGravity(kListViewGravityLeft);
    list->setDirection(kScrollDirBoth);
    EXPECT_EQ(kScrollDirVertical, list->getDirection());
    tick();
    EXPECT_FLOAT_EQ(0, list->getItem(0)->getLeftInParent());
}

TEST_F(ScrollViewTest, TheSelectedIndexFollowsTapsOnItems)
{
    ListView* list = ListView::create();
    makeView(kScrollDirVertical, false, list);
    list->addEventListener(&m_events, static_cast<SEL_ListViewEvent>(&ScrollRecorder::onList));
    for (int i = 0; i < 4; ++i) {
        Button* button = Button::create();
        button->setIgnoreSize(false);
        button->setSize(TSSize(200, 50));
        list->pushBackCustomItem(button);
    }
    tick();
    // Item i covers y 500 - 50 i down to 450 - 50 i on the screen.
    for (int i : {2, 0, 3}) {
        m_events.events.clear();
        press(200, 475 - 50 * i);
        release(200, 475 - 50 * i);
        EXPECT_EQ(i, list->getCurSelectedIndex());
        EXPECT_EQ((Events{"view:start " + std::to_string(i), "view:end " + std::to_string(i)}), m_events.events);
    }
}

TEST_F(ScrollViewTest, AViewThatRemovesItselfWhileAChildIsDraggedLivesUntilTheTouchIsDone)
{
    struct Case {
        bool list;
        ScrollViewEventType removeOn;
        bool bounce;
        float dy; // the drag of the child, 20 points in 5 moves
    };
    const Case cases[] = {
        {false, kScrollViewEventScrolling, false, 20},
        {false, kScrollViewEventScrollToTop, true, -20}, // pulled past the top: the release bounces
        {true, kScrollViewEventScrolling, false, 20},
        {true, kScrollViewEventScrollToTop, true, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list ? "list" : "scroll") + " removed on " + std::to_string(c.removeOn));
        m_recorder.events.clear();
        m_events.events.clear();
        m_events.removeOn = -1;
        ScrollView* view = makeView(kScrollDirVertical, c.bounce, c.list ? ListView::create() : nullptr);
        Button* button = Button::create();
        button->setIgnoreSize(false);
        listen(button, "button");
        if (c.list) {
            button->setSize(TSSize(200, 50));
            static_cast<ListView*>(view)->pushBackCustomItem(button); // on the screen from y 450 to 500
        } else {
            button->setSize(TSSize(100, 100));
            button->setPosition(TSPoint(100, 500)); // around (200, 400) on the screen
            view->addChild(button);
        }
        tick(); // the tree holds the only references now
        m_events.removeOn = c.removeOn;
        const float y = c.list ? 475 : 400;
        press(200, y);
        for (int step = 1; step <= 5; ++step)
            moveTo(200, y + c.dy * step / 5);
        release(200, y + c.dy);
        auto* root = static_cast<TSNode*>(m_group->getChildren()->objectAtIndex(0)); // the group's root widget
        EXPECT_EQ(0u, root->getChildrenCount());
        ASSERT_FALSE(m_recorder.events.empty());
        EXPECT_EQ("button:began", m_recorder.events.front());
        EXPECT_EQ("button:canceled", m_recorder.events.back()); // the view took the drag over
        ticks(20);
        m_group->clear();
    }
}

TEST_F(ScrollViewTest, NestedViewsLayOutEachWidgetAFewTimesPerChange)
{
    // Scroll and list views by turns, each the only child of the one above
    // and as large as it, with a box at the bottom.
    LayoutCount count;
    const auto nest = [&](int levels) {
        ScrollView* root = Counted<ScrollView>::make(count);
        root->setSize(TSSize(200, 200));
        root->setPosition(TSPoint(100, 100));
        ScrollView* parent = root;
        for (int level = 1; level < levels; ++level) {
            ScrollView* view = level % 2 ? static_cast<ScrollView*>(Counted<ListView>::make(count))
                                         : static_cast<ScrollView*>(Counted<ScrollView>::make(count));
            view->setSizeType(kSizePercent);
            view->setSizePercent(TSPoint(1, 1));
            if (auto* list = dynamic_cast<ListView*>(parent))
                list->pushBackCustomItem(view);
            else
                parent->addChild(view);
            parent = view;
        }
        Widget* leaf = Counted<Widget>::make(count);
        leaf->setIgnoreSize(false);
        leaf->setSize(TSSize(10, 10));
        parent->addChild(leaf);
        return root;
    };
    struct Passes {
        int shown, shownMost, changed, changedMost;
    };
    const auto measure = [&](int levels) {
        ScrollView* root = nest(levels);
        count.clear();
        m_group->addWidget(root);
        tick();
        Passes passes{count.total(), count.most(), 0, 0};
        count.clear();
        root->setSize(TSSize(260, 240));
        tick();
        passes.changed = count.total();
        passes.changedMost = count.most();
        m_group->clear();
        return passes;
    };
    const Passes twelve = measure(12);
    RecordProperty("passes_12", twelve.shown);
    ASSERT_LE(twelve.shownMost, 4);
    ASSERT_LE(twelve.changedMost, 4);
    const Passes twentyFour = measure(24);
    RecordProperty("passes_24", twentyFour.shown);
    EXPECT_LE(twentyFour.shownMost, 4);
    EXPECT_LE(twentyFour.changedMost, 4);
    // Twice the levels, about twice the work.
    EXPECT_LE(twentyFour.shown, 5 * twelve.shown / 2);
    EXPECT_LE(twentyFour.changed, 5 * twelve.changed / 2);
}
