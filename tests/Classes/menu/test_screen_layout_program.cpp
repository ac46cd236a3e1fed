// Every screen a player reads, in each language the game has texts for, at one
// and two pixels a point: its buttons lie on the screen, its texts on the plate
// or panel under them with a margin (on a shaped plate, a title ribbon, a pill
// button, the coin count's button, within its face, and nothing drawn across
// them), and no two of its texts or buttons lie on each other (a text wholly
// on a button is its caption). Read from the program's layout lines, which
// the script asks for on each screen; the play scene is read with a
// five-digit and a six-digit coin count. A screen is laid out up to the top
// edge of the window, also after the window was made taller during the run
// (the menu with the rating prompt, the play scene with its dialogs, the
// daily bonus and the menu it goes back to).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DialogProgramSupport.h"
#include "LayoutTestSupport.h"
#include "TestHttpServer.h"
#include "state/GameUtilities.h"

namespace {

using namespace dialogtest;
using namespace layouttest;
using tessera_test::GameProgramTest;
using tessera_test::TestHttpServer;

/**
 * The part of a plate that its text may use, by the plate's frame: the
 * frame's size and how far that part lies inside each of its edges (left,
 * bottom, right, top), in points of the frame: a title ribbon without its
 * tails and rounded ends, a pill button without its rounded ends, the coin
 * button between its coin and its "+", the daily bonus's amount plate right
 * of its coin.
 */
struct Face {
    const char* frame;
    float width, height, left, bottom, right, top;
};
const Face kFaces[] = {
    {"pop_title.png", 200, 44, 21, 4, 21, 3},     {"bg_title_win.png", 200, 44, 21, 4, 21, 3},
    {"bg_title_over.png", 200, 44, 21, 4, 21, 3}, {"bg_title.png", 200, 44, 21, 4, 21, 3},
    {"btn_common.png", 150, 50, 13, 3, 13, 2},    {"screenbtncoin.png", 96, 28, 25, 3, 22, 3},
    {"bg_amount.png", 110, 36, 32, 4, 10, 3},
};
// How far a text keeps inside the face of its plate.
const float kMargin = 1.0f;

/** The face of a plate drawn from a frame of kFaces, scaled with it; null for any other box. */
std::unique_ptr<Box> faceOf(const Box& plate)
{
    for (const Face& face : kFaces) {
        if (plate.frame != face.frame)
            continue;
        const float sx = plate.width() / face.width;
        const float sy = plate.height() / face.height;
        auto inner = std::make_unique<Box>(plate);
        inner->left += face.left * sx;
        inner->right -= face.right * sx;
        inner->bottom += face.bottom * sy;
        inner->top -= face.top * sy;
        return inner;
    }
    return nullptr;
}

/** What is wrong with one screen's layout; empty when nothing. */
std::vector<std::string> faults(const std::string& size, const std::string& nodes)
{
    float width = 0.0f, height = 0.0f;
    std::sscanf(size.c_str(), "%fx%f", &width, &height);
    const std::vector<Box> all = boxes(nodes);
    const Box screen{0, 'p', 0.0f, 0.0f, width, height, {}};
    std::vector<std::string> found;
    // The screen is laid out up to its top edge (the backdrop, the best score
    // or the HUD hang from there): its highest image or button on it comes
    // within 5 points of it.
    float highest = 0.0f;
    for (const Box& box : all)
        if (box.kind != 'l' && screen.overlaps(box))
            highest = std::max(highest, std::min(box.top, height));
    if (highest < height - 5.0f)
        found.push_back("nothing reaches the top edge: the highest image or button ends at " +
                        std::to_string(std::lround(highest)));
    for (size_t i = 0; i < all.size(); ++i) {
        const Box& box = all[i];
        if (box.kind == 'b' && !screen.contains(box, 0.5f))
            found.push_back("button off the screen: " + box.text());
        // A text wholly off the screen (a banner waiting for its turn) is not read.
        if (box.kind != 'l' || !screen.overlaps(box))
            continue;
        // The plate a text sits on: the smallest image or button of its dialog
        // drawn before it, under its middle and clearly larger than the text (a
        // text over the board's stars sits on no plate, nor does one under a
        // badge).
        const Box* plate = nullptr;
        for (size_t j = 0; j < i; ++j) {
            const Box& under = all[j];
            if (under.kind != 'l' && under.group == box.group && under.holdsCentreOf(box) &&
                under.area() >= 1.5f * box.area() && (!plate || under.area() < plate->area()))
                plate = &under;
        }
        if (plate && !plate->contains(box, -kMargin))
            found.push_back("text " + box.text() + " off its plate " + plate->text());
        // A plate of its own (not a background) lies wholly on the screen.
        if (plate && plate->area() < screen.area() / 4 && !screen.contains(*plate, 0.5f))
            found.push_back("plate off the screen: " + plate->text());
        // A shaped plate under the text's middle: the text keeps to its face,
        // and no image drawn over the plate crosses the text (a stamp, a badge).
        for (size_t j = 0; j < i; ++j) {
            const Box& shaped = all[j];
            const auto face = shaped.kind != 'l' && shaped.group == box.group && shaped.holdsCentreOf(box)
                                  ? faceOf(shaped)
                                  : nullptr;
            if (!face)
                continue;
            if (!face->contains(box, -kMargin))
                found.push_back("text " + box.text() + " off the face " + face->text() + " of " + shaped.text());
            for (size_t k = j + 1; k < all.size(); ++k)
                if (all[k].kind == 'p' && all[k].group == box.group && all[k].overlaps(box))
                    found.push_back("text " + box.text() + " crossed by " + all[k].text());
        }
    }
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            const Box& a = all[i];
            const Box& b = all[j];
            if (a.kind == 'p' || b.kind == 'p' || a.group != b.group || !a.overlaps(b))
                continue;
            const bool caption = (a.kind == 'b' && b.kind == 'l' && a.contains(b, 1.0f)) ||
                                 (b.kind == 'b' && a.kind == 'l' && b.contains(a, 1.0f));
            if (!caption)
                found.push_back(a.text() + " on " + b.text());
        }
    return found;
}

