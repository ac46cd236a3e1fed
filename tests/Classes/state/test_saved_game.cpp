// Which save the game goes on from, decided on the files alone: the newest
// whole one; else the newest whole one before it of the same game, keeping
// what the player has; else the newest state alone. Never the state of one
// save with the board of another, never a game given up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "SaveDamageTestSupport.h"
#include "TempFolder.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "state/SaveFiles.h"
#include "state/SaveGenerations.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

/** The links made so far. */
int s_links = 0;

} // namespace

// The saves make no link: counted here.
extern "C" int link(const char* from, const char* to)
{
    ++s_links;
    return static_cast<int>(syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

namespace {

const char kContentKey[] = "content";
const std::string kState = VariableBank::kVariableFileName;
const std::string kCopy = kState + ".copy";
const std::string kManifest = SaveGenerations::kManifestName;
const std::string kBoard = SaveFiles::kBoardFileName;
const std::string kScores = SaveFiles::kFlyingScoresFileName;
const std::string kRecords = VariableBank::kLevelScoreFileName;

/** One save of the game, written as a launch of the game writes it. */
struct Save {
    const char* game;
    int coins;
    int received;
    GameState state = kGameStatePlaying;
    /** The content of its board and flying scores; 0: none written (carried, if any). */
    int content = 0;
    bool rated = false;
    int levelScore = 0;
};

/** A file of a save, and what is done to it: the save, 0 the newest, 1 the one before. */
struct Damage {
    int save;
    std::string name;
    bool remove = false;
};

class SavedGameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SavedGame::setJudgedParts(nullptr);
        SavedGame::forget();
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }

    /** A launch that reads the saves, changes the state and saves it. */
    static void write(const Save& s)
    {
        SavedGame::forget();
        VariableBank bank;
        bank.resetInfoFromFile();
        bank.setGameIdentity(s.game);
        bank.setCoins(s.coins);
        bank.setCoinsReceived(s.received);
        bank.setGameState(s.state);
        bank.setIsPlayingGame(true);
        bank.setLevel(1);
        bank.setIsRated(s.rated);
        if (s.levelScore)
            bank.setLevelScore(s.levelScore);
        TSDictionary* parts[2] = {nullptr, nullptr};
        if (s.content) {
            for (TSDictionary*& part : parts) {
                part = TSDictionary::create();
                part->setObject(TSString::createWithFormat("%d", s.content), kContentKey);
            }
        }
        ASSERT_TRUE(SavedGame::save(bank, parts[0], parts[1]));
    }

    /** The numbers of the saves on disk, newest first. */
    static std::vector<int> saves() { return SaveGenerations::numbers(); }

    void damage(const Damage& d) const
    {
        const std::string path = SaveGenerations::folderOf(saves().at(static_cast<size_t>(d.save))) + d.name;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        if (d.remove)
            std::filesystem::remove(path);
        else
            sandbox.folder.write(path.substr(sandbox.folder.path().size()), "<plist><dict><key>cut");
    }

    /** Every judgement of a save reads the board-side parts through `parts`, as the game's judges them as Continue reads them. */
    static void judgeWith(const std::vector<SavedGame::Part>& parts)
    {
        SavedGame::setJudgedParts([parts] { return parts; });
    }

    /** A reader of the content of a part, which it keeps in `read`; a content of -1 holds what cannot be restored. */
    static SavedGame::Part part(const std::string& name, int& read)
    {
        return {name == kBoard ? SaveFiles::kBoardFileName : SaveFiles::kFlyingScoresFileName,
                [&read](TSDictionary* file, const VariableBank&) {
                    const auto* text = dynamic_cast<const TSString*>(file->objectForKey(kContentKey));
                    read = text ? text->intValue() : -2;
                    return read >= 0 ? SavedGame::Verdict::kTake : SavedGame::Verdict::kDamaged;
                },
                name == kScores};
    }

    FileUtilsSandbox sandbox;
};

} // namespace

