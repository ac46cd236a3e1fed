// The play scene through the game program: a fixed board (--board), taps of
// a script through the touch road, repeatable frames, and what the journal,
// the screenshots and the saved state show.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GameProgram.h"
#include "GameStateFiles.h"
#include "ProgramBoardSupport.h"
#include "SaveDumpTestSupport.h"
#include "ScreenshotTestSupport.h"
#include "files/TSFileUtils.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/GameTypes.h"
#include "state/VariableBank.h"

namespace {

using tessera_test::GameProgramTest;
using tessera_test::Outcome;
using tessera_test::value;

using PlayScene = GameProgramTest;
using programboard::at;
using programboard::boardText;
using programboard::gameArguments;
using programboard::kPlayFrame;

/** The effects played from frame `from` on, in order, as "frame name". */
std::vector<std::string> sounds(const Outcome& run, unsigned long from)
{
    std::vector<std::string> played;
    for (const Journal::Entry* entry : run.lines("audio", "effect_play"))
        if (entry->frame >= from)
            played.push_back(std::to_string(entry->frame) + " " + value(*entry, "name"));
    return played;
}

int count(const Outcome& run, const std::string& sound)
{
    int n = 0;
    for (const Journal::Entry* entry : run.lines("audio", "effect_play"))
        n += value(*entry, "name") == sound;
    return n;
}

/** A screenshot, read at the star places. */
class Screenshot : public tessera_test::Screenshot {
public:
    using tessera_test::Screenshot::Screenshot;

    /** The pixel 12 points right of the centre of the star place (row, col): on the tile, off the star. */
    std::vector<int> tile(int row, int col) const
    {
        return at(static_cast<float>(32 * col + 16 + 12), static_cast<float>(32 * row + 66));
    }

    /** 'r' for a red tile, 'b' for a blue one, '.' for none. */
    char colour(int row, int col) const
    {
        const std::vector<int> p = tile(row, col);
        if (p[0] > 200 && p[2] < 130)
            return 'r';
        if (p[2] > 200 && p[0] < 120)
            return 'b';
        return '.';
    }
};

/** The state store the program saved when it quit. */
void readSavedState(const std::string& folder, VariableBank& bank)
{
    tessera::TSFileUtilsLinux::setWritablePath(folder);
    bank.resetInfoFromFile();
    tessera::TSFileUtilsLinux::setWritablePath("");
}

/**
 * The state file the program saved when it quit, read by the save-file
 * tool, holds the level, score and coins of the level_end line (score and
 * coins masked).
 */
void expectSavedLevelEnd(const std::string& folder, const Journal::Entry& end)
{
    std::map<std::string, std::string> saved;
    for (const auto& [key, text] :
         savedump_test::decoded(tessera_test::savedFile(folder + "data", VariableBank::kVariableFileName)))
        saved[key] = text;
    auto unmasked = [&saved](const char* key) {
        return std::to_string(std::stoi(saved[key]) ^ VariableBank::kValueMask);
    };
    EXPECT_EQ(saved["level"], value(end, "level"));
    EXPECT_EQ(unmasked("score"), value(end, "score"));
    EXPECT_EQ(unmasked("coins"), value(end, "coins"));
}

} // namespace

