/*
 * Drives a slider with simulated touches and checks it in three ways: the percent it holds, the
 * events it sends and the pixels it draws. The fixture caches one flat-coloured image per slider
 * part, so a pixel's colour tells which part is on top there. The slider spans x 220 to 420 on the
 * stage, which makes 2 points one percent and lets each test turn a touch position into an
 * expected percent and ball position.
 */
#include <gtest/gtest.h>

#include <string>

#include "InputWidgetStage.h"
#include "gui/UISlider.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera_test;

namespace {

const Pixel kBar{90, 90, 90, 255};
const Pixel kProgress{250, 150, 0, 255};
const Pixel kBall{255, 255, 255, 255};
const Pixel kBallPressed{0, 0, 255, 255};
const Pixel kBallDisabled{0, 160, 0, 255};

class SliderTest : public InputWidgetStage {
protected:
    void SetUp() override
    {
        InputWidgetStage::SetUp();
        // A fatal failure in the base set-up only returns from that function, so without this
        // check the images would be cached on a stage that is not ready.
        if (HasFatalFailure())
            return;
        cacheImages({{"slider_bar.png", 200, 10, kBar},
                     {"slider_progress.png", 200, 10, kProgress},
                     {"ball.png", 10, 10, kBall},
                     {"ball_pressed.png", 10, 10, kBallPressed},
                     {"ball_disabled.png", 10, 10, kBallDisabled}});
    }

    /** A slider of the test images, as large as its 200 x 10 bar, centred on (320, 480), listened to. */
    Slider* makeSlider()
    {
        Slider* slider = Slider::create();
        slider->loadBarTexture("slider_bar.png");
        slider->loadProgressBarTexture("slider_progress.png");
        slider->loadBallTextures("ball.png", "ball_pressed.png", "ball_disabled.png");
        slider->addEventListener(&m_events, static_cast<SEL_SliderEvent>(&InputRecorder::onSlider));
        return stage(slider, "s", 320, 480);
    }

    /** The ball (10 points wide) of colour `ball` is drawn centred on x, the progress bar left of it, the bar right. */
    ::testing::AssertionResult ballAt(int x, Pixel ball)
    {
        drawScene();
        // The ball reaches 5 points to each side of x, so samples 6 points away fall just outside
        // it, on the bar or the progress bar.
        for (const auto& expected :
             {std::make_pair(x, ball), std::make_pair(x - 6, kProgress), std::make_pair(x + 6, kBar)}) {
            // Samples off the bar's 200 columns are skipped. With x at 220 the ball and the bar at
            // 226 are checked; with x at 420 only the progress at 414 is left.
            if (expected.first < 220 || expected.first > 419)
                continue;
            ::testing::AssertionResult result = rgbNear(expected.first, 480, expected.second);
            if (!result)
                return result;
        }
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(SliderTest, TheBallFollowsADragAndEveryTouchReportsThePercent)
{
    Slider* slider = makeSlider();
    EXPECT_EQ(200.0f, slider->getSize().width);
    EXPECT_TRUE(ballAt(220, kBall)); // at 0 percent: no progress drawn
    EXPECT_TRUE(rgbNear(230, 480, kBar));

    press(320, 480);
    EXPECT_EQ(50, slider->getPercent());
    EXPECT_TRUE(ballAt(320, kBallPressed));
    moveTo(370, 480);
    EXPECT_EQ(75, slider->getPercent());
    EXPECT_TRUE(ballAt(370, kBallPressed));
    moveTo(370, 520); // off the bar upwards: the same percent, reported again
    moveTo(600, 480); // past the right end: clamped
    EXPECT_EQ(100, slider->getPercent());
    EXPECT_TRUE(ballAt(420, kBallPressed));
    moveTo(100, 480);
    EXPECT_EQ(0, slider->getPercent());
    release(100, 480);
    // The press reports a percent right after "began", while the release adds only "ended" and no
    // further percent.
    EXPECT_EQ((Events{"s:began", "s:50", "s:75", "s:75", "s:100", "s:0", "s:ended"}), m_events.events);
    EXPECT_TRUE(ballAt(220, kBall));
}

TEST_F(SliderTest, ATapOnTheBarMovesTheBallThere)
{
    Slider* slider = makeSlider();
    // x of the tap on the frame, and the percent: the bar runs from 220 to 420.
    const std::pair<int, int> taps[] = {{240, 10}, {220, 0}, {221, 0}, {320, 50}, {419, 99}, {420, 100}};
    for (const auto& tapped : taps) {
        SCOPED_TRACE(tapped.first);
        m_events.events.clear();
        tap(static_cast<float>(tapped.first), 480);
        // Fractions are cut, not rounded: 221 is 0.5 percent along and gives 0, 419 is 99.5 and
        // gives 99.
        EXPECT_EQ(tapped.second, slider->getPercent());
        EXPECT_EQ((Events{"s:began", "s:" + std::to_string(tapped.second), "s:ended"}), m_events.events);
    }
    // The last tap left the ball at 420, where its own colour is not sampled; at 240 all three
    // samples lie on the bar.
    tap(240, 480);
    EXPECT_TRUE(ballAt(240, kBall));
    slider->setBright(false);
    EXPECT_TRUE(ballAt(240, kBallDisabled));
}

TEST_F(SliderTest, ASliderWithoutLengthStaysAtZeroPercent)
{
    Slider* slider = Slider::create();
    slider->addEventListener(&m_events, static_cast<SEL_SliderEvent>(&InputRecorder::onSlider));
    // Without this the width of 0 set next would give way to the size of the content.
    slider->setIgnoreSize(false);
    slider->setSize(TSSize(0, 40));
    stage(slider, "s", 320, 480);
    press(320, 480);
    moveTo(330, 480);
    release(330, 480);
    EXPECT_EQ(0, slider->getPercent());
    EXPECT_EQ((Events{"s:began", "s:0", "s:0", "s:ended"}), m_events.events);
}

TEST_F(SliderTest, SetPercentClampsAndTheNineSliceSwitchKeepsBallAndPercent)
{
    Slider* slider = makeSlider();
    slider->setPercent(150);
    EXPECT_EQ(100, slider->getPercent());
    EXPECT_TRUE(ballAt(420, kBall));
    slider->setPercent(-5);
    EXPECT_EQ(0, slider->getPercent());
    EXPECT_TRUE(m_events.events.empty()); // set by the program: no event

    slider->setPercent(40);
    slider->setSize(TSSize(200, 10)); // the size a nine-slice slider takes
    slider->setScale9Enabled(true);
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(40, slider->getPercent());
    // 40 percent of 200 points from the left end at 220 is x 300.
    EXPECT_TRUE(ballAt(300, kBall));
    slider->setScale9Enabled(false);
    EXPECT_TRUE(slider->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(ballAt(300, kBall));
}
