// The dialogs over the main menu, through the game program: a game left
// through the pause dialog, then the menu's taps on the dialogs' buttons,
// read from the journal and the saved files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DialogProgramSupport.h"
#include "LayoutTestSupport.h"
#include "TestHttpServer.h"
#include "files/TSUserDefault.h"
#include "state/GameTypes.h"
#include "state/GameUtilities.h"

namespace {

using namespace dialogtest;
using tessera_test::GameProgramTest;
using tessera_test::TestHttpServer;

using MenuDialogs = GameProgramTest;

// A yellow group of 18 in the top left corner (1620 points), every other star alone.
const Colours kEighteen = [](int row, int col) { return row >= 7 && col <= 5 ? 0 : lone(row, col); };

/** The new-game confirmation's buttons, on a 320 x 480 point screen. */
namespace confirm {
constexpr const char* kClose = "287 357";
constexpr const char* kNewGame = "160 250";
constexpr const char* kContinue = "160 205";
constexpr const char* kButtons = "btn_close@287,357;btn_common@160,250;btn_common#2@160,205";
} // namespace confirm

/** The journal's "frame event name" lines of the confirmation and the scenes. */
std::vector<std::string> confirmLines(const Outcome& run)
{
    std::vector<std::string> lines;
    for (const Journal::Entry& entry : run.journal) {
        if (entry.service != "game")
            continue;
        if (entry.event == "scene" ||
            ((entry.event == "dialog_shown" || entry.event == "dialog_closed" || entry.event == "dialog") &&
             value(entry, "name") == "continue")) {
            std::string line = entry.event + " " + value(entry, "name");
            if (entry.event == "scene")
                line += " from_type=" + value(entry, "from_type");
            lines.push_back(line);
        }
    }
    return lines;
}

/** The clicks played from frame `from` up to `to`, as frames. */
std::vector<unsigned long> clicks(const Outcome& run, unsigned long from, unsigned long to)
{
    std::vector<unsigned long> frames;
    for (const Journal::Entry* entry : run.lines("audio", "effect_play"))
        if (value(*entry, "name") == "button_click.mp3" && entry->frame >= from && entry->frame <= to)
            frames.push_back(entry->frame);
    return frames;
}

} // namespace

TEST_F(MenuDialogs, StartOverASavedGameAsksAndContinueRestoresTheBoardWhileNewGameStartsAfresh)
{
    // A game left through the pause dialog's menu button, then taken to
    // level 3 with 5000 points.
    const std::string board = folder.write("eighteen.txt", boardText(kEighteen));
    Script left;
    left.tap(400, pause::kButton).tap(460, pause::kMenu).at(520, "quit");
    const Outcome first = run(
        {"--board", board, "--fixed-dt", "0.0166667", "--seed", "7", "--script", script("left.txt", left.text())});
    ASSERT_EQ(first.status, 0) << first.err;
    tessera_test::editState(folder / "data", [](VariableBank& bank) {
        bank.setLevel(3);
        bank.setScore(5000);
    });
    const SavedState before = readSaved(folder / "data");
    ASSERT_TRUE(before.playing);
    ASSERT_EQ(before.score, 5000);
    const std::vector<std::string> stars =
        boardLines(tessera_test::savedFile(folder / "data", "cell_info_file.plist"));
    ASSERT_FALSE(stars.empty());
    const std::filesystem::path saved = folder / "saved";
    std::filesystem::remove_all(saved);
    std::filesystem::copy(folder / "data", saved, std::filesystem::copy_options::recursive);

    const std::string start = std::string("tap ") + tessera_test::menu::kStart;
    const struct {
        const char* name;
        std::string script;
        std::vector<std::string> lines;
    } cases[] = {
        {"continue: the saved board, star for star",
         "10 " + start + "\n60 tap " + confirm::kContinue + "\n300 quit\n",
         {"dialog_shown continue", "dialog_closed continue", "scene play from_type=3"}},
        {"new game: level 1 from 0 points",
         "10 " + start + "\n60 tap " + confirm::kNewGame + "\n300 tap " + pause::kButton + "\n360 tap " +
             pause::kMenu + "\n420 quit\n",
         {"dialog_shown continue", "dialog_closed continue", "scene play from_type=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        std::filesystem::copy(saved, folder / "data", std::filesystem::copy_options::recursive);
        const Outcome run =
            this->run({"--fixed-dt", "0.0166667", "--seed", "7", "--script", script("confirm.txt", c.script)});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = confirmLines(run);
        ASSERT_GE(lines.size(), c.lines.size()) << run.journalText;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.lines.size()), c.lines)
            << run.journalText;
        ASSERT_EQ(dialogLines(run, "dialog_shown", "continue").size(), 1u);
        EXPECT_EQ(value(*dialogLines(run, "dialog_shown", "continue")[0], "buttons"), confirm::kButtons);
        const SavedState after = readSaved(folder / "data");
        if (c.lines[2] == "scene play from_type=3") {
            EXPECT_EQ(boardLines(tessera_test::savedFile(folder / "data", "cell_info_file.plist")), stars);
            EXPECT_EQ(after.score, before.score);
            EXPECT_EQ(after.level, before.level);
        } else {
            EXPECT_EQ(after.level, 1);
            EXPECT_EQ(after.score, 0);
            EXPECT_NE(boardLines(tessera_test::savedFile(folder / "data", "cell_info_file.plist")), stars);
        }
    }
}

