// Which save a continued game goes on from, decided on the files alone: the
// state's own save, the previous save whole, or none; never the state of one
// save with the board of another.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "TempFolder.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "state/SaveFiles.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kContentKey[] = "content";
const std::string kBoard = SaveFiles::kBoardFileName;
const std::string kScores = SaveFiles::kFlyingScoresFileName;

/** Where a file lies: the file's own place or its backup's. */
enum class Place { kFile, kBackup };

/** A state file of a save. */
struct StateOf {
    int number;
    const char* game;
    int coins;
    int received;
    GameState state;
    Place place;
};

/** A board-side file of a save; a null game writes a file that does not read. */
struct PartOf {
    std::string name;
    int number;
    const char* game;
    Place place;
};

class SavedGameTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }

    std::string path(const std::string& name) const { return sandbox.utils()->getWritablePath() + name; }

    void writeState(const StateOf& s) const
    {
        VariableBank bank;
        bank.setSaveNumber(s.number);
        bank.setGameIdentity(s.game);
        bank.setCoins(s.coins);
        bank.setCoinsReceived(s.received);
        bank.setGameState(s.state);
        bank.setLevel(1);
        ASSERT_TRUE(bank.saveInfoToFile());
        if (s.place == Place::kBackup) {
            std::filesystem::rename(path(VariableBank::kVariableFileName),
                                    path(std::string(VariableBank::kVariableFileName) + ".bak"));
            std::filesystem::remove(path(std::string(VariableBank::kVariableFileName) + ".copy"));
        }
    }

    /** A board-side file that says which save wrote it, stamped as the play scene stamps it. */
    void writePart(const PartOf& p) const
    {
        const std::string name = p.name + (p.place == Place::kBackup ? ".bak" : "");
        if (!p.game) {
            sandbox.folder.write("data/" + name, "<plist><dict><key>cut");
            return;
        }
        VariableBank* shared = VariableBank::sharedVariableBank();
        shared->setGameIdentity(p.game);
        TSDictionary* file = TSDictionary::create();
        file->setObject(TSString::createWithFormat("%d", p.number), kContentKey);
        SavedGame::stamp(file, p.number);
        ASSERT_TRUE(SaveFiles::write(file, name, false));
    }

    /** The number in the file `name` as it now stands (-1: none that reads). */
    static int contentOf(const std::string& name, bool backup)
    {
        TSDictionary* file = SaveFiles::peek(name, backup);
        const auto* text = file ? dynamic_cast<const TSString*>(file->objectForKey(kContentKey)) : nullptr;
        return text ? text->intValue() : -1;
    }

    FileUtilsSandbox sandbox;
};

} // namespace

