// The saves of the game program when writes fail or the program dies in the
// middle of one, on a nearly full disk, when a second program plays on the
// same folder, and when files of a save are damaged: the game always goes on
// from a whole save, and never takes back what the player already had; a
// save is a snapshot of what the game holds, its files its own and small
// (the board compact), so a purchase fits on a nearly full disk and a byte
// lost costs one save at most. Failed writes, a disk with little room and
// kills at a chosen call come from a library preloaded into the program
// (FileFaultSupport.h).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DialogProgramSupport.h"
#include "FileFaultSupport.h"
#include "GameProgram.h"
#include "GameStateFiles.h"
#include "KilledSaveTestSupport.h"
#include "SaveDamageTestSupport.h"
#include "SaveDumpTestSupport.h"
#include "play/GamePlayLayer.h"
#include "state/SaveGenerations.h"
#include "state/VariableBank.h"

namespace {

using namespace dialogtest;
using tessera_test::GameProgramTest;
using tessera_test::Outcome;
using tessera_test::value;

namespace fs = std::filesystem;

const Colours kTwoPairs = twoPairs;
const char* const kContinue = "280 210";
const char* const kBomb = "252 462";
const char* const kRate = "268 365";   // the no-coins dialog's rate button
const char* const kYes = "160 210";    // the rating prompt's
const char* const kPlayOn = "115 175"; // the no-coins dialog's
const char* const kPause = "300 458";
const char* const kNewGame = "160 305";  // the pause dialog's
const char* const kShop5000 = "239 390"; // the shop's pack of 5,000 coins

/** The files a release before the saves' folders left in the writable folder. */
const std::string kEarlierLayout = std::string(TESSERA_TEST_DATA_DIR) + "/saves/earlier-layout/";

/** The files of a save the game holds beside its state. */
const char* const kHeldNames[] = {GamePlayLayer::kCellInfoFileName, GamePlayLayer::kScoresInfoFileName,
                                  VariableBank::kLevelScoreFileName, VariableBank::kLevelStarFileName};

/** The file at path: its inode and how many names it has (0 and 0 when there is none). */
std::pair<ino_t, nlink_t> inodeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? std::make_pair(info.st_ino, info.st_nlink)
                                          : std::make_pair(ino_t(0), nlink_t(0));
}

/**
 * Columns 0 and 1 red (20 stars: 2000 points and a praise of 36 coins), pair
 * B yellow, every other star in three colours none of which touches its
 * own: popped, the red columns win level 1 with pair B.
 */
int redColumnsAndPairB(int row, int col)
{
    if (col < 2)
        return 1;
    return row == 9 && col >= 8 ? 0 : 2 + (row + col) % 3;
}
/** Pair B once the red columns are popped and the stars right of them have slid left. */
const char* const kPairBSlid = "208 354";

/**
 * The bottom row and the star above its left end yellow (eleven stars: 605
 * points and a praise of 8 coins, tapped as pair A), pair B yellow, every
 * other star alone.
 */
int elevenAndPairB(int row, int col)
{
    return row == 0 || (row == 1 && col == 0) || (row == 9 && col >= 8) ? 0 : lone(row, col);
}

/**
 * The call of the first write of the `nth` save (1 first) among the calls
 * the library logged, each save beginning with its temporary folder; 0 when
 * there is none. `saves` gets how many saves began.
 */
long firstWriteOfSave(const std::vector<filefaults::Event>& events, int nth, int* saves = nullptr)
{
    int begun = 0;
    long found = 0;
    for (const filefaults::Event& event : events) {
        if (event.call == "mkdir" && event.path.find(".tessera-partial-") != std::string::npos)
            ++begun;
        if (begun == nth && !found && event.call == "write")
            found = event.number;
    }
    if (saves)
        *saves = begun;
    return found;
}

/** A script that opens the main menu's shop, buys the pack of 5,000 coins and quits. */
std::string buyScript()
{
    Script buy;
    buy.tap(10, tessera_test::menu::kStore).tap(40, kShop5000).at(100, "quit");
    return buy.text();
}

