// What the game program takes for a save: only a folder of "saves/" whose
// sound state names that folder's number, judged whole as Continue reads it.
// Everything else there (the player's folders and files, even named by a
// number or inside a save's folder) is never numbered above nor removed; a
// save the game cannot read back is never made; a board whose stamp is not
// the game's sends the launch to the whole save before, which is kept. The
// save-file tool judges as the game does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DialogProgramSupport.h"
#include "GameProgram.h"
#include "GameStateFiles.h"
#include "KilledSaveTestSupport.h"
#include "SaveDumpTestSupport.h"
#include "state/SaveFiles.h"
#include "state/SaveGenerations.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

namespace {

using namespace dialogtest;
using tessera_test::GameProgramTest;
using tessera_test::Outcome;
using tessera_test::value;

namespace fs = std::filesystem;

const Colours kTwoPairs = twoPairs;
/** The highest number the listing of the saves reads: nine digits. */
const int kHighestNumber = 999999999;

/** The names of the places of a save's state. */
std::vector<std::string> statePlaces()
{
    return SaveGenerations::stateNames(VariableBank::kVariableFileName);
}

/** Sets the enciphered entry `key` of a save file (its enciphered form) to `text` and signs the file again. */
void setSigned(tessera::TSDictionary* file, const std::string& key, const std::string& text)
{
    file->setObject(tessera::TSString::create(encodeString(text, kSaveDataKey)), encodeString(key, kSaveDataKey));
    SaveFiles::sign(file);
}

/** Files as they are, by path. */
std::map<std::string, std::string> bytesOf(const std::vector<std::string>& paths)
{
    std::map<std::string, std::string> found;
    for (const std::string& path : paths)
        found[path] = killedsave::bytesOf(path);
    return found;
}

class SaveProof : public GameProgramTest {
protected:
    std::string data() const { return folder / "data/"; }
    std::string saves() const { return data() + SaveGenerations::kFolderName; }

    /** A new game on the two pairs: pair A popped, `more` after it, then a quit. */
    void play(const std::function<void(Script&)>& more = nullptr)
    {
        const std::string board = folder.write("pairs.txt", boardText(kTwoPairs));
        Script taps;
        taps.pop(400, kPairA);
        if (more)
            more(taps);
        else
            taps.at(560, "quit");
        const Outcome run = this->run(withScale({"--board", board, "--fixed-dt", "0.0166667", "--seed", "7",
                                                 "--script", script("play.txt", taps.text())}));
        ASSERT_EQ(run.status, 0) << run.err;
    }

    /** A launch that continues the game from the main menu and quits. */
    Outcome continueGame()
    {
        return run(withScale(
            {"--fixed-dt", "0.0166667", "--seed", "7", "--script",
             script("continue.txt", std::string("10 tap ") + tessera_test::menu::kContinue + "\n120 quit\n")}));
    }

    /** The numbers of the saves, newest first, as the game lists them. */
    std::vector<int> numbers() const
    {
        std::vector<int> found;
        tessera_test::inWritableFolder(data(), [&found] { found = SaveGenerations::numbers(); });
        return found;
    }

    /** The state of the save the game goes on from: its score (with what is still counting up) and coins. */
    void expectState(int score, int coins)
    {
        tessera_test::readState(data(), [&](const VariableBank& bank) {
            EXPECT_EQ(bank.getScore() + bank.getScoreWillAdd(), score);
            EXPECT_EQ(bank.getCoins(), coins);
        });
    }

    static std::vector<std::string> withScale(std::vector<std::string> arguments)
    {
        // The saves are the same at any pixels a point: one costs the least.
        arguments.insert(arguments.end(), {"--scale", "1"});
        return arguments;
    }
};

/** "event key=value..." of the journal's lines of the saves read and of what is no save. */
std::vector<std::string> savesRead(const Outcome& run)
{
    return run.events("game", {"save_loaded", "save_damaged", "save_ignored", "save_kept"});
}

} // namespace

