#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CompressedData.h"
#include "KilledSaveTestSupport.h"
#include "PlatformTestSupport.h"
#include "SaveDumpTestSupport.h"
#include "TempFolder.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "state/SaveDataCipher.h"
#include "state/SaveFiles.h"
#include "state/SaveGenerations.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

using namespace tessera;
using savedump_test::checkedSaves;
using savedump_test::decoded;
using savedump_test::Lines;
using savedump_test::runTool;
using savedump_test::ToolRun;

namespace {

const char* const kStateFiles[] = {VariableBank::kVariableFileName, VariableBank::kLevelScoreFileName,
                                   VariableBank::kLevelStarFileName};

/** A store far from the defaults; `variant` 0 or 1 gives two states that differ in every file. */
void fill(VariableBank& bank, int variant)
{
    bank.setLevel(6);
    bank.setLevelScore(1500 + variant);
    bank.setLevelStar(3 - variant);
    bank.setLevel(7 + variant);
    bank.setLevelScore(2460);
    bank.setLevelStar(1);

    bank.setGameState(kGameStatePlaying);
    bank.setLevelTargetScore(VariableBank::targetScoreForLevel(7 + variant));
    bank.setLevelSameReplaceRate(VariableBank::sameReplaceRateForLevel(7 + variant));
    bank.setIsLevelInited(true);
    bank.setScore(0);
    bank.setUndoTimesAll(12);
    bank.setUndoTimes(2);
    bank.setIsBomb(true);
    bank.setBombTimes(1);
    bank.setChangeColorTimes(3);
    bank.setColorTag(kCellGreen);
    bank.setCoins(500 + variant);
    bank.setCoinsWillAdd(5);
    bank.setScoreWillAdd(60);
    bank.setScoreLevel(2460);
    bank.setBonus(1800);
    bank.setBestPopLevel(21);
    bank.setShowingLightIndex(4);
    bank.setHighestScore(98765);
    bank.setEffectType(kEffectLevel4);
    bank.setFallControlKeepTime(0.05f);
    bank.setIsPlaySounds(false);
    bank.setIsPlayMusic(true);
    bank.setIsPlayVibrate(true);
    bank.setIsHandledClear(false);
    bank.setAchievementType(6);
    bank.setIsTargetCleared(true);
    bank.setRoundyRemain(3);
    bank.setColorRemainLevel(9);
    bank.setBigWin(11);
    bank.setFromType(kEnterContinue);
    bank.setEffectKeepTime(1500);
    bank.setEffectKeepTimeNow(250);
    bank.setGenerateRow(10);
    bank.setScoreWillAddFrame(2);
    bank.setCoinWillAddFrame(4);
    bank.setScoreWillAddFrameNow(1);
    bank.setCoinWillAddFrameNow(3);
    bank.setSoundsVolume(1.0f);
    bank.setIsPlayingGame(true);
    bank.setLaunchTimes(42);
    bank.setIsRated(false);
    bank.setIsFirstTimeGame(false);
    bank.setIsBonusAdded(true);
    bank.setMaxLevel(9);
    bank.setCoinsLevel(14);
    bank.setIsChangeColor(false);
    bank.setNotEnoughCoin(200);
    bank.setSteps(3);
    bank.setIsToolUsed(true);
    bank.setDateSaved("2014-03-07");
    bank.setDateToday("2014-03-08");
    bank.setDateSavedNum(2);
    bank.coinsStepsLevel() = {4, 0, 16};
    bank.scoreStepsLevel() = {980, 0, 1280};
    bank.setSaveNumber(5);
    bank.setLevelStartScore(2000);
    bank.setGameIdentity("0123456789abcdef");
    bank.setCoinsReceived(5000);
}

/** A board file of one star, as the play scene writes it (enciphered values under plain keys); `variant` as fill's. */
TSDictionary* boardFile(int variant)
{
    TSDictionary* cell = TSDictionary::create();
    cell->setObject(TSString::createWithFormat("%d", variant), "col");
    cell->setObject(TSString::create("2"), "cellType");
    TSDictionary* board = TSDictionary::create();
    board->setObject(encodeDictionary(cell), "cellsprite_0");
    return board;
}

/** A flying-scores file of one score. */
TSDictionary* flyingScoresFile(int variant)
{
    TSDictionary* score = TSDictionary::create();
    score->setObject(TSString::createWithFormat("%d", 15 + variant), "score");
    TSDictionary* scores = TSDictionary::create();
    scores->setObject(encodeDictionary(score), "score_0");
    return scores;
}

class SaveFilesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SavedGame::forget();
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }

    std::string path(const std::string& name) const { return sandbox.utils()->getWritablePath() + name; }
    /** The file `name` of the newest save. */
    std::string saved(const std::string& name) const
    {
        const std::vector<int> numbers = SaveGenerations::numbers();
        return numbers.empty() ? path(name) : SaveGenerations::folderOf(numbers.front()) + name;
    }
    std::string bytesOf(const std::string& file) const
    {
        return sandbox.folder.read(file.substr(sandbox.folder.path().size()));
    }

    /** Writes a file as the game's earlier layout did: the plain entries, enciphered, in the writable folder. */
    void writeEnciphered(const std::string& name, const Lines& entries) const
    {
        TSDictionary* plain = TSDictionary::create();
        for (const auto& [key, value] : entries)
            plain->setObject(TSString::create(value), key);
        ASSERT_TRUE(encodeDictionary(plain)->writeToFile(path(name).c_str()));
    }

    /** The store after a launch restoring from a properties file holding only `entries`. */
    void restoreFrom(VariableBank& bank, const Lines& entries) const
    {
        writeEnciphered(VariableBank::kVariableFileName, entries);
        SavedGame::forget();
        bank.resetInfoFromFile();
    }

    /** An empty writable folder, as a first launch finds it. */
    void startAfresh() const
    {
        SavedGame::forget();
        std::filesystem::remove_all(path(""));
        std::filesystem::create_directories(path(""));
    }

    /** A new launch's read of the saves. */
    static void load(VariableBank& bank)
    {
        SavedGame::forget();
        bank.resetInfoFromFile();
    }

    FileUtilsSandbox sandbox;
};

} // namespace

