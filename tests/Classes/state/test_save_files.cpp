#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "KilledSaveTestSupport.h"
#include "PlatformTestSupport.h"
#include "SaveDumpTestSupport.h"
#include "TempFolder.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "state/SaveDataCipher.h"
#include "state/VariableBank.h"

using namespace tessera;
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

class SaveFilesTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }

    std::string path(const std::string& name) const { return sandbox.utils()->getWritablePath() + name; }
    std::string bytesOf(const std::string& name) const { return sandbox.folder.read("data/" + name); }

    /** Writes a file as the game does: the plain entries, enciphered. */
    void writeEnciphered(const std::string& name, const Lines& entries) const
    {
        TSDictionary* plain = TSDictionary::create();
        for (const auto& [key, value] : entries)
            plain->setObject(TSString::create(value), key);
        ASSERT_TRUE(encodeDictionary(plain)->writeToFile(path(name).c_str()));
    }

    /** The store after restoring from a properties file holding only `entries`. */
    void restoreFrom(VariableBank& bank, const Lines& entries) const
    {
        writeEnciphered(VariableBank::kVariableFileName, entries);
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
        {"saveNumber", "5"},
        {"levelStartScore", "2000"},
        {"gameIdentity", "0123456789abcdef"},
        {"coinsReceived", "5000"},
    };
    EXPECT_EQ(decoded(path(VariableBank::kVariableFileName)), expected);
    EXPECT_EQ(decoded(path(VariableBank::kLevelScoreFileName)),
              (Lines{{"level_score_6", "1500"}, {"level_score_7", "2460"}}));
    EXPECT_EQ(decoded(path(VariableBank::kLevelStarFileName)),
              (Lines{{"level_star_6", "3"}, {"level_star_7", "1"}}));

    // The copy is the same bytes, in a file of its own.
    EXPECT_EQ(bytesOf(std::string(VariableBank::kVariableFileName) + ".copy"),
              bytesOf(VariableBank::kVariableFileName));

    // On disk nothing is readable.
    const std::string raw = bytesOf(VariableBank::kVariableFileName);
    for (const char* plain : {"gameState", "coins", "2014-03-07", "4_0_16", "true"})
        EXPECT_EQ(raw.find(plain), std::string::npos) << plain;

    // A fresh store saves empty step lists as empty texts and no records.
    VariableBank fresh;
    fresh.saveInfoToFile();
    const Lines freshLines = decoded(path(VariableBank::kVariableFileName));
    ASSERT_EQ(freshLines.size(), expected.size());
    EXPECT_EQ(freshLines[freshLines.size() - 5], (std::pair<std::string, std::string>("scoreStepsLevel", "")));
    EXPECT_EQ(freshLines[freshLines.size() - 3], (std::pair<std::string, std::string>("levelStartScore", "-1")));
    EXPECT_EQ(freshLines[freshLines.size() - 2], (std::pair<std::string, std::string>("gameIdentity", "")));
    EXPECT_TRUE(decoded(path(VariableBank::kLevelScoreFileName)).empty());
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
    std::map<std::string, std::string> files;
    for (const char* name : kStateFiles)
        files[name] = bytesOf(name);

    VariableBank restored;
    restored.setFallControlKeepTime(0.05f); // written only: never read back
    restored.setFocusLayerTag(12);          // not saved at all
    restored.setLevelPassTime(33);
    restored.setCountDown(4);
    restored.resetInfoFromFile();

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

    // Every saved property came back: saving again writes the same bytes.
    restored.saveInfoToFile();
    for (const char* name : kStateFiles)
        EXPECT_EQ(bytesOf(name), files[name]) << name;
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

    // Without a properties file (nor its copy) the record files are not
    // read: the store keeps its properties and starts with empty records.
    std::filesystem::remove(path(VariableBank::kVariableFileName));
    std::filesystem::remove(path(VariableBank::kVariableFileName) + ".copy");
    VariableBank bank;
    fill(bank, 1);
    bank.resetInfoFromFile();
    EXPECT_EQ(bank.getLevel(), 8);
    EXPECT_EQ(bank.getLevelScore(6), 0);
    EXPECT_EQ(bank.getLevelStar(7), 0);

    // A properties file that does not read keeps the properties; the record
    // files are still read.
    sandbox.folder.write(std::string("data/") + VariableBank::kVariableFileName, "<plist><dict><key>cut");
    bank.resetInfoFromFile();
    EXPECT_EQ(bank.getLevel(), 8);
    EXPECT_EQ(bank.getCoins(), 501);
    EXPECT_EQ(bank.getLevelScore(6), 1500);

    // Entries that are not texts, or decipher to nothing known, are ignored;
    // a record file that does not read gives empty records.
    TSDictionary* odd = TSDictionary::create();
    odd->setObject(TSDictionary::create(), encodeString("level", kSaveDataKey));
    odd->setObject(TSString::create("not base64 at all"), "@@@");
    ASSERT_TRUE(odd->writeToFile(path(VariableBank::kVariableFileName).c_str()));
    sandbox.folder.write(std::string("data/") + VariableBank::kLevelStarFileName, "garbage");
    bank.resetInfoFromFile();
    EXPECT_EQ(bank.getLevel(), 8);
    EXPECT_EQ(bank.getLevelScore(6), 1500);
    EXPECT_EQ(bank.getLevelStar(6), 0);
}