TEST_F(SaveProof, AFolderNamedByTheHighestNumberNeverTakesTheSavesPastWhatTheGameReads)
{
    // Beside the player's save (pair A popped, 20 points): an empty folder
    // named 999999999, or the save itself numbered 999999999 (its state
    // names it). Two sessions then continue the game: each goes on from the
    // player's save; with no number left above it a save fails and changes
    // nothing.
    play();
    fs::copy(data(), folder / "played", fs::copy_options::recursive);
    const std::string last = std::to_string(kHighestNumber);
    const struct {
        const char* name;
        bool renumber;
        int status;
    } cases[] = {
        {"an empty folder", false, 0},
        {"the save itself", true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        fs::copy(folder / "played", data(), fs::copy_options::recursive);
        const int played = numbers().front();
        if (c.renumber) {
            fs::rename(saves() + std::to_string(played), saves() + last);
            for (const std::string& name : statePlaces())
                ASSERT_TRUE(
                    tessera_test::editSaveFile(saves() + last + "/" + name, [&](tessera::TSDictionary* file) {
                        setSigned(file, "saveNumber", last);
                        return true;
                    }));
        } else {
            fs::create_directory(saves() + last);
        }
        for (int session = 1; session <= 2; ++session) {
            SCOPED_TRACE("session " + std::to_string(session));
            // Each session of the player's save makes two (the launch's, the quit's).
            const int standing = c.renumber ? kHighestNumber : played + 2 * (session - 1);
            const Outcome run = continueGame();
            EXPECT_EQ(run.status, c.status) << run.err;
            std::vector<std::string> expected;
            if (!c.renumber)
                expected.push_back("save_ignored file=saves/" + last);
            expected.push_back("save_loaded generation=" + std::to_string(standing) + " state=file whole=true");
            EXPECT_EQ(savesRead(run), expected);
            EXPECT_EQ(value(run.line("game", "scene"), "name"), "play");
            if (c.renumber) {
                ASSERT_FALSE(run.lines("game", "save_failed").empty());
                EXPECT_EQ(value(run.line("game", "save_failed"), "file"), "saves/");
            }
            expectState(20, 0);
            for (const auto& entry : fs::directory_iterator(saves()))
                EXPECT_LE(entry.path().filename().string().size(), last.size()) << entry.path();
        }
        EXPECT_TRUE(fs::is_directory(saves() + last));
        if (!c.renumber) {
            EXPECT_TRUE(fs::is_empty(saves() + last));
        }
        EXPECT_EQ(savedump_test::runTool({data()}).status, 0);
    }
}

TEST_F(SaveProof, ThePlayersFilesInTheSavesFolderStayByteForByte)
{
    // A folder of the player's named by a number, and a folder and a file
    // of the player's inside the folder of the save the game stands on. Two
    // saves later (the launch's, the quit's) that save is gone but for them.
    play();
    const int played = numbers().front();
    const std::string own = saves() + std::to_string(played) + "/";
    fs::create_directories(saves() + "42/photos");
    fs::create_directories(own + "mine");
    std::ofstream(saves() + "42/photos/a.jpg", std::ios::binary) << std::string("\xff\xd8\xff\xe0 a picture", 14);
    std::ofstream(own + "mine/keep.txt") << "keep me\n";
    std::ofstream(own + "notes.txt") << "my notes\n";
    const std::map<std::string, std::string> before =
        bytesOf({saves() + "42/photos/a.jpg", own + "mine/keep.txt", own + "notes.txt"});

    // The save tool lists the saves as the game does: 42 is none.
    const savedump_test::ToolRun dumped = savedump_test::runTool({data()});
    EXPECT_EQ(dumped.status, 0);
    EXPECT_EQ(savedump_test::checkedSaves(dumped.output).count(42), 0u) << dumped.output;

    const Outcome run = continueGame();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(savesRead(run), (std::vector<std::string>{
                                  "save_ignored file=saves/42",
                                  "save_loaded generation=" + std::to_string(played) + " state=file whole=true",
                                  "save_kept folder=saves/" + std::to_string(played) + " files=mine,notes.txt"}));
    EXPECT_EQ(bytesOf({saves() + "42/photos/a.jpg", own + "mine/keep.txt", own + "notes.txt"}), before);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(own))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"mine", "notes.txt"}));
    EXPECT_TRUE(fs::is_directory(saves() + std::to_string(played + 2)));
    expectState(20, 0);
}

TEST_F(SaveProof, ABoardStampedForNoSaveOfTheGameGoesOnFromTheWholeSaveBefore)
{
    // Pair A popped and saved (the background), pair B popped and saved (the
    // quit: two pops, 40 points). The newest save's board is then stamped
    // for no save of its game (a stamp that does not read, another game's),
    // signed again and named by its state. The launch, and the save tool,
    // find that save not whole: the game goes on from the save before it
    // (20 points), which the launch's save keeps.
    play([](Script& taps) { taps.at(560, "background").at(562, "foreground").pop(600, kPairB).at(760, "quit"); });
    fs::copy(data(), folder / "played", fs::copy_options::recursive);
    const std::string board = SaveFiles::kBoardFileName;
    const struct {
        const char* name;
        std::function<void(tessera::TSDictionary*, int number)> stamp;
    } cases[] = {
        {"a stamp that does not read",
         [](tessera::TSDictionary* file, int) {
             file->setObject(tessera::TSString::create("not a stamp"), SavedGame::kStampKey);
         }},
        {"another game's",
         [](tessera::TSDictionary* file, int number) { SavedGame::stamp(file, number, "another"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        fs::copy(folder / "played", data(), fs::copy_options::recursive);
        const std::vector<int> there = numbers();
        ASSERT_EQ(there.size(), 2u);
        const std::string newest = saves() + std::to_string(there[0]) + "/";
        std::string digest;
        ASSERT_TRUE(tessera_test::editSaveFile(newest + board, [&](tessera::TSDictionary* file) {
            c.stamp(file, SavedGame::stampOf(file).number);
            digest = SaveFiles::sign(file);
            return true;
        }));
        for (const std::string& name : statePlaces())
            ASSERT_TRUE(tessera_test::editSaveFile(newest + name, [&](tessera::TSDictionary* file) {
                setSigned(file, "digest:" + board, digest);
                return true;
            }));

        const savedump_test::ToolRun dumped = savedump_test::runTool({data()});
        std::map<int, std::vector<std::string>> judged = savedump_test::checkedSaves(dumped.output);
        EXPECT_EQ(dumped.status, 1);
        ASSERT_EQ(judged.size(), 2u) << dumped.output;
        EXPECT_EQ(judged[there[0]].back(), "whole = false");
        EXPECT_EQ(judged[there[1]].back(), "whole = true");
        EXPECT_NE(std::find(judged[there[0]].begin(), judged[there[0]].end(), board + " = damaged"),
                  judged[there[0]].end())
            << dumped.output;

        const Outcome run = continueGame();
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(
            savesRead(run),
            (std::vector<std::string>{
                "save_damaged file=" + board + " generation=" + std::to_string(there[0]) + " recovered=backup",
                "save_loaded generation=" + std::to_string(there[1]) + " state=file whole=true",
            }));
        EXPECT_EQ(value(run.line("game", "scene"), "name"), "play");
        expectState(20, 0);
    }
}