std::vector<std::string> withBoard(const std::string& board, const std::string& script)
{
    return {"--board", board, "--fixed-dt", "0.0166667", "--seed", "7", "--script", script};
}

std::vector<std::string> continued(const std::string& script)
{
    return {"--fixed-dt", "0.0166667", "--seed", "7", "--script", script};
}

/** Every save folder and file with its size and time of change: what a program that writes nothing leaves as it was. */
std::map<std::string, std::string> listing(const std::string& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().string().find("/platform") != std::string::npos)
            continue;
        struct stat info;
        lstat(entry.path().c_str(), &info);
        found[entry.path()] = std::to_string(info.st_size) + "@" + std::to_string(info.st_mtim.tv_sec) + "." +
                              std::to_string(info.st_mtim.tv_nsec);
    }
    return found;
}

class SaveFaults : public GameProgramTest {
protected:
    std::string data() const { return folder / "data/"; }
    /** The journal path of the fixture, for runs with another writable folder. */
    std::string journal() const { return folder / "data/platform/journal.log"; }

    /** Pair A popped and saved (background), then a quit: the saves a fault meets. */
    void playPairA()
    {
        const std::string board = folder.write("pairs.txt", boardText(kTwoPairs));
        Script taps;
        taps.pop(400, kPairA).at(560, "background").at(562, "foreground").at(700, "quit");
        std::vector<std::string> arguments = withBoard(board, script("pairA.txt", taps.text()));
        arguments.insert(arguments.end(), {"--scale", "1"});
        const Outcome run = this->run(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
    }

    /** Runs the program on the writable folder `writable` (its journal the fixture's) with `environment`. */
    Outcome runIn(const std::string& writable, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment = {})
    {
        std::vector<std::string> all = arguments;
        all.insert(all.end(), {"--writable", writable, "--journal", journal()});
        // The saves are the same at any pixels a point: one costs the least.
        if (std::find(all.begin(), all.end(), "--scale") == all.end())
            all.insert(all.end(), {"--scale", "1"});
        fs::remove(journal());
        return run(all, environment);
    }

    /** A copy of the fixture's writable folder (without its platform folder), ending with '/'. */
    std::string copyOfData(const std::string& name)
    {
        const std::string to = folder / (name + "/");
        fs::remove_all(to);
        fs::create_directories(to);
        fs::copy(data() + "saves", to + "saves", fs::copy_options::recursive);
        // And the lock file the launches made, so that a run there calls what one in the fixture's does.
        std::error_code none;
        fs::copy_file(data() + "tessera-stars.lock", to + "tessera-stars.lock", none);
        return to;
    }

    /**
     * The run ended its level as a run that ended it with the line `ended`
     * did, and the newest save in the fixture's writable folder holds what
     * `expected` holds of the game: its score, coins and steps. The saved
     * state goes to `saved` when given.
     */
    void expectTheSameEnd(const Outcome& run, const Journal::Entry& ended, const SavedState& expected,
                          SavedState* saved = nullptr) const
    {
        EXPECT_EQ(run.line("game", "level_end").fields, ended.fields);
        const SavedState now = readSaved(data());
        EXPECT_EQ(now.score, expected.score);
        EXPECT_EQ(now.coins, expected.coins);
        EXPECT_EQ(now.steps, expected.steps);
        EXPECT_EQ(now.scoreLevel, expected.scoreLevel);
        if (saved)
            *saved = now;
    }

    /** Whether the save tool finds the newest save in the writable folder whole. */
    static bool newestSaveWhole(const std::string& writable)
    {
        return savedump_test::runTool({writable}).status == 0;
    }
};

} // namespace

