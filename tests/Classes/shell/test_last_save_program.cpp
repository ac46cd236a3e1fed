// The quit is the last save: a quit from the window whose save fails holds on
// the failed save's warning, whether or not an earlier save showed it, and
// once the warning is answered, or the quit asked again (the window closed
// again, a signal), the game saves once more and ends by that save. The
// display's end at any moment quits as a closed window does, saving, and
// never waits; a quit signal while the display is frozen ends the game
// within seconds by the quit's save, and one while the game writes on slow
// storage waits for what it writes and ends by the quit's save. The disk fills and frees while the
// program runs (the fault library's markers, FileFaultSupport.h); the window
// is closed and the warning answered by real events on an X server of the
// test's own.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DialogProgramSupport.h"
#include "FileFaultSupport.h"
#include "GameProgram.h"
#include "GameStateFiles.h"
#include "SaveDumpTestSupport.h"

// Last: X's headers define macros with everyday names.
#include "DisplayTestSupport.h"

namespace {

using namespace dialogtest;
using tessera_test::Outcome;
using tessera_test::value;
namespace menu = tessera_test::menu;

namespace fs = std::filesystem;

const char* const kShop5000 = "239 390"; // the shop's pack of 5,000 coins
// A call number no run reaches: the disk fills only when the test says so.
constexpr long long kNoCall = 1LL << 40;

/** The eleven yellow stars of the bottom rows (605 points when popped, tapped as pair A), every other alone. */
int eleven(int row, int col)
{
    return row == 0 || (row == 1 && col == 0) ? 0 : lone(row, col);
}

class LastSave : public tessera_test::GameProgramTest {
protected:
    std::string data() const { return folder / "data/"; }

    /** A window pixel (y down) of a design point "X Y" of the 320 x 480 frame. */
    static void click(const displaytest::XClient& x, const displaytest::TopWindow& window,
                      const std::string& point)
    {
        const size_t space = point.find(' ');
        x.click(window, std::stoi(point.substr(0, space)), 480 - std::stoi(point.substr(space + 1)));
    }

    /** A field of the first journal line holding `mark`, once there is one; empty when none comes. */
    std::string awaitValue(const std::string& mark, const std::string& key)
    {
        if (!awaitJournal(mark))
            return "";
        const std::string journal = folder.read("data/platform/journal.log");
        const size_t at = journal.find(mark);
        const size_t start = journal.rfind('\n', at) + 1;
        Journal::Entry line;
        const std::string* found = nullptr;
        if (Journal::parseLine(journal.substr(start, journal.find('\n', at) - start), line))
            found = line.find(key);
        return found ? *found : "";
    }

    /** The design point "X Y" of the only button of the drawn panel of alert `id`; empty when none is drawn. */
    std::string okOf(const std::string& id)
    {
        const std::string buttons = awaitValue("\talert\tpanel\tid=" + id + "\t", "buttons"); // "0@X,Y"
        const size_t sign = buttons.find('@');
        const size_t comma = buttons.find(',');
        if (sign == std::string::npos || comma == std::string::npos || buttons.find(';') != std::string::npos)
            return "";
        return buttons.substr(sign + 1, comma - sign - 1) + " " + buttons.substr(comma + 1);
    }
};

} // namespace