TEST_F(SaveFilesTest, KilledWhileSavingLeavesALoadableState)
{
    // Two states, each file's bytes in both: every file must always be one
    // whole version, and the store must load.
    VariableBank states[2];
    for (int variant = 0; variant < 2; ++variant)
        fill(states[variant], variant);
    int interruptedWrites = 0;
    killedsave::killWhileSaving(
        path(""),
        {VariableBank::kVariableFileName, std::string(VariableBank::kVariableFileName) + ".copy",
         VariableBank::kLevelScoreFileName, VariableBank::kLevelStarFileName},
        40, [&states](int variant) { states[variant].saveInfoToFile(); },
        [] {
            VariableBank loaded;
            loaded.resetInfoFromFile();
            const int variant = loaded.getLevel() - 7;
            ASSERT_TRUE(variant == 0 || variant == 1) << "level " << loaded.getLevel();
            EXPECT_EQ(loaded.getCoins(), 500 + variant);
            EXPECT_TRUE(loaded.getLevelScore(6) == 1500 || loaded.getLevelScore(6) == 1501);
            EXPECT_TRUE(loaded.getLevelStar(6) == 3 || loaded.getLevelStar(6) == 2);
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

TEST_F(SaveFilesTest, DamagedFilesAreReadFromTheirCopyOrBackupAndSetAside)
{
    // Damage -> what is read back -> what stays on disk. Two saves leave
    // variant 0 as the backup (the previous save) and variant 1 as the file
    // and its copy; then the file is damaged, or the file and its copy, with
    // or without the backup. The store reads the copy (variant 1), else the
    // backup (variant 0), else nothing of them (a fresh store's defaults
    // stay). What is damaged is moved aside, one journal line each, and the
    // next save writes the files again.
    const std::string name = VariableBank::kVariableFileName;
    const struct {
        const char* damage;
        std::function<void(const std::string&)> apply; // to the file of that name
    } damages[] = {
        {"cut short",
         [&](const std::string& file) { sandbox.folder.write("data/" + file, bytesOf(file).substr(0, 300)); }},
        {"not a property list", [&](const std::string& file) { sandbox.folder.write("data/" + file, "garbage"); }},
        {"empty", [&](const std::string& file) { sandbox.folder.write("data/" + file, ""); }},
        {"another save file in its place",
         [&](const std::string& file) {
             sandbox.folder.write("data/" + file, bytesOf(VariableBank::kLevelScoreFileName));
         }},
        {"a folder",
         [&](const std::string& file) {
             std::filesystem::remove(path(file));
             std::filesystem::create_directories(path(file) + "/inside");
         }},
    };
    const struct {
        const char* what;
        std::vector<std::string> damaged;
        bool backup;
        int level;
        int coins;
        const char* recovered;
    } reads[] = {
        {"the file", {name}, true, 8, 501, "copy"},
        {"the file and its copy", {name, name + ".copy"}, true, 7, 500, "backup"},
        {"the file and its copy, no backup", {name, name + ".copy"}, false, 0, 0, "defaults"},
    };
    for (const auto& d : damages) {
        for (const auto& r : reads) {
            SCOPED_TRACE(std::string(d.damage) + ": " + r.what);
            platformtest::JournalCapture journal;
            std::filesystem::remove_all(path(""));
            std::filesystem::create_directories(path(""));
            for (int variant = 0; variant < 2; ++variant) {
                VariableBank saved;
                fill(saved, variant);
                ASSERT_TRUE(saved.saveInfoToFile());
            }
            if (!r.backup)
                std::filesystem::remove(path(name + ".bak"));
            std::vector<std::string> lines;
            std::map<std::string, std::string> damagedBytes;
            for (const std::string& file : r.damaged) {
                d.apply(file);
                damagedBytes[file] = std::filesystem::is_regular_file(path(file)) ? bytesOf(file) : "";
                lines.push_back("save_damaged file=" + file + " recovered=" + r.recovered);
            }

            VariableBank loaded;
            loaded.resetInfoFromFile();
            EXPECT_EQ(loaded.getLevel(), r.level);
            EXPECT_EQ(loaded.getCoins(), r.coins);
            EXPECT_EQ(loaded.getLevelScore(6), 1501) << "the record files are untouched";
            EXPECT_EQ(journal.lines("game"), lines);
            for (const std::string& file : r.damaged) {
                EXPECT_FALSE(std::filesystem::exists(path(file))) << file;
                if (std::string(d.damage) == "a folder")
                    EXPECT_TRUE(std::filesystem::is_directory(path(file) + ".damaged/inside")) << file;
                else
                    EXPECT_EQ(bytesOf(file + ".damaged"), damagedBytes[file]) << file;
            }

            // The next save writes the files again; what was set aside stays.
            ASSERT_TRUE(loaded.saveInfoToFile());
            VariableBank again;
            again.resetInfoFromFile();
            EXPECT_EQ(again.getLevel(), loaded.getLevel());
            for (const std::string& file : r.damaged)
                EXPECT_TRUE(std::filesystem::exists(path(file) + ".damaged")) << file;
        }
    }
}

TEST_F(SaveFilesTest, AnyChangedValueMakesTheWholeFileDamaged)
{
    // Each value changed for another that reads well (a value of the same
    // file, or another number): the file's digest no longer matches, so the
    // file is damaged as a whole and the copy (or a record file's backup)
    // is read; nothing of the changed file is taken. A file from before the
    // digests, without one, reads as it stands.
    VariableBank saved;
    fill(saved, 0);
    saved.setSaveNumber(4);
    ASSERT_TRUE(saved.saveInfoToFile());
    fill(saved, 1);
    ASSERT_TRUE(saved.saveInfoToFile());
    const struct {
        const char* name;
        const char* file;
        const char* key;
        const char* text;
        bool withDigest;
        const char* line;
        int coins;
        int levelScore;
    } cases[] = {
        {"the coins, as many as another save had", VariableBank::kVariableFileName, "coins", "400", true,
         "save_damaged file=variable_info_file.plist recovered=copy", 501, 1501},
        {"the save number", VariableBank::kVariableFileName, "saveNumber", "4", true,
         "save_damaged file=variable_info_file.plist recovered=copy", 501, 1501},
        {"a step list cut short", VariableBank::kVariableFileName, "scoreStepsLevel", "980_0", true,
         "save_damaged file=variable_info_file.plist recovered=copy", 501, 1501},
        {"a level's record", VariableBank::kLevelScoreFileName, "level_score_6", "99999", true,
         "save_damaged file=levelscore_info_file.plist recovered=backup", 501, 1500},
        {"the coins of a file without a digest", VariableBank::kVariableFileName, "coins", "400", false, nullptr,
         500, 1501},
    };
    const std::string original = bytesOf(VariableBank::kVariableFileName);
    const std::string records = bytesOf(VariableBank::kLevelScoreFileName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platformtest::JournalCapture journal;
        sandbox.folder.write(std::string("data/") + VariableBank::kVariableFileName, original);
        sandbox.folder.write(std::string("data/") + VariableBank::kLevelScoreFileName, records);
        TSDictionary* file = TSDictionary::createWithContentsOfFile(path(c.file).c_str());
        ASSERT_NE(file, nullptr);
        file->setObject(TSString::create(encodeString(c.text, kSaveDataKey)), encodeString(c.key, kSaveDataKey));
        if (!c.withDigest)
            file->removeObjectForKey(encodeString("digest", kSaveDataKey));
        ASSERT_TRUE(file->writeToFile(path(c.file).c_str()));

        VariableBank loaded;
        loaded.resetInfoFromFile();
        EXPECT_EQ(loaded.getCoins(), c.coins);
        EXPECT_EQ(loaded.getLevel(), 8);
        EXPECT_EQ(loaded.scoreStepsLevel(), (std::vector<int>{980, 0, 1280}));
        EXPECT_EQ(loaded.getSaveNumber(), 5);
        EXPECT_EQ(loaded.getLevelScore(6), c.levelScore);
        EXPECT_EQ(journal.lines("game"), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
}

TEST_F(SaveFilesTest, DamagedValuesTakeTheCopyElseTheirDefaultsAndTheTargetFollowsTheLevel)
{
    // Bytes flipped inside enciphered values of the file: the copy is read
    // whole. With the copy damaged the same way and no backup, the values
    // that read are kept and the damaged ones take their defaults,
    // journaled by key. The level's target and colour rate come from the
    // level, whatever the file says.
    VariableBank saved;
    fill(saved, 0);
    ASSERT_TRUE(saved.saveInfoToFile());
    const std::string name = VariableBank::kVariableFileName;
    auto flip = [this](const std::string& file) {
        TSDictionary* dict = TSDictionary::createWithContentsOfFile(path(file).c_str());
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
        ASSERT_TRUE(dict->writeToFile(path(file).c_str()));
    };
    {
        platformtest::JournalCapture journal;
        flip(name);
        VariableBank loaded;
        loaded.resetInfoFromFile();
        EXPECT_EQ(loaded.getCoins(), 500);
        EXPECT_EQ(loaded.getBombTimes(), 1);
        EXPECT_FALSE(loaded.getIsPlaySounds());
        EXPECT_EQ(journal.lines("game"),
                  (std::vector<std::string>{"save_damaged file=" + name + " recovered=copy"}));
        ASSERT_TRUE(loaded.saveInfoToFile());
    }
    {
        platformtest::JournalCapture journal;
        flip(name);
        flip(name + ".copy");
        VariableBank loaded;
        loaded.resetInfoFromFile();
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
                "save_damaged file=" + name +
                    " recovered=readable_values keys=levelTargetScore:defaults,bombTimes:defaults,coins:defaults,"
                    "isPlaySounds:defaults",
                "save_damaged file=" + name + ".copy recovered=defaults"}));
    }

    // Hand-edited extremes, with neither copy nor backup: counts that cannot
    // be negative, a negative total.
    std::filesystem::remove(path(name + ".copy"));
    std::filesystem::remove(path(name + ".bak"));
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

TEST_F(SaveFilesTest, AFallbackToTheBackupKeepsWhatThePlayerHas)
{
    // Save 5, then save 6 after 1000 coins bought, the rating, a launch and
    // a level played on. Going back to save 5 takes its game (the level, the
    // coins it held) but keeps the player's: the coins bought since, the
    // rating, the launch count. A backup from before the count of coins
    // received gives its own coins.
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "the backup counts the coins received" : "a backup from before the count");
        platformtest::JournalCapture journal;
        std::filesystem::remove_all(path(""));
        std::filesystem::create_directories(path(""));
        VariableBank saved;
        fill(saved, 0);
        ASSERT_TRUE(saved.saveInfoToFile());
        if (!counted) {
            TSDictionary* plain = decodeDictionary(
                TSDictionary::createWithContentsOfFile(path(VariableBank::kVariableFileName).c_str()));
            plain->removeObjectForKey("coinsReceived");
            plain->removeObjectForKey("digest"); // nor a digest
            ASSERT_TRUE(encodeDictionary(plain)->writeToFile(path(VariableBank::kVariableFileName).c_str()));
        }
        saved.setSaveNumber(6);
        saved.setLevel(8);
        saved.setCoins(6400);
        saved.setCoinsReceived(6000);
        saved.setIsRated(true);
        saved.setLaunchTimes(43);
        ASSERT_TRUE(saved.saveInfoToFile());

        VariableBank loaded;
        loaded.resetInfoFromFile();
        ASSERT_TRUE(loaded.resetInfoFromBackup());
        EXPECT_EQ(loaded.getSaveNumber(), 5);
        EXPECT_EQ(loaded.getLevel(), 7);
        EXPECT_EQ(loaded.getCoins(), counted ? 1500 : 500);
        EXPECT_EQ(loaded.getCoinsReceived(), 6000);
        EXPECT_TRUE(loaded.getIsRated());
        EXPECT_EQ(loaded.getLaunchTimes(), 43);
        EXPECT_EQ(journal.lines("game"),
                  (std::vector<std::string>{counted ? "coins reason=save_fallback amount=-4900 coins=1500"
                                                    : "coins reason=save_fallback amount=-5900 coins=500"}));
    }
}