TEST_F(SaveFaults, AFullDiskLeavesTheLastWholeSaveAndTheNextSaveTakesANewNumber)
{
    // The disk fills up right after the board of a save is written: that
    // save and every one after it fail, each journaled, and the program ends
    // with status 3; the continued game goes on from the last whole save
    // (pair A popped), its level neither started again nor its points lost.
    playPairA();
    Script popB;
    popB.tap(10, kContinue).pop(300, kPairB).at(460, "background").at(462, "foreground").at(600, "quit");
    const std::string popBScript = script("popB.txt", popB.text());

    // Where the first save that writes flying scores writes them, the disk is full.
    const std::string probe = copyOfData("probe");
    runIn(probe, continued(popBScript), filefaults::environment(probe, "log", 0, folder / "calls.log"));
    long full = 0;
    for (const filefaults::Event& event : filefaults::readLog(folder / "calls.log"))
        if (!full && event.call == "write" && event.path.find("scores_info_file") != std::string::npos)
            full = event.number;
    ASSERT_GT(full, 0);

    const Outcome onFullDisk = runIn(data(), continued(popBScript), filefaults::environment(data(), "full", full));
    EXPECT_EQ(onFullDisk.status, 3) << onFullDisk.err;
    std::set<std::string> numbers;
    for (const Journal::Entry* failed : onFullDisk.lines("game", "save_failed")) {
        EXPECT_EQ(value(*failed, "error"), "No space left on device");
        numbers.insert(value(*failed, "file"));
    }
    // The launch's save, which writes the flying scores the game holds, is
    // the first to meet the full disk.
    EXPECT_GE(onFullDisk.lines("game", "save_failed").size(), 2u) << "the launch's and those after it";
    for (const auto& entry : fs::recursive_directory_iterator(data() + "saves"))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a save cut short stays: " << entry.path();
    EXPECT_TRUE(newestSaveWhole(data()));

    const Outcome again = runIn(data(), continued(script("again.txt", "10 tap 280 210\n60 quit\n")));
    ASSERT_EQ(again.status, 0) << again.err;
    for (const Journal::Entry* line : again.lines("game", "save_damaged"))
        ADD_FAILURE() << "damaged: " << value(*line, "file");
    const SavedState saved = readSaved(data());
    EXPECT_EQ(saved.gameState, kGameStatePlaying);
    EXPECT_EQ(saved.scoreLevel, 20);
    EXPECT_EQ(saved.steps, 1);
}

TEST_F(SaveFaults, AByteLostInAnyFileOfAMenuSaveCostsThatSaveAtMost)
{
    // Level 1 won (its record kept), the red columns of level 2 popped, the
    // game left for the main menu (a save), then a quit there (another).
    // Each writes the board, the flying scores and the records the game
    // holds as files of its own, the board compact. One byte of one of the
    // newest save's files changed in place, as storage loses a byte: the
    // game goes on from the save before, which holds the same game, and ends
    // level 2 as the undamaged saves do.
    const std::string board = folder.write("red.txt", boardText(redColumnsAndPairB));
    Script play;
    play.pop(400, kPairA)
        .pop(700, kPairBSlid)
        .tap(1340, win::kNext)
        .pop(1800, kPairA)
        .tap(2100, kPause)
        .tap(2160, pause::kMenu)
        .at(2260, "quit");
    const Outcome played = run(withBoard(board, script("play.txt", play.text())));
    ASSERT_EQ(played.status, 0) << played.err;
    std::vector<int> numbers;
    tessera_test::inWritableFolder(data(), [&numbers] { numbers = SaveGenerations::numbers(); });
    ASSERT_EQ(numbers.size(), 2u);
    const std::string newest = data() + SaveGenerations::kFolderName + std::to_string(numbers[0]) + "/";
    const std::string before = data() + SaveGenerations::kFolderName + std::to_string(numbers[1]) + "/";
    for (const char* name : kHeldNames) {
        EXPECT_NE(inodeOf(newest + name).first, inodeOf(before + name).first) << name;
        EXPECT_EQ(inodeOf(newest + name).second, nlink_t(1)) << name;
        EXPECT_EQ(savedump_test::decoded(newest + name), savedump_test::decoded(before + name)) << name;
    }
    EXPECT_EQ(killedsave::bytesOf(newest + GamePlayLayer::kCellInfoFileName).substr(0, 2), "\x1f\x8b");
    EXPECT_LT(fs::file_size(newest + GamePlayLayer::kCellInfoFileName), 40000u);
    savedamage::copyAsItIs(data() + "saves", folder / "played");

    Script endLevel;
    endLevel.tap(10, kContinue).pop(300, kPairBSlid).at(1100, "quit");
    const std::string endScript = script("end.txt", endLevel.text());
    const Outcome undamaged = runIn(data(), continued(endScript));
    ASSERT_EQ(undamaged.status, 0) << undamaged.err;
    const Journal::Entry& ended = undamaged.line("game", "level_end");
    ASSERT_EQ(value(ended, "level"), "2");
    const SavedState expected = readSaved(data());
    ASSERT_EQ(expected.levelScores.at(1), 2020);

    for (const char* name : kHeldNames) {
        SCOPED_TRACE(name);
        savedamage::copyAsItIs(folder / "played", data() + "saves");
        ASSERT_TRUE(savedamage::flipByteInPlace(newest + name));
        const Outcome run = runIn(data(), continued(endScript));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.events("game", {"save_damaged"}),
                  (std::vector<std::string>{"save_damaged file=" + std::string(name) +
                                            " generation=" + std::to_string(numbers[0]) + " recovered=backup"}));
        SavedState after;
        expectTheSameEnd(run, ended, expected, &after);
        EXPECT_EQ(after.levelScores, expected.levelScores);
        EXPECT_EQ(after.levelStars, expected.levelStars);
    }
}