/** Script commands by frame. */
using Steps = std::vector<std::pair<int, std::string>>;

struct Setting {
    const char* lang;
    const char* scale;
    const char* tablet = nullptr; // the size in points of a tablet's screen; null for the phone's
};

class ScreenLayout : public GameProgramTest, public ::testing::WithParamInterface<Setting> {
protected:
    /** Runs a script whose layout commands are named by `screens` (frame, name); checks each screen. */
    void check(const std::vector<std::string>& arguments, const std::vector<std::pair<int, std::string>>& screens,
               const Steps& actions, int quitAt)
    {
        Script taps;
        for (const auto& [frame, name] : screens)
            taps.at(frame, "layout");
        for (const auto& [frame, command] : actions)
            taps.at(frame, command);
        const std::string text = taps.at(quitAt, "quit").text();
        std::vector<std::string> all = {
            "--fixed-dt",    "0.0166667", "--seed",         "1",        "--lang",
            GetParam().lang, "--scale",   GetParam().scale, "--script", script("layout.txt", text)};
        if (GetParam().tablet)
            all.insert(all.end(), {"--device", "tablet", "--size", GetParam().tablet});
        all.insert(all.end(), arguments.begin(), arguments.end());
        const Outcome run = this->run(all);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto lines = run.lines("app", "layout");
        ASSERT_EQ(lines.size(), screens.size()) << run.journalText;
        for (size_t i = 0; i < screens.size(); ++i) {
            const std::vector<std::string> wrong = faults(value(*lines[i], "size"), value(*lines[i], "nodes"));
            std::string list;
            for (const std::string& fault : wrong)
                list += "\n  " + fault;
            EXPECT_TRUE(wrong.empty()) << screens[i].second << ":" << list << "\nin " << value(*lines[i], "nodes");
        }
    }

    std::string board(const Colours& colours) { return folder.write("board.txt", boardText(colours)); }

    /** The window made 320 x 640 points at the run's scale, held until the game has laid itself out on it. */
    static Steps tallerWindow(int frame)
    {
        const int scale = std::atoi(GetParam().scale);
        return {{frame, "resize " + std::to_string(320 * scale) + " " + std::to_string(640 * scale)},
                {frame + 1, "await game relayout"}};
    }

    /**
     * The daily bonus on the fourth day of a run (three taken, today's, three
     * to come) and on the first, each before and after today's reward is
     * taken: the amount won risen over its button, the first at the left
     * edge of the window. With `thenTaller`, the fourth day's run goes on
     * with the window made taller, and the menu the bonus goes back to.
     */
    void checkDailyBonus(bool thenTaller)
    {
        TestHttpServer server;
        std::string error;
        ASSERT_TRUE(server.start(TestHttpServer::Options::todayFrom(folder / "server/today.asp"), &error))
            << error;
        folder.write("server/today.asp", getTodayString() + "\n");
        const struct {
            int run; // the days counted up to yesterday
            const char* today;
        } days[] = {{3, "255 305"}, {0, "51 305"}};
        for (const auto& day : days) {
            SCOPED_TRACE("day " + std::to_string(day.run + 1));
            std::filesystem::remove_all(folder / "data");
            tessera_test::editState(folder / "data", [&day](VariableBank& bank) {
                bank.setIsFirstTimeGame(false);
                bank.setDateSaved(day.run ? getDateStringAfterDays(-1) : "");
                bank.setDateSavedNum(day.run);
            });
            // The date comes in real time: the script holds until it has.
            Steps actions = {{0, "await game daily_date"}, {70, std::string("tap ") + day.today}};
            std::vector<std::pair<int, std::string>> screens = {{60, "daily bonus"},
                                                                {100, "daily bonus with the amount won"}};
            int frames = 110;
            if (thenTaller && day.run) {
                for (const auto& step : tallerWindow(101))
                    actions.push_back(step);
                screens.push_back({106, "daily bonus on a taller window"});
                screens.push_back({170, "the menu back from the daily bonus on a taller window"});
                frames = 171;
            }
            check({"--server", server.root()}, screens, actions, frames);
        }
    }
};