TEST_F(MenuDialogs, ClosingTheConfirmationClicksOnlyWithTheMusicOnAndGivesTheMenuBack)
{
    using State = std::function<void(VariableBank&)>;
    const State inProgress = [](VariableBank& bank) {
        bank.setIsFirstTimeGame(false);
        bank.setIsPlayingGame(true);
    };
    const State musicOff = [&](VariableBank& bank) {
        inProgress(bank);
        bank.setIsPlayMusic(false);
    };
    const std::string start = std::string("tap ") + tessera_test::menu::kStart;
    const struct {
        const char* name;
        State state;
        const char* close;
        std::vector<unsigned long> clicks;
    } cases[] = {
        {"close button, music on", inProgress, "tap 287 357", {61}},
        {"close button, music off and sounds on: silent", musicOff, "tap 287 357", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        tessera_test::editState(folder / "data", c.state);
        // Closed, the menu takes taps again: start asks a second time.
        const std::string text = "10 " + start + "\n60 " + c.close + "\n100 " + start + "\n160 quit\n";
        const Outcome run =
            this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--script", script("close.txt", text)});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> expected = {"dialog_shown continue", "dialog_closed continue",
                                                   "dialog_shown continue"};
        EXPECT_EQ(confirmLines(run), expected) << run.journalText;
        EXPECT_EQ(onlyFrame(run, "dialog_closed", "continue"), 61u);
        EXPECT_EQ(clicks(run, 50, 90), c.clicks) << run.journalText;
    }
}

namespace {

/** The rating prompt's buttons, and the no-coins dialog's rate button. */
namespace rate {
constexpr const char* kYes = "160 210";
constexpr const char* kNo = "160 160";
constexpr const char* kButtons = "btn_common@160,210;btn_common#2@160,160;btn_close@297,393";
constexpr const char* kFromNoCoin = "268 365";
} // namespace rate

/** The user default "IsRatingEntered" of the writable folder. */
bool ratingEntered(const std::string& writable)
{
    bool entered = false;
    tessera_test::inWritableFolder(writable, [&entered] {
        entered = tessera::UserDefault::sharedUserDefault()->getBoolForKey("IsRatingEntered", false);
    });
    return entered;
}

/** The rating answers: "url open" lines and the rating analytics events, as "service label-or-url". */
std::vector<std::string> ratingAnswers(const Outcome& run)
{
    std::vector<std::string> lines;
    for (const Journal::Entry& entry : run.journal) {
        if (entry.service == "url")
            lines.push_back("url " + value(entry, "url"));
        else if (entry.service == "analytics" && value(entry, "category") == "Rating")
            lines.push_back("rating " + value(entry, "action") + " " + value(entry, "label"));
    }
    return lines;
}

} // namespace

