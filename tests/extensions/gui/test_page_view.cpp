#include <gtest/gtest.h>

#include <string>

#include "WidgetStage.h"
#include "gui/UIButton.h"
#include "gui/UILayout.h"
#include "gui/UIPageView.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera_test;

namespace {

const Pixel kPageColors[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};

/** Hears page turns, with the page reached at each. */
class TurnRecorder : public EventRecorder {
public:
    void onTurn(TSObject* sender, PageViewEventType)
    {
        record(sender, "turned to " + std::to_string(static_cast<PageView*>(sender)->getCurPageIndex()));
    }
};

class PageViewTest : public WidgetStage {
protected:
    // The view: 300 x 200 with its lower-left corner at (100, 300).
    static constexpr float kLeft = 100;
    static constexpr float kBottom = 300;
    static constexpr float kWidth = 300;

    void SetUp() override
    {
        WidgetStage::SetUp();
        if (HasFatalFailure())
            return;
        m_view = PageView::create();
        m_view->setName("pages");
        m_view->setSize(TSSize(kWidth, 200));
        m_view->setPosition(TSPoint(kLeft, kBottom));
        m_view->addEventListener(&m_turns, static_cast<SEL_PageViewEvent>(&TurnRecorder::onTurn));
        for (const Pixel& color : kPageColors) {
            Layout* page = Layout::create();
            page->setSize(TSSize(50, 50)); // takes the view's size
            page->setBackGroundColorType(kLayoutBackGroundColorSolid);
            page->setBackGroundColor(tsColorRGB8{color.r, color.g, color.b});
            m_view->addPage(page);
        }
        m_group->addWidget(m_view);
        tick();
    }

    Layout* page(int index) { return static_cast<Layout*>(m_view->getPages()->objectAtIndex(index)); }

    /** A drag from (x, y) by dx, dy in four moves, one frame apart, then the finger lifts. */
    void drag(float x, float y, float dx, float dy)
    {
        press(x, y);
        for (int step = 1; step <= 4; ++step) {
            tick();
            moveTo(x + dx * step / 4, y + dy * step / 4);
        }
        release(x + dx, y + dy);
    }

    /** Frames until the next turn is heard (at most 60). */
    int ticksToTurn()
    {
        const size_t heard = m_turns.events.size();
        for (int count = 1; count <= 60; ++count) {
            tick();
            if (m_turns.events.size() > heard)
                return count;
        }
        return -1;
    }

    /** The view shows the page of that colour. */
    ::testing::AssertionResult shows(int index)
    {
        drawScene();
        return rgbNear(static_cast<int>(kLeft + 150), static_cast<int>(kBottom + 100), kPageColors[index]);
    }

    PageView* m_view = nullptr;
    TurnRecorder m_turns;
};

} // namespace

TEST_F(PageViewTest, PagesTakeTheViewsSizeAndStandSideBySide)
{
    ASSERT_EQ(3u, m_view->getPages()->count());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(kWidth, page(i)->getSize().width);
        EXPECT_FLOAT_EQ(200, page(i)->getSize().height);
        EXPECT_FLOAT_EQ(kWidth * i, page(i)->getPosition().x);
    }
    EXPECT_EQ(0, m_view->getCurPageIndex());
    EXPECT_TRUE(shows(0));
    drawScene();
    EXPECT_TRUE(rgbNear(static_cast<int>(kLeft + kWidth + 10), 400, Pixel{0, 0, 0, 255})); // clipped

    m_view->addPage(nullptr);
    m_view->addPage(page(1)); // already in
    EXPECT_EQ(3u, m_view->getPages()->count());
}

TEST_F(PageViewTest, ADragPastHalfAPageTurnsItIn02SecondsWithOneEventAndJustUnderSpringsBack)
{
    struct Case {
        float dx;
        int page;
    };
    // Half the view is 150 points.
    for (const Case& c : {Case{-160, 1}, Case{-140, 1}, Case{-200, 2}, Case{140, 2}, Case{160, 1}}) {
        SCOPED_TRACE(c.dx);
        m_turns.events.clear();
        drag(250, 400, c.dx, 0);
        const int frames = ticksToTurn();
        EXPECT_GE(frames, 12); // 0.2 s at 60 frames a second
        EXPECT_LE(frames, 13);
        EXPECT_EQ((Events{"pages:turned to " + std::to_string(c.page)}), m_turns.events);
        EXPECT_EQ(c.page, m_view->getCurPageIndex());
        EXPECT_FLOAT_EQ(0, page(c.page)->getPosition().x);
        ticks(20);
        EXPECT_EQ(1u, m_turns.events.size());
        EXPECT_TRUE(shows(c.page));
    }
}