TEST_F(SavedGameTest, AContinuedGameGoesOnFromOneWholeSave)
{
    // Save 1 holds 100 coins, 0 received; save 2 holds 40 (an item bought
    // with 60) after 500 received since (so 540). Whatever the files, the
    // parts read come from the save chosen, and going back to save 1 keeps
    // the 500 received.
    const struct {
        const char* name;
        std::vector<StateOf> states;
        std::vector<PartOf> parts;
        SavedGame::From from;
        int board;      // the save whose board was read last; -1: none
        int coins;      // after
        int number;     // the store's save number after
        int boardAfter; // the board file's save after (-1: none)
        std::vector<std::string> lines;
    } cases[] = {
        {"the state's own save",
         {{1, "a1", 100, 0, kGameStatePlaying, Place::kBackup},
          {2, "a1", 540, 500, kGameStatePlaying, Place::kFile}},
         {{kBoard, 2, "a1", Place::kFile},
          {kBoard, 1, "a1", Place::kBackup},
          {kScores, 2, "a1", Place::kFile},
          {kScores, 1, "a1", Place::kBackup}},
         SavedGame::From::kNewer,
         2,
         540,
         2,
         2,
         {}},
        {"the state's board in its backup, a later one cut short before its state",
         {{1, "a1", 100, 0, kGameStatePlaying, Place::kBackup},
          {2, "a1", 540, 500, kGameStatePlaying, Place::kFile}},
         {{kBoard, 3, "a1", Place::kFile},
          {kBoard, 2, "a1", Place::kBackup},
          {kScores, 3, "a1", Place::kFile},
          {kScores, 2, "a1", Place::kBackup}},
         SavedGame::From::kNewer,
         2,
         540,
         2,
         2,
         {}},
        {"the state's board damaged",
         {{1, "a1", 100, 0, kGameStatePlaying, Place::kBackup},
          {2, "a1", 540, 500, kGameStatePlaying, Place::kFile}},
         {{kBoard, 2, nullptr, Place::kFile},
          {kBoard, 1, "a1", Place::kBackup},
          {kScores, 2, "a1", Place::kFile},
          {kScores, 1, "a1", Place::kBackup}},
         SavedGame::From::kPrevious,
         1,
         600,
         2,
         -1, // set aside; the backup stays for the next save to keep
         {"coins reason=save_fallback amount=60 coins=600",
          "save_damaged file=cell_info_file.plist recovered=backup"}},
        {"the fall back's own save killed before its state: no board of the state's save",
         {{1, "a1", 100, 0, kGameStatePlaying, Place::kBackup},
          {2, "a1", 540, 500, kGameStatePlaying, Place::kFile}},
         {{kBoard, 3, "a1", Place::kFile},
          {kBoard, 1, "a1", Place::kBackup},
          {kScores, 3, "a1", Place::kFile},
          {kScores, 1, "a1", Place::kBackup}},
         SavedGame::From::kPrevious,
         1,
         600,
         3,
         1,
         {"coins reason=save_fallback amount=60 coins=600"}},
        {"the previous save another game's",
         {{1, "a1", 100, 0, kGameStatePlaying, Place::kBackup},
          {2, "b2", 540, 500, kGameStatePlaying, Place::kFile}},
         {{kBoard, 2, nullptr, Place::kFile}, {kBoard, 1, "a1", Place::kBackup}},
         SavedGame::From::kNone,
         -1,
         540,
         2,
         -1,
         {"save_damaged file=cell_info_file.plist recovered=defaults"}},
        {"the previous save in its level's intro, with no board",
         {{1, "a1", 100, 0, kGameStateIntro, Place::kBackup},
          {2, "a1", 540, 500, kGameStatePlaying, Place::kFile}},
         {{kBoard, 2, nullptr, Place::kFile}},
         SavedGame::From::kPrevious,
         -1,
         600,
         2,
         -1,
         {"coins reason=save_fallback amount=60 coins=600",
          "save_damaged file=cell_info_file.plist recovered=backup"}},
        {"no previous save",
         {{2, "a1", 540, 500, kGameStatePlaying, Place::kFile}},
         {{kBoard, 2, nullptr, Place::kFile}, {kScores, 2, "a1", Place::kFile}},
         SavedGame::From::kNone,
         -1,
         540,
         2,
         -1,
         {"save_damaged file=cell_info_file.plist recovered=defaults"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path(""));
        std::filesystem::create_directories(path(""));
        for (const StateOf& state : c.states)
            writeState(state);
        for (const PartOf& part : c.parts)
            writePart(part);
        VariableBank* bank = VariableBank::sharedVariableBank();
        bank->resetInfoFromFile();
        platformtest::JournalCapture journal;

        int board = -1;
        int lastState = -1;
        auto read = [&board, &lastState](const std::string& name) {
            return [&board, &lastState, name](TSDictionary* file, const VariableBank& state) {
                const auto* text = dynamic_cast<const TSString*>(file->objectForKey(kContentKey));
                if (name == kBoard)
                    board = text ? text->intValue() : -1;
                lastState = state.getSaveNumber();
                return text ? SaveFiles::Verdict::kTake : SaveFiles::Verdict::kDamaged;
            };
        };
        const SavedGame::From from = SavedGame::restore(
            {{SaveFiles::kBoardFileName, read(kBoard)}, {SaveFiles::kFlyingScoresFileName, read(kScores), true}});
        EXPECT_EQ(from, c.from);
        if (c.from != SavedGame::From::kNone) {
            EXPECT_EQ(board, c.board);
            if (c.board >= 0) {
                EXPECT_EQ(lastState, c.board) << "the parts are read for their own save's state";
            }
        }
        EXPECT_EQ(bank->getCoins(), c.coins);
        EXPECT_EQ(bank->getSaveNumber(), c.number);
        EXPECT_EQ(contentOf(kBoard, false), c.boardAfter);
        EXPECT_EQ(journal.lines("game"), c.lines);
    }
}

TEST_F(SavedGameTest, AfterAFallBackTheNextSaveKeepsThePreviousSaveAsTheStatesBackup)
{
    // Back to save 1 from save 2 (its board damaged), then saved as save 3:
    // the state's backup stays save 1, whose board is whole, not save 2,
    // whose board is lost.
    writeState({1, "a1", 100, 0, kGameStatePlaying, Place::kBackup});
    writeState({2, "a1", 540, 500, kGameStatePlaying, Place::kFile});
    writePart({kBoard, 2, nullptr, Place::kFile});
    writePart({kBoard, 1, "a1", Place::kBackup});
    VariableBank* bank = VariableBank::sharedVariableBank();
    bank->resetInfoFromFile();
    auto take = [](TSDictionary*, const VariableBank&) { return SaveFiles::Verdict::kTake; };
    ASSERT_EQ(SavedGame::restore({{SaveFiles::kBoardFileName, take}}), SavedGame::From::kPrevious);
    bank->setSaveNumber(bank->getSaveNumber() + 1);
    writePart({kBoard, 3, "a1", Place::kFile});
    ASSERT_TRUE(bank->saveInfoToFile());

    VariableBank previous;
    ASSERT_TRUE(VariableBank::readPreviousSave(previous));
    EXPECT_EQ(previous.getSaveNumber(), 1);
    EXPECT_EQ(previous.getCoins(), 100);
}