TEST_F(SaveFilesTest, SavedStoreDecodesToTheValuesInMemory)
{
    VariableBank bank;
    fill(bank, 0);
    bank.saveInfoToFile();

    const Lines expected = {
        {"gameState", "3"},
        {"level", "7"},
        {"levelTargetScore", "15000"},
        {"levelSameReplaceRate", "0.012000"},
        {"isLevelInited", "true"},
        {"score", "100"}, // 0, masked
        {"undoTimesAll", "12"},
        {"undoTimes", "2"},
        {"isBomb", "true"},
        {"bombTimes", "1"},
        {"changeColorTimes", "3"},
        {"colorTag", "2"},
        {"coins", "400"}, // 500, masked
        {"coinsWillAdd", "5"},
        {"scoreWillAdd", "60"},
        {"scoreLevel", "2460"},
        {"bonus", "1800"},
        {"bestPopLevel", "21"},
        {"showingLightIndex", "4"},
        {"highestScore", "98765"},
        {"effectType", "3"},
        {"fallControlKeepTime", "0.050000"},
        {"isPlaySounds", "false"},
        {"isPlayMusic", "true"},
        {"isPlayVibrate", "true"},
        {"isHandledClear", "false"},
        {"achievementType", "6"},
        {"isTargetCleared", "true"},
        {"roundyRemain", "3"},
        {"colorRemainLevel", "9"},
        {"bigWin", "11"},
        {"fromType", "3"},
        {"effectKeepTime", "1500"},
        {"effectKeepTimeNow", "250"},
        {"generateRow", "10"},
        {"scoreWillAddFrame", "2"},
        {"coinWillAddFrame", "4"},
        {"scoreWillAddFrameNow", "1"},
        {"coinWillAddFrameNow", "3"},
        {"soundsVolume", "1.000000"},
        {"isPlayingGame", "true"},
        {"launchTimes", "42"},
        {"isRated", "false"},
        {"isFirstTimeGame", "false"},
        {"isBonusAdded", "true"},
        {"maxLevel", "9"},
        {"coinsLevel", "14"},
        {"isChangeColor", "false"},
        {"notEnoughCoin", "200"},
        {"steps", "3"},
        {"isToolUsed", "true"},
        {"dateSaved", "2014-03-07"},
        {"dateToday", "2014-03-08"},
        {"dateSavedNum", "2"},
        {"coinsStepsLevel", "4_0_16"},
        {"scoreStepsLevel", "980_0_1280"},
        {"saveNumber", "1"}, // the save's own number
        {"levelStartScore", "2000"},
        {"gameIdentity", "0123456789abcdef"},
        {"coinsReceived", "5000"},
    };
    EXPECT_EQ(decoded(saved(VariableBank::kVariableFileName)), expected);
    EXPECT_EQ(decoded(saved(VariableBank::kLevelScoreFileName)),
              (Lines{{"level_score_6", "1500"}, {"level_score_7", "2460"}}));
    EXPECT_EQ(decoded(saved(VariableBank::kLevelStarFileName)),
              (Lines{{"level_star_6", "3"}, {"level_star_7", "1"}}));

    // The copy and the manifest are the same bytes, in files of their own.
    const std::string raw = bytesOf(saved(VariableBank::kVariableFileName));
    EXPECT_EQ(bytesOf(saved(std::string(VariableBank::kVariableFileName) + ".copy")), raw);
    EXPECT_EQ(bytesOf(saved(SaveGenerations::kManifestName)), raw);

    // On disk nothing is readable.
    for (const char* plain : {"gameState", "coins", "2014-03-07", "4_0_16", "true"})
        EXPECT_EQ(raw.find(plain), std::string::npos) << plain;

    // A fresh store saves empty step lists as empty texts and no records.
    VariableBank fresh;
    fresh.saveInfoToFile();
    const Lines freshLines = decoded(saved(VariableBank::kVariableFileName));
    ASSERT_EQ(freshLines.size(), expected.size());
    EXPECT_EQ(freshLines[freshLines.size() - 5], (std::pair<std::string, std::string>("scoreStepsLevel", "")));
    EXPECT_EQ(freshLines[freshLines.size() - 3], (std::pair<std::string, std::string>("levelStartScore", "-1")));
    EXPECT_EQ(freshLines[freshLines.size() - 2], (std::pair<std::string, std::string>("gameIdentity", "")));
    EXPECT_TRUE(decoded(saved(VariableBank::kLevelScoreFileName)).empty());
}

TEST_F(SaveFilesTest, RestoreThenSaveWritesTheSameFiles)
{
    VariableBank saved;
    fill(saved, 0);
    // Step lists long enough that their enciphered texts pass 1024 bytes.
    saved.coinsStepsLevel().clear();
    saved.scoreStepsLevel().clear();
    for (int i = 0; i < 300; ++i) {
        saved.coinsStepsLevel().push_back(i % 7);
        saved.scoreStepsLevel().push_back(i * 45);
    }
    saved.setSteps(300);
    saved.saveInfoToFile();
    std::map<std::string, Lines> files;
    for (const char* name : kStateFiles)
        files[name] = decoded(this->saved(name));

    VariableBank restored;
    restored.setFallControlKeepTime(0.05f); // written only: never read back
    restored.setFocusLayerTag(12);          // not saved at all
    restored.setLevelPassTime(33);
    restored.setCountDown(4);
    load(restored);

    EXPECT_EQ(restored.getScore(), 0);
    EXPECT_EQ(restored.getCoins(), 500);
    EXPECT_EQ(restored.getMaskedCoins(), 400);
    EXPECT_EQ(restored.coinsStepsLevel(), saved.coinsStepsLevel());
    EXPECT_EQ(restored.scoreStepsLevel(), saved.scoreStepsLevel());
    EXPECT_FLOAT_EQ(restored.getLevelSameReplaceRate(), 0.012f);
    EXPECT_EQ(restored.getDateToday(), "2014-03-08");
    EXPECT_EQ(restored.getLevelScore(6), 1500);
    EXPECT_EQ(restored.getLevelStar(7), 1);
    EXPECT_EQ(restored.getFocusLayerTag(), 12);
    EXPECT_EQ(restored.getLevelPassTime(), 33);
    EXPECT_EQ(restored.getCountDown(), 4);

    // Every saved property came back: saving again writes the same values,
    // but the save's number.
    restored.saveInfoToFile();
    for (const char* name : kStateFiles) {
        Lines again = decoded(this->saved(name));
        for (Lines* lines : {&again, &files[name]})
            for (auto& [key, value] : *lines)
                if (key == "saveNumber")
                    value = "(the save's)";
        EXPECT_EQ(again, files[name]) << name;
    }
}