TEST_F(SaveFaults, ASaveThatFailsOnTheWayToTheMenuLeavesTheGameInMemoryForContinueAndTheNextSave)
{
    // Pair B popped and saved. Then the eleven are popped (605 points, a
    // praise of 8 coins) and the game left for the main menu, and that save
    // fails at its first write. The game holds what it played: Continue
    // builds the play scene from it, where the eleven are gone (tapped
    // again, nothing pops), and so does a quit in the menu, whose save
    // writes it, continued at the next launch. Each ends the level as a run
    // where nothing failed.
    const std::string board = folder.write("eleven.txt", boardText(elevenAndPairB));
    Script first;
    first.pop(400, kPairB).at(560, "background").at(562, "foreground").at(640, "quit");
    ASSERT_EQ(run(withBoard(board, script("first.txt", first.text()))).status, 0);
    fs::copy(data() + "saves", folder / "template", fs::copy_options::recursive);

    Script leave;
    leave.tap(10, kContinue).pop(300, kPairA).tap(700, kPause).tap(760, pause::kMenu);
    Script goOn = leave;
    goOn.tap(860, kContinue).pop(1100, kPairA).at(1300, "quit");
    Script quitInMenu = leave;
    quitInMenu.at(900, "quit");
    Script nextLaunch;
    nextLaunch.tap(10, kContinue).pop(300, kPairA).at(700, "quit");

    // Without a failure; its calls tell where the menu's save writes first.
    const std::string probe = copyOfData("probe");
    const Outcome clean = runIn(probe, continued(script("on.txt", goOn.text())),
                                filefaults::environment(probe, "log", 0, folder / "calls.log"));
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(clean.lines("game", "coins").size(), 1u) << clean.journalText;
    const Journal::Entry& ended = clean.line("game", "level_end");
    const SavedState expected = readSaved(probe);
    // The launch's save, then the menu's.
    const long menuSave = firstWriteOfSave(filefaults::readLog(folder / "calls.log"), 2);
    ASSERT_GT(menuSave, 0);

    auto expectOneFailure = [](const Outcome& run) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.lines("game", "save_failed").size(), 1u) << run.journalText;
        EXPECT_EQ(run.lines("alert", "show").size(), 1u);
    };

    fs::remove_all(data() + "saves");
    fs::copy(folder / "template", data() + "saves", fs::copy_options::recursive);
    const Outcome continuedRun = runIn(data(), continued(script("continue.txt", goOn.text())),
                                       filefaults::environment(data(), "fail", menuSave));
    expectOneFailure(continuedRun);
    EXPECT_EQ(continuedRun.lines("game", "coins").size(), 1u) << "the eleven popped twice";
    expectTheSameEnd(continuedRun, ended, expected);

    fs::remove_all(data() + "saves");
    fs::copy(folder / "template", data() + "saves", fs::copy_options::recursive);
    expectOneFailure(runIn(data(), continued(script("quit.txt", quitInMenu.text())),
                           filefaults::environment(data(), "fail", menuSave)));
    const Outcome next = runIn(data(), continued(script("next.txt", nextLaunch.text())));
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(value(next.line("game", "save_loaded"), "whole"), "true");
    EXPECT_TRUE(next.lines("game", "coins").empty()) << "the eleven popped again";
    expectTheSameEnd(next, ended, expected);
}

