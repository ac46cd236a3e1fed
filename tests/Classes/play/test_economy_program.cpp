// The game's coins and points through the game program: praise coins at any
// pace of play, undo and replay taking back exactly what a step or a level
// credited, the coin ceiling, the rating reward, the back key over stacked
// dialogs, and saves that a kill (SIGKILL) or a damaged file must not turn
// into lost or doubled coins and points.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "DialogProgramSupport.h"
#include "KilledSaveTestSupport.h"
#include "LayoutTestSupport.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "play/GamePlayLayer.h"
#include "state/SaveDataCipher.h"
#include "state/SaveFiles.h"

namespace {

using namespace dialogtest;
using tessera::TSDictionary;
using tessera::TSString;
using tessera_test::GameProgramTest;

namespace fs = std::filesystem;

const int kPlay = 400;
const char* const kContinue = "280 210";
const char* const kCoinButton = "48 461";
const char* const kBomb = "252 462";
const char* const kUndo = "188 462";
const char* const kShop5000 = "239 390";
namespace nocoin {
const char* const kPlayOn = "115 175";
const char* const kBuy = "205 175";
const char* const kRate = "268 365";
} // namespace nocoin

// Vertical stripes, red and blue: each column a group of ten (a praise of 4 coins).
const Colours kStripes = [](int, int col) { return col % 2 ? 3 : 1; };
const Colours kTwoPairs = twoPairs;
// A yellow block of 24 in the top left corner (2880 points, a praise of 100 coins) and a yellow pair
// at the bottom right, every other star alone.
const Colours kBlock = [](int row, int col) {
    return (row >= 6 && col <= 5) || (row == 0 && col >= 8) ? 0 : lone(row, col);
};
const Colours kYellow = [](int, int) { return 0; };

std::vector<std::string> arguments(const std::string& board, const std::string& script)
{
    return {"--board", board, "--fixed-dt", "0.0166667", "--seed", "7", "--script", script};
}

std::vector<std::string> continued(const std::string& script)
{
    return {"--fixed-dt", "0.0166667", "--seed", "7", "--script", script};
}

/** The state store's level bookkeeping as saved. */
struct LevelBook {
    int coins = 0;
    int score = 0;
    int coinsLevel = 0;
    int scoreLevel = 0;
    int coinsSteps = 0; // the sum of the coins steps
};

LevelBook levelBook(const std::string& writable)
{
    LevelBook book;
    tessera_test::readState(writable, [&book](const VariableBank& saved) {
        auto& bank = const_cast<VariableBank&>(saved);
        book.coins = bank.getCoins();
        book.score = bank.getScore();
        book.coinsLevel = bank.getCoinsLevel();
        book.scoreLevel = bank.getScoreLevel();
        book.coinsSteps = std::accumulate(bank.coinsStepsLevel().begin(), bank.coinsStepsLevel().end(), 0);
    });
    return book;
}

/** The sum of the amounts of the journal's coin lines (of that reason, when given). */
long long journaledCoins(const Outcome& run, const std::string& reason = "")
{
    long long sum = 0;
    for (const Journal::Entry* entry : run.lines("game", "coins"))
        if (reason.empty() || value(*entry, "reason") == reason)
            sum += std::stoll(value(*entry, "amount"));
    return sum;
}

class Economy : public GameProgramTest {
protected:
    std::string data() const { return folder / "data/"; }
    /** The file `name` of the newest save in the writable folder. */
    std::string saved(const std::string& name) const { return tessera_test::savedFile(data(), name); }

    /** Runs the program until its journal holds `needle`, then kills it with SIGKILL. */
    Outcome killWhen(const std::vector<std::string>& arguments, const std::string& needle)
    {
        const pid_t pid = start(arguments);
        EXPECT_TRUE(awaitJournal(needle, runLimit, std::chrono::milliseconds(5))) << needle;
        if (pid > 0)
            kill(pid, SIGKILL);
        return finish(pid);
    }