TEST_F(SaveFilesTest, SavedTextsReadBackByTheirForms)
{
    struct Case {
        const char* key;
        const char* text;
        std::function<bool(VariableBank&)> holds;
    };
    const std::vector<Case> cases = {
        {"isRated", "true", [](VariableBank& b) { return b.getIsRated(); }},
        {"isRated", "yes", [](VariableBank& b) { return b.getIsRated(); }},
        {"isRated", "false", [](VariableBank& b) { return !b.getIsRated(); }},
        {"isRated", "0", [](VariableBank& b) { return !b.getIsRated(); }},
        {"isRated", "", [](VariableBank& b) { return !b.getIsRated(); }},
        // A text not wholly in its form, or out of range, restores the default.
        {"undoTimes", "12", [](VariableBank& b) { return b.getUndoTimes() == 12; }},
        {"undoTimes", "12abc", [](VariableBank& b) { return b.getUndoTimes() == 0; }},
        {"undoTimes", "abc", [](VariableBank& b) { return b.getUndoTimes() == 0; }},
        {"undoTimes", "-5", [](VariableBank& b) { return b.getUndoTimes() == 0; }},
        {"undoTimes", "99999999999", [](VariableBank& b) { return b.getUndoTimes() == 0; }},
        {"soundsVolume", "0.5", [](VariableBank& b) { return b.getSoundsVolume() == 0.5f; }},
        {"soundsVolume", "loud", [](VariableBank& b) { return b.getSoundsVolume() == 1.0f; }},
        {"soundsVolume", "1.5", [](VariableBank& b) { return b.getSoundsVolume() == 1.0f; }},
        {"coins", "400", [](VariableBank& b) { return b.getCoins() == 500; }},
        {"score", "100", [](VariableBank& b) { return b.getScore() == 0; }},
        {"coinsStepsLevel", "4_0_16",
         [](VariableBank& b) {
             return b.coinsStepsLevel() == std::vector<int>{4, 0, 16};
         }},
        // A list with a piece that is not a number is no list.
        {"coinsStepsLevel", "1__x_3", [](VariableBank& b) { return b.coinsStepsLevel().empty(); }},
        {"scoreStepsLevel", "", [](VariableBank& b) { return b.scoreStepsLevel().empty(); }},
        {"dateSaved", "2014-03-07", [](VariableBank& b) { return b.getDateSaved() == "2014-03-07"; }},
    };
    for (const Case& c : cases) {
        VariableBank bank;
        bank.setIsRated(std::string(c.text) == "false");
        bank.setUndoTimes(777);
        bank.setSoundsVolume(0.25f);
        bank.coinsStepsLevel() = {9, 9};
        bank.scoreStepsLevel() = {9, 9};
        restoreFrom(bank, {{c.key, c.text}});
        EXPECT_TRUE(c.holds(bank)) << c.key << " = \"" << c.text << "\"";
    }
}

TEST_F(SaveFilesTest, OutOfRangeValuesRestoreTheDefaults)
{
    struct Case {
        const char* key;
        const char* text;
        int expected;
    };
    const std::vector<Case> cases = {
        {"gameState", "4", kGameStateLevelEnd},
        {"gameState", "5", kGameStateNone},
        {"gameState", "-1", kGameStateNone},
        {"generateRow", "10", 10},
        {"generateRow", "11", 0},
        {"generateRow", "-3", 0},
        {"colorTag", "5", kCellNone},
        {"colorTag", "0", kCellYellow},
        {"colorTag", "6", kCellNone},
        {"colorTag", "-1", kCellNone},
        {"effectType", "0", kEffectLevel1},
        {"effectType", "6", kEffectNone},
        {"fromType", "5", kEnterResume},
        {"fromType", "0", kEnterNewGame},
        {"fromType", "6", kEnterNewGame},
        {"level", "0", 0},
        {"level", "9999", 9999},
        // A damaged level is a playable one.
        {"level", "10000", 1},
        {"level", "-2", 1},
        {"maxLevel", "9999", 9999},
        {"maxLevel", "0", 1},
        {"maxLevel", "2147483647", 1},
    };
    const std::map<std::string, std::function<int(VariableBank&)>> read = {
        {"gameState", [](VariableBank& b) { return static_cast<int>(b.getGameState()); }},
        {"generateRow", [](VariableBank& b) { return b.getGenerateRow(); }},
        {"colorTag", [](VariableBank& b) { return static_cast<int>(b.getColorTag()); }},
        {"effectType", [](VariableBank& b) { return static_cast<int>(b.getEffectType()); }},
        {"fromType", [](VariableBank& b) { return static_cast<int>(b.getFromType()); }},
        {"level", [](VariableBank& b) { return b.getLevel(); }},
        {"maxLevel", [](VariableBank& b) { return b.getMaxLevel(); }},
    };
    for (const Case& c : cases) {
        VariableBank bank;
        fill(bank, 0); // none of its values is a default, so a kept value shows
        restoreFrom(bank, {{c.key, c.text}});
        EXPECT_EQ(read.at(c.key)(bank), c.expected) << c.key << " = " << c.text;
    }
}

TEST_F(SaveFilesTest, MissingKeysKeepTheirValues)
{
    // A file from before the item hint and the daily bonus, with a stray
    // value for the property that is never read back.
    VariableBank bank;
    fill(bank, 0);
    restoreFrom(bank, {{"gameState", "2"}, {"level", "4"}, {"fallControlKeepTime", "9.000000"}});
    EXPECT_EQ(bank.getGameState(), kGameStateGenerate);
    EXPECT_EQ(bank.getLevel(), 4);
    EXPECT_FLOAT_EQ(bank.getFallControlKeepTime(), 0.05f);
    EXPECT_TRUE(bank.getIsToolUsed());
    EXPECT_EQ(bank.getDateSaved(), "2014-03-07");
    EXPECT_EQ(bank.getDateToday(), "2014-03-08");
    EXPECT_EQ(bank.getDateSavedNum(), 2);
    EXPECT_EQ(bank.getCoins(), 500);
    EXPECT_EQ(bank.coinsStepsLevel(), (std::vector<int>{4, 0, 16}));
}