TEST_F(SavedGameTest, TheGameGoesOnFromTheNewestWholeSaveKeepingWhatThePlayerHas)
{
    // Save 1 holds 100 coins, none received; save 2 holds 540: 500 bought
    // since and an item for 60. Going back to save 1 keeps the 500 and
    // what else the player has (the rating, the records); a game given up
    // does not come back.
    const Save first = {"a1", 100, 0, kGameStatePlaying, 1};
    const Save second = {"a1", 540, 500, kGameStatePlaying, 2, true, 900};
    const struct {
        const char* name;
        std::vector<Save> saves;
        std::vector<Damage> damages;
        int generation;    // chosen
        const char* state; // the place of its state taken
        bool whole;
        int coins;
        bool rated;
        bool playing;
        int levelScore;
        std::vector<std::string> lines;
    } cases[] = {
        {"nothing damaged", {first, second}, {}, 2, "file", true, 540, true, true, 900, {}},
        {"the state file damaged: its copy",
         {first, second},
         {{0, kState}},
         2,
         "copy",
         true,
         540,
         true,
         true,
         900,
         {"save_damaged file=variable_info_file.plist generation=2 recovered=copy"}},
        {"the state file and its copy damaged together: the manifest",
         {first, second},
         {{0, kState}, {0, kCopy, true}},
         2,
         "manifest",
         true,
         540,
         true,
         true,
         900,
         {"save_damaged file=variable_info_file.plist generation=2 recovered=manifest",
          "save_damaged file=variable_info_file.plist.copy generation=2 recovered=manifest"}},
        {"the board damaged: the save before, keeping the wallet and the rating",
         {first, second},
         {{0, kBoard}},
         1,
         "file",
         true,
         600,
         true,
         true,
         900,
         {"coins reason=save_fallback amount=60 coins=600",
          "save_damaged file=cell_info_file.plist generation=2 recovered=backup"}},
        {"the board missing: the same",
         {first, second},
         {{0, kBoard, true}},
         1,
         "file",
         true,
         600,
         true,
         true,
         900,
         {"coins reason=save_fallback amount=60 coins=600",
          "save_damaged file=cell_info_file.plist generation=2 recovered=backup"}},
        {"the board damaged, the save before another game's: the state alone",
         {{"b2", 100, 0, kGameStatePlaying, 1}, second},
         {{0, kBoard}},
         2,
         "file",
         false,
         540,
         true,
         true,
         900,
         {"save_damaged file=cell_info_file.plist generation=2 recovered=defaults"}},
        {"every place of the state damaged: the save before, as it is",
         {first, second},
         {{0, kState}, {0, kCopy}, {0, kManifest}},
         1,
         "file",
         true,
         100,
         false,
         true,
         900,
         {"save_damaged file=variable_info_file.plist generation=2 recovered=backup",
          "save_damaged file=variable_info_file.plist.copy generation=2 recovered=backup",
          "save_damaged file=manifest.plist generation=2 recovered=backup"}},
        {"every place of the state damaged, its board another game's: the game before was given up",
         {{"b2", 100, 0, kGameStatePlaying, 1}, second},
         {{0, kState}, {0, kCopy}, {0, kManifest}},
         1,
         "file",
         false,
         100,
         false,
         false,
         900,
         {"save_damaged file=variable_info_file.plist generation=2 recovered=backup",
          "save_damaged file=variable_info_file.plist.copy generation=2 recovered=backup",
          "save_damaged file=manifest.plist generation=2 recovered=backup"}},
        {"the records damaged: those of the save before",
         {{"a1", 100, 0, kGameStatePlaying, 1, false, 700}, second},
         {{0, kRecords}},
         2,
         "file",
         true,
         540,
         true,
         true,
         700,
         {"save_damaged file=levelscore_info_file.plist generation=2 recovered=backup"}},
        {"a save in its level's intro needs no board",
         {{"a1", 540, 0, kGameStateIntro}},
         {},
         1,
         "file",
         true,
         540,
         false,
         true,
         0,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(sandbox.utils()->getWritablePath());
        std::filesystem::create_directories(sandbox.utils()->getWritablePath());
        for (const Save& save : c.saves)
            write(save);
        for (const Damage& d : c.damages)
            damage(d);
        platformtest::JournalCapture journal;
        SavedGame::forget();
        VariableBank bank;
        bank.resetInfoFromFile();
        EXPECT_EQ(bank.getCoins(), c.coins);
        EXPECT_EQ(bank.getIsRated(), c.rated);
        EXPECT_EQ(bank.getIsPlayingGame(), c.playing);
        EXPECT_EQ(bank.getLevelScore(1), c.levelScore);
        std::vector<std::string> lines = c.lines;
        lines.push_back("save_loaded generation=" + std::to_string(c.generation) + " state=" + c.state +
                        " whole=" + (c.whole ? "true" : "false"));
        EXPECT_EQ(journal.lines("game"), lines);
    }
}

TEST_F(SavedGameTest, AContinuedGameReadsTheBoardOfTheSaveTheLaunchWentOnFrom)
{
    // The launch judges the board and flying scores as Continue reads them:
    // a board that cannot be restored sends it to the whole save before, of
    // the same game, and Continue reads the board the game then holds.
    const struct {
        const char* name;
        std::vector<Save> saves;
        bool read;
        int board;
        int coins;
        std::vector<std::string> lines;
        std::vector<int> kept; // by the next save, beside it
    } cases[] = {
        {"its own save",
         {{"a1", 100, 0, kGameStatePlaying, 1}, {"a1", 540, 500, kGameStatePlaying, 2}},
         true,
         2,
         540,
         {"save_loaded generation=2 state=file whole=true"},
         {2}},
        {"the board of its save cannot be restored: the save before",
         {{"a1", 100, 0, kGameStatePlaying, 1}, {"a1", 540, 500, kGameStatePlaying, -1}},
         true,
         1,
         600,
         {"coins reason=save_fallback amount=60 coins=600",
          "save_damaged file=cell_info_file.plist generation=2 recovered=backup",
          "save_damaged file=scores_info_file.plist generation=2 recovered=backup",
          "save_loaded generation=1 state=file whole=true"},
         {1}},
        {"the save before in its level's intro: no board to read, the intro runs again",
         {{"a1", 100, 0, kGameStateIntro}, {"a1", 540, 500, kGameStatePlaying, -1}},
         false,
         -2,
         600,
         {"coins reason=save_fallback amount=60 coins=600",
          "save_damaged file=cell_info_file.plist generation=2 recovered=backup",
          "save_damaged file=scores_info_file.plist generation=2 recovered=backup",
          "save_loaded generation=1 state=file whole=true"},
         {1}},
        {"the save before another game's: none",
         {{"b2", 100, 0, kGameStatePlaying, 1}, {"a1", 540, 500, kGameStatePlaying, -1}},
         false,
         -2,
         540,
         {"save_damaged file=cell_info_file.plist generation=2 recovered=defaults",
          "save_damaged file=scores_info_file.plist generation=2 recovered=defaults",
          "save_loaded generation=2 state=file whole=false"},
         {2, 1}},
    };
    int board = -2;
    int scores = -2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedGame::setJudgedParts(nullptr);
        std::filesystem::remove_all(sandbox.utils()->getWritablePath());
        std::filesystem::create_directories(sandbox.utils()->getWritablePath());
        for (const Save& save : c.saves)
            write(save);
        judgeWith({part(kBoard, board), part(kScores, scores)});
        platformtest::JournalCapture journal;
        SavedGame::forget();
        VariableBank* bank = VariableBank::sharedVariableBank();
        bank->resetInfoFromFile();
        board = -2;
        EXPECT_EQ(SavedGame::restore({part(kBoard, board), part(kScores, scores)}), c.read);
        EXPECT_EQ(board, c.board);
        EXPECT_EQ(bank->getCoins(), c.coins);
        EXPECT_EQ(journal.lines("game"), c.lines);
        // The next save keeps the save gone back to as its backup; the other goes.
        ASSERT_TRUE(bank->saveInfoToFile());
        std::vector<int> kept = {3};
        kept.insert(kept.end(), c.kept.begin(), c.kept.end());
        EXPECT_EQ(saves(), kept);
    }
}