TEST_F(PlayScene, AllYellowIsOneGroupOf100ThatClearsTheBoardForTheFullBonus)
{
    const std::string board = folder.write("yellow.txt", boardText([](int, int) { return 0; }));
    const int select = kPlayFrame;
    const int pop = select + 30;
    const std::string script =
        this->script("play.txt", "100 tap " + at(4, 4) + "\n" + // during the intro: nothing
                                     std::to_string(select - 2) + " screenshot " + (folder / "before.png") + "\n" +
                                     std::to_string(select) + " tap " + at(0, 0) + "\n" +
                                     std::to_string(select + 10) + " screenshot " + (folder / "selected.png") +
                                     "\n" + std::to_string(pop) + " tap " + at(9, 9) + "\n" + "2000 quit\n");
    const Outcome run = this->run(gameArguments(board, script));
    ASSERT_EQ(run.status, 0) << run.err;

    // The tap during the intro does nothing; the first tap in play selects
    // all 100: "select" once, every star in its selected frame.
    EXPECT_EQ(count(run, "select.mp3"), 1);
    EXPECT_EQ(sounds(run, select).at(0), std::to_string(select) + " select.mp3");
    Screenshot before(folder / "before.png");
    Screenshot selected(folder / "selected.png");
    ASSERT_TRUE(before.ok() && selected.ok());
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_GT(selected.tile(row, col)[2], before.tile(row, col)[2] + 12) << row << "," << col;

    // The second pops them: 100 bursts, the target cleared once, the biggest praise.
    EXPECT_EQ(count(run, "clearpop.aac"), 100);
    EXPECT_EQ(count(run, "targetclear.mp3"), 1);
    EXPECT_EQ(count(run, "effect5.mp3"), 1);
    const Journal::Entry& end = run.line("game", "level_end");
    EXPECT_EQ(value(end, "score"), "52000");
    EXPECT_EQ(value(end, "bonus"), "2000");
    EXPECT_EQ(value(end, "left"), "0");
    EXPECT_EQ(value(end, "coins"), "100");
    const auto dialogs = run.lines("game", "dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(value(*dialogs[0], "name"), "win");
    EXPECT_EQ(dialogs[0]->frame, end.frame);
    EXPECT_EQ(value(end, "level"), "1");
    expectSavedLevelEnd(folder.path(), end);

    // Quitting saved the state of the finished level.
    VariableBank saved;
    readSavedState(folder / "data/", saved);
    EXPECT_EQ(saved.getLevel(), 1);
    EXPECT_EQ(saved.getScore(), 52000);
    EXPECT_EQ(saved.getCoins(), 100);
    EXPECT_EQ(saved.getLaunchTimes(), 1);
}

TEST_F(PlayScene, StripesPopColumnByColumnAndTheColumnsCloseUp)
{
    // Column c red when even, blue when odd.
    const std::string board = folder.write("stripes.txt", boardText([](int, int col) { return col % 2 ? 3 : 1; }));
    std::string lines;
    int frame = kPlayFrame;
    for (const int col : {3, 2, 1, 0, 1, 0}) {
        lines += std::to_string(frame) + " tap " + at(0, col) + "\n";
        lines += std::to_string(frame + 30) + " tap " + at(0, col) + "\n";
        if (frame == kPlayFrame)
            lines += std::to_string(frame + 320) + " screenshot " + (folder / "shifted.png") + "\n";
        frame += 360;
    }
    lines += std::to_string(frame + 600) + " quit\n";
    const Outcome run = this->run(gameArguments(board, script("play.txt", lines)));
    ASSERT_EQ(run.status, 0) << run.err;

    // After column 3 (blue) is gone, columns 4 to 9 stand one column further left.
    Screenshot shifted(folder / "shifted.png");
    ASSERT_TRUE(shifted.ok());
    for (const int row : {0, 5, 9}) {
        std::string colours;
        for (int col = 0; col < 10; ++col)
            colours += shifted.colour(row, col);
        EXPECT_EQ(colours, "rbrrbrbrb.") << "row " << row;
    }

    // Pops of 10, 20, 20, 20, 10 and 20: 9000 points, the board empty for the
    // full bonus, and the praises' coins: 4 + 36 + 36 + 36 + 4 + 36.
    EXPECT_EQ(count(run, "select.mp3"), 6);
    EXPECT_EQ(count(run, "effect1.mp3"), 2);
    EXPECT_EQ(count(run, "effect4.mp3"), 4);
    const Journal::Entry& end = run.line("game", "level_end");
    EXPECT_EQ(value(end, "score"), "11000");
    EXPECT_EQ(value(end, "bonus"), "2000");
    EXPECT_EQ(value(end, "left"), "0");
    EXPECT_EQ(value(end, "coins"), "152");
    EXPECT_EQ(value(run.line("game", "dialog"), "name"), "win");
    expectSavedLevelEnd(folder.path(), end);
}

TEST_F(PlayScene, ABoardWithOnePairLeavesNinetyEightStarsAndAsksForTheLoseDialog)
{
    // (r + 2c) mod 5 has no two touching stars of one colour; (0, 0) green pairs with (0, 1).
    const std::string board = folder.write(
        "pair.txt", boardText([](int row, int col) { return row + col == 0 ? 2 : (row + 2 * col) % 5; }));
    const std::string script = this->script(
        "play.txt", std::to_string(kPlayFrame) + " tap " + at(4, 5) + "\n" + std::to_string(kPlayFrame + 20) +
                        " tap " + at(0, 1) + "\n" + std::to_string(kPlayFrame + 40) + " tap " + at(0, 0) + "\n" +
                        std::to_string(kPlayFrame + 1000) + " quit\n");
    const Outcome run = this->run(gameArguments(board, script));
    ASSERT_EQ(run.status, 0) << run.err;

    // The lone star plays nothing; the pair selects, then pops.
    const std::vector<std::string> played = sounds(run, kPlayFrame);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played[0], std::to_string(kPlayFrame + 20) + " select.mp3");
    EXPECT_EQ(count(run, "select.mp3"), 1);
    // Two pops of the pair, then the 98 left burst one by one.
    EXPECT_EQ(count(run, "clearpop.aac"), 100);
    EXPECT_EQ(count(run, "targetclear.mp3"), 0);

    const Journal::Entry& end = run.line("game", "level_end");
    EXPECT_EQ(value(end, "score"), "20");
    EXPECT_EQ(value(end, "bonus"), "0");
    EXPECT_EQ(value(end, "left"), "98");
    EXPECT_EQ(value(end, "coins"), "0");
    EXPECT_EQ(value(run.line("game", "dialog"), "name"), "lose");
    expectSavedLevelEnd(folder.path(), end);
}