TEST_F(MenuDialogs, RatingFromTheNoCoinsDialogPaysAThousandCoinsOnceAndMarksTheGameRated)
{
    // A star at the bottom of column 5 and a pair in the top right corner, every other star alone.
    const Colours oneYellow = [](int row, int col) {
        return (row == 0 && col == 5) || (row == 9 && col >= 8) ? 0 : lone(row, col);
    };
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(450); });
    const std::string board = folder.write("oneyellow.txt", boardText(oneYellow));
    Script taps;
    taps.tap(400, "252 462") // the bomb
        .tap(410, star(0, 0))
        .tap(414, star(0, 2)) // 400 needed, 350 held: the no-coins dialog
        .tap(460, rate::kFromNoCoin)
        .tap(500, rate::kYes)
        .tap(502, rate::kYes) // gone: nothing more
        .at(600, "quit");
    const Outcome run = this->run(
        {"--board", board, "--fixed-dt", "0.0166667", "--seed", "7", "--script", script("rate.txt", taps.text())});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(onlyFrame(run, "dialog_shown", "rate"), 461u);
    EXPECT_EQ(value(*dialogLines(run, "dialog_shown", "rate")[0], "buttons"), rate::kButtons);
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "rate"), 501u);
    const std::vector<std::string> answers = {"rating rateus pop",
                                              "url itms-apps://store.tessera-stars.invalid/app/id100000001"};
    EXPECT_EQ(ratingAnswers(run), answers) << run.journalText;
    EXPECT_TRUE(ratingEntered(folder / "data"));
    bool rated = false;
    int coins = 0;
    tessera_test::readState(folder / "data", [&](const VariableBank& bank) {
        rated = bank.getIsRated();
        coins = bank.getCoins();
    });
    EXPECT_TRUE(rated);
    EXPECT_EQ(coins, 1350);
}