TEST_F(PageViewTest, TheFirstAndLastPagesDoNotTurnPastTheirEnds)
{
    press(250, 400);
    tick();
    moveTo(350, 400);
    EXPECT_FLOAT_EQ(0, page(0)->getPosition().x); // the first page's left edge stays
    release(350, 400);
    EXPECT_GT(ticksToTurn(), 0);
    EXPECT_EQ(0, m_view->getCurPageIndex());

    m_view->scrollToPage(2);
    EXPECT_GT(ticksToTurn(), 0);
    m_turns.events.clear();
    press(250, 400);
    tick();
    moveTo(50, 400);
    EXPECT_FLOAT_EQ(0, page(2)->getPosition().x); // the last page's right edge stays
    release(50, 400);
    EXPECT_GT(ticksToTurn(), 0);
    EXPECT_EQ((Events{"pages:turned to 2"}), m_turns.events);
    EXPECT_TRUE(shows(2));

    m_view->scrollToPage(3); // out of range: ignored
    m_view->scrollToPage(-1);
    EXPECT_EQ(-1, ticksToTurn());
}

TEST_F(PageViewTest, AWobbleKeepsAButtonOnAPagePressedAndASidewaysDragTakesOver)
{
    Button* button = Button::create();
    button->setIgnoreSize(false);
    button->setSize(TSSize(80, 80));
    button->setPosition(TSPoint(150, 100)); // the page's centre
    listen(button, "button");
    page(0)->addChild(button);
    tick();

    // 4 points sideways and 8 up and down: the button stays pressed, the pages stay.
    press(250, 400);
    moveTo(254, 400);
    moveTo(250, 408);
    moveTo(246, 392);
    EXPECT_TRUE(button->isFocused());
    EXPECT_FLOAT_EQ(0, page(0)->getPosition().x);
    release(250, 400);
    EXPECT_EQ((Events{"button:began", "button:moved", "button:moved", "button:moved", "button:ended"}),
              m_recorder.events);

    // 6 points sideways: the button lets go and the pages follow the finger.
    m_recorder.events.clear();
    press(250, 400);
    moveTo(244, 400);
    EXPECT_FALSE(button->isFocused());
    EXPECT_FLOAT_EQ(-6, page(0)->getPosition().x);
    moveTo(230, 400);
    EXPECT_FLOAT_EQ(-20, page(0)->getPosition().x);
    release(230, 400);
    EXPECT_EQ((Events{"button:began", "button:moved", "button:moved", "button:canceled"}), m_recorder.events);
    EXPECT_GT(ticksToTurn(), 0);
    EXPECT_EQ(0, m_view->getCurPageIndex());
    EXPECT_FLOAT_EQ(0, page(0)->getPosition().x);
}

TEST_F(PageViewTest, RemovingPagesKeepsTheCurrentIndexOnAPage)
{
    m_view->scrollToPage(2);
    ASSERT_GT(ticksToTurn(), 0);

    // The page shown goes: its neighbour takes its place.
    m_view->removeChild(page(2));
    EXPECT_EQ(2u, m_view->getPages()->count());
    EXPECT_EQ(1, m_view->getCurPageIndex());
    EXPECT_FLOAT_EQ(0, page(1)->getPosition().x);
    EXPECT_TRUE(shows(1));
    // The new last page stops a drag to the left.
    drag(250, 400, -200, 0);
    EXPECT_GT(ticksToTurn(), 0);
    EXPECT_EQ(1, m_view->getCurPageIndex());
    EXPECT_TRUE(shows(1));

    // A page before the one shown goes: the same page stays shown.
    m_view->removeChild(page(0));
    EXPECT_EQ(0, m_view->getCurPageIndex());
    EXPECT_TRUE(shows(1));

    m_view->removeAllChildren();
    EXPECT_EQ(0, m_view->getCurPageIndex());
    drag(250, 400, -200, 0); // nothing to turn
    EXPECT_EQ(-1, ticksToTurn());
}