TEST_F(LastSave, AQuitFromTheWindowWhoseSaveFailsHoldsOnTheWarningAndEndsByOneMoreSaveOnceItIsAnswered)
{
    displaytest::VirtualDisplay display(folder, "1024x768x24");
    if (display.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    const displaytest::XClient x(display.name());
    ASSERT_TRUE(x.ok());
    const std::string board = folder.write("eleven.txt", boardText(eleven));
    const std::string filled = folder / "filled";
    const std::string freed = folder / "freed";

    // How the held quit ends: its warning answered, the window closed again, or a signal.
    enum End { kAnswered, kClosedAgain, kSignal };
    const struct {
        const char* what;
        bool purchase; // a pack bought in the menu first, its save failed and its warning answered
        bool freeSpace;
        End end;
        int status;
    } cases[] = {
        {"the eleven popped, space freed at the warning", false, true, kAnswered, 0},
        {"the eleven popped, the disk still full", false, false, kAnswered, 3},
        {"a pack bought in the menu and told, space freed at the warning", true, true, kAnswered, 0},
        {"a pack bought in the menu and told, space freed, the window closed again", true, true, kClosedAgain, 0},
        {"the eleven popped, space freed, SIGTERM", false, true, kSignal, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data());
        fs::remove(filled);
        fs::remove(freed);
        headless = false;
        std::map<std::string, std::string> environment = filefaults::environment(data(), "full", kNoCall);
        environment["TESSERA_FAULT_FILLED"] = filled;
        environment["TESSERA_FAULT_FREED"] = freed;
        environment["DISPLAY"] = display.name();
        environment["SDL_VIDEODRIVER"] = "x11";
        std::vector<std::string> arguments = {"--size", "320x480", "--scale",    "1",
                                              "--seed", "7",       "--fixed-dt", "0.0166667"};
        if (c.purchase)
            arguments.insert(arguments.end(),
                             {"--script", script("shop.txt", Script().tap(10, menu::kStore).text())});
        else
            arguments.insert(arguments.end(),
                             {"--board", board, "--script",
                              script("pop.txt", Script().pop(400, kPairA).at(1000, "layout").text())});
        const pid_t pid = start(arguments, environment);
        ASSERT_GT(pid, 0);
        const displaytest::TopWindow window = x.waitForWindow("Tessera Stars", std::chrono::seconds(60));
        EXPECT_NE(window.id, 0u);

        if (c.purchase) {
            // The disk fills with the shop on screen; the pack's save fails and the warning says so.
            EXPECT_TRUE(awaitJournal("\tgame\tdialog_shown\tname=shop\t"));
            folder.write("filled", "");
            click(x, window, kShop5000);
            const std::string ok = okOf(awaitValue("\talert\tshow\t", "id"));
            EXPECT_FALSE(ok.empty());
            click(x, window, ok);
            EXPECT_TRUE(awaitJournal("\talert\tanswer\t"));
        } else {
            // Played since the launch's save; then the disk fills.
            EXPECT_TRUE(awaitJournal("\tapp\tlayout\t"));
            folder.write("filled", "");
        }
        x.close(window.id);
        const std::string alert = awaitValue("\tapp\tquit_held\t", "alert");
        const std::string ok = okOf(alert);
        if (ok.empty()) {
            ADD_FAILURE() << "no warning drawn to hold on:\n" << folder.read("data/platform/journal.log");
            kill(pid, SIGKILL);
            finish(pid);
            continue;
        }
        if (c.freeSpace)
            folder.write("freed", "");
        if (c.end == kAnswered)
            click(x, window, ok);
        else if (c.end == kClosedAgain)
            x.close(window.id);
        else
            kill(pid, SIGTERM);
        // It ends at once by the save made on the way out (a minute at most: it does not wait again).
        runLimit = std::chrono::seconds(60);
        const Outcome run = finish(pid);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.lines("app", "quit_held").size(), 1u) << run.journalText;
        // Held on the warning (shown again after a purchase's), answered by the click or left by a
        // quit asked again, then saved once more.
        const auto shown = run.lines("alert", "show");
        EXPECT_EQ(shown.size(), c.purchase ? 2u : 1u) << run.journalText;
        EXPECT_EQ(shown.empty() ? "" : value(*shown.back(), "id"), alert);
        const auto answers = run.lines("alert", "answer");
        EXPECT_EQ(answers.size(), shown.size() - (c.end == kAnswered ? 0 : 1));
        std::vector<std::string> quits = {"quit reason=window_closed"};
        if (c.end != kAnswered)
            quits.push_back(c.end == kSignal ? "quit reason=signal" : "quit reason=window_closed");
        EXPECT_EQ(run.events("app", {"quit"}), quits);
        std::vector<std::string> written;
        for (const Journal::Entry* save : run.lines("game", "save"))
            written.push_back(value(*save, "saved"));
        if (written.size() > 2)
            written.erase(written.begin(), written.end() - 2);
        EXPECT_EQ(written, (std::vector<std::string>{"false", c.freeSpace ? "true" : "false"})) << run.journalText;
        EXPECT_EQ(run.trace().back(), "app exit");

        // Nothing mixed: whole saves only, the newest of them whole.
        for (const auto& entry : fs::recursive_directory_iterator(data() + "saves"))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "a save cut short stays: " << entry.path();
        EXPECT_EQ(savedump_test::runTool({data()}).status, 0);
        if (!c.freeSpace) {
            EXPECT_EQ(readSaved(data()).steps, 0) << "the launch's save";
            continue;
        }

        // The next launch goes on with the session's play.
        headless = true;
        runLimit = std::chrono::minutes(4);
        const Outcome next = this->run({"--scale", "1", "--frames", "3"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(value(next.line("game", "save_loaded"), "whole"), "true");
        const SavedState saved = readSaved(data());
        if (c.purchase) {
            EXPECT_EQ(std::to_string(saved.coins), value(run.line("game", "coins"), "coins"));
            EXPECT_EQ(value(run.line("game", "coins"), "amount"), "5000");
        } else {
            EXPECT_EQ(saved.steps, 1);
            EXPECT_EQ(saved.score, 605);
        }
    }
}

TEST_F(LastSave, TheDisplaysEndAtAnyMomentQuitsAsAClosedWindowDoesWithinSeconds)
{
    // The display server ends (killed as a crashed server is, or shut down
    // as at a logout) during play, in the main menu or under an alert: the
    // game resigns, saves (the save needs no display) and ends by that save
    // within seconds, its journal saying why; with the disk full it ends at
    // once with status 3, there being nothing to show a warning on. In a
    // window 640 pixels wide whose every frame is drawn, the GL driver,
    // which asks the display for each frame's buffer and presents it
    // through the connection beneath the display, is often the first to
    // meet the end (the X library's handler then hears nothing of it).
    const std::string board = folder.write("eleven.txt", boardText(eleven));
    const std::string filled = folder / "filled";
    const char* const kContact = "70 410"; // the help's contact button: the mail, which fails
    enum Moment { kMovePlayed, kPlay, kMenu, kAlert };
    const struct {
        const char* what;
        Moment moment;
        bool backToBack; // frames back to back (--fixed-dt), else paced by the clock
        int end;         // the server's signal
        bool full;
        int status;
    } cases[] = {
        {"a move played, the server killed", kMovePlayed, true, SIGKILL, false, 0},
        {"a move played, the server killed, the disk full", kMovePlayed, true, SIGKILL, true, 3},
        {"in play, frames back to back, the server killed", kPlay, true, SIGKILL, false, 0},
        {"in play, frames paced, the server shut down", kPlay, false, SIGTERM, false, 0},
        {"in the main menu, the server shut down", kMenu, false, SIGTERM, false, 0},
        {"under the failed mail's alert, the server killed", kAlert, false, SIGKILL, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data());
        fs::remove(filled);
        // A server of its own for each case: it ends.
        displaytest::VirtualDisplay display(folder, "1024x1024x24");
        if (display.name().empty())
            GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
        headless = false;
        // The move and the next launch in a small window of undrawn frames; the moments in the large one.
        drawEveryFrame = c.moment != kMovePlayed;
        std::vector<std::string> arguments = {"--size", "320x480", "--scale", c.moment == kMovePlayed ? "1" : "2",
                                              "--seed", "7"};
        if (c.backToBack)
            arguments.insert(arguments.end(), {"--fixed-dt", "0.0166667"});
        std::string mark = "\tapp\tlayout\t";
        if (c.moment == kMovePlayed)
            arguments.insert(arguments.end(),
                             {"--board", board, "--script",
                              script("pop.txt", Script().pop(400, kPairA).at(1000, "layout").text())});
        else if (c.moment == kPlay)
            arguments.insert(arguments.end(), {"--board", board, "--script", script("mark.txt", "40 layout\n")});
        else if (c.moment == kMenu)
            arguments.insert(arguments.end(), {"--script", script("mark.txt", "40 layout\n")});
        else
            arguments.insert(
                arguments.end(),
                {"--mail-result", "failed", "--script",
                 script("mail.txt",
                        Script().tap(10, menu::kSettings).tap(50, menu::kHelp).tap(100, kContact).text())});
        if (c.moment == kAlert)
            mark = "\talert\tshow\t";
        std::map<std::string, std::string> environment = filefaults::environment(data(), "full", kNoCall);
        environment["TESSERA_FAULT_FILLED"] = filled;
        environment["DISPLAY"] = display.name();
        environment["SDL_VIDEODRIVER"] = "x11";
        const pid_t pid = start(arguments, environment);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(awaitJournal(mark));
        if (c.full)
            folder.write("filled", "");
        display.signal(c.end);
        const auto ended = std::chrono::steady_clock::now();
        runLimit = std::chrono::seconds(60);
        const Outcome run = finish(pid);
        // Seconds at most on a loaded machine; a driver spinning on the connection takes far longer.
        EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(10));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.find("X connection"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("XIO"), std::string::npos) << run.err;
        EXPECT_EQ(run.events("app", {"quit"}), std::vector<std::string>{"quit reason=display_lost"})
            << run.journalText;
        EXPECT_TRUE(run.lines("app", "quit_held").empty());
        const auto saves = run.lines("game", "save");
        EXPECT_EQ(saves.empty() ? "" : value(*saves.back(), "saved"), c.full ? "false" : "true")
            << run.journalText;
        if (!saves.empty() && (c.moment == kMovePlayed || c.moment == kPlay)) {
            EXPECT_EQ(value(*saves.back(), "board"), "true");
        }
        EXPECT_EQ(run.trace().back(), "app exit");
        EXPECT_EQ(value(run.journal.back(), "status"), std::to_string(c.status));
        if (c.full || c.moment != kMovePlayed)
            continue;

        // The next launch goes on with the session's play.
        headless = true;
        drawEveryFrame = false;
        runLimit = std::chrono::minutes(4);
        const Outcome next = this->run({"--scale", "1", "--frames", "3"});
        EXPECT_EQ(next.status, 0) << next.err;
        const SavedState saved = readSaved(data());
        EXPECT_EQ(saved.steps, 1);
        EXPECT_EQ(saved.score, 605);
    }
}

TEST_F(LastSave, AQuitSignalWhileTheDisplayIsFrozenEndsTheGameWithinSecondsByTheQuitsSave)
{
    // The X server stops answering (a stuck driver or forward) and then the
    // system asks the game to quit (a logout, a shutdown): the main thread
    // waits on the server, presenting a frame or asking for the next one's
    // buffer, and the game still saves the session's play, as the last
    // whole frame left it, and ends by that save within seconds.
    const std::string board = folder.write("eleven.txt", boardText(eleven));
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove_all(data());
        displaytest::VirtualDisplay display(folder, "1024x768x24");
        if (display.name().empty())
            GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
        headless = false;
        drawEveryFrame = true;
        // Paced by the clock: between frames the server has taken all it was sent.
        const pid_t pid = start({"--size", "320x480", "--scale", "1", "--seed", "7", "--board", board, "--script",
                                 script("pop.txt", Script().pop(400, kPairA).at(440, "layout").text())},
                                {{"DISPLAY", display.name()}, {"SDL_VIDEODRIVER", "x11"}});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(awaitJournal("\tapp\tlayout\t"));
        display.signal(SIGSTOP);
        // The next frame waits on the server.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto asked = std::chrono::steady_clock::now();
        kill(pid, signal);
        runLimit = std::chrono::seconds(60);
        const Outcome run = finish(pid);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.events("app", {"quit"}), std::vector<std::string>{"quit reason=signal"}) << run.journalText;
        const auto saves = run.lines("game", "save");
        EXPECT_EQ(saves.empty() ? "" : value(*saves.back(), "saved"), "true") << run.journalText;
        EXPECT_EQ(run.trace().back(), "app exit");
        EXPECT_EQ(value(run.journal.back(), "status"), "0");

        // The next launch goes on with the session's play.
        headless = true;
        drawEveryFrame = false;
        runLimit = std::chrono::minutes(4);
        const Outcome next = this->run({"--scale", "1", "--frames", "3"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(value(next.line("game", "save_loaded"), "whole"), "true");
        EXPECT_EQ(readSaved(data()).steps, 1);
    }
}

TEST_F(LastSave, OnSlowStorageAQuitSignalWaitsForTheSaveUnderWayAndEndsByItsOwnSave)
{
    // The save folder on slow storage (a USB stick, a network home, a disk
    // busy with a copy: each fsync a second or two more) and the session
    // ended (a logout, a shutdown): SIGTERM while a pack's save is being
    // written, or SIGTERM in play and SIGHUP a second later while the quit's
    // own save is written (a logout sends both). The game is working, not
    // held by the display: it finishes what it writes, takes the quit, saves
    // and ends by that save, however long that takes.
    const std::string board = folder.write("eleven.txt", boardText(eleven));
    const struct {
        const char* what;
        int fsyncMs; // what each fsync under saves/ takes more
        bool purchase;
    } cases[] = {
        {"SIGTERM into a pack's save, fsync 1.3 s", 1300, true},
        {"SIGTERM into a pack's save, fsync 2.5 s", 2500, true},
        {"SIGTERM in play, SIGHUP into the quit's save, fsync 2.5 s", 2500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data());
        std::map<std::string, std::string> environment = filefaults::environment(data(), "slow", 0);
        environment["TESSERA_FAULT_ONLY"] = "/saves";
        environment["TESSERA_FAULT_DELAY"] = std::to_string(c.fsyncMs);
        runLimit = std::chrono::minutes(4);
        pid_t pid = -1;
        if (c.purchase) {
            pid = start({"--seed", "7", "--script",
                         script("buy.txt", Script().tap(10, menu::kStore).tap(40, kShop5000).text())},
                        environment);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(awaitJournal("\tgame\tcoins\treason=shop\t", std::chrono::minutes(2)));
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            kill(pid, SIGTERM);
        } else {
            pid = start({"--scale", "1", "--seed", "7", "--fixed-dt", "0.0166667", "--board", board, "--script",
                         script("pop.txt", Script().pop(400, kPairA).at(1000, "layout").text())},
                        environment);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(awaitJournal("\tapp\tlayout\t", std::chrono::minutes(2)));
            kill(pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            kill(pid, SIGHUP);
        }
        const Outcome run = finish(pid);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.events("app", {"quit"}), std::vector<std::string>{"quit reason=signal"}) << run.journalText;
        const auto saves = run.lines("game", "save");
        EXPECT_EQ(saves.empty() ? "" : value(*saves.back(), "saved"), "true") << run.journalText;
        EXPECT_EQ(run.journal.empty() ? "" : run.trace().back(), "app exit");

        // The next launch has what the session saved.
        const Outcome next = this->run({"--scale", "1", "--frames", "3"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(value(next.line("game", "save_loaded"), "whole"), "true");
        if (c.purchase) {
            EXPECT_EQ(std::to_string(readSaved(data()).coins), value(run.line("game", "coins"), "coins"));
            tessera_test::readState(data(),
                                    [](const VariableBank& bank) { EXPECT_EQ(bank.getCoinsReceived(), 5000); });
        } else {
            const SavedState saved = readSaved(data());
            EXPECT_EQ(saved.steps, 1);
            EXPECT_EQ(saved.score, 605);
        }
    }
}