TEST_F(MenuDialogs, TheRatingPromptAtLaunchStopsOnceRatedAndOnlyYesRates)
{
    const struct {
        const char* name;
        const char* answer;
        bool rated;
        std::vector<std::string> answers;
    } cases[] = {
        {"yes: rated, no coins",
         rate::kYes,
         true,
         {"rating rateus menu", "url itms-apps://store.tessera-stars.invalid/app/id100000001"}},
        {"no: asked again on the next odd launch", rate::kNo, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        tessera_test::editState(folder / "data", [](VariableBank& bank) {
            bank.setIsFirstTimeGame(false);
            bank.setLaunchTimes(2);
            bank.setCoins(100);
        });
        // The third launch asks half a second in; the menu takes taps again after.
        const std::string text =
            std::string("60 tap ") + c.answer + "\n100 tap " + tessera_test::menu::kStart + "\n160 quit\n";
        const Outcome run =
            this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--script", script("prompt.txt", text)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(onlyFrame(run, "dialog_closed", "rate"), 61u);
        EXPECT_EQ(ratingAnswers(run), c.answers) << run.journalText;
        EXPECT_EQ(run.lines("game", "scene").size(), 1u) << run.journalText;
        EXPECT_TRUE(ratingEntered(folder / "data"));
        bool rated = !c.rated;
        int coins = 0;
        tessera_test::readState(folder / "data", [&](const VariableBank& bank) {
            rated = bank.getIsRated();
            coins = bank.getCoins();
        });
        EXPECT_EQ(rated, c.rated);
        EXPECT_EQ(coins, 100);

        // The fourth launch never asks; the fifth asks only while not rated.
        for (int launch = 4; launch <= 5; ++launch) {
            const Outcome later = this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--frames", "60"});
            ASSERT_EQ(later.status, 0) << later.err;
            EXPECT_EQ(dialogLines(later, "dialog_shown", "rate").size(), launch == 5 && !c.rated ? 1u : 0u)
                << launch;
        }
    }
}

TEST_F(MenuDialogs, TheMessagesOfTwoLinesCentreEachLine)
{
    // The message's two lines: the ink of each line, read from a screenshot
    // within the message's box, is centred on the dialog (the rating
    // prompt's second line lay 42 points left of it in English).
    // A yellow pair in the top right corner (the level goes on), every other star alone.
    const std::string board = folder.write(
        "board.txt", boardText([](int row, int col) { return row == 9 && col >= 8 ? 0 : lone(row, col); }));
    const struct {
        const char* dialog;
        const char* lang;
        std::function<void(VariableBank&)> state;
        std::vector<std::string> arguments;
        const char* tap; // what opens it, at frame 400
    } cases[] = {
        {"rate", "en", [](VariableBank& bank) { bank.setLaunchTimes(2); }, {}, nullptr},
        {"rate", "zh", [](VariableBank& bank) { bank.setLaunchTimes(2); }, {}, nullptr},
        {"rate", "ja", [](VariableBank& bank) { bank.setLaunchTimes(2); }, {}, nullptr},
        {"continue",
         "en",
         [](VariableBank& bank) { bank.setIsPlayingGame(true); },
         {},
         tessera_test::menu::kStart},
        {"nocoin", "en", [](VariableBank& bank) { bank.setCoins(0); }, {"--board", board}, "252 462"}, // the bomb
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.lang);
        std::filesystem::remove_all(folder / "data");
        tessera_test::editState(folder / "data", [&c](VariableBank& bank) {
            bank.setIsFirstTimeGame(false);
            c.state(bank);
        });
        const std::string shot = folder / (std::string(c.dialog) + "-" + c.lang + ".png");
        Script steps;
        const int shown = c.tap ? 460 : 60;
        if (c.tap)
            steps.tap(400, c.tap);
        steps.at(shown, "layout").at(shown, "screenshot " + shot).at(shown + 1, "quit");
        std::vector<std::string> arguments = {
            "--fixed-dt", "0.0166667", "--seed",   "1",
            "--lang",     c.lang,      "--script", script("message.txt", steps.text())};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome run = this->run(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(dialogLines(run, "dialog_shown", c.dialog).size(), 1u) << run.journalText;

        // The message: the tallest text of the dialog on neither a button nor
        // the title's ribbon (the no-coins dialog's "Rate now" is one line).
        const std::vector<layouttest::Box> all = layouttest::boxes(value(run.line("app", "layout"), "nodes"));
        const layouttest::Box* message = nullptr;
        for (const layouttest::Box& box : all) {
            const bool onPlate = std::any_of(all.begin(), all.end(), [&box](const layouttest::Box& under) {
                return (under.kind == 'b' || under.frame == "pop_title.png") && under.holdsCentreOf(box);
            });
            if (box.kind == 'l' && box.group == all.back().group && !onPlate &&
                (!message || box.height() > message->height()))
                message = &box;
        }
        ASSERT_NE(message, nullptr) << value(run.line("app", "layout"), "nodes");
        Screenshot picture(shot);
        ASSERT_TRUE(picture.ok());
        const float lineHeight = message->height() / 2;
        for (int line = 0; line < 2; ++line) {
            // Dark ink on the light panel, a few points either side of the box.
            float left = 1e9f, right = -1e9f;
            const float top = message->top - line * lineHeight;
            for (float y = top - lineHeight + 0.25f; y < top; y += 0.5f)
                for (float x = message->left - 6.0f; x < message->right + 6.0f; x += 0.5f) {
                    const std::vector<int> p = picture.at(x, y);
                    if (p[0] + p[1] + p[2] < 300) {
                        left = std::min(left, x);
                        right = std::max(right, x + 0.5f);
                    }
                }
            ASSERT_LT(left, right) << "no ink on line " << line + 1;
            // Within a quarter of a full-width character: the ink of "！" and
            // "？" keeps to the middle of their cells.
            EXPECT_NEAR((left + right) / 2, 160.0f, 4.0f)
                << "line " << line + 1 << " inked from " << left << " to " << right;
        }
    }
}

namespace {

/** The daily bonus's day buttons (1 to 7) and its close button. */
const char* const kDays[8] = {"", "51 305", "119 305", "187 305", "255 305", "92 215", "160 215", "228 215"};
const char* const kBonusClose = "290 365";
const int kRewards[8] = {0, 50, 100, 100, 150, 200, 250, 300};

struct BonusState {
    std::string saved;
    int run = 0;
    int coins = 0;
};

BonusState readBonus(const std::string& writable)
{
    BonusState state;
    tessera_test::readState(writable, [&state](const VariableBank& bank) {
        state.saved = bank.getDateSaved();
        state.run = bank.getDateSavedNum();
        state.coins = bank.getCoins();
    });
    return state;
}

} // namespace

TEST_F(MenuDialogs, TheDailyBonusPaysTheDayOfTheRunOnceAndPopsOnlyItsOwnScene)
{
    TestHttpServer server;
    std::string error;
    ASSERT_TRUE(server.start(TestHttpServer::Options::todayFrom(folder / "server/today.asp"), &error)) << error;
    const std::string today = getTodayString();
    folder.write("server/today.asp", today + "\n");
    const struct {
        const char* name;
        std::string saved;
        int run;
        int day; // today's button after the count
    } cases[] = {
        {"no saved date: day 1", "", 0, 1},
        {"yesterday after 3 days: day 4", getDateStringAfterDays(-1), 3, 4},
        {"yesterday after 6 days: day 7", getDateStringAfterDays(-1), 6, 7},
        {"yesterday after 8 days: still day 7", getDateStringAfterDays(-1), 8, 7},
        {"two days ago: the run starts again", getDateStringAfterDays(-2), 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        tessera_test::editState(folder / "data", [&](VariableBank& bank) {
            bank.setIsFirstTimeGame(false);
            bank.setDateSaved(c.saved);
            bank.setDateSavedNum(c.run);
            bank.setCoins(0);
        });
        const int other = c.day == 1 ? 2 : 1;
        // The reply comes in real time while the frames run back to back:
        // the script holds until it has, and its frames then run that much
        // later in the journal.
        Script taps;
        taps.at(0, "await game daily_date")
            .tap(50, kDays[other]) // not today's: nothing
            .tap(60, kDays[c.day])
            .tap(62, kDays[c.day]) // a double tap pays once
            .tap(64, kBonusClose)
            .tap(100, kDays[c.day])               // while the amount shows: nothing
            .tap(180, tessera_test::menu::kStart) // the menu again, once the bonus scene is popped
            .at(220, "quit");
        const Outcome run = this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--server", server.root(),
                                       "--script", script("bonus.txt", taps.text())});
        ASSERT_EQ(run.status, 0) << run.err;
        const unsigned long held = run.line("app", "awaited").frame;
        EXPECT_EQ(dialogLines(run, "dialog_shown", "dailybonus").size(), 1u) << run.journalText;
        EXPECT_EQ(onlyFrame(run, "dialog_closed", "dailybonus"), held + 61);
        EXPECT_EQ(effects(run, held + 40, held + 170),
                  std::vector<std::string>{std::to_string(held + 61) + " money_receive"});
        // The amount won is shown once, as the taps stop, and stays about a
        // second before the dialog flies off to the menu.
        const auto amounts = run.lines("game", "daily_bonus");
        ASSERT_EQ(amounts.size(), 1u) << run.journalText;
        EXPECT_EQ(amounts[0]->frame, held + 61);
        EXPECT_EQ(value(*amounts[0], "day"), std::to_string(c.day));
        EXPECT_EQ(value(*amounts[0], "amount"), "+" + std::to_string(kRewards[c.day]));
        EXPECT_EQ(value(*amounts[0], "coins"), std::to_string(kRewards[c.day]));
        ASSERT_FALSE(run.lines("game", "scene").empty()) << run.journalText;
        EXPECT_EQ(value(*run.lines("game", "scene").back(), "name"), "play");
        const BonusState after = readBonus(folder / "data");
        EXPECT_EQ(after.saved, today);
        EXPECT_EQ(after.run, c.day == 7 ? c.run + 1 : c.day);
        EXPECT_EQ(after.coins, kRewards[c.day]);
    }
}