TEST_F(SaveFilesTest, MissingOrDamagedFiles)
{
    VariableBank saved;
    fill(saved, 0);
    saved.saveInfoToFile();
    const std::string state = VariableBank::kVariableFileName;
    const std::vector<std::string> places = {state, state + ".copy", SaveGenerations::kManifestName};

    // A save without its state in any place: the store keeps its
    // properties; the records are read as they stand.
    for (const std::string& place : places)
        std::filesystem::remove(this->saved(place));
    VariableBank bank;
    fill(bank, 1);
    load(bank);
    EXPECT_EQ(bank.getLevel(), 8);
    EXPECT_EQ(bank.getCoins(), 501);
    EXPECT_EQ(bank.getLevelScore(6), 1500);

    // The state's places do not read: the same; a record file that does not
    // read gives empty records.
    for (const std::string& place : places)
        sandbox.folder.write(this->saved(place).substr(sandbox.folder.path().size()), "<plist><dict><key>cut");
    sandbox.folder.write(this->saved(VariableBank::kLevelStarFileName).substr(sandbox.folder.path().size()),
                         "garbage");
    load(bank);
    EXPECT_EQ(bank.getLevel(), 8);
    EXPECT_EQ(bank.getLevelScore(6), 1500);
    EXPECT_EQ(bank.getLevelStar(6), 0);

    // In the earlier layout: without a properties file the record files
    // are not read; entries that are not texts, or decipher to nothing
    // known, are ignored.
    std::filesystem::remove_all(SaveGenerations::folder());
    writeEnciphered(VariableBank::kLevelScoreFileName, {{"level_score_6", "1700"}});
    load(bank);
    EXPECT_EQ(bank.getLevelScore(6), 0);
    TSDictionary* odd = TSDictionary::create();
    odd->setObject(TSDictionary::create(), encodeString("level", kSaveDataKey));
    odd->setObject(TSString::create("not base64 at all"), "@@@");
    ASSERT_TRUE(odd->writeToFile(path(VariableBank::kVariableFileName).c_str()));
    load(bank);
    EXPECT_EQ(bank.getLevel(), 8);
    EXPECT_EQ(bank.getLevelScore(6), 1700);
}

TEST_F(SaveFilesTest, KilledWhileSavingLeavesALoadableState)
{
    // Two states saved in turn without pause until a kill: the store must
    // load one of them whole, whatever the instant.
    VariableBank states[2];
    for (int variant = 0; variant < 2; ++variant)
        fill(states[variant], variant);
    int interruptedWrites = 0;
    killedsave::killWhileSaving(
        SaveGenerations::folder(), {}, 40, [&states](int variant) { states[variant].saveInfoToFile(); },
        [this] {
            VariableBank loaded;
            load(loaded);
            const int variant = loaded.getLevel() - 7;
            ASSERT_TRUE(variant == 0 || variant == 1) << "level " << loaded.getLevel();
            EXPECT_EQ(loaded.getCoins(), 500 + variant);
            EXPECT_EQ(loaded.getLevelScore(6), 1500 + variant);
            EXPECT_EQ(loaded.getLevelStar(6), 3 - variant);
        },
        interruptedWrites);
    EXPECT_GT(interruptedWrites, 0);
}

TEST_F(SaveFilesTest, ToolDecodesNestedFiles)
{
    // A flying-score file written by hand: plain top-level keys whose values
    // are enciphered dictionaries, beside a top-level enciphered entry.
    // ("6ujH..." is "gameState", "EIR3..." "400", "CLUZ..." "level_score_12",
    // "VYUQ..." the empty text.)
    const std::string scores =
        sandbox.folder.write("data/scores_info_file.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>score_0</key>
    <dict>
        <key>6ujHygC2lWmQUe8p7urkCQ==
</key>
        <string>EIR3e6Xz/ggLBSgtrYCr4w==
</string>
    </dict>
    <key>CLUZQpbtbjeJKGBL4oaKZw==
</key>
    <string>VYUQ8LgROdtVKwpLCGgkZg==
</string>
</dict>
</plist>
)");
    EXPECT_EQ(decoded(scores), (Lines{{"score_0.gameState", "400"}, {"level_score_12", ""}}));

    // A board file in the shape the play scene writes.
    TSDictionary* board = TSDictionary::create();
    for (int i = 0; i < 2; ++i) {
        TSDictionary* cell = TSDictionary::create();
        cell->setObject(TSString::createWithFormat("%d", i), "col");
        cell->setObject(TSString::create("4"), "cellType");
        cell->setObject(TSString::create("16.000000"), "positionX");
        board->setObject(encodeDictionary(cell), "cellsprite_" + std::to_string(i));
        TSDictionary* steps = TSDictionary::create();
        steps->setObject(TSString::create(std::string(1100, '7')), "0");
        board->setObject(encodeDictionary(steps), "steps_" + std::to_string(i));
    }
    const std::string cells = path("cell_info_file.plist");
    ASSERT_TRUE(board->writeToFile(cells.c_str()));
    EXPECT_EQ(decoded(cells), (Lines{{"cellsprite_0.col", "0"},
                                     {"cellsprite_0.cellType", "4"},
                                     {"cellsprite_0.positionX", "16.000000"},
                                     {"steps_0.0", std::string(1100, '7')},
                                     {"cellsprite_1.col", "1"},
                                     {"cellsprite_1.cellType", "4"},
                                     {"cellsprite_1.positionX", "16.000000"},
                                     {"steps_1.0", std::string(1100, '7')}}));

    // Several files at once, each under its name; a file that does not read
    // fails the run.
    const ToolRun both = runTool({scores, scores});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.output, "== " + scores + " ==\nscore_0.gameState = 400\nlevel_score_12 = \n\n== " + scores +
                               " ==\nscore_0.gameState = 400\nlevel_score_12 = \n");
    EXPECT_EQ(runTool({scores, path("missing.plist")}).status, 1);
    EXPECT_EQ(runTool({}).status, 2);
}

