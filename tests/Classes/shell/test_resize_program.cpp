// A window resized during play: the play scene and the dialog open over it
// are laid out again for the new size as a launch at that size lays them out
// (where their nodes lie, the ad band's height in pixels, the screenshots'
// pixels), in a window on a display (SDL's X11 driver under a virtual X
// server of the test's own) and headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameProgram.h"
#include "GameStateFiles.h"
#include "LayoutTestSupport.h"
#include "TestHttpServer.h"
#include "textures/TSImage.h"

// Last: X's headers define macros with everyday names.
#include "DisplayTestSupport.h"

namespace {

using namespace tessera_test;
using displaytest::VirtualDisplay;

/** Red and blue columns, two by two, the same on every row. */
std::string pairsOfColumns()
{
    std::string text;
    for (int row = 0; row < 10; ++row)
        text += "1133113311\n";
    return text;
}

/** A picture read back from a screenshot file; empty when it does not read. */
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // the top row first

    explicit Picture(const std::string& path)
    {
        auto* image = new tessera::TSImage();
        if (image->initWithImageFileThreadSafe(path.c_str())) {
            width = image->getWidth();
            height = image->getHeight();
            rgba.assign(image->getData(), image->getData() + static_cast<size_t>(width) * height * 4);
        }
        image->release();
    }
    const unsigned char* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }

    /** The share of the pixels that differ from `other`'s by more than 24 in a colour; 1 for another size. */
    double differingShare(const Picture& other) const
    {
        if (other.width != width || other.height != height || rgba.empty())
            return 1.0;
        size_t differing = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(rgba[i + c] - other.rgba[i + c]) > 24) {
                    ++differing;
                    break;
                }
        return static_cast<double>(differing) / (static_cast<double>(rgba.size()) / 4);
    }

    /** How many rows up from the bottom the ad band's grey reaches at both sides. */
    int bandRows() const
    {
        const auto grey = [this](int x, int y) {
            const unsigned char* p = at(x, y);
            return std::abs(p[0] - 128) <= 3 && std::abs(p[1] - 128) <= 3 && std::abs(p[2] - 128) <= 3;
        };
        int rows = 0;
        while (rows < height && grey(2, height - 1 - rows) && grey(width - 3, height - 1 - rows))
            ++rows;
        return rows;
    }
};

/** The differences of two layout lines: each node's group, kind, frame and box (within half a point). */
std::string layoutDifferences(const Journal::Entry& resized, const Journal::Entry& launched)
{
    std::string found;
    if (value(resized, "size") != value(launched, "size"))
        found += "size " + value(resized, "size") + " against " + value(launched, "size") + "\n";
    const std::vector<layouttest::Box> a = layouttest::boxes(value(resized, "nodes"));
    const std::vector<layouttest::Box> b = layouttest::boxes(value(launched, "nodes"));
    if (a.size() != b.size())
        found += std::to_string(a.size()) + " nodes against " + std::to_string(b.size()) + "\n";
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i].group != b[i].group || a[i].frame != b[i].frame || !a[i].contains(b[i], 0.5f) ||
            !b[i].contains(a[i], 0.5f))
            found += a[i].text() + " against " + b[i].text() + "\n";
    return found;
}

class ResizedWindow : public GameProgramTest {
protected:
    /**
     * The program in a window of `size` points at 2 pixels a point (the
     * play scene's item hint gone, so that nothing moves there at rest),
     * running `steps` (one command a line, its frame first); the writable
     * folder is new for each run.
     */
    Outcome launch(const std::string& size, const std::string& steps, std::vector<std::string> arguments = {},
                   const std::map<std::string, std::string>& environment = {})
    {
        std::filesystem::remove_all(folder / "data");
        editState(folder / "data", [](VariableBank& bank) { bank.setIsToolUsed(true); });
        arguments.insert(arguments.end(), {"--size", size, "--scale", "2", "--fixed-dt", "0.0166667", "--seed",
                                           "3", "--script", script("steps.txt", steps)});
        return run(arguments, environment);
    }

    /** A game on the pairs board, as launch does. */
    Outcome play(const std::string& size, const std::string& steps, std::vector<std::string> arguments = {},
                 const std::map<std::string, std::string>& environment = {})
    {
        arguments.insert(arguments.end(), {"--board", board});
        return launch(size, steps, arguments, environment);
    }