TEST_F(SavedGameTest, ASaveThatFailsLeavesTheSavesAsTheyWereAndTheGameHoldsWhatItWasGiven)
{
    // A save given board 3 fails: the saves on disk stay, board 2 the
    // newest; the game holds board 3, which Continue reads and the next
    // save (made without a board, as in the main menu) writes with the
    // state it goes with, under a new number.
    write({"a1", 100, 0, kGameStatePlaying, 1});
    write({"a1", 200, 0, kGameStatePlaying, 2});
    ASSERT_EQ(saves(), (std::vector<int>{2, 1}));
    SavedGame::forget();
    VariableBank& bank = *VariableBank::sharedVariableBank();
    bank.resetInfoFromFile();
    bank.setCoins(300);

    // A file in the place of the next save's folder: the switch fails.
    const std::string inTheWay = SaveGenerations::folderOf(3);
    sandbox.folder.write(
        inTheWay.substr(sandbox.folder.path().size(), inTheWay.size() - sandbox.folder.path().size() - 1),
        "in the way");
    platformtest::JournalCapture journal;
    TSDictionary* parts[2];
    for (TSDictionary*& given : parts) {
        given = TSDictionary::create();
        given->setObject(TSString::create("3"), kContentKey);
    }
    EXPECT_FALSE(SavedGame::save(bank, parts[0], parts[1]));
    EXPECT_FALSE(SaveFiles::lastSaveSucceeded());
    ASSERT_EQ(journal.lines("game").size(), 1u);
    EXPECT_EQ(journal.lines("game")[0].rfind("save_failed file=saves/3 error=", 0), 0u)
        << journal.lines("game")[0];
    std::filesystem::remove(inTheWay.substr(0, inTheWay.size() - 1));
    EXPECT_EQ(saves(), (std::vector<int>{2, 1}));
    for (const auto& entry : std::filesystem::directory_iterator(SaveGenerations::folder()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary folder left: " << entry.path();
    int board = -2;
    EXPECT_TRUE(SavedGame::restore({part(kBoard, board)}));
    EXPECT_EQ(board, 3) << "Continue reads what the game holds, not the save on disk";

    // The next save takes number 4, and the save it stood on stays its backup.
    EXPECT_TRUE(bank.saveInfoToFile());
    EXPECT_TRUE(SaveFiles::lastSaveSucceeded());
    EXPECT_EQ(saves(), (std::vector<int>{4, 2}));
    SavedGame::forget();
    VariableBank loaded;
    loaded.resetInfoFromFile();
    EXPECT_EQ(loaded.getCoins(), 300);
    SavedGame::forget();
    bank.resetInfoFromFile();
    board = -2;
    int scores = -2;
    EXPECT_TRUE(SavedGame::restore({part(kBoard, board), part(kScores, scores)}));
    EXPECT_EQ(board, 3);
    EXPECT_EQ(scores, 3);
}

TEST_F(SavedGameTest, ASaveWritesEveryFileOfItsOwnAndADamagedByteCostsThatSaveOnly)
{
    // A save made without a board (as in the main menu) writes the board,
    // the flying scores and the records the game holds as files of its
    // own, without a link: no byte on disk is the backup's too. One byte of
    // one of them changed in place then costs that save only: the launch
    // goes on from the backup, the records read from it.
    const std::vector<std::string> shared = {kBoard, kScores, kRecords};
    for (const std::string& name : shared) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(SaveGenerations::folder());
        write({"a1", 100, 0, kGameStatePlaying, 1, false, 900});
        SavedGame::forget();
        VariableBank bank;
        bank.resetInfoFromFile();
        bank.setCoins(5100);
        s_links = 0;
        ASSERT_TRUE(bank.saveInfoToFile());
        EXPECT_EQ(s_links, 0);
        ASSERT_EQ(saves(), (std::vector<int>{2, 1}));
        for (const std::string& each : shared) {
            const std::string old = SaveGenerations::folderOf(1) + each;
            const std::string now = SaveGenerations::folderOf(2) + each;
            struct stat oldInfo;
            struct stat nowInfo;
            ASSERT_EQ(stat(old.c_str(), &oldInfo), 0) << each;
            ASSERT_EQ(stat(now.c_str(), &nowInfo), 0) << each;
            EXPECT_NE(nowInfo.st_ino, oldInfo.st_ino) << each;
            EXPECT_EQ(nowInfo.st_nlink, 1u) << each;
        }

        ASSERT_TRUE(savedamage::flipByteInPlace(SaveGenerations::folderOf(2) + name));

        platformtest::JournalCapture journal;
        SavedGame::forget();
        VariableBank& loaded = *VariableBank::sharedVariableBank();
        loaded.resetInfoFromFile();
        EXPECT_EQ(journal.lines("game", {"save_damaged"}),
                  (std::vector<std::string>{"save_damaged file=" + name + " generation=2 recovered=backup"}));
        EXPECT_EQ(loaded.getCoins(), name == kRecords ? 5100 : 100);
        EXPECT_EQ(loaded.getLevelScore(1), 900);
        int board = -2;
        EXPECT_TRUE(SavedGame::restore({part(kBoard, board)}));
        EXPECT_EQ(board, 1);
    }
}