TEST_F(SaveFilesTest, ToolChecksTheSavesOfAFolder)
{
    // Two saves of one game, each with a board and flying scores (save 2
    // keeps save 1 as its backup), then damage -> what the tool says of each
    // file of the newest save, the place its state is read from, whether it
    // is whole, and its exit status: 0 only when the newest save is whole.
    const std::string state = VariableBank::kVariableFileName;
    const std::string copy = state + SaveGenerations::kCopySuffix;
    const std::string manifest = SaveGenerations::kManifestName;
    const std::string board = SaveFiles::kBoardFileName;
    const std::string scores = SaveFiles::kFlyingScoresFileName;
    const std::string levelScores = VariableBank::kLevelScoreFileName;
    const std::string levelStars = VariableBank::kLevelStarFileName;
    // What is done to a file: cut short, removed, or the same file of save 1 put in its place.
    enum How { kCut, kRemoved, kSaveBefores };
    struct Damage {
        int save;
        std::string name;
        How how;
    };
    const struct {
        const char* name;
        std::vector<Damage> damages;
        const char* from;
        bool whole;
        bool beforeWhole; // save 1
    } cases[] = {
        {"nothing", {}, "file", true, true},
        {"the state file cut short", {{2, state, kCut}}, "copy", true, true},
        {"the state file and its copy cut short", {{2, state, kCut}, {2, copy, kCut}}, "manifest", true, true},
        {"the state of the save before in the state file's place", {{2, state, kSaveBefores}}, "copy", true, true},
        {"every place of the state cut short",
         {{2, state, kCut}, {2, copy, kCut}, {2, manifest, kCut}},
         "none",
         false,
         true},
        {"the board cut short", {{2, board, kCut}}, "file", false, true},
        {"the board removed", {{2, board, kRemoved}}, "file", false, true},
        {"the board of the save before, sound, in the board's place",
         {{2, board, kSaveBefores}},
         "file",
         false,
         true},
        {"the flying scores cut short", {{2, scores, kCut}}, "file", false, true},
        // The records are taken from the newest save where they are sound.
        {"the level scores cut short", {{2, levelScores, kCut}}, "file", true, true},
        {"the board of the save before cut short", {{1, board, kCut}}, "file", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        for (int variant = 0; variant < 2; ++variant) {
            VariableBank bank;
            fill(bank, variant);
            ASSERT_TRUE(SavedGame::save(bank, boardFile(variant), flyingScoresFile(variant)));
        }
        ASSERT_EQ(SaveGenerations::numbers(), (std::vector<int>{2, 1}));
        std::map<std::string, std::string> verdicts; // of the newest save's files, but "sound"
        for (const Damage& d : c.damages) {
            const std::string file = SaveGenerations::folderOf(d.save) + d.name;
            const std::string bytes = d.how == kSaveBefores ? bytesOf(SaveGenerations::folderOf(1) + d.name)
                                                            : bytesOf(file).substr(0, 200);
            if (d.how == kRemoved)
                std::filesystem::remove(file);
            else
                sandbox.folder.write(file.substr(sandbox.folder.path().size()), bytes);
            if (d.save == 2)
                verdicts[d.name] = d.how == kRemoved ? "missing" : "damaged";
        }

        const ToolRun run = runTool({path("")});
        EXPECT_EQ(run.status, c.whole ? 0 : 1) << run.output;
        const std::map<int, std::vector<std::string>> saves = checkedSaves(run.output);
        ASSERT_EQ(saves.size(), 2u) << run.output;
        std::vector<std::string> expected;
        for (const std::string& name : {state, copy, manifest})
            expected.push_back(name + " = " + (verdicts.count(name) ? verdicts.at(name) : "sound"));
        if (std::string(c.from) != "none")
            for (const std::string& name : {board, levelScores, levelStars, scores})
                expected.push_back(name + " = " + (verdicts.count(name) ? verdicts.at(name) : "sound"));
        expected.push_back(std::string("state = ") + c.from);
        expected.push_back(std::string("whole = ") + (c.whole ? "true" : "false"));
        EXPECT_EQ(saves.at(2), expected);
        EXPECT_EQ(saves.at(1).back(), std::string("whole = ") + (c.beforeWhole ? "true" : "false"));
    }

    // A save of the state alone is whole unless its game is in play past
    // the level's intro, whatever form the flag has (an older writer's
    // "no" too): as the game itself judges it.
    const struct {
        const char* name;
        bool playing;
        GameState gameState;
        const char* flag; // written in place of the flag, the state signed again
        bool whole;
    } stateOnly[] = {
        {"in play", true, kGameStatePlaying, nullptr, false},
        {"in the level's intro", true, kGameStateIntro, nullptr, true},
        {"not in play", false, kGameStatePlaying, nullptr, true},
        {"not in play, in an older writer's form", false, kGameStatePlaying, "no", true},
    };
    for (const auto& c : stateOnly) {
        SCOPED_TRACE(c.name);
        startAfresh();
        VariableBank bank;
        fill(bank, 0);
        bank.setIsPlayingGame(c.playing);
        bank.setGameState(c.gameState);
        ASSERT_TRUE(bank.saveInfoToFile());
        if (c.flag) {
            const std::string first = SaveGenerations::folderOf(1) + state;
            TSDictionary* file = SaveFiles::readStored(first);
            ASSERT_NE(file, nullptr);
            file->removeObjectForKey(encodeString("digest", kSaveDataKey));
            file->setObject(TSString::create(encodeString(c.flag, kSaveDataKey)),
                            encodeString("isPlayingGame", kSaveDataKey));
            SaveFiles::sign(file);
            for (const std::string& place : SaveGenerations::stateNames(state))
                ASSERT_TRUE(file->writeToFile((SaveGenerations::folderOf(1) + place).c_str()));
            file->release();
        }
        const ToolRun run = runTool({path("")});
        EXPECT_EQ(run.status, c.whole ? 0 : 1);
        EXPECT_EQ(checkedSaves(run.output).at(1).back(), std::string("whole = ") + (c.whole ? "true" : "false"));
        platformtest::JournalCapture journal;
        VariableBank loaded;
        load(loaded);
        EXPECT_EQ(journal.lines("game"),
                  (std::vector<std::string>{std::string("save_loaded generation=1 state=file whole=") +
                                            (c.whole ? "true" : "false")}));
    }
}

TEST_F(SaveFilesTest, ToolChecksEachFilesDigestAndTheFolderOfOneSave)
{
    // Each file of a save carries its digest, which the state names: the
    // tool prints a file's digest and checks it against what the file holds,
    // and the digests a save's check names are the files' own. A value
    // changed (its digest left as it was) differs, yet the file reads.
    VariableBank bank;
    fill(bank, 0);
    ASSERT_TRUE(SavedGame::save(bank, boardFile(0), flyingScoresFile(0)));
    const std::string save = SaveGenerations::folderOf(1);
    std::map<int, std::map<std::string, std::string>> named;
    const ToolRun check = runTool({save});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(checkedSaves(check.output, &named).at(1).back(), "whole = true");
    ASSERT_EQ(named[1].size(), 4u) << check.output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(save))
        files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 7u);
    int status = -1;
    const std::map<std::string, std::string> each = savedump_test::outputs(files, &status);
    EXPECT_EQ(status, 0);
    for (const auto& [file, output] : each) {
        const std::string name = file.substr(save.size());
        SCOPED_TRACE(name);
        EXPECT_NE(output.find("\ndigest_check = matches\n"), std::string::npos) << output;
        const size_t digest = output.find("\ndigest = ");
        ASSERT_NE(digest, std::string::npos) << output;
        if (named[1].count(name)) {
            EXPECT_EQ(output.substr(digest + 10, 64), named[1].at(name));
        }
    }

    // The folder of one save, also without its manifest or copied under
    // another name: its own number is the one its state holds.
    const std::string elsewhere = path("kept/");
    std::filesystem::copy(save, elsewhere);
    std::filesystem::remove(save + SaveGenerations::kManifestName);
    for (const std::string& folder : {elsewhere, save}) {
        SCOPED_TRACE(folder);
        const ToolRun run = runTool({folder});
        EXPECT_EQ(run.status, 0) << run.output;
        const auto saves = checkedSaves(run.output);
        ASSERT_EQ(saves.size(), 1u) << run.output;
        ASSERT_EQ(saves.count(1), 1u) << run.output;
        EXPECT_EQ(saves.at(1)[2],
                  std::string(SaveGenerations::kManifestName) + (folder == save ? " = missing" : " = sound"));
        EXPECT_EQ(saves.at(1).back(), "whole = true");
    }

    const std::string board = save + SaveFiles::kBoardFileName;
    TSDictionary* changed = SaveFiles::readStored(board);
    ASSERT_NE(changed, nullptr);
    changed->setObject(boardFile(1)->objectForKey("cellsprite_0"), "cellsprite_0");
    ASSERT_TRUE(changed->writeToFile(board.c_str()));
    changed->release();
    const ToolRun differs = runTool({board});
    EXPECT_EQ(differs.status, 0);
    EXPECT_NE(differs.output.find("\ndigest_check = differs\n"), std::string::npos) << differs.output;
    const ToolRun check2 = runTool({save});
    EXPECT_EQ(check2.status, 1);
    EXPECT_EQ(checkedSaves(check2.output).at(1)[3], std::string(SaveFiles::kBoardFileName) + " = damaged");
}