    /** Where a run's layout lines differ from another's, line by line. */
    static void expectSameLayouts(const Outcome& resized, const Outcome& launched)
    {
        const auto a = resized.lines("app", "layout");
        const auto b = launched.lines("app", "layout");
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(layoutDifferences(*a[i], *b[i]), "") << "layout " << i;
    }

    const std::string board = folder.write("board.txt", pairsOfColumns());
};

// The window becomes 660 x 1100 pixels during the level's intro, as the
// banners pass and before the stars fall in, then 700 x 1400 with the pause
// dialog open over the board at rest (with a display an interstitial ad
// stays over it until a tap); the dialog and then the play scene alone are
// read.
std::string steps(const std::string& dir, bool resize)
{
    std::string text;
    if (resize)
        text += "100 resize 660 1100\n"
                "101 await game relayout\n";
    text += "400 key back\n"
            "420 tap 160 20\n";
    if (resize)
        text += "430 resize 700 1400\n"
                "431 await game relayout 2\n";
    return text +
           "460 layout\n"
           "461 screenshot " +
           dir +
           "pause.png\n"
           "470 key back\n"
           "520 layout\n"
           "521 screenshot " +
           dir +
           "play.png\n"
           "522 quit\n";
}

} // namespace

TEST_F(ResizedWindow, OnADisplayThePlaySceneAndItsDialogAreLaidOutAsALaunchAtTheNewSize)
{
    VirtualDisplay display(folder);
    if (display.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    headless = false;
    const std::map<std::string, std::string> x11 = {{"DISPLAY", display.name()}, {"SDL_VIDEODRIVER", "x11"}};
    std::filesystem::create_directories(folder / "resized");
    std::filesystem::create_directories(folder / "launched");
    // 640 x 960 pixels, at last made 700 x 1400: the design becomes 320 x 640
    // points, as at a launch on a screen of 350 x 700 points at 2 pixels a point.
    const Outcome resized = play("320x480", steps(folder / "resized/", true), {}, x11);
    ASSERT_EQ(resized.status, 0) << resized.err;
    const Outcome launched = play("350x700", steps(folder / "launched/", false), {}, x11);
    ASSERT_EQ(launched.status, 0) << launched.err;
    EXPECT_EQ(value(*resized.lines("game", "relayout").back(), "design_height"), "640");

    expectSameLayouts(resized, launched);
    // The band: 50 points of a 700-point screen, as the launch lays it out.
    const Journal::Entry& band = *resized.lines("adclient", "banner_frame").back();
    const Journal::Entry& launchBand = *launched.lines("adclient", "banner_frame").back();
    for (const char* key : {"x", "y", "width", "height"})
        EXPECT_EQ(value(band, key), value(launchBand, key)) << key;
    for (const char* shot : {"pause.png", "play.png"}) {
        SCOPED_TRACE(shot);
        const Picture a(folder / "resized/" + shot);
        const Picture b(folder / "launched/" + shot);
        ASSERT_EQ(a.width, 700);
        ASSERT_EQ(a.height, 1400);
        EXPECT_EQ(a.bandRows(), 100);
        EXPECT_EQ(b.bandRows(), 100);
        EXPECT_LT(a.differingShare(b), 0.002);
    }
}

TEST_F(ResizedWindow, HeadlessAScreenshotShowsTheWholeNewFrameLaidOutAsALaunchAtThatSize)
{
    // In Chinese: the ad band is the mediation client's.
    std::filesystem::create_directories(folder / "resized");
    std::filesystem::create_directories(folder / "launched");
    const Outcome resized = play("320x480", steps(folder / "resized/", true), {"--lang", "zh"});
    ASSERT_EQ(resized.status, 0) << resized.err;
    const Outcome launched = play("350x700", steps(folder / "launched/", false), {"--lang", "zh"});
    ASSERT_EQ(launched.status, 0) << launched.err;
    expectSameLayouts(resized, launched);
    EXPECT_EQ(value(*resized.lines("adclient", "banner_frame").back(), "frame"),
              value(*launched.lines("adclient", "banner_frame").back(), "frame"));
    for (const char* shot : {"pause.png", "play.png"}) {
        SCOPED_TRACE(shot);
        const Picture a(folder / "resized/" + shot);
        ASSERT_EQ(a.width, 700);
        ASSERT_EQ(a.height, 1400);
        EXPECT_LT(a.differingShare(Picture(folder / "launched/" + shot)), 0.002);
    }
}

TEST_F(ResizedWindow, TheMenuAndItsDialogsAreLaidOutAsALaunchAtTheNewSize)
{
    // The level scores open over the menu on 640 x 960 pixels, which become
    // 700 x 1400; they close, the window goes back to 640 x 960, the help
    // opens and the window becomes 700 x 1400 again. Beside it, the same on
    // a screen of 350 x 700 points from the start: its buttons stand 80
    // points higher.
    const Outcome resized = launch("320x480", "10 tap 160 80\n"
                                              "60 resize 700 1400\n"
                                              "90 layout\n"
                                              "100 tap 292 513\n"
                                              "130 resize 640 960\n"
                                              "140 tap 40 225\n"
                                              "180 tap 144 285\n"
                                              "230 resize 700 1400\n"
                                              "260 layout\n"
                                              "261 quit\n");
    ASSERT_EQ(resized.status, 0) << resized.err;
    const Outcome launched = launch("350x700", "10 tap 160 160\n"
                                               "90 layout\n"
                                               "100 tap 292 513\n"
                                               "140 tap 40 305\n"
                                               "180 tap 144 365\n"
                                               "260 layout\n"
                                               "261 quit\n");
    ASSERT_EQ(launched.status, 0) << launched.err;
    ASSERT_EQ(resized.lines("game", "relayout").size(), 3u);
    ASSERT_EQ(resized.lines("game", "dialog_shown").size(), 2u);
    expectSameLayouts(resized, launched);
}

TEST_F(ResizedWindow, TheDailyBonusAmountRisesFromTodaysButtonAsAtALaunchAtTheNewSize)
{
    // The first day's bonus open on 640 x 960 pixels, which become 700 x
    // 1400 before today's reward is taken or while its amount shows; beside
    // it, the same on a screen of 350 x 700 points from the start, whose
    // buttons stand 80 points higher. The amount's plate sits on today's
    // button, wherever the window's changes have put it.
    TestHttpServer server;
    std::string error;
    ASSERT_TRUE(server.start({}, &error)) << error; // today's date
    // Today's reward taken at frame 40 and read 40 frames later, its amount
    // risen and not yet flying off with the dialog.
    const struct {
        const char* name;
        std::string size;
        std::string steps;
    } runs[] = {
        {"a launch at 350 x 700 points", "350x700", "40 tap 51 385\n"},
        {"made taller before the tap", "320x480", "10 resize 700 1400\n11 await game relayout\n40 tap 51 385\n"},
        {"made taller while the amount shows", "320x480",
         "40 tap 51 305\n50 resize 700 1400\n51 await game relayout\n"},
    };
    std::vector<Outcome> outcomes;
    for (const auto& r : runs) {
        outcomes.push_back(launch(r.size, "0 await game daily_date\n" + r.steps + "80 layout\n81 quit\n",
                                  {"--server", server.root()}));
        ASSERT_EQ(outcomes.back().status, 0) << outcomes.back().err;
        ASSERT_EQ(outcomes.back().lines("game", "daily_bonus").size(), 1u) << r.name;
        ASSERT_EQ(outcomes.back().lines("app", "layout").size(), 1u) << r.name;
    }
    // The plate and today's button: the plate's middle on the button's.
    const std::vector<layouttest::Box> launched =
        layouttest::boxes(value(outcomes[0].line("app", "layout"), "nodes"));
    const auto find = [](const std::vector<layouttest::Box>& all, const char* frame) {
        const auto found = std::find_if(all.begin(), all.end(),
                                        [frame](const layouttest::Box& box) { return box.frame == frame; });
        return found == all.end() ? layouttest::Box() : *found;
    };
    const layouttest::Box today = find(launched, "btn_today.png");
    const layouttest::Box plate = find(launched, "bg_amount.png");
    ASSERT_GT(plate.height(), 0.0f) << value(outcomes[0].line("app", "layout"), "nodes");
    EXPECT_NEAR((plate.bottom + plate.top) / 2, (today.bottom + today.top) / 2 + 24.0f, 0.5f) << plate.text();
    for (size_t i = 1; i < outcomes.size(); ++i) {
        SCOPED_TRACE(runs[i].name);
        EXPECT_EQ(layoutDifferences(outcomes[i].line("app", "layout"), outcomes[0].line("app", "layout")), "");
    }
}
