// The saves of the game program as a player meets them: a relative writable
// folder, a full disk, a folder in a file's place, taps while in the
// background, coins still flying or counting when the game is left or the
// level ends, damaged files, the leftovers of a killed write beside the
// player's own files, and kills inside the save of a fall back.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileFaultSupport.h"
#include "GameProgram.h"
#include "GameStateFiles.h"
#include "KilledSaveTestSupport.h"
#include "ProgramBoardSupport.h"
#include "SaveDumpTestSupport.h"
#include "play/GamePlayLayer.h"
#include "state/VariableBank.h"

namespace {

using programboard::at;
using programboard::boardText;
using programboard::gameArguments;
using programboard::kPlayFrame;
using tessera_test::GameProgramTest;
using tessera_test::Outcome;
using tessera_test::value;

namespace fs = std::filesystem;

/** No two touching stars of one colour but the green pair at (0, 0) and (0, 1): one pop of 20 points. */
int onePair(int row, int col)
{
    return row + col == 0 ? 2 : (row + 2 * col) % 5;
}

/** Columns 0 and 1 red, one group of 20 and its praise of 36 coins; no other group, 80 stars left. */
int redColumns(int row, int col)
{
    static const int kOthers[] = {0, 2, 3, 4};
    return col < 2 ? 1 : kOthers[(row + 2 * col) % 4];
}

/** The continue button of the main menu at frame 10. */
std::string continueLine()
{
    return std::string("10 tap ") + tessera_test::menu::kContinue + "\n";
}

std::vector<std::string> continueArguments(const std::string& script, const char* dt = "0.0166667")
{
    return {"--fixed-dt", dt, "--seed", "7", "--script", script};
}

/** "file error" of every save_failed line. */
std::vector<std::string> failedSaves(const Outcome& run)
{
    std::vector<std::string> lines;
    for (const Journal::Entry* entry : run.lines("game", "save_failed"))
        lines.push_back(value(*entry, "file"));
    return lines;
}

/** The entries of a file of the newest save in the writable folder, read by the save-file tool. */
std::map<std::string, std::string> savedEntries(const std::string& folder, const std::string& name)
{
    std::map<std::string, std::string> saved;
    for (const auto& [key, text] : savedump_test::decoded(tessera_test::savedFile(folder, name)))
        saved[key] = text;
    return saved;
}

/** The newest save's state. */
std::map<std::string, std::string> savedState(const std::string& folder)
{
    return savedEntries(folder, VariableBank::kVariableFileName);
}

int unmasked(const std::map<std::string, std::string>& saved, const char* key)
{
    return std::stoi(saved.at(key)) ^ VariableBank::kValueMask;
}

/**
 * A writable folder where no save fits (its board alone, compact, is some
 * 20 kB) but a file of a few kB does: a small tmpfs filled up where the
 * machine lets the test mount one, else the file-fault library's limit on
 * the bytes the program adds to the folder (FileFaultSupport.h).
 */
class FullDisk {
public:
    /** Makes `folder` (holding a copy of `from`'s save files) the full one. */
    FullDisk(const std::string& from, const std::string& folder) : m_folder(folder)
    {
        fs::create_directories(folder);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0)
            m_mounted = true;
        copySaves(from, folder);
        if (m_mounted) {
            // Fill it up to 8 kB of free space.
            struct statvfs info;
            if (statvfs(folder.c_str(), &info) == 0) {
                const unsigned long long free = info.f_bavail * info.f_frsize;
                if (free > kFree) {
                    FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
                    const std::string block(4096, 'x');
                    for (unsigned long long left = free - kFree; filler && left >= block.size();
                         left -= block.size())
                        std::fwrite(block.data(), 1, block.size(), filler);
                    if (filler)
                        std::fclose(filler);
                }
            }
        }
    }
    ~FullDisk()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    const char* how() const { return m_mounted ? "tmpfs" : "file-fault library"; }

    /** The environment of the program: the library's limit when no tmpfs holds the folder. */
    std::map<std::string, std::string> environment() const
    {
        if (m_mounted)
            return {};
        return filefaults::environment(m_folder + "/", "space", static_cast<long long>(kFree));
    }