TEST_F(SaveFaults, ACoinPackBoughtInTheMenuWith200KBFreeIsInTheNewestSaveAtTheNextLaunch)
{
    // A game in progress with the earlier release's board (400 KB), its
    // saves made; then the disk has 200 KB free, and a pack of 5,000 coins
    // is bought in the main menu's shop. Each save of that launch writes the
    // whole game, its board compact, so each fits, and the next launch has
    // the coins.
    fs::create_directories(data() + "platform");
    for (const auto& entry : fs::directory_iterator(kEarlierLayout))
        fs::copy_file(entry.path(), data() + entry.path().filename().string());
    const Outcome saved = runIn(data(), {"--frames", "3"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const int coins = readSaved(data()).coins;
    const std::string held = tessera_test::savedFile(data(), GamePlayLayer::kCellInfoFileName);
    ASSERT_EQ(savedump_test::decoded(held),
              savedump_test::decoded(kEarlierLayout + GamePlayLayer::kCellInfoFileName))
        << "the release's board";
    ASSERT_LT(fs::file_size(held), 40000u);

    const Outcome bought = runIn(data(), continued(script("buy.txt", buyScript())),
                                 filefaults::environment(data(), "space", 200 * 1024));
    EXPECT_EQ(bought.status, 0) << bought.err;
    ASSERT_EQ(bought.lines("game", "coins").size(), 1u) << bought.journalText;
    EXPECT_EQ(value(bought.line("game", "coins"), "amount"), "5000");
    EXPECT_TRUE(bought.lines("game", "save_failed").empty()) << bought.journalText;
    EXPECT_TRUE(bought.lines("alert", "show").empty());

    int newest = 0;
    tessera_test::inWritableFolder(data(), [&newest] { newest = SaveGenerations::numbers().front(); });
    const Outcome next = runIn(data(), {"--frames", "3"});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(value(next.line("game", "save_loaded"), "generation"), std::to_string(newest));
    EXPECT_EQ(value(next.line("game", "save_loaded"), "whole"), "true");
    EXPECT_EQ(readSaved(data()).coins, coins + 5000);
}

TEST_F(SaveFaults, APurchaseThatCannotBeSavedIsToldOnceAndTheNextSaveWritesIt)
{
    // The save of a purchase in the menu's shop fails at its first write:
    // the player is told by an alert, once, and the quit's save writes the
    // coins; on a disk full from that write on, the quit's save fails too,
    // and the player is not told again.
    playPairA();
    const int coins = readSaved(data()).coins;
    const std::vector<std::string> arguments = continued(script("buy.txt", buyScript()));
    const std::string probe = copyOfData("probe");
    runIn(probe, arguments, filefaults::environment(probe, "log", 0, folder / "calls.log"));
    // The saves: the launch's, the purchase's, the quit's.
    int saves = 0;
    const long purchase = firstWriteOfSave(filefaults::readLog(folder / "calls.log"), 2, &saves);
    ASSERT_EQ(saves, 3);
    ASSERT_GT(purchase, 0);
    fs::copy(data() + "saves", folder / "template", fs::copy_options::recursive);

    const struct {
        const char* mode;
        size_t failed; // saves
        int status;
        int coins; // bought and saved
    } cases[] = {{"fail", 1, 0, 5000}, {"full", 2, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(data() + "saves");
        fs::copy(folder / "template", data() + "saves", fs::copy_options::recursive);
        const Outcome run = runIn(data(), arguments, filefaults::environment(data(), c.mode, purchase));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(value(run.line("game", "coins"), "amount"), "5000");
        EXPECT_EQ(run.lines("game", "save_failed").size(), c.failed) << run.journalText;
        const std::vector<const Journal::Entry*> alerts = run.lines("alert", "show");
        ASSERT_EQ(alerts.size(), 1u) << run.journalText;
        EXPECT_NE(value(*alerts[0], "message").find("could not be saved"), std::string::npos);
        EXPECT_EQ(readSaved(data()).coins, coins + c.coins);
    }
}

TEST_F(SaveFaults, AStateWithoutRoomForItsCopyIsNoSaveAndADamagedStateTakesNothingBack)
{
    // Room for a few KB, too little for a save (its state, its copy): the
    // rating's reward cannot be saved. The state of the newest save then
    // damaged, the game goes on from a whole save whose wallet holds the
    // rating's reward exactly when the save says it was rated: it is never
    // offered and paid a second time.
    playPairA();
    Script rate;
    rate.tap(10, kContinue).tap(100, kBomb).tap(140, kRate).tap(160, kYes).at(460, "quit");
    const std::string rateScript = script("rate.txt", rate.text());
    const Outcome cramped = runIn(data(), continued(rateScript), filefaults::environment(data(), "space", 3000));
    EXPECT_EQ(cramped.status, 3) << cramped.err;
    EXPECT_EQ(cramped.lines("game", "coins").size(), 1u) << cramped.journalText;

    const std::string state = tessera_test::savedFile(data(), VariableBank::kVariableFileName);
    const std::string bytes = killedsave::bytesOf(state);
    std::ofstream(state, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);

    const Outcome again = runIn(data(), continued(rateScript));
    ASSERT_EQ(again.status, 0) << again.err;
    const SavedState saved = readSaved(data());
    EXPECT_EQ(saved.coins + 100 * saved.bombTimes, saved.rated ? 1000 : 0)
        << "coins " << saved.coins << ", bombs " << saved.bombTimes << ", rated " << saved.rated;
}

TEST_F(SaveFaults, ASecondProgramOnTheSameFolderIsRefusedAndWritesNothing)
{
    // A launcher clicked twice: the first program plays on, the second says
    // the folder is taken and ends with status 4, leaving the saves as they
    // were; then the first quits and saves as usual.
    playPairA();
    fs::remove(journal()); // its launch line is waited for
    const pid_t first = start(continued(script("long.txt", "10 tap 280 210\n1000000 quit\n")));
    ASSERT_GT(first, 0);
    awaitJournal("\tgame\tlaunch\t", std::chrono::minutes(2));
    // The first program's launch save is in.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::map<std::string, std::string> before = listing(data());

    const tessera_test::ChildEnd second = tessera_test::waitForChild(
        tessera_test::startChild({TESSERA_STARS_PROGRAM, "--headless", "--writable", data(), "--frames", "3"}, {},
                                 {folder / "out2.txt", folder / "err2.txt"}),
        std::chrono::minutes(1));
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.status, 4);
    EXPECT_NE(folder.read("err2.txt").find("already running"), std::string::npos) << folder.read("err2.txt");
    EXPECT_EQ(listing(data()), before);
    EXPECT_NE(folder.read("data/platform/journal.log").find("\tapp\tfolder_in_use\tfolder=" + data() + "\n"),
              std::string::npos);

    kill(first, SIGTERM);
    const Outcome firstRun = finish(first);
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    EXPECT_TRUE(newestSaveWhole(data()));
    EXPECT_NE(listing(data()), before) << "the first program saved when it quit";
}

TEST_F(SaveFaults, TheStateAndItsCopyDamagedTogetherTakeNothingBack)
{
    // The rating's reward taken, then the game given up for a new one; the
    // state of the newest save and its copy are then damaged together (as
    // storage that ignores flushes can lose two files written a moment
    // apart). The game goes on rated, with the reward once, in the new game.
    playPairA();
    const std::string given = readSaved(data()).game;
    Script play;
    play.tap(10, kContinue)
        .tap(100, kBomb)
        .tap(140, kRate)
        .tap(160, kYes)
        .tap(200, kPlayOn)
        .tap(300, kPause)
        .tap(360, kNewGame)
        .at(700, "quit");
    const Outcome run = runIn(data(), continued(script("play.txt", play.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    const SavedState before = readSaved(data());
    ASSERT_TRUE(before.rated);
    ASSERT_NE(before.game, given);

    for (const std::string& name :
         {std::string(VariableBank::kVariableFileName), std::string(VariableBank::kVariableFileName) + ".copy"}) {
        const std::string path = tessera_test::savedFile(data(), name);
        const std::string bytes = killedsave::bytesOf(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    }
    const Outcome again = runIn(data(), {"--frames", "3"});
    ASSERT_EQ(again.status, 0) << again.err;
    const SavedState after = readSaved(data());
    EXPECT_TRUE(after.rated);
    EXPECT_EQ(after.coins, before.coins);
    EXPECT_EQ(after.game, before.game) << "the game given up came back";
}

namespace {

/** What a run that met a fault at a call of the quit's save left: the save before it or the save itself. */
void expectOneWholeSave(const std::string& writable, bool switchedIn)
{
    EXPECT_TRUE(savedump_test::runTool({writable}).status == 0) << "the newest save is not whole";
    const SavedState saved = readSaved(writable);
    EXPECT_EQ(saved.gameState, kGameStatePlaying);
    EXPECT_EQ(saved.scoreLevel, switchedIn ? 40 : 20);
    EXPECT_EQ(saved.steps, switchedIn ? 2 : 1);
}

// A campaign: pair B popped and the program quits; its save fails at each
// of its writes in turn and at its switch (every other call goes through),
// or the program is killed right after each of its calls. Each time the
// saves hold one whole save, the quit's when it was switched in (its folder
// renamed into place), else the one before. The runs leave the leak check
// to the other tests: they are many.
class SaveCampaign : public SaveFaults {
protected:
    void SetUp() override
    {
        SaveFaults::SetUp();
        playPairA();
        popB = script("popB.txt", "10 tap 280 210\n30 tap 272 354\n50 tap 272 354\n80 quit\n");
        const std::string probe = copyOfData("probe");
        runIn(probe, arguments(), faults(probe, "log", 0));
        events = filefaults::readLog(folder / "calls.log");
        // The quit's save: from the making of its temporary folder to the end.
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].call == "mkdir" && events[i].path.find(".tessera-partial-") != std::string::npos)
                first = i;
        for (size_t i = first; i < events.size(); ++i)
            if (!switched && events[i].call == "rename" &&
                events[i].path.find(".tessera-partial-") == std::string::npos &&
                events[i].path.find("/saves/") != std::string::npos && events[i].path.back() == '/')
                switched = events[i].number;
        ASSERT_GT(switched, 0);
        ASSERT_GT(events.size() - first, 20u);
        fs::copy(data() + "saves", folder / "template", fs::copy_options::recursive);
    }

    std::vector<std::string> arguments() const { return continued(popB); }

    std::map<std::string, std::string> faults(const std::string& writable, const char* mode, long at) const
    {
        std::map<std::string, std::string> variables =
            filefaults::environment(writable, mode, at, std::string(mode) == "log" ? folder / "calls.log" : "");
        variables["ASAN_OPTIONS"] += ":detect_leaks=0";
        return variables;
    }

    /** The saves as the first run left them. */
    void startOver()
    {
        fs::remove_all(data() + "saves");
        fs::copy(folder / "template", data() + "saves", fs::copy_options::recursive);
    }

    /** Runs the quit's save with `mode` at every call `chosen` picks of it. */
    void campaign(const char* mode, const std::function<bool(const filefaults::Event&)>& chosen)
    {
        for (size_t i = first; i < events.size(); ++i) {
            const filefaults::Event& event = events[i];
            if (!chosen(event))
                continue;
            SCOPED_TRACE(std::string(mode) + " at call " + std::to_string(event.number) + ": " + event.call + " " +
                         event.path);
            startOver();
            const Outcome run = runIn(data(), arguments(), faults(data(), mode, event.number));
            bool switchedIn = event.number >= switched;
            if (std::string(mode) == "kill") {
                EXPECT_EQ(run.status, -SIGKILL);
            } else {
                // The save fails, says so once, and so does the exit status.
                EXPECT_EQ(run.lines("game", "save_failed").size(), 1u);
                EXPECT_EQ(run.status, 3) << run.err;
                switchedIn = false;
            }
            expectOneWholeSave(data(), switchedIn);
            if (HasFailure())
                return;
        }
    }

    std::string popB;
    std::vector<filefaults::Event> events;
    size_t first = 0;
    long switched = 0;
};

} // namespace

TEST_F(SaveCampaign, EveryWriteOfASaveFailedInTurnLeavesTheSaveBeforeWhole)
{
    campaign("fail",
             [this](const filefaults::Event& event) { return event.call == "write" || event.number == switched; });
}

TEST_F(SaveCampaign, AKillAfterEveryCallOfASaveLeavesAWholeSaveThatTheGameGoesOnFrom)
{
    campaign("kill", [](const filefaults::Event&) { return true; });

    // The program goes on from such a save: killed just before the switch,
    // and just after it.
    for (const long at : {switched - 1, switched}) {
        SCOPED_TRACE("killed after call " + std::to_string(at));
        startOver();
        runIn(data(), arguments(), faults(data(), "kill", at));
        const Outcome again = runIn(data(), continued(script("again.txt", "10 tap 280 210\n60 quit\n")));
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(value(again.line("game", "save_loaded"), "whole"), "true");
        EXPECT_TRUE(again.lines("game", "save_damaged").empty());
        expectOneWholeSave(data(), at >= switched);
    }
}

TEST_F(SaveCampaign, AKillAtEveryStepOfARemovalLeavesTwoSavesAfterTheNextSave)
{
    // Once the quit's save is in, the save before its backup goes. Killed
    // at its switch and after each step of that removal, the program leaves
    // what the next launch still knows as a save to remove: once that
    // launch has saved, the folder of the saves holds two saves and nothing
    // else, the newest whole.
    std::vector<long> removal;
    for (size_t i = first; i < events.size(); ++i)
        if (events[i].number >= switched)
            removal.push_back(events[i].number);
    ASSERT_GE(removal.size(), 4u) << "the switch, then the removal: its folder, its files";
    for (const long at : removal) {
        SCOPED_TRACE("killed after call " + std::to_string(at));
        startOver();
        EXPECT_EQ(runIn(data(), arguments(), faults(data(), "kill", at)).status, -SIGKILL);
        const Outcome next = runIn(data(), {"--frames", "3"});
        ASSERT_EQ(next.status, 0) << next.err;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(data() + "saves"))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left.size(), 2u) << ::testing::PrintToString(left);
        const savedump_test::ToolRun dumped = savedump_test::runTool({data()});
        EXPECT_EQ(dumped.status, 0) << dumped.output;
        EXPECT_EQ(savedump_test::checkedSaves(dumped.output).size(), 2u) << dumped.output;
    }
}