/** The screens of a tablet, the design shown whole in the middle of its wider screen. */
class TabletScreenLayout : public ScreenLayout {};

/** A swipe to the next help page starting at that frame. */
Steps swipe(int frame)
{
    return {{frame, "down 280 240"},
            {frame + 5, "move 200 240"},
            {frame + 10, "move 40 240"},
            {frame + 12, "up 40 240"}};
}

TEST_P(ScreenLayout, MenuHelpShopScoresAndRating)
{
    Steps actions = {{60, "tap 40 225"}, {100, "tap 144 285"}};
    for (int frame : {160, 220, 280, 340})
        for (const auto& step : swipe(frame))
            actions.push_back(step);
    for (const auto& step : Steps{{400, "tap 300 460"},
                                  {460, "tap 247 110"},
                                  {530, "tap 297 447"},
                                  {590, "tap 160 80"},
                                  {660, "tap 292 426"},
                                  {720, "tap 295 422"}})
        actions.push_back(step);
    for (const auto& step : tallerWindow(782))
        actions.push_back(step);
    check({},
          {{59, "menu"},
           {99, "menu with its fan open"},
           {150, "help page 1"},
           {210, "help page 2"},
           {270, "help page 3"},
           {330, "help page 4"},
           {390, "help page 5"},
           {520, "coin shop"},
           {650, "level scores"},
           {780, "rating prompt"},
           {790, "rating prompt on a taller window"}},
          actions, 800);
}

TEST_P(ScreenLayout, PlayWithAnItemArmedPauseAndNoCoins)
{
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(300); });
    const Colours eighteen = [](int row, int col) { return row >= 7 && col <= 5 ? 0 : lone(row, col); };
    // A bomb spent (100), the paint picker open, the pause, then a bomb the
    // 200 coins left do not cover.
    Steps actions = {{450, "tap 252 462"}, {470, "tap " + star(2, 5)}, {530, "tap 220 462"},
                     {580, "tap 300 458"}, {650, "tap 80 305"},        {720, "tap 252 462"}};
    for (const auto& step : tallerWindow(781))
        actions.push_back(step);
    check({"--board", board(eighteen)},
          {{560, "play with coins spent and an item armed"},
           {640, "pause"},
           {780, "no coins"},
           {789, "no coins on a taller window"}},
          actions, 790);
    // The game left in progress: the menu's start asks first.
    check({}, {{120, "new game confirmation"}}, Steps{{60, "tap 160 190"}}, 130);
}

TEST_P(ScreenLayout, LoseGameOverAndWin)
{
    // With five and then six digits of coins, whose count the play scene shows.
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(20330); });
    const Colours pair = [](int row, int col) { return row + col == 0 ? 2 : (row + 2 * col) % 5; };
    check({"--board", board(pair)}, {{399, "play with 20330 coins"}, {1080, "lose"}, {1500, "game over"}},
          Steps{{400, "tap " + star(0, 1)}, {420, "tap " + star(0, 0)}}, 1501);
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(199900); });
    const Colours eighteen = [](int row, int col) { return row >= 7 && col <= 5 ? 0 : lone(row, col); };
    check({"--board", board(eighteen)}, {{399, "play with 199900 coins"}, {1180, "win"}},
          Steps{{400, "tap " + star(8, 2)}, {420, "tap " + star(8, 2)}}, 1190);
}

TEST_P(ScreenLayout, DailyBonus)
{
    checkDailyBonus(true);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayout,
                         ::testing::Values(Setting{"en", "1"}, Setting{"en", "2"}, Setting{"zh", "1"},
                                           Setting{"zh", "2"}, Setting{"ja", "1"}, Setting{"ja", "2"}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return std::string(info.param.lang) + "_at_" + info.param.scale;
                         });

TEST_P(TabletScreenLayout, DailyBonus)
{
    checkDailyBonus(false);
}

INSTANTIATE_TEST_SUITE_P(Screens, TabletScreenLayout, ::testing::Values(Setting{"en", "1", "768x1024"}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return std::string(info.param.lang) + "_at_" + info.param.scale + "_" +
                                    info.param.tablet;
                         });

} // namespace
