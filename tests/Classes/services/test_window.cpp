// The game's window on a desktop: the size of the first window on a display,
// and a window resized by the user, through the program.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameProgram.h"
#include "services/PlatformWindow.h"
#include "textures/TSImage.h"

using namespace tessera_test;

TEST(FirstWindow, TheLargestScaleUpToTwoAtWhichTheScreenFitsTheUsableArea)
{
    const struct {
        int width, height;             // screen in points
        int usableWidth, usableHeight; // display pixels
        int frameWidth, frameHeight;   // the window's pixels at the chosen scale
    } cases[] = {
        {320, 480, 1920, 1160, 640, 960}, // fits at 2
        {320, 480, 2560, 1400, 640, 960}, // never above 2
        {320, 480, 1366, 740, 466, 699},  // a 768-pixel screen with a panel
        {320, 480, 1024, 768 - 24, 469, 704},
        {320, 480, 800, 600, 373, 560},  // height bounds, less the title bar
        {320, 480, 400, 1200, 400, 600}, // width bounds
        {320, 568, 1366, 740, 394, 699}, // a tall screen keeps its shape
        {480, 320, 1280, 400, 540, 360}, // a wide one too
        {320, 480, 0, 0, 1, 2},          // nothing usable: one pixel across
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.usableWidth) + "x" + std::to_string(c.usableHeight));
        const double scale = PlatformWindow::firstWindowScale(c.width, c.height, c.usableWidth, c.usableHeight);
        EXPECT_LE(scale, 2.0);
        EXPECT_EQ(std::lround(c.width * scale), c.frameWidth);
        EXPECT_EQ(std::lround(c.height * scale), c.frameHeight);
        if (c.usableWidth > 0) {
            EXPECT_LE(std::lround(c.height * scale), c.usableHeight - PlatformWindow::kTitleBarRoom);
        }
    }
}

namespace {

using Window = GameProgramTest;

/** Red and blue columns, two by two, the same on every row. */
std::string pairsOfColumns()
{
    std::string text;
    for (int row = 0; row < 10; ++row)
        text += "1133113311\n";
    return text;
}

/** The RGB of a picture's pixel, x from the left, y from the top. */
std::vector<int> rgb(tessera::TSImage& picture, int x, int y)
{
    const unsigned char* p = picture.getData() + (static_cast<size_t>(y) * picture.getWidth() + x) * 4;
    return {p[0], p[1], p[2]};
}

} // namespace

TEST_F(Window, AResizedWindowDrawsTheBoardOnItsNewFrameAndATapOnAStarSelectsIt)
{
    // 640 x 960 at the start: the fixed-width policy. At 600 x 720 that
    // would cut off the top, so the 320 x 480 points are shown whole at 1.5
    // pixels a point, 60 pixels in; the star resting at row 0, column 2,
    // (80, 66) in points, is drawn around pixel (180, 621).
    const std::string board = folder.write("board.txt", pairsOfColumns());
    const std::string shot = folder / "resized.png";
    const Outcome run =
        this->run({"--board", board, "--fixed-dt", "0.0166667", "--seed", "7", "--frames", "430", "--script",
                   script("resize.txt", "400 resize 600 720\n"
                                        "402 screenshot " +
                                            shot +
                                            "\n"
                                            "405 tap 80 66\n")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Journal::Entry& picture = run.line("app", "screenshot");
    EXPECT_EQ(value(picture, "width"), "600");
    EXPECT_EQ(value(picture, "height"), "720");

    auto* image = new tessera::TSImage();
    ASSERT_TRUE(image->initWithImageFileThreadSafe(shot.c_str()));
    ASSERT_EQ(image->getWidth(), 600);
    ASSERT_EQ(image->getHeight(), 720);
    // 12 points right of the star's centre (on its tile, off the star):
    // blue there, red a star to the left.
    const std::vector<int> blue = rgb(*image, 198, 621);
    const std::vector<int> red = rgb(*image, 150, 621);
    image->release();
    EXPECT_GT(blue[2], 200) << blue[0] << "," << blue[1] << "," << blue[2];
    EXPECT_LT(blue[0], 120);
    EXPECT_GT(red[0], 200) << red[0] << "," << red[1] << "," << red[2];
    EXPECT_LT(red[2], 130);

    // The tap lands on that star: its pair is selected.
    bool selected = false;
    for (const Journal::Entry* sound : run.lines("audio", "effect_play"))
        selected |= sound->frame == 405 && value(*sound, "name") == "select.mp3";
    EXPECT_TRUE(selected) << run.journalText;
}
