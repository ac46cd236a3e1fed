// A player's saves from the release that kept each save file directly in the
// writable folder (the state with a copy, every file with a backup ".bak"),
// continued by this one, which keeps each save in a folder of its own: the
// game goes on where it was with nothing of it lost, from the backups when
// the board is damaged, and the earlier files go once two saves of the new
// layout stand.
//
// tests/data/saves/earlier-layout/ holds the files that release left in its
// writable folder (its platform folder left out), made with
//   tessera-stars --headless --writable DIR --board BOARD --fixed-dt 0.0166667
//                 --seed 7 --script SCRIPT
// BOARD: columns 0 and 1 red, the others blocks of two by two stars of the
// other colours, the top row first:
//   1133003300 1133003300 1122442244 1122442244 1100330033
//   1100330033 1144224422 1144224422 1133003300 1133003300
// SCRIPT: "400 tap 16 66", "420 tap 16 66" (the red columns: 2000 points and
// a praise of 36 coins), "800 background", "802 foreground" (the save that
// became the backups), "860 tap 16 66", "880 tap 16 66" (a block: 80 more
// points), "1100 quit" (the save in the files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GameProgram.h"
#include "GameStateFiles.h"
#include "KilledSaveTestSupport.h"
#include "SaveDumpTestSupport.h"
#include "play/GamePlayLayer.h"
#include "state/SaveGenerations.h"
#include "state/VariableBank.h"

namespace {

using tessera_test::GameProgramTest;
using tessera_test::Outcome;
using tessera_test::value;

namespace fs = std::filesystem;

const std::string kEarlierLayout = std::string(TESSERA_TEST_DATA_DIR) + "/saves/earlier-layout/";

/** The files of a game in a save, read by the save-file tool: the state, the board, the flying scores. */
const char* const kGameFiles[] = {VariableBank::kVariableFileName, GamePlayLayer::kCellInfoFileName,
                                  GamePlayLayer::kScoresInfoFileName};

/** What the save-file tool reads of a game: the entries of each of its files, and its check of the folder. */
struct Reading {
    std::vector<std::map<std::string, std::string>> files;
    std::map<int, std::vector<std::string>> saves;
    int status = -1;
};

/**
 * The entries of each of the game's files in `folder`, their names ending
 * with `suffix`, but those that tell which save wrote them (the board-side
 * files' stamp, the state's number) and those a launch changes (the launch
 * count, how the play scene was entered); with the check of `saves` when
 * given, all in one run of the tool.
 */
Reading read(const std::string& folder, const std::string& suffix, const std::string& saves = "")
{
    static const std::set<std::string> kLaunchKeys = {"saveNumber", "launchTimes", "fromType"};
    std::vector<std::string> paths;
    if (!saves.empty())
        paths.push_back(saves);
    for (const char* name : kGameFiles)
        paths.push_back(folder + name + suffix);
    Reading reading;
    std::map<std::string, std::string> outputs = savedump_test::outputs(paths, &reading.status);
    if (!saves.empty())
        reading.saves = savedump_test::checkedSaves(outputs[saves]);
    for (const char* name : kGameFiles) {
        reading.files.emplace_back();
        for (const auto& [key, text] : savedump_test::gameLines(outputs[folder + name + suffix]))
            if (key.rfind("save.", 0) != 0 && !kLaunchKeys.count(key))
                reading.files.back()[key] = text;
    }
    return reading;
}

int unmasked(const std::map<std::string, std::string>& entries, const char* key)
{
    return std::stoi(entries.at(key)) ^ VariableBank::kValueMask;
}

/** "event key=value..." of the journal's lines of the saves read. */
std::vector<std::string> savesRead(const Outcome& run)
{
    return run.events("game", {"save_loaded", "save_damaged"});
}

class SaveLayoutProgram : public GameProgramTest {
protected:
    std::string data() const { return folder / "data/"; }

    /** A run that continues the game from the main menu and quits once it has played a while. */
    Outcome continueGame()
    {
        return run(
            {"--fixed-dt", "0.0166667", "--seed", "7", "--script",
             script("continue.txt", std::string("10 tap ") + tessera_test::menu::kContinue + "\n300 quit\n")});
    }

    /** The numbers of the saves in the writable folder, newest first. */
    std::vector<int> saves() const
    {
        std::vector<int> numbers;
        tessera_test::inWritableFolder(data(), [&numbers] { numbers = SaveGenerations::numbers(); });
        return numbers;
    }
};

} // namespace