    /** The saves of `from` copied into `to`. */
    static void copySaves(const std::string& from, const std::string& to)
    {
        fs::create_directories(to);
        fs::copy(fs::path(from) / "saves", fs::path(to) / "saves",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

private:
    /** The room left for the program's files. */
    static constexpr unsigned long long kFree = 8 * 1024;

    std::string m_folder;
    bool m_mounted = false;
};

class SaveProgram : public GameProgramTest {
protected:
    std::string data() const { return folder / "data/"; }
    /** The journal path of the fixture, for runs with another writable folder. */
    std::string journal() const { return folder / "data/platform/journal.log"; }
};

} // namespace

TEST_F(SaveProgram, ARelativeWritableFolderIsReadWhereItIsWritten)
{
    // The option and the two environment variables, each relative to the
    // working folder: the second launch reads what the first one saved.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
    } cases[] = {
        {"--writable", {"--writable", "option/saves"}, {}},
        {"TESSERA_WRITABLE", {}, {{"TESSERA_WRITABLE", "variable/saves"}}},
        {"TESSERA_WRITABLE_PATH", {}, {{"TESSERA_WRITABLE_PATH", "engine/saves"}}},
    };
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string writable = c.arguments.empty() ? c.environment.begin()->second : c.arguments.back();
        for (int launch = 1; launch <= 2; ++launch) {
            std::vector<std::string> all = {TESSERA_STARS_PROGRAM, "--headless", "--frames", "3"};
            all.insert(all.end(), c.arguments.begin(), c.arguments.end());
            const tessera_test::ChildEnd end = tessera_test::waitForChild(
                tessera_test::startChild(all, c.environment, {folder / "out.txt", folder / "err.txt"}),
                std::chrono::minutes(1));
            ASSERT_TRUE(end.finished);
            ASSERT_EQ(end.status, 0) << folder.read("err.txt");
            const std::map<std::string, std::string> saved = savedState(folder / (writable + "/"));
            ASSERT_TRUE(saved.count("launchTimes"));
            EXPECT_EQ(saved.at("launchTimes"), std::to_string(launch));
        }
    }
    fs::current_path(before);
}

TEST_F(SaveProgram, AFullDiskNeverAdvancesTheStateBeyondTheBoard)
{
    // A game with its pair intact is saved; then, on a full disk, the pair is
    // popped and the game sent to the background and brought back; the level
    // ends there. The board did not fit: the state on disk stays with the
    // board it belongs to, the running game keeps its own state, and the end
    // status says the last save failed. A later continue pops the pair once.
    const std::string board = folder.write("pair.txt", boardText(onePair));
    const Outcome saved = run(gameArguments(board, script("saved.txt", "420 quit\n")));
    ASSERT_EQ(saved.status, 0) << saved.err;

    const std::string full = folder / "full";
    const std::string popAndLeave = continueLine() + "300 tap " + at(0, 0) + "\n320 tap " + at(0, 0) +
                                    "\n360 background\n361 foreground\n1300 quit\n";
    Outcome onFullDisk;
    {
        FullDisk disk(data(), full);
        SCOPED_TRACE(disk.how());
        std::vector<std::string> arguments = continueArguments(script("full.txt", popAndLeave));
        for (const std::string& argument : {std::string("--writable"), full, std::string("--journal"), journal()})
            arguments.push_back(argument);
        onFullDisk = finish(start(arguments, disk.environment()));
        FullDisk::copySaves(full, folder / "after");
    }
    EXPECT_EQ(onFullDisk.status, 3) << onFullDisk.err;
    EXPECT_NE(onFullDisk.err.find("the last save was not written"), std::string::npos) << onFullDisk.err;
    // Each save (the launch's, and after the pop the background's and the
    // quit's) failed at the board, its first file, and went no further.
    EXPECT_EQ(failedSaves(onFullDisk), std::vector<std::string>(3, GamePlayLayer::kCellInfoFileName));
    const auto saves = onFullDisk.lines("game", "save");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(value(*saves[0], "saved"), "false");
    EXPECT_EQ(value(onFullDisk.line("game", "restore"), "reloaded"), "false");
    EXPECT_EQ(value(onFullDisk.line("app", "exit"), "status"), "3");
    // The game went on from memory: the pair's points, the level's end.
    EXPECT_EQ(value(onFullDisk.line("game", "level_end"), "score"), "20");
    // No temporary file or folder of the failed saves stays.
    for (const auto& entry : fs::recursive_directory_iterator(folder / "after"))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();

    // The files on disk are still the save before the pop.
    const std::map<std::string, std::string> state = savedState(folder / "after/");
    EXPECT_EQ(unmasked(state, "score"), 0);
    fs::remove_all(data());
    FullDisk::copySaves(folder / "after", data());
    const Outcome continued = run(continueArguments(
        script("again.txt", continueLine() + "300 tap " + at(0, 0) + "\n320 tap " + at(0, 0) + "\n1300 quit\n")));
    ASSERT_EQ(continued.status, 0) << continued.err;
    EXPECT_EQ(value(continued.line("game", "level_end"), "score"), "20");
}