TEST_F(SaveFilesTest, DamagedStatesAreReadFromAnotherPlaceOfTheirSaveElseTheSaveBefore)
{
    // Damage -> what is read back. Two saves: variant 0, then variant 1,
    // each with its state in three places (the file, its copy, the
    // manifest). The store reads the first sound place of the newest save
    // (variant 1), else the save before (variant 0), else nothing of them
    // (a fresh store's defaults stay). Each damaged place is journaled; the
    // next save is written whole again.
    const std::string name = VariableBank::kVariableFileName;
    const std::string copy = name + ".copy";
    const std::string manifest = SaveGenerations::kManifestName;
    const struct {
        const char* damage;
        std::function<void(const std::string&)> apply; // to the file at that path
    } damages[] = {
        {"cut short",
         [&](const std::string& file) {
             sandbox.folder.write(file.substr(sandbox.folder.path().size()), bytesOf(file).substr(0, 300));
         }},
        {"not a property list",
         [&](const std::string& file) {
             sandbox.folder.write(file.substr(sandbox.folder.path().size()), "garbage");
         }},
        {"empty",
         [&](const std::string& file) { sandbox.folder.write(file.substr(sandbox.folder.path().size()), ""); }},
        {"another save file in its place",
         [&](const std::string& file) {
             sandbox.folder.write(file.substr(sandbox.folder.path().size()),
                                  bytesOf(saved(VariableBank::kLevelScoreFileName)));
         }},
        {"the state of another save",
         [&](const std::string& file) {
             const std::string before = SaveGenerations::folderOf(SaveGenerations::numbers().back()) + name;
             sandbox.folder.write(file.substr(sandbox.folder.path().size()), bytesOf(before));
         }},
        {"a folder",
         [&](const std::string& file) {
             std::filesystem::remove(file);
             std::filesystem::create_directories(file + "/inside");
         }},
    };
    const struct {
        const char* what;
        std::vector<std::string> damaged;
        bool before;
        int level;
        int coins;
        const char* recovered;
        const char* from;
    } reads[] = {
        {"the file", {name}, true, 8, 501, "copy", "copy"},
        {"the file and its copy", {name, copy}, true, 8, 501, "manifest", "manifest"},
        {"every place", {name, copy, manifest}, true, 7, 500, "backup", "file"},
        {"every place, no save before", {name, copy, manifest}, false, 0, 0, "defaults", nullptr},
    };
    for (const auto& d : damages) {
        for (const auto& r : reads) {
            SCOPED_TRACE(std::string(d.damage) + ": " + r.what);
            startAfresh();
            for (int variant = 0; variant < 2; ++variant) {
                VariableBank saved;
                fill(saved, variant);
                ASSERT_TRUE(saved.saveInfoToFile());
            }
            const std::vector<int> numbers = SaveGenerations::numbers();
            ASSERT_EQ(numbers, (std::vector<int>{2, 1}));
            if (!r.before && std::string(d.damage) != "the state of another save")
                std::filesystem::remove_all(SaveGenerations::folderOf(1));
            if (!r.before && std::string(d.damage) == "the state of another save")
                continue;
            platformtest::JournalCapture journal;
            std::vector<std::string> lines;
            for (const std::string& file : r.damaged) {
                d.apply(SaveGenerations::folderOf(2) + file);
                lines.push_back("save_damaged file=" + file + " generation=2 recovered=" + r.recovered);
            }
            // Its game in play past its intro, a save without a board is not whole.
            if (r.from)
                lines.push_back(std::string("save_loaded generation=") + (r.level == 8 ? "2" : "1") +
                                " state=" + r.from + " whole=false");

            VariableBank loaded;
            load(loaded);
            EXPECT_EQ(loaded.getLevel(), r.level);
            EXPECT_EQ(loaded.getCoins(), r.coins);
            EXPECT_EQ(loaded.getLevelScore(6), 1501) << "the records of the newest save";
            EXPECT_EQ(journal.lines("game"), lines);

            // The next save is sound again, the save it stood on kept as its
            // backup; a save whose state is sound in no place is not proven,
            // and the game never removes it.
            ASSERT_TRUE(loaded.saveInfoToFile());
            VariableBank again;
            load(again);
            EXPECT_EQ(again.getLevel(), loaded.getLevel());
            const std::vector<int> kept = r.level == 7 ? std::vector<int>{3, 2, 1} : std::vector<int>{3, 2};
            EXPECT_EQ(SaveGenerations::numbers(), kept);
        }
    }
}

