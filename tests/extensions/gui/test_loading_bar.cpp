#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputWidgetStage.h"
#include "gui/UILoadingBar.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera_test;

namespace {

const Pixel kRed{220, 40, 40, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kGreen{0, 255, 0, 255};

// The bar's row on the frame, and the bar's ends there: a 200-point bar
// centred on x = 320.
constexpr int kRow = 480;
constexpr int kLeft = 220;
constexpr int kRight = 419;

class LoadingBarTest : public InputWidgetStage {
protected:
    void SetUp() override
    {
        InputWidgetStage::SetUp();
        if (HasFatalFailure())
            return;
        // 100 x 10, red with a blue mark on its first five columns: the mark
        // shows which end of the image is where.
        cacheImage("bar.png", 100, 10, [](int x, int) { return x < 5 ? kBlue : kRed; });
        // 30 x 30 for nine slices: blue left caps, white centre, green right caps.
        cacheImage("bar9.png", 30, 30, [](int x, int) { return x < 10 ? kBlue : x < 20 ? kWhite : kGreen; });
    }

    /** A plain bar of the marked image, scaled to 200 x 20, centred on (320, 480). */
    LoadingBar* makeBar(LoadingBarType direction)
    {
        LoadingBar* bar = LoadingBar::create();
        bar->loadTexture("bar.png");
        bar->setIgnoreSize(false);
        bar->setSize(TSSize(200, 20));
        bar->setDirection(direction);
        return stage(bar, "bar", 320, 480);
    }

    /** The x of the pixels of the bar's row that are drawn (not black), drawn now. */
    std::vector<int> drawnPixels()
    {
        drawScene();
        std::vector<int> drawn;
        for (int x = 180; x < 460; ++x) {
            const Pixel p = readPixel(x, kRow);
            if (p.r > 10 || p.g > 10 || p.b > 10)
                drawn.push_back(x);
        }
        return drawn;
    }

    /** `count` x values from `first` on. */
    static std::vector<int> run(int first, int count)
    {
        std::vector<int> xs;
        for (int i = 0; i < count; ++i)
            xs.push_back(first + i);
        return xs;
    }
};

} // namespace

TEST_F(LoadingBarTest, APlainBarFillsExactlyItsPercentOfTheWidthFromEitherEnd)
{
    for (const LoadingBarType direction : {kLoadingBarTypeLeft, kLoadingBarTypeRight}) {
        LoadingBar* bar = makeBar(direction);
        for (const int percent : {100, 37, 0}) {
            SCOPED_TRACE("direction " + std::to_string(direction) + ", " + std::to_string(percent) + "%");
            bar->setPercent(percent);
            EXPECT_EQ(percent, bar->getPercent());
            const int width = 2 * percent; // of 200 points
            const int first = direction == kLoadingBarTypeLeft ? kLeft : kRight + 1 - width;
            EXPECT_EQ(run(first, width), drawnPixels());
            if (percent == 0)
                continue;
            // The image's first columns stay at the filling end: mirrored when filling from the right.
            const int filling = direction == kLoadingBarTypeLeft ? kLeft : kRight;
            const int other = direction == kLoadingBarTypeLeft ? first + width - 1 : first;
            EXPECT_TRUE(rgbNear(filling, kRow, kBlue));
            EXPECT_TRUE(rgbNear(other, kRow, kRed));
        }
        bar->removeFromParent();
    }
}

TEST_F(LoadingBarTest, ANineSliceBarStretchesToItsPercentWithBothCapsDrawn)
{
    for (const LoadingBarType direction : {kLoadingBarTypeLeft, kLoadingBarTypeRight}) {
        LoadingBar* bar = LoadingBar::create();
        bar->setScale9Enabled(true);
        bar->loadTexture("bar9.png");
        bar->setCapInsets(Rect(10, 10, 10, 10));
        bar->setSize(TSSize(200, 30));
        bar->setDirection(direction);
        stage(bar, "bar", 320, 480);
        for (const int percent : {100, 37}) {
            SCOPED_TRACE("direction " + std::to_string(direction) + ", " + std::to_string(percent) + "%");
            bar->setPercent(percent);
            const int width = 2 * percent;
            const int first = direction == kLoadingBarTypeLeft ? kLeft : kRight + 1 - width;
            EXPECT_EQ(run(first, width), drawnPixels());
            // The caps keep their 10 points; the centre is stretched over the rest.
            EXPECT_EQ(run(first, 10), pixelsOfColour(kRow, 180, 280, kBlue));
            EXPECT_EQ(run(first + width - 10, 10), pixelsOfColour(kRow, 180, 280, kGreen));
            EXPECT_TRUE(rgbNear(first + width / 2, kRow, kWhite));
        }
        bar->removeFromParent();
    }
}

TEST_F(LoadingBarTest, ThePercentIsTakenOnlyWithinRangeAndOnceTheBarHasALength)
{
    LoadingBar* bar = LoadingBar::create();
    bar->setPercent(50); // no image and no size: no length
    EXPECT_EQ(100, bar->getPercent());
    bar->loadTexture("bar.png");
    EXPECT_EQ(100.0f, bar->getSize().width); // the image's own size
    for (const int ignored : {-1, 101}) {
        bar->setPercent(ignored);
        EXPECT_EQ(100, bar->getPercent());
    }
    bar->setPercent(0);
    EXPECT_EQ(0, bar->getPercent());
}

TEST_F(LoadingBarTest, ANewImageShowsWholeUntilThePercentIsSetAndTheNineSliceSwitchKeepsThePercent)
{
    LoadingBar* bar = makeBar(kLoadingBarTypeLeft);
    bar->setPercent(30);
    EXPECT_EQ(run(kLeft, 60), drawnPixels());
    bar->loadTexture("bar.png");
    EXPECT_EQ(run(kLeft, 200), drawnPixels());

    bar->setScale9Enabled(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(run(kLeft, 60), drawnPixels());
    bar->setScale9Enabled(false);
    EXPECT_EQ(run(kLeft, 60), drawnPixels());
    EXPECT_TRUE(rgbNear(kLeft, kRow, kBlue));
}