    /** The coins in the store before the run. */
    void startWithCoins(int coins)
    {
        tessera_test::editState(folder / "data", [coins](VariableBank& bank) { bank.setCoins(coins); });
    }
};

} // namespace

TEST_F(Economy, PraiseCoinsAllArriveWhateverThePaceOfPops)
{
    // Ten columns of ten popped one after the other, each praised with 4
    // coins: the coins, the level's count and its steps agree.
    runLimit = std::chrono::minutes(4);
    const std::string board = folder.write("stripes.txt", boardText(kStripes));
    for (const int apart : {150, 250}) {
        SCOPED_TRACE("pops " + std::to_string(apart) + " frames apart");
        fs::remove_all(data());
        startWithCoins(1000);
        Script taps;
        for (int i = 0; i < 10; ++i)
            taps.pop(kPlay + apart * i, star(0, 0));
        taps.at(kPlay + apart * 10 + 1500, "quit");
        const Outcome run = this->run(arguments(board, script("pops.txt", taps.text())));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(value(run.line("game", "level_end"), "coins"), "1040");
        const LevelBook book = levelBook(data());
        EXPECT_EQ(book.coins, 1040);
        EXPECT_EQ(book.coinsLevel, 40);
        EXPECT_EQ(book.coinsSteps, 40);
    }
}

TEST_F(Economy, AReplayTakesBackOnlyTheCoinsTheLevelKept)
{
    // The block's praise of 100, the pair, then the win dialog's replay for
    // 20: an undo in between took the first praise back already, and at
    // the ceiling only 10 of the 100 arrived.
    runLimit = std::chrono::minutes(4);
    const struct {
        const char* name;
        int coins;
        bool undo;
        int after;
    } cases[] = {
        {"undone and popped again", 5000, true, 5000 + 100 - 50 - 100 + 100 - 20 - 100},
        {"at the ceiling", INT_MAX - 10, false, INT_MAX - 10 - 20},
    };
    const std::string board = folder.write("block.txt", boardText(kBlock));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        startWithCoins(c.coins);
        Script taps;
        taps.pop(kPlay, star(9, 0));
        int frame = kPlay + 200;
        if (c.undo) {
            // Late enough for an undo that waits for every coin to arrive.
            taps.tap(840, kUndo).pop(900, star(9, 0));
            frame = 1100;
        }
        taps.pop(frame, star(0, 8));
        // The win dialog is up about 600 frames after the last pop; taps
        // before it meet a lone star, taps after it the replay's intro.
        for (int tap = frame + 660; tap < frame + 1200; tap += 60)
            taps.tap(tap, win::kReplay);
        taps.at(frame + 1200, "quit");
        const Outcome run = this->run(arguments(board, script("replay.txt", taps.text())));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(dialogLines(run, "dialog_closed", "win").size(), 1u) << run.journalText;
        EXPECT_EQ(levelBook(data()).coins, c.after);
    }
}