TEST_F(MenuDialogs, TheDailyBonusIsCountedOnceADayAndAReplyThatIsNoDayLeavesTheRun)
{
    TestHttpServer server;
    std::string error;
    ASSERT_TRUE(server.start(TestHttpServer::Options::todayFrom(folder / "server/today.asp"), &error)) << error;
    const std::string yesterday = getDateStringAfterDays(-1);
    const struct {
        const char* name;
        std::string reply;
        std::string saved;
    } cases[] = {
        // The local clock moved on but the server's day is the one counted.
        {"the day already counted", "2000-01-01", "2000-01-01"},
        {"a date that is no day", "2014-02-30", yesterday},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        folder.write("server/today.asp", c.reply);
        tessera_test::editState(folder / "data", [&](VariableBank& bank) {
            bank.setIsFirstTimeGame(false);
            bank.setDateSaved(c.saved);
            bank.setDateSavedNum(3);
            bank.setCoins(10);
        });
        Script taps;
        taps.at(0, "await game daily_date");
        for (int day = 1; day <= 7; ++day)
            taps.tap(40 + 4 * day, kDays[day]);
        taps.at(100, "quit");
        const Outcome run = this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--server", server.root(),
                                       "--script", script("again.txt", taps.text())});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(dialogLines(run, "dialog_shown", "dailybonus").empty()) << run.journalText;
        const BonusState after = readBonus(folder / "data");
        EXPECT_EQ(after.saved, c.saved);
        EXPECT_EQ(after.run, 3);
        EXPECT_EQ(after.coins, 10);
    }
}