TEST_F(PlayScene, ABoardWithNoGroupAtItsStartEndsTheLevelOnceItSettles)
{
    // A checkerboard of red and blue: not one star touches another of its colour.
    const std::string board =
        folder.write("checkerboard.txt", boardText([](int row, int col) { return (row + col) % 2 ? 3 : 1; }));
    const Outcome run =
        this->run(gameArguments(board, script("wait.txt", std::to_string(kPlayFrame + 600) + " quit\n")));
    ASSERT_EQ(run.status, 0) << run.err;

    // Nothing to tap: the hundred stars burst for no bonus and the lose dialog is asked for.
    EXPECT_EQ(count(run, "clearpop.aac"), 100);
    const Journal::Entry& end = run.line("game", "level_end");
    EXPECT_EQ(value(end, "score"), "0");
    EXPECT_EQ(value(end, "bonus"), "0");
    EXPECT_EQ(value(end, "left"), "100");
    EXPECT_EQ(value(run.line("game", "dialog"), "name"), "lose");
}

TEST_F(PlayScene, PausingAsksForThePauseDialogAndStopsTheBoard)
{
    const std::string board = folder.write("yellow.txt", boardText([](int, int) { return 0; }));
    const struct {
        const char* name;
        std::string command;
        unsigned long frame; // a button acts when the finger lifts, a frame after the tap
        std::vector<std::string> sounds;
        const char* dialog;
    } cases[] = {
        // The pause button at the top right, the coin button at the top left.
        {"pause button", "tap 300 458", kPlayFrame + 1, {"button_click.mp3"}, "pause"},
        {"back key", "key back", kPlayFrame, {}, "pause"},
        {"coin button", "tap 48 461", kPlayFrame + 1, {"button_click.mp3"}, "shop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = this->script(
            "play.txt", std::to_string(kPlayFrame) + " " + c.command + "\n" + std::to_string(kPlayFrame + 10) +
                            " tap " + at(0, 0) + "\n" + std::to_string(kPlayFrame + 30) + " quit\n");
        const Outcome run = this->run(gameArguments(board, script));
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> expected;
        for (const std::string& sound : c.sounds)
            expected.push_back(std::to_string(c.frame) + " " + sound);
        // The board takes no tap while the dialog is asked for.
        EXPECT_EQ(sounds(run, kPlayFrame), expected);
        const auto dialogs = run.lines("game", "dialog");
        ASSERT_EQ(dialogs.size(), 1u) << run.journalText;
        EXPECT_EQ(value(*dialogs[0], "name"), c.dialog);
        EXPECT_EQ(dialogs[0]->frame, c.frame);
    }
}