TEST_F(SaveLayoutProgram, TheEarlierLayoutGoesOnInTheNewOneWithNothingLost)
{
    // The release's files as they are, and with the board cut short, which
    // sends the game back to the backups whole (the red columns popped, not
    // the block), as that release did too. The first launch continues the
    // game, or only opens the main menu (its saves then carry the board on
    // without the play scene); the second continues it.
    const std::string board = GamePlayLayer::kCellInfoFileName;
    const struct {
        const char* name;
        bool cutBoard;
        bool firstContinues;
        std::vector<std::string> read; // by the first launch
        const char* from;              // the files the game goes on from: the save's, or its backup's
        int score;
        const char* steps;
    } cases[] = {
        {"whole", false, true, {"save_loaded generation=0 state=file whole=true"}, "", 2080, "2"},
        {"the board cut short",
         true,
         false,
         {"save_damaged file=" + board + " generation=0 recovered=backup",
          "save_loaded generation=-1 state=backup whole=true"},
         ".bak",
         2000,
         "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        fs::create_directories(data());
        std::vector<std::string> earlier;
        for (const auto& entry : fs::directory_iterator(kEarlierLayout)) {
            earlier.push_back(entry.path().filename().string());
            fs::copy_file(entry.path(), data() + earlier.back());
        }
        ASSERT_EQ(earlier.size(), 11u);
        if (c.cutBoard) {
            const std::string bytes = killedsave::bytesOf(data() + board);
            std::ofstream(data() + board, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
        }
        const std::vector<std::map<std::string, std::string>> released = read(kEarlierLayout, c.from).files;
        ASSERT_EQ(unmasked(released[0], "score"), c.score);
        ASSERT_EQ(unmasked(released[0], "coins"), 36);
        ASSERT_EQ(released[0].at("steps"), c.steps);
        ASSERT_EQ(released[0].at("level"), "1");
        ASSERT_EQ(released[0].at("isPlayingGame"), "true");

        // The game in the newest save is the release's, as the save-file
        // tool reads both, and that save is whole.
        auto expectTheSameGame = [&] {
            const std::vector<int> numbers = saves();
            ASSERT_FALSE(numbers.empty());
            const Reading saved =
                read(data() + SaveGenerations::kFolderName + std::to_string(numbers.front()) + "/", "", data());
            for (size_t i = 0; i < saved.files.size(); ++i)
                EXPECT_EQ(saved.files[i], released[i]) << kGameFiles[i];
            EXPECT_EQ(saved.status, 0);
            ASSERT_EQ(saved.saves.count(numbers.front()), 1u);
            EXPECT_EQ(saved.saves.at(numbers.front()).back(), "whole = true");
        };

        const Outcome first = c.firstContinues ? continueGame() : run({"--frames", "30"});
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(savesRead(first), c.read);
        EXPECT_EQ(first.lines("game", "scene").size(), c.firstContinues ? 1u : 0u);
        expectTheSameGame();

        const int standing = saves().front();
        const Outcome second = continueGame();
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(savesRead(second),
                  (std::vector<std::string>{"save_loaded generation=" + std::to_string(standing) +
                                            " state=file whole=true"}));
        EXPECT_EQ(value(second.line("game", "scene"), "name"), "play");
        expectTheSameGame();
        for (const std::string& name : earlier)
            for (const char* suffix : {"", ".damaged"})
                EXPECT_FALSE(fs::exists(data() + name + suffix)) << name << suffix;
    }
}

TEST_F(SaveLayoutProgram, AStateCopyThatFellBehindIsNotTakenForTheState)
{
    // tests/data/saves/earlier-layout-stale-copy/ holds the files that
    // release left (made as above, --scale 1) after two runs on the board
    //   2424242400 1313131313 4242424242 3131313131 2424242424
    //   1313131313 4242424242 3131313131 2424242424 0013131313
    // the first "400 tap 16 66", "420 tap 16 66" (the yellow pair),
    // "560 quit"; the second, continued, "10 tap 280 210", "300 tap 252 462"
    // (the bomb, no coins), "360 tap 268 365", "380 tap 160 210" (rated from
    // the no-coins dialog: 1000 coins), "440 tap 115 175", "540 tap 272 354"
    // (the bomb thrown: 900 coins), "700 background", "702 foreground"
    // (save 3, the backup), "800 quit" (save 4, the state). The copy of the
    // state is the first run's (save 1, not rated), as a copy whose writes
    // failed on a full disk stays. With the state sound, or damaged, the game
    // goes on rated with the 900 coins: the copy is not taken for the state,
    // and the reward is not paid again.
    const std::string fixture = std::string(TESSERA_TEST_DATA_DIR) + "/saves/earlier-layout-stale-copy/";
    const std::string state = VariableBank::kVariableFileName;
    const struct {
        const char* name;
        bool damaged;
        std::vector<std::string> read;
    } cases[] = {
        {"the state sound", false, {"save_loaded generation=0 state=file whole=true"}},
        {"the state damaged",
         true,
         {"save_damaged file=" + state + " generation=0 recovered=backup",
          "save_damaged file=" + state + ".copy generation=0 recovered=backup",
          "save_loaded generation=-1 state=backup whole=true"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        fs::create_directories(data());
        for (const auto& entry : fs::directory_iterator(fixture))
            fs::copy_file(entry.path(), data() + entry.path().filename().string());
        if (c.damaged) {
            const std::string bytes = killedsave::bytesOf(data() + state);
            std::ofstream(data() + state, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
        }
        const Outcome run = continueGame();
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(savesRead(run), c.read);
        EXPECT_EQ(value(run.line("game", "scene"), "name"), "play");
        EXPECT_TRUE(run.lines("game", "coins").empty()) << run.journalText;
        tessera_test::readState(data(), [](const VariableBank& bank) {
            EXPECT_TRUE(bank.getIsRated());
            EXPECT_EQ(bank.getCoins(), 900);
            EXPECT_EQ(bank.getCoinsReceived(), 1000);
        });
    }
}