TEST_F(MenuDialogs, TheBackKeyClosesEachDialogOverTheMenuSilentlyAndGivesTheMenuBack)
{
    TestHttpServer server;
    std::string error;
    ASSERT_TRUE(server.start(TestHttpServer::Options::todayFrom(folder / "server/today.asp"), &error)) << error;
    folder.write("server/today.asp", getTodayString() + "\n");
    tessera_test::editState(folder / "data", [](VariableBank& bank) {
        bank.setIsFirstTimeGame(false);
        bank.setIsPlayingGame(true);
        bank.setCoins(100);
    });
    // The daily bonus at launch, then each dialog the menu opens, one after
    // the other: each is opened by a tap, once the one before has gone, and
    // closed by the back key.
    const struct {
        const char* name;
        std::vector<const char*> taps;
        int back;
    } dialogs[] = {
        {"dailybonus", {}, 30},
        {"shop", {tessera_test::menu::kStore}, 140},
        {"levelscore", {tessera_test::menu::kLevelScore}, 220},
        {"help", {tessera_test::menu::kSettings, tessera_test::menu::kHelp}, 340},
        {"rate", {tessera_test::menu::kRate}, 420},
        {"continue", {tessera_test::menu::kStart}, 500},
    };
    Script keys;
    keys.at(0, "await game daily_date");
    for (const auto& dialog : dialogs) {
        int frame = dialog.back - 60;
        for (const char* tap : dialog.taps)
            keys.tap(frame += 20, tap);
        keys.at(dialog.back, "key back");
    }
    // With none open the back key does nothing; the menu still takes taps.
    keys.at(540, "key back").tap(560, tessera_test::menu::kStart).at(620, "quit");
    const Outcome run = this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--server", server.root(), "--script",
                                   script("back.txt", keys.text())});
    ASSERT_EQ(run.status, 0) << run.err;
    const unsigned long held = run.line("app", "awaited").frame;
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        // The new-game question asked again at the end.
        const size_t shown = std::string(dialog.name) == "continue" ? 2 : 1;
        EXPECT_EQ(dialogLines(run, "dialog_shown", dialog.name).size(), shown) << run.journalText;
        const auto closed = dialogLines(run, "dialog_closed", dialog.name);
        ASSERT_EQ(closed.size(), 1u) << run.journalText;
        EXPECT_EQ(closed[0]->frame, held + dialog.back);
        EXPECT_TRUE(effects(run, held + dialog.back, held + dialog.back + 1).empty());
    }
    EXPECT_TRUE(run.lines("game", "scene").empty()) << run.journalText;
    EXPECT_EQ(run.line("app", "quit").frame, held + 620);
    EXPECT_EQ(readBonus(folder / "data").coins, 100);
}