TEST_F(SaveProgram, AFileInThePlaceOfTheSavesFailsEverySaveAndTheExitStatus)
{
    // The saves' folder is taken by a file: no save can be made, each says
    // so, the file stays as it is, and the program ends with status 3.
    const std::string board = folder.write("pair.txt", boardText(onePair));
    folder.write("data/saves", "the player's");
    const Outcome run = this->run(gameArguments(board, script("quit.txt", "420 quit\n")));
    EXPECT_EQ(run.status, 3) << run.err;
    const auto failed = run.lines("game", "save_failed");
    ASSERT_EQ(failed.size(), 2u) << "the launch's save and the quit's";
    for (const Journal::Entry* line : failed) {
        EXPECT_EQ(value(*line, "file").rfind("saves/", 0), 0u) << value(*line, "file");
        EXPECT_EQ(value(*line, "error"), "Not a directory");
    }
    EXPECT_EQ(folder.read("data/saves"), "the player's");
}

TEST_F(SaveProgram, TapsBetweenBackgroundAndForegroundDoNotReachTheBoard)
{
    const std::string board = folder.write("pair.txt", boardText(onePair));
    const int f = kPlayFrame;
    const Outcome run = this->run(
        gameArguments(board, script("taps.txt", std::to_string(f) + " background\n" + std::to_string(f + 2) +
                                                    " tap " + at(0, 0) + "\n" + std::to_string(f + 4) + " tap " +
                                                    at(0, 0) + "\n" + std::to_string(f + 6) + " foreground\n" +
                                                    std::to_string(f + 100) + " quit\n")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.lines("app", "touch").empty()) << run.journalText;
    for (const Journal::Entry* played : run.lines("audio", "effect_play"))
        EXPECT_LT(played->frame, static_cast<unsigned long>(f)) << value(*played, "name");
    EXPECT_TRUE(run.lines("game", "level_end").empty());
    // Taps reach it again once it is active.
    const Outcome after = this->run(
        gameArguments(board, script("after.txt", std::to_string(f) + " background\n" + std::to_string(f + 6) +
                                                     " foreground\n" + std::to_string(f + 8) + " tap " + at(0, 0) +
                                                     "\n" + std::to_string(f + 100) + " quit\n")));
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_FALSE(after.lines("app", "touch").empty());
}

TEST_F(SaveProgram, CoinsStillFlyingOrCountingAreNeitherLostNorLeftCounting)
{
    // The pop of the two red columns praises with 36 coins that fly to the
    // coin button and count up; at 10 frames a second the level ends while
    // they still count.
    const std::string board = folder.write("red.txt", boardText(redColumns));
    const std::string pop = std::to_string(kPlayFrame) + " tap " + at(0, 0) + "\n" +
                            std::to_string(kPlayFrame + 30) + " tap " + at(0, 0) + "\n";
    std::vector<std::string> arguments = gameArguments(board, script("slow.txt", pop + "2000 quit\n"));
    arguments[3] = "0.1";
    const Outcome slow = run(arguments);
    ASSERT_EQ(slow.status, 0) << slow.err;
    EXPECT_EQ(value(slow.line("game", "level_end"), "coins"), "36");
    std::map<std::string, std::string> state = savedState(data());
    EXPECT_EQ(unmasked(state, "coins"), 36);
    EXPECT_EQ(state.at("coinsWillAdd"), "0");

    // Left while the coins fly (the praise starts at frame 540): the coins
    // are saved as coins still to add, and the continued level pays them.
    fs::remove_all(data());
    const Outcome left = run(gameArguments(board, script("left.txt", pop + "548 quit\n")));
    ASSERT_EQ(left.status, 0) << left.err;
    ASSERT_FALSE(left.lines("audio", "effect_play").empty());
    state = savedState(data());
    EXPECT_EQ(unmasked(state, "coins") + std::stoi(state.at("coinsWillAdd")), 36);
    EXPECT_GT(std::stoi(state.at("coinsWillAdd")), 0);
    const Outcome continued = run(continueArguments(script("continue.txt", continueLine() + "1500 quit\n")));
    ASSERT_EQ(continued.status, 0) << continued.err;
    EXPECT_EQ(value(continued.line("game", "level_end"), "coins"), "36");
    EXPECT_EQ(unmasked(savedState(data()), "coins"), 36);
}

TEST_F(SaveProgram, ADamagedBoardRestartsTheLevelFromItsStartingScore)
{
    // Groups popped, the game left while their stars burst and their scores
    // fly; the board file and its backup are then damaged. The continued
    // level starts again with the score it began with: 0, never below.
    const std::string board = folder.write(
        "halves.txt", boardText([](int row, int col) { return row < 5 ? (col % 2 ? 3 : 1) : (col % 2 ? 2 : 0); }));
    std::string taps;
    int frame = kPlayFrame;
    for (int col = 0; col < 10; ++col)
        for (int twice = 0; twice < 2; ++twice)
            taps += std::to_string(frame++) + " tap " + at(0, col) + "\n";
    const Outcome left =
        run(gameArguments(board, script("left.txt", taps + std::to_string(frame + 12) + " quit\n")));
    ASSERT_EQ(left.status, 0) << left.err;
    const std::map<std::string, std::string> before = savedState(data());
    ASSERT_GT(std::stoi(before.at("scoreLevel")), unmasked(before, "score"));

    // The board of every save on disk (the quit's, and the save before it).
    for (const auto& save : fs::directory_iterator(data() + "saves")) {
        const std::string name = (save.path() / GamePlayLayer::kCellInfoFileName).string();
        if (!fs::exists(name))
            continue; // the launch's save, before the game
        std::string bytes = killedsave::bytesOf(name);
        ASSERT_GT(bytes.size(), 1000u);
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    }
    const Outcome continued = run(continueArguments(script("continue.txt", continueLine() + "60 quit\n")));
    ASSERT_EQ(continued.status, 0) << continued.err;
    const Journal::Entry& damaged = continued.line("game", "save_damaged");
    EXPECT_EQ(value(damaged, "file"), GamePlayLayer::kCellInfoFileName);
    EXPECT_EQ(value(damaged, "recovered"), "defaults");
    const std::map<std::string, std::string> after = savedState(data());
    EXPECT_EQ(unmasked(after, "score"), 0);
    EXPECT_EQ(unmasked(after, "coins"), 0);
    EXPECT_EQ(after.at("scoreLevel"), "0");
    EXPECT_EQ(after.at("level"), "1");
}

TEST_F(SaveProgram, ADamagedStateIsReadFromAnotherPlaceOfItsSaveElseTheSaveBefore)
{
    // Two launches leave two saves (each launch saves when it starts and
    // when it quits); then places of the newest save's state are cut short.
    // The third launch counts on from the first sound place of that save,
    // else from the save before (which counted the second launch too), and
    // journals the damage.
    for (int launch = 0; launch < 2; ++launch)
        ASSERT_EQ(run({"--frames", "3"}).status, 0);
    fs::copy(data(), folder / "saved", fs::copy_options::recursive);
    const std::string state = VariableBank::kVariableFileName;
    const std::string copy = state + ".copy";
    const std::string manifest = "manifest.plist";
    const struct {
        const char* name;
        std::vector<std::string> cut;
        std::vector<std::string> lines; // "file recovered"
    } cases[] = {
        {"the state file", {state}, {state + " copy"}},
        {"the state file and its copy", {state, copy}, {state + " manifest", copy + " manifest"}},
        {"every place", {state, copy, manifest}, {state + " backup", copy + " backup", manifest + " backup"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        fs::copy(folder / "saved", data(), fs::copy_options::recursive);
        for (const std::string& name : c.cut) {
            const std::string path = tessera_test::savedFile(data(), name);
            const std::string bytes = killedsave::bytesOf(path);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
        }
        const Outcome third = run({"--frames", "3"});
        ASSERT_EQ(third.status, 0) << third.err;
        std::vector<std::string> lines;
        for (const Journal::Entry* line : third.lines("game", "save_damaged"))
            lines.push_back(value(*line, "file") + " " + value(*line, "recovered"));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(value(third.line("game", "launch"), "launch_times"), "3");
        EXPECT_EQ(savedState(data()).at("launchTimes"), "3");
    }
}

TEST_F(SaveProgram, TheLaunchRemovesOnlyTheGamesOwnLeftoversAndJournalsThem)
{
    // A writable folder that is a home folder: beside the temporary files
    // of writes cut short (of a save, a backup's second name, the
    // promoted-app list, an image), the player's own dot-files, some named
    // the way the game's temporaries were once named. The launch removes
    // the game's, each journaled, and leaves every other file as it was.
    const std::string home = folder / "home/";
    fs::create_directories(home);
    fs::create_directories(data() + "platform");
    // In the order of their names, as they are removed.
    const std::vector<std::string> leftovers = {
        std::string(".") + GamePlayLayer::kCellInfoFileName + ".bak.tessera-partial-link",
        ".icon.png.tessera-partial-Qr34St",
        ".recommend_ss.json.tessera-partial-Xy12Zw",
        std::string(".") + VariableBank::kVariableFileName + ".tessera-partial-Ab12Cd",
    };
    const std::vector<std::string> players = {
        ".bashrc.backup",
        ".notes.backup",
        ".gitconfig.old123",
        std::string(".") + VariableBank::kVariableFileName + ".backup",
        ".x.bak.link",
        ".kept",
        ".tessera-partial-Ab12Cd",
    };
    for (const std::string& name : leftovers)
        folder.write("home/" + name, "cut");
    // A save cut short before its switch, with a file written.
    folder.write("home/saves/.7.tessera-partial-Gh56Jk/variable_info_file.plist", "cut");
    folder.write("home/saves/.kept", "the player's .kept");
    for (const std::string& name : players)
        folder.write("home/" + name, "the player's " + name);

    const Outcome run = this->run({"--frames", "3", "--writable", home, "--journal", journal()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> removed;
    for (const Journal::Entry* line : run.lines("game", "leftover_removed"))
        removed.push_back(value(*line, "file"));
    std::vector<std::string> expected = leftovers;
    expected.push_back("saves/.7.tessera-partial-Gh56Jk");
    EXPECT_EQ(removed, expected);
    for (const std::string& name : expected)
        EXPECT_FALSE(fs::exists(home + name)) << name;
    EXPECT_EQ(folder.read("home/saves/.kept"), "the player's .kept");
    for (const std::string& name : players)
        EXPECT_EQ(folder.read("home/" + name), "the player's " + name) << name;
}

TEST_F(SaveProgram, ADamagedStateValueOrAnotherFileInTheStatesPlaceIsReadFromTheCopyOrTheBackup)
{
    // A game at level 3 with 700 coins, saved twice during the level's intro
    // (the backup holds the first save). Then the state file is damaged:
    // values that do not decipher, or a file of another kind in its place,
    // make it damaged as a whole, and the copy is read whole, else (the copy
    // damaged too) the manifest.
    for (int save = 0; save < 2; ++save)
        tessera_test::editState(data(), [](VariableBank& bank) {
            bank.setLevel(3);
            bank.updateLevelTargetScore();
            bank.setCoins(700);
            bank.setGameState(kGameStateIntro);
            bank.setIsPlayingGame(true);
        });
    fs::copy(data(), folder / "saved", fs::copy_options::recursive);

    auto state = [this] { return tessera_test::savedFile(data(), VariableBank::kVariableFileName); };
    auto damage = [](const std::string& path, std::vector<std::string> keys) {
        EXPECT_TRUE(tessera_test::editSaveFile(path, [&keys](tessera::TSDictionary* file) {
            for (const std::string& key : keys)
                if (!tessera_test::damageEncipheredValue(file, key))
                    return false;
            return true;
        }));
    };
    const std::string name = VariableBank::kVariableFileName;
    const struct {
        const char* name;
        std::function<void()> damage;
        std::vector<std::string> lines; // "file recovered"
    } cases[] = {
        {"the level and the coins damaged",
         [&] {
             damage(state(), {"level", "coins"});
         },
         {name + " copy"}},
        {"the level scores in the state's place, the copy's level damaged",
         [&] {
             fs::copy_file(tessera_test::savedFile(data(), VariableBank::kLevelScoreFileName), state(),
                           fs::copy_options::overwrite_existing);
             damage(state() + ".copy", {"level"});
         },
         {name + " manifest", name + ".copy manifest"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        fs::copy(folder / "saved", data(), fs::copy_options::recursive);
        c.damage();
        const Outcome continued = run(continueArguments(script("continue.txt", continueLine() + "60 quit\n")));
        ASSERT_EQ(continued.status, 0) << continued.err;
        std::vector<std::string> lines;
        for (const Journal::Entry* line : continued.lines("game", "save_damaged"))
            lines.push_back(value(*line, "file") + " " + value(*line, "recovered"));
        EXPECT_EQ(lines, c.lines);
        // The game continued at its level, with its target and coins.
        const std::map<std::string, std::string> after = savedState(data());
        EXPECT_EQ(after.at("level"), "3");
        EXPECT_EQ(after.at("levelTargetScore"), "6000");
        EXPECT_EQ(unmasked(after, "coins"), 700);
        EXPECT_EQ(after.at("isPlayingGame"), "true");
    }
}

TEST_F(SaveProgram, ADamagedStateNeverPairsItsGameWithAnotherSavesBoard)
{
    // The state of the last save damaged in its save number or its game's
    // identity, where the save before is another level's or another game's:
    // level 2's board falling in (the save before at level 1's win), and a
    // new game's first save (the save before the game given up). The game
    // goes on from the state's copy with its own board: the rows fall in
    // and play starts, and the new game stays the game.
    const std::string yellow = folder.write("yellow.txt", boardText([](int, int) { return 0; }));
    const std::string pair = folder.write("pair.txt", boardText(onePair));
    const std::string pop = std::to_string(kPlayFrame) + " tap " + at(0, 0) + "\n" +
                            std::to_string(kPlayFrame + 20) + " tap " + at(0, 0) + "\n";
    const struct {
        const char* name;
        std::string board;
        std::string script;
        const char* key;
        const char* level;
    } cases[] = {
        {"level 2's board falling in", yellow, pop + "1320 tap 271 155\n1560 quit\n", "saveNumber", "2"},
        {"a new game's first save", pair,
         pop + "480 background\n482 foreground\n500 tap 300 458\n560 tap 160 305\n1000 quit\n", "gameIdentity",
         "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        const Outcome saved = run(gameArguments(c.board, script("saved.txt", c.script)));
        ASSERT_EQ(saved.status, 0) << saved.err;
        const std::map<std::string, std::string> before = savedState(data());
        std::map<std::string, std::string> previous;
        std::vector<int> numbers;
        for (const auto& save : fs::directory_iterator(data() + "saves"))
            numbers.push_back(std::stoi(save.path().filename().string()));
        std::sort(numbers.begin(), numbers.end());
        ASSERT_EQ(numbers.size(), 2u);
        for (const auto& [key, text] : savedump_test::decoded(data() + "saves/" + std::to_string(numbers[0]) +
                                                              "/" + VariableBank::kVariableFileName))
            previous[key] = text;
        ASSERT_NE(previous.at(c.key), before.at(c.key));
        EXPECT_TRUE(tessera_test::editSaveFile(
            tessera_test::savedFile(data(), VariableBank::kVariableFileName),
            [&c](tessera::TSDictionary* file) { return tessera_test::damageEncipheredValue(file, c.key); }));

        const Outcome continued = run(continueArguments(script("continue.txt", continueLine() + "500 quit\n")));
        ASSERT_EQ(continued.status, 0) << continued.err;
        std::vector<std::string> damaged;
        for (const Journal::Entry* line : continued.lines("game", "save_damaged"))
            damaged.push_back(value(*line, "file") + " " + value(*line, "recovered"));
        EXPECT_EQ(damaged, (std::vector<std::string>{std::string(VariableBank::kVariableFileName) + " copy"}));
        const std::map<std::string, std::string> after = savedState(data());
        EXPECT_EQ(after.at("gameIdentity"), before.at("gameIdentity"));
        EXPECT_EQ(after.at("level"), c.level);
        EXPECT_EQ(after.at("gameState"), std::to_string(kGameStatePlaying));
        EXPECT_EQ(after.at("generateRow"), "10");
        EXPECT_EQ(after.at("scoreLevel"), before.at("scoreLevel"));
    }
}