TEST_F(SaveFilesTest, AnyChangedValueMakesTheWholeFileDamaged)
{
    // Each value changed for another that reads well (a value of the same
    // file, or another number): the file's digest no longer matches, so the
    // file is damaged as a whole and another place of the state (or the
    // records of the save before) is read; nothing of the changed file is
    // taken. A file of the earlier layout without a digest reads as it stands.
    VariableBank bank;
    fill(bank, 0);
    ASSERT_TRUE(bank.saveInfoToFile());
    fill(bank, 1);
    ASSERT_TRUE(bank.saveInfoToFile());
    const struct {
        const char* name;
        const char* file;
        const char* key;
        const char* text;
        const char* line;
        int coins;
        int levelScore;
    } cases[] = {
        {"the coins, as many as another save had", VariableBank::kVariableFileName, "coins", "400",
         "save_damaged file=variable_info_file.plist generation=2 recovered=copy", 501, 1501},
        {"the save number", VariableBank::kVariableFileName, "saveNumber", "1",
         "save_damaged file=variable_info_file.plist generation=2 recovered=copy", 501, 1501},
        {"a step list cut short", VariableBank::kVariableFileName, "scoreStepsLevel", "980_0",
         "save_damaged file=variable_info_file.plist generation=2 recovered=copy", 501, 1501},
        {"a level's record", VariableBank::kLevelScoreFileName, "level_score_6", "99999",
         "save_damaged file=levelscore_info_file.plist generation=2 recovered=backup", 501, 1500},
    };
    const std::string original = bytesOf(saved(VariableBank::kVariableFileName));
    const std::string records = bytesOf(saved(VariableBank::kLevelScoreFileName));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platformtest::JournalCapture journal;
        const std::string file = saved(c.file);
        sandbox.folder.write(saved(VariableBank::kVariableFileName).substr(sandbox.folder.path().size()),
                             original);
        sandbox.folder.write(saved(VariableBank::kLevelScoreFileName).substr(sandbox.folder.path().size()),
                             records);
        TSDictionary* dict = SaveFiles::readStored(file);
        ASSERT_NE(dict, nullptr);
        dict->setObject(TSString::create(encodeString(c.text, kSaveDataKey)), encodeString(c.key, kSaveDataKey));
        ASSERT_TRUE(dict->writeToFile(file.c_str()));

        VariableBank loaded;
        load(loaded);
        EXPECT_EQ(loaded.getCoins(), c.coins);
        EXPECT_EQ(loaded.getLevel(), 8);
        EXPECT_EQ(loaded.scoreStepsLevel(), (std::vector<int>{980, 0, 1280}));
        EXPECT_EQ(loaded.getSaveNumber(), 2);
        EXPECT_EQ(loaded.getLevelScore(6), c.levelScore);
        const std::vector<std::string> lines = journal.lines("game");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.line);
    }

    // The earlier layout's state file without a digest, one value changed.
    std::filesystem::remove_all(SaveGenerations::folder());
    TSDictionary* plain = bank.savedProperties();
    plain->setObject(TSString::create("400"), "coins");
    ASSERT_TRUE(encodeDictionary(plain)->writeToFile(path(VariableBank::kVariableFileName).c_str()));
    VariableBank earlier;
    load(earlier);
    EXPECT_EQ(earlier.getCoins(), 500);
    EXPECT_EQ(earlier.getLevel(), 8);
}

TEST_F(SaveFilesTest, ALargeFileIsStoredCompactAndReadsInEitherFormOnlyWhole)
{
    // The earlier release's board (400 KB of text) stored as a save stores
    // it: compact, under a tenth of its text, the same bytes at every store,
    // its digest that of what it holds; so is the state, not the records of
    // a few levels. Both forms
    // read alike, in the game and in the save tool. A byte of the compact
    // form changed (in its head, its data, its check or its stated length)
    // or the form cut short, and the file is damaged; a stream that would
    // inflate past what a save file may hold is refused, whatever length it
    // states, and such a file is never written.
    const std::string earlier =
        std::string(TESSERA_TEST_DATA_DIR) + "/saves/earlier-layout/" + SaveFiles::kBoardFileName;
    TSDictionary* board = SaveFiles::readStored(earlier);
    ASSERT_NE(board, nullptr);
    SaveFiles::Stored stored;
    SaveFiles::Stored again;
    ASSERT_TRUE(SaveFiles::store(board, "board", stored));
    ASSERT_TRUE(SaveFiles::store(board, "board", again));
    EXPECT_EQ(again.bytes, stored.bytes);
    EXPECT_EQ(stored.bytes.substr(0, 2), "\x1f\x8b");
    EXPECT_LT(stored.bytes.size(), std::filesystem::file_size(earlier) / 10);
    VariableBank bank;
    fill(bank, 0);
    SaveFiles::Stored small;
    ASSERT_TRUE(SaveFiles::store(encodeDictionary(bank.getLevelScoreRecords()), "records", small));
    EXPECT_EQ(small.bytes.substr(0, 5), "<?xml");
    ASSERT_TRUE(SaveFiles::store(encodeDictionary(bank.savedProperties()), "state", small));
    EXPECT_EQ(small.bytes.substr(0, 2), "\x1f\x8b");

    auto put = [this](const std::string& name, const std::string& bytes) {
        return sandbox.folder.write(path(name).substr(sandbox.folder.path().size()), bytes);
    };
    const std::string compact = put("compact.plist", stored.bytes);
    std::string digest;
    ASSERT_NE(SaveFiles::readSound(compact, &digest), nullptr);
    EXPECT_EQ(digest, stored.digest);
    const Lines lines = decoded(compact);
    EXPECT_GT(lines.size(), 3000u) << "every field of the 100 stars";
    EXPECT_EQ(lines, decoded(earlier));

    const size_t size = stored.bytes.size();
    for (const size_t at : {size_t(3), size_t(12), size / 2, size - 8, size - 1}) {
        SCOPED_TRACE("byte " + std::to_string(at));
        std::string changed = stored.bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        EXPECT_EQ(SaveFiles::readAsItStands(put("changed.plist", changed)), nullptr);
    }
    EXPECT_EQ(SaveFiles::readAsItStands(put("short.plist", stored.bytes.substr(0, size / 2))), nullptr);

    const std::string past = "<plist version=\"1.0\"><dict><key>a</key><string>" +
                             std::string(SaveFiles::kTextLimit, 'A') + "</string></dict></plist>";
    std::string bomb = tessera_test::gzipBytes(past);
    ASSERT_LT(bomb.size(), 64u * 1024);
    EXPECT_EQ(SaveFiles::readStored(put("bomb.plist", bomb)), nullptr);
    // Its stated length (the last four bytes) a small one.
    bomb.replace(bomb.size() - 4, 4, std::string("\x00\x01\x00\x00", 4));
    EXPECT_EQ(SaveFiles::readStored(put("lying.plist", bomb)), nullptr);
    TSDictionary* large = TSDictionary::create();
    large->setObject(TSString::create(std::string(SaveFiles::kTextLimit, 'A')), "a");
    platformtest::JournalCapture journal;
    EXPECT_FALSE(SaveFiles::store(large, "large.plist", stored));
    EXPECT_EQ(journal.lines("game"),
              (std::vector<std::string>{
                  "save_failed file=large.plist error=the file is larger than a save file may be"}));
}