TEST_F(Economy, AnUndoOnceTheStarsRestTakesBackWhatTheStepWillHaveEarned)
{
    // The block pops at 420; its stars are at rest long before its praise
    // coins and points have arrived.
    startWithCoins(5000);
    const std::string board = folder.write("block.txt", boardText(kBlock));
    Script taps;
    taps.pop(kPlay, star(9, 0)).tap(570, kUndo).at(700, "quit");
    const Outcome run = this->run(arguments(board, script("undo.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto undone = run.lines("game", "item");
    ASSERT_EQ(undone.size(), 1u) << run.journalText;
    EXPECT_EQ(undone[0]->frame, 571u);
    EXPECT_EQ(value(*undone[0], "coins"), "4950");
    EXPECT_EQ(value(*undone[0], "score"), "0");
    const LevelBook book = levelBook(data());
    EXPECT_EQ(book.coins, 4950);
    EXPECT_EQ(book.score, 0);
    EXPECT_EQ(book.coinsLevel, 0);
}

TEST_F(Economy, AKillAfterADialogsSaveNeverBringsBackAPoppedGroup)
{
    // Pair A popped and saved (background), pair B popped, a pack bought
    // from the coin button's shop: killed then, the continued game has B
    // gone and both pairs' points once.
    const std::string board = folder.write("pairs.txt", boardText(kTwoPairs));
    Script taps;
    taps.pop(kPlay, kPairA)
        .at(kPlay + 60, "background")
        .at(kPlay + 62, "foreground")
        .pop(kPlay + 100, kPairB)
        .tap(kPlay + 200, kCoinButton)
        .tap(kPlay + 220, kShop5000);
    killWhen(arguments(board, script("buy.txt", taps.text())), "money_receive");
    ASSERT_TRUE(fs::exists(saved(VariableBank::kVariableFileName)));

    Script again;
    again.tap(10, kContinue).pop(300, kPairB).at(400, "quit");
    const Outcome run = this->run(continued(script("again.txt", again.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    const LevelBook book = levelBook(data());
    EXPECT_EQ(book.scoreLevel, 40);
    EXPECT_EQ(book.score, 40);
    EXPECT_EQ(book.coins, 5000);
}

TEST_F(Economy, AKillWhileTheWinDialogIsOpenKeepsTheWonLevel)
{
    const std::string board = folder.write("yellow.txt", boardText(kYellow));
    Script taps;
    taps.pop(kPlay, star(0, 0));
    killWhen(arguments(board, script("win.txt", taps.text())), "dialog_shown\tname=win");

    Script again;
    again.tap(10, kContinue).at(300, "quit");
    const Outcome run = this->run(continued(script("again.txt", again.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dialogLines(run, "dialog", "win").size(), 1u) << run.journalText;
    const LevelBook book = levelBook(data());
    EXPECT_EQ(book.score, 52000);
    EXPECT_EQ(book.coins, 100);
}

TEST_F(Economy, ADamagedFileOfTheLastSaveFallsBackToThePreviousSaveAsAWhole)
{
    // Save 1 after pair A, save 2 after pair B; one file of save 2 is then
    // cut short. The continued game is save 1: B pops again, once.
    const std::string board = folder.write("pairs.txt", boardText(kTwoPairs));
    for (const char* damaged : {GamePlayLayer::kCellInfoFileName, GamePlayLayer::kScoresInfoFileName}) {
        SCOPED_TRACE(damaged);
        fs::remove_all(data());
        Script taps;
        taps.pop(kPlay, kPairA)
            .at(kPlay + 60, "background")
            .at(kPlay + 62, "foreground")
            .pop(kPlay + 100, kPairB)
            .at(kPlay + 300, "quit");
        ASSERT_EQ(run(arguments(board, script("saves.txt", taps.text()))).status, 0);
        const std::string path = saved(damaged);
        const std::string bytes = killedsave::bytesOf(path);
        ASSERT_GT(bytes.size(), 20u);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);

        Script again;
        again.tap(10, kContinue).pop(300, kPairB).at(700, "quit");
        const Outcome run = this->run(continued(script("again.txt", again.text())));
        ASSERT_EQ(run.status, 0) << run.err;
        const Journal::Entry& line = run.line("game", "save_damaged");
        EXPECT_EQ(value(line, "file"), damaged);
        EXPECT_EQ(value(line, "recovered"), "backup");
        const LevelBook book = levelBook(data());
        EXPECT_EQ(book.scoreLevel, 40);
        EXPECT_EQ(book.score, 40);
    }
}

TEST_F(Economy, ADamagedOrForeignLastSaveFallsBackKeepingTheWalletAndUndoStaysWithinTheBoard)
{
    // Two games, each killed just after its save 2. "bought": 1000 coins,
    // pair A popped, save 1 (background and foreground), a bomb (100), a
    // pack of 5000 from the coin button (save 2). "rated": no coins, pair A,
    // save 1, the rating's reward of 1000 from the no-coins dialog (save 2).
    // Then files of save 2 are damaged or are the other game's, or the step
    // list says more than the score holds, and the game is continued (with
    // two undos in some cases). A damaged or foreign board-side file brings
    // back save 1 with the coins received since (the bomb, which the older
    // board will charge again, given back), the rating and the launch
    // count; a damaged state file is read whole from its copy, save 2 going
    // on as saved, never with a value of save 1; an undo never charges for
    // a step the board does not hold, nor takes the score below 0.
    const std::string board = folder.write("pairs.txt", boardText(kTwoPairs));
    const char* const kYes = "160 210";
    Script bought;
    bought.pop(kPlay, kPairA).at(kPlay + 60, "background").at(kPlay + 62, "foreground");
    Script rated = bought;
    bought.tap(500, kBomb).tap(520, star(5, 5)).tap(600, kCoinButton).tap(620, kShop5000);
    rated.tap(500, kBomb).tap(540, nocoin::kRate).tap(560, kYes).at(580, "layout");
    const struct {
        const char* name;
        const Script& script;
        int coins;
        const char* killAt; // a journal line after save 2
    } saves[] = {
        {"bought", bought, 1000, "money_receive"},
        {"rated", rated, 0, "app\tlayout"},
    };
    const fs::path kept = fs::path(folder.path()) / "saved";
    for (const auto& s : saves) {
        fs::remove_all(data());
        startWithCoins(s.coins);
        killWhen(arguments(board, script("save.txt", s.script.text())), s.killAt);
        fs::create_directories(kept / s.name);
        fs::copy(data(), kept / s.name, fs::copy_options::recursive);
    }

    auto cutInHalf = [this](const char* name) {
        const std::string bytes = killedsave::bytesOf(saved(name));
        std::ofstream(saved(name), std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    };
    auto damageSaveNumber = [this](const char* name) {
        EXPECT_TRUE(tessera_test::editSaveFile(saved(name), [](TSDictionary* file) {
            auto* stamp = dynamic_cast<TSDictionary*>(file->objectForKey("save"));
            return stamp && tessera_test::damageEncipheredValue(stamp, "number");
        }));
    };
    auto empty = [this](const char* name) { std::ofstream(saved(name), std::ios::binary | std::ios::trunc); };
    const char* const kBoardFiles[] = {GamePlayLayer::kCellInfoFileName, GamePlayLayer::kScoresInfoFileName};
    auto takeOtherGames = [&] {
        for (const char* name : kBoardFiles)
            fs::copy_file(tessera_test::savedFile(kept / "rated", name), saved(name),
                          fs::copy_options::overwrite_existing);
    };
    // The state edited, its digest made anew.
    auto bombFor500 = [this] {
        EXPECT_TRUE(tessera_test::editSaveFile(saved(VariableBank::kVariableFileName), [](TSDictionary* file) {
            file->setObject(TSString::create(encodeString("20_500", kSaveDataKey)),
                            encodeString("scoreStepsLevel", kSaveDataKey));
            SaveFiles::sign(file); // an edit that passes for the game's own
            return true;
        }));
    };
    // Values of save 2's state that no longer decipher.
    auto damageState = [this](std::vector<std::string> keys) {
        return [this, keys] {
            EXPECT_TRUE(
                tessera_test::editSaveFile(saved(VariableBank::kVariableFileName), [&keys](TSDictionary* file) {
                    for (const std::string& key : keys)
                        if (!tessera_test::damageEncipheredValue(file, key))
                            return false;
                    return true;
                }));
        };
    };
    const std::string cells = GamePlayLayer::kCellInfoFileName;
    const std::string scores = GamePlayLayer::kScoresInfoFileName;
    const std::string state = std::string(VariableBank::kVariableFileName) + " copy";
    // Save 2's two steps undone, the bomb's (no points) then the pair's.
    const std::vector<std::string> bothStepsUndone = {"undo -50 5850", "undo_step 0 5850", "undo -200 5650",
                                                      "undo_step 0 5650"};
    const std::vector<std::string> bothUndos = {"50 5850 20", "200 5650 0"};
    const struct {
        const char* name;
        const char* saved;
        std::function<void()> damage;
        bool undo;
        std::vector<std::string> damaged;   // "file recovered"
        std::vector<std::string> coinLines; // "reason amount coins", of the fallback and the undos
        std::vector<std::string> undos;     // "price coins score"
        int coins;
        int scoreLevel;
        bool rated;
    } cases[] = {
        // Save 1 with the coins received since; the bomb, charged again by the older board, given back.
        {"board cut in half",
         "bought",
         [&] { cutInHalf(GamePlayLayer::kCellInfoFileName); },
         false,
         {cells + " backup"},
         {"save_fallback 100 6000"},
         {},
         6000,
         20,
         false},
        // Two files damaged, one of them readable but for its save number.
        {"board's save number damaged, flying scores emptied",
         "rated",
         [&] {
             damageSaveNumber(GamePlayLayer::kCellInfoFileName);
             empty(GamePlayLayer::kScoresInfoFileName);
         },
         false,
         {cells + " backup", scores + " backup"},
         {},
         {},
         1000,
         20,
         true},
        // The other game's board and scores under the same save number: save 1, one step to undo.
        {"the other game's files",
         "bought",
         takeOtherGames,
         true,
         {cells + " backup", scores + " backup"},
         {"save_fallback 100 6000", "undo -50 5950", "undo_step 0 5950"},
         {"50 5950 0"},
         5950,
         0,
         false},
        // Save 2 whole from the state's copy: its board, the bomb's step undone first.
        {"the state's save number and game damaged",
         "bought",
         damageState({"saveNumber", "gameIdentity"}),
         true,
         {state},
         bothStepsUndone,
         bothUndos,
         5650,
         0,
         false},
        {"the state's step lists damaged",
         "bought",
         damageState({"scoreStepsLevel", "coinsStepsLevel"}),
         true,
         {state},
         bothStepsUndone,
         bothUndos,
         5650,
         0,
         false},
        {"the state's coins and score damaged",
         "bought",
         damageState({"coins", "score"}),
         false,
         {state},
         {},
         {},
         5900,
         20,
         false},
        {"the rating, the first game's gift and the daily bonus's day damaged",
         "rated",
         damageState({"isRated", "isFirstTimeGame", "dateSaved"}),
         false,
         {state},
         {},
         {},
         1000,
         20,
         true},
        // The bomb's step said to have earned 500 points: the score stops at 0.
        {"the step list edited",
         "bought",
         bombFor500,
         true,
         {},
         {"undo -50 5850", "undo_step 0 5850", "undo -200 5650", "undo_step 0 5650"},
         {"50 5850 0", "200 5650 0"},
         5650,
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        fs::copy(kept / c.saved, data(), fs::copy_options::recursive);
        c.damage();
        Script again;
        again.tap(10, kContinue);
        if (c.undo)
            again.tap(40, kUndo).tap(100, kUndo);
        again.at(c.undo ? 140 : 60, "quit");
        const Outcome run = this->run(continued(script("again.txt", again.text())));
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> damaged;
        for (const Journal::Entry* line : run.lines("game", "save_damaged"))
            damaged.push_back(value(*line, "file") + " " + value(*line, "recovered"));
        EXPECT_EQ(damaged, c.damaged);
        std::vector<std::string> coinLines;
        for (const Journal::Entry* line : run.lines("game", "coins"))
            coinLines.push_back(value(*line, "reason") + " " + value(*line, "amount") + " " +
                                value(*line, "coins"));
        EXPECT_EQ(coinLines, c.coinLines);
        std::vector<std::string> undos;
        for (const Journal::Entry* line : run.lines("game", "item"))
            undos.push_back(value(*line, "price") + " " + value(*line, "coins") + " " + value(*line, "score"));
        EXPECT_EQ(undos, c.undos);
        const LevelBook book = levelBook(data());
        EXPECT_EQ(book.coins, c.coins);
        EXPECT_EQ(book.scoreLevel, c.scoreLevel);
        bool isRated = false;
        int launches = 0;
        tessera_test::readState(data(), [&](const VariableBank& state) {
            isRated = state.getIsRated();
            launches = state.getLaunchTimes();
        });
        EXPECT_EQ(isRated, c.rated);
        EXPECT_EQ(launches, 2);
    }
}

TEST_F(Economy, StateValuesOutOfTheirFormOrRangeMakeTheFileDamagedAndItsCopyIsRead)
{
    // Values edited into a state file, without its digest: the file is
    // damaged as a whole, and the state is read from its copy.
    ASSERT_EQ(run({"--frames", "3"}).status, 0);
    const std::string path = saved(VariableBank::kVariableFileName);
    tessera_test::inWritableFolder(data(), [&path] {
        tessera::TSDictionary* file = SaveFiles::readStored(path);
        ASSERT_NE(file, nullptr);
        tessera::TSDictionary* state = decodeDictionary(file);
        state->setObject(tessera::TSString::create("7\x01"), "level");
        state->setObject(tessera::TSString::create("-5"), "coinsWillAdd");
        state->removeObjectForKey("digest");
        ASSERT_TRUE(encodeDictionary(state)->writeToFile(path.c_str()));
    });
    const Outcome run = this->run({"--frames", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Journal::Entry& line = run.line("game", "save_damaged");
    EXPECT_EQ(value(line, "file"), VariableBank::kVariableFileName);
    EXPECT_EQ(value(line, "recovered"), "copy");
    EXPECT_EQ(value(run.line("game", "launch"), "launch_times"), "2");
}

TEST_F(Economy, TheRatingRewardIsPaidOnceAndLeavesTheNoCoinsDialogAsItWas)
{
    // From the no-coins dialog the rating prompt and its "yes", tried five
    // times: one reward of 1000, the dialog back without its rate button,
    // closing only when the player taps (the bomb's 100 covered, it is then
    // armed and thrown).
    const std::string board = folder.write("pairs.txt", boardText(kTwoPairs));
    const char* const kYes = "160 210";
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> opening; // taps that open the no-coins dialog
        int first;                                        // the first tap on the rate button
        std::vector<std::pair<int, std::string>> after;   // taps after the five tries
        unsigned long closed;                             // the frame the dialog closes; 0: open at the end
        int coins;
    } cases[] = {
        {"skip a lost level",
         {{400, kPairA}, {420, kPairA}, {460, kPairB}, {480, kPairB}, {1140, "205 250"}},
         1200,
         {},
         0,
         1000},
        {"bomb", {{400, kBomb}}, 460, {{900, nocoin::kPlayOn}, {1000, kPairA}}, 901, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        Script taps;
        for (const auto& [frame, point] : c.opening)
            taps.tap(frame, point);
        for (int i = 0; i < 5; ++i)
            taps.tap(c.first + 80 * i, nocoin::kRate).tap(c.first + 80 * i + 20, kYes);
        for (const auto& [frame, point] : c.after)
            taps.tap(frame, point);
        taps.at(c.first + 700, "quit");
        const Outcome run = this->run(arguments(board, script("rate.txt", taps.text())));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(dialogLines(run, "dialog_shown", "rate").size(), 1u);
        EXPECT_EQ(journaledCoins(run, "rate"), 1000);
        const auto shown = dialogLines(run, "dialog_shown", "nocoin");
        ASSERT_EQ(shown.size(), 2u) << run.journalText;
        EXPECT_EQ(shown[1]->frame, static_cast<unsigned long>(c.first + 21));
        EXPECT_EQ(value(*shown[1], "buttons"), "btn_bplay@115,175;btn_bbuy@205,175");
        const auto closed = dialogLines(run, "dialog_closed", "nocoin");
        if (c.closed) {
            ASSERT_EQ(closed.size(), 1u) << run.journalText;
            EXPECT_EQ(closed[0]->frame, c.closed);
        } else {
            EXPECT_TRUE(closed.empty()) << run.journalText;
        }
        EXPECT_EQ(levelBook(data()).coins, c.coins);
    }
}

TEST_F(Economy, TheRatingRewardShowsInTheCoinCountBehindTheNoCoinsDialogAtOnce)
{
    // No coins for the bomb; from the no-coins dialog the rating prompt and
    // its "yes" (1000 coins): the play scene's count behind the dialog, still
    // open, shows four digits.
    const std::string board = folder.write("pairs.txt", boardText(kTwoPairs));
    Script taps;
    taps.tap(30, kBomb).tap(80, nocoin::kRate).tap(100, "160 210").at(110, "layout").at(111, "quit");
    const Outcome run = this->run(arguments(board, script("rated.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(journaledCoins(run, "rate"), 1000);
    EXPECT_TRUE(dialogLines(run, "dialog_closed", "nocoin").empty());
    const std::vector<layouttest::Box> screen = layouttest::boxes(value(run.line("app", "layout"), "nodes"));
    const layouttest::Box* count = layouttest::textOnButton(screen, "screenbtncoin.png");
    ASSERT_NE(count, nullptr) << value(run.line("app", "layout"), "nodes");
    EXPECT_EQ(layouttest::digitCells(*count), 4) << count->text();
}

TEST_F(Economy, TheBackKeyClosesTheDialogInFrontOfTheNoCoinsDialogFirst)
{
    const std::string board = folder.write("pairs.txt", boardText(kTwoPairs));
    for (const auto& [front, button] : {std::pair<std::string, const char*>{"shop", nocoin::kBuy},
                                        std::pair<std::string, const char*>{"rate", nocoin::kRate}}) {
        SCOPED_TRACE(front);
        fs::remove_all(data());
        Script taps;
        taps.tap(kPlay, kBomb).tap(460, button).at(500, "key back").at(560, "key back").at(620, "quit");
        const Outcome run = this->run(arguments(board, script("back.txt", taps.text())));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(dialogLines(run, "dialog", front).size(), 1u) << run.journalText;
        EXPECT_EQ(onlyFrame(run, "dialog_closed", front), 500u);
        EXPECT_EQ(dialogLines(run, "dialog_shown", "nocoin").size(), 2u) << run.journalText;
        EXPECT_EQ(onlyFrame(run, "dialog_closed", "nocoin"), 560u);
    }
}

TEST_F(Economy, FiveLevelsAtAFastPaceEndWithTheCoinsTheJournalAccountsFor)
{
    // Every level the stripes, a tap on the first column every second (one
    // in two finds the stars at rest and pops ten), then the win dialog's
    // next: coins at the end = the start + every credit - every charge.
    runLimit = std::chrono::minutes(8);
    startWithCoins(1000);
    const std::string board = folder.write("stripes.txt", boardText(kStripes));
    Script taps;
    int start = kPlay;
    for (int level = 1; level <= 5; ++level) {
        for (int i = 0; i < 25; ++i)
            taps.pop(start + 60 * i, star(0, 0));
        if (level < 5)
            taps.tap(start + 1550, win::kNext);
        start += 1950;
    }
    taps.at(start - 350, "quit");
    const Outcome run = this->run(arguments(board, script("levels.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto ends = run.lines("game", "level_end");
    ASSERT_EQ(ends.size(), 5u) << run.journalText;
    EXPECT_EQ(run.lines("game", "coins").size(), 50u);
    EXPECT_EQ(journaledCoins(run), 200);
    EXPECT_EQ(value(*ends[4], "coins"), "1200");
    EXPECT_EQ(levelBook(data()).coins, 1000 + journaledCoins(run));
}