TEST_F(PlayScene, ABadBoardFileStopsTheProgramWithStatus2)
{
    const std::string board = folder.write("bad.txt", "0000000000\n0000000005\n");
    const Outcome run = this->run({"--board", board, "--frames", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--board: " + board + ": line 2: '5' is not a colour"), std::string::npos) << run.err;

    const Outcome help = this->run({"--help"});
    EXPECT_EQ(help.status, 0);
    const size_t tests = help.out.find("Test options:");
    const size_t option = help.out.find("--board FILE");
    EXPECT_NE(option, std::string::npos);
    EXPECT_GT(option, tests);
}

TEST_F(PlayScene, AGameLeftMidLevelGoesOnFromItsSavedBoardWhenContinued)
{
    // Twenty groups of five (no praise, no coins): each column's lower half
    // red or blue, its upper half yellow or green. Every group is tapped
    // twice in a row; the program quits while the stars burst and their
    // scores fly.
    const std::string board = folder.write(
        "halves.txt", boardText([](int row, int col) { return row < 5 ? (col % 2 ? 3 : 1) : (col % 2 ? 2 : 0); }));
    std::string taps;
    int frame = kPlayFrame;
    for (const int row : {0, 5})
        for (int col = 0; col < 10; ++col)
            for (int twice = 0; twice < 2; ++twice)
                taps += std::to_string(frame++) + " tap " + at(row, col) + "\n";
    const std::string whole = script("whole.txt", taps + "1200 quit\n");
    const Outcome uninterrupted = this->run(gameArguments(board, whole));
    ASSERT_EQ(uninterrupted.status, 0) << uninterrupted.err;
    const std::vector<std::string> ends = {"1 4500 2000 0 0"};
    auto levelEnds = [](const Outcome& run) {
        std::vector<std::string> lines;
        for (const Journal::Entry* end : run.lines("game", "level_end"))
            lines.push_back(value(*end, "level") + " " + value(*end, "score") + " " + value(*end, "bonus") + " " +
                            value(*end, "left") + " " + value(*end, "coins"));
        return lines;
    };
    ASSERT_EQ(levelEnds(uninterrupted), ends);

    std::filesystem::remove_all(folder / "data");
    const Outcome left =
        this->run(gameArguments(board, script("left.txt", taps + std::to_string(frame + 12) + " quit\n")));
    ASSERT_EQ(left.status, 0) << left.err;
    EXPECT_TRUE(levelEnds(left).empty());
    EXPECT_EQ(value(left.line("game", "save"), "board"), "true");
    // The board file holds the hundred stars, and flying scores are saved.
    size_t stars = 0;
    for (const auto& [key, text] :
         savedump_test::decoded(tessera_test::savedFile(folder / "data", "cell_info_file.plist")))
        stars += key.rfind("cellsprite_", 0) == 0 && key.find(".oriCol") == key.size() - 7;
    EXPECT_EQ(stars, 100u);
    EXPECT_FALSE(
        savedump_test::decoded(tessera_test::savedFile(folder / "data", "scores_info_file.plist")).empty());

    // Continued from the main menu, the level ends as it would have.
    const Outcome continued = this->run(
        {"--fixed-dt", "0.0166667", "--seed", "7", "--script",
         script("continue.txt", std::string("10 tap ") + tessera_test::menu::kContinue + "\n900 quit\n")});
    ASSERT_EQ(continued.status, 0) << continued.err;
    EXPECT_EQ(value(continued.line("game", "scene"), "from_type"), "3");
    EXPECT_EQ(levelEnds(continued), ends) << continued.journalText;
    EXPECT_EQ(value(continued.line("game", "dialog"), "name"), "win");
    expectSavedLevelEnd(folder.path(), continued.line("game", "level_end"));
}

TEST_F(PlayScene, AQuitMidLevelARelaunchAndContinueShowTheSameBoard)
{
    // Three groups popped, the board left to settle, a picture, a quit; the
    // continued game's board area shows the same stars in the same places.
    const std::string board = folder.write(
        "halves.txt", boardText([](int row, int col) { return row < 5 ? (col % 2 ? 3 : 1) : (col % 2 ? 2 : 0); }));
    std::string lines;
    int frame = kPlayFrame;
    for (const int col : {0, 3, 4})
        for (int twice = 0; twice < 2; ++twice)
            lines += std::to_string(frame++) + " tap " + at(0, col) + "\n";
    lines += std::to_string(frame + 400) + " screenshot " + (folder / "left.png") + "\n" +
             std::to_string(frame + 402) + " quit\n";
    const Outcome left = this->run(gameArguments(board, script("left.txt", lines)));
    ASSERT_EQ(left.status, 0) << left.err;

    const Outcome continued =
        this->run({"--fixed-dt", "0.0166667", "--seed", "7", "--script",
                   script("continue.txt", std::string("10 tap ") + tessera_test::menu::kContinue +
                                              "\n600 screenshot " + (folder / "continued.png") + "\n602 quit\n")});
    ASSERT_EQ(continued.status, 0) << continued.err;
    Screenshot before(folder / "left.png");
    Screenshot after(folder / "continued.png");
    ASSERT_TRUE(before.ok() && after.ok());
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(after.tile(row, col), before.tile(row, col)) << row << "," << col;
    // The picture is of the played board: columns 0, 3 and 4 lost their
    // lower halves and their upper halves fell; column 1 is whole.
    EXPECT_EQ(before.colour(0, 1), 'b');
    EXPECT_EQ(before.colour(7, 1), before.colour(9, 9));
    EXPECT_NE(before.tile(7, 0), before.tile(7, 2));
}