TEST_F(SaveFilesTest, DamagedValuesTakeAnotherPlaceElseTheirDefaultsAndTheTargetFollowsTheLevel)
{
    // Bytes flipped inside enciphered values of the state: the copy is read
    // whole. With every place of it damaged the same way and no save before,
    // the values that read are kept and the damaged ones take their
    // defaults, journaled by key. The level's target and colour rate come
    // from the level, whatever the file says.
    VariableBank saved;
    fill(saved, 0);
    ASSERT_TRUE(saved.saveInfoToFile());
    const std::string name = VariableBank::kVariableFileName;
    auto flip = [this](const std::string& file) {
        TSDictionary* dict = SaveFiles::readStored(file);
        ASSERT_NE(dict, nullptr);
        for (const char* key : {"levelTargetScore", "coins", "bombTimes", "isPlaySounds"}) {
            const std::string enciphered = encodeString(key, kSaveDataKey);
            auto* value = dynamic_cast<TSString*>(dict->objectForKey(enciphered));
            ASSERT_NE(value, nullptr) << key;
            std::string text = value->getString();
            for (const size_t at : {size_t(2), size_t(5), size_t(9)})
                text[at] = text[at] == 'A' ? 'B' : 'A';
            dict->setObject(TSString::create(text), enciphered);
        }
        ASSERT_TRUE(dict->writeToFile(file.c_str()));
    };
    {
        platformtest::JournalCapture journal;
        flip(this->saved(name));
        VariableBank loaded;
        load(loaded);
        EXPECT_EQ(loaded.getCoins(), 500);
        EXPECT_EQ(loaded.getBombTimes(), 1);
        EXPECT_FALSE(loaded.getIsPlaySounds());
        EXPECT_EQ(journal.lines("game"),
                  (std::vector<std::string>{"save_damaged file=" + name + " generation=1 recovered=copy",
                                            "save_loaded generation=1 state=copy whole=false"}));
        ASSERT_TRUE(loaded.saveInfoToFile());
        std::filesystem::remove_all(SaveGenerations::folderOf(1));
    }
    {
        platformtest::JournalCapture journal;
        for (const std::string& place : SaveGenerations::stateNames(name))
            flip(this->saved(place));
        VariableBank loaded;
        load(loaded);
        EXPECT_EQ(loaded.getLevelTargetScore(), VariableBank::targetScoreForLevel(7));
        EXPECT_EQ(loaded.getCoins(), 0);
        EXPECT_EQ(loaded.getBombTimes(), 0);
        EXPECT_TRUE(loaded.getIsPlaySounds());
        EXPECT_EQ(loaded.getLevel(), 7);
        EXPECT_EQ(loaded.getScoreLevel(), 2460);
        EXPECT_EQ(loaded.getUndoTimesAll(), 12);
        EXPECT_EQ(
            journal.lines("game"),
            (std::vector<std::string>{
                "save_damaged file=" + name + ".copy generation=2 recovered=defaults",
                "save_damaged file=manifest.plist generation=2 recovered=defaults",
                "save_damaged file=" + name +
                    " generation=2 recovered=readable_values keys=levelTargetScore:defaults,bombTimes:defaults,"
                    "coins:defaults,isPlaySounds:defaults"}));
    }

    // Hand-edited extremes in the earlier layout's state file: counts that
    // cannot be negative, a negative total.
    std::filesystem::remove_all(SaveGenerations::folder());
    const struct {
        const char* key;
        const char* text;
        std::function<int(VariableBank&)> read;
        int expected;
    } edits[] = {
        {"scoreLevel", "-2147483648", [](VariableBank& b) { return b.getScoreLevel(); }, 0},
        {"scoreWillAdd", "-1", [](VariableBank& b) { return b.getScoreWillAdd(); }, 0},
        {"coinsWillAdd", "-2147483648", [](VariableBank& b) { return b.getCoinsWillAdd(); }, 0},
        {"roundyRemain", "101", [](VariableBank& b) { return b.getRoundyRemain(); }, 0},
        {"bonus", "2001", [](VariableBank& b) { return b.getBonus(); }, 0},
        {"score", "-2147483548", [](VariableBank& b) { return b.getScore(); }, 0}, // INT_MIN, masked
        {"levelTargetScore", "0", [](VariableBank& b) { return b.getLevelTargetScore(); }, 15000},
    };
    for (const auto& e : edits) {
        VariableBank bank;
        fill(bank, 0);
        restoreFrom(bank, {{"level", "7"}, {e.key, e.text}});
        EXPECT_EQ(e.read(bank), e.expected) << e.key << " = " << e.text;
    }
}

TEST_F(SaveFilesTest, GoingBackToAnEarlierSaveKeepsWhatThePlayerHas)
{
    // Save 5, then save 6 after 1000 coins bought, the rating, a launch and
    // a level played on. Going back to save 5 takes its game (the level, the
    // coins it held) but keeps the player's: the coins bought since, the
    // rating, the launch count. A save from before the count of coins
    // received gives its own coins.
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "the save counts the coins received" : "a save from before the count");
        platformtest::JournalCapture journal;
        VariableBank saved;
        fill(saved, 0);
        TSDictionary* before = saved.savedProperties();
        if (!counted)
            before->removeObjectForKey("coinsReceived");
        saved.setLevel(8);
        saved.setCoins(6400);
        saved.setCoinsReceived(6000);
        saved.setIsRated(true);
        saved.setLaunchTimes(43);

        saved.goBackTo(before);
        EXPECT_EQ(saved.getLevel(), 7);
        EXPECT_EQ(saved.getCoins(), counted ? 1500 : 500);
        EXPECT_EQ(saved.getCoinsReceived(), 6000);
        EXPECT_TRUE(saved.getIsRated());
        EXPECT_EQ(saved.getLaunchTimes(), 43);
        EXPECT_EQ(journal.lines("game"),
                  (std::vector<std::string>{counted ? "coins reason=save_fallback amount=-4900 coins=1500"
                                                    : "coins reason=save_fallback amount=-5900 coins=500"}));
    }
}
