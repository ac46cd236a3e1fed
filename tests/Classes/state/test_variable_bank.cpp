/*
 * Checks the store behind the game's progress: defaults, values derived from the level, masked
 * score and coins, clamped counters, per-level records and step lists as text. The fixture gives
 * each test its own bank, and the one test on the shared store undoes its change. The current
 * level comes first in the order of calls: set it, update the target score from it, then ask
 * whether the target is reached. It also picks the record that a level score or star goes to.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/TSAutoreleasePool.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

class VariableBankTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }
    VariableBank bank;
};

} // namespace

TEST_F(VariableBankTest, FreshStoreHoldsTheDefaults)
{
    EXPECT_EQ(bank.getGameState(), kGameStateNone);
    EXPECT_TRUE(bank.getIsFirstTimeGame());
    EXPECT_EQ(bank.getMaxLevel(), 1);
    EXPECT_TRUE(bank.getIsPlayMusic());
    EXPECT_TRUE(bank.getIsPlaySounds());
    EXPECT_EQ(bank.getColorTag(), kCellNone);
    EXPECT_EQ(bank.getEffectType(), kEffectNone);
    EXPECT_FLOAT_EQ(bank.getSoundsVolume(), 1.0f);
    EXPECT_EQ(bank.getFromType(), kEnterNewGame);
    EXPECT_EQ(bank.getDateSaved(), "");
    EXPECT_EQ(bank.getDateToday(), "");
    // Score and coins read 0 while their fields hold the mask.
    EXPECT_EQ(bank.getScore(), 0);
    EXPECT_EQ(bank.getCoins(), 0);
    // The field holds the plain value XORed with 100, so a plain 0 is stored as 0 ^ 100 = 100.
    EXPECT_EQ(bank.getMaskedScore(), 100);
    EXPECT_EQ(bank.getMaskedCoins(), 100);
    EXPECT_TRUE(bank.coinsStepsLevel().empty());
    EXPECT_TRUE(bank.scoreStepsLevel().empty());

    // Everything else starts at 0 or false.
    const std::vector<std::pair<const char*, int>> zeros = {
        {"focusLayerTag", bank.getFocusLayerTag()},
        {"launchTimes", bank.getLaunchTimes()},
        {"isRated", bank.getIsRated()},
        {"isPlayingGame", bank.getIsPlayingGame()},
        {"level", bank.getLevel()},
        {"levelTargetScore", bank.getLevelTargetScore()},
        {"levelSameReplaceRate", bank.getLevelSameReplaceRate() != 0.0f},
        {"isLevelInited", bank.getIsLevelInited()},
        {"notEnoughCoin", bank.getNotEnoughCoin()},
        {"undoTimesAll", bank.getUndoTimesAll()},
        {"undoTimes", bank.getUndoTimes()},
        {"isBomb", bank.getIsBomb()},
        {"bombTimes", bank.getBombTimes()},
        {"isChangeColor", bank.getIsChangeColor()},
        {"changeColorTimes", bank.getChangeColorTimes()},
        {"highestScore", bank.getHighestScore()},
        {"coinsLevel", bank.getCoinsLevel()},
        {"coinsWillAdd", bank.getCoinsWillAdd()},
        {"scoreWillAdd", bank.getScoreWillAdd()},
        {"scoreLevel", bank.getScoreLevel()},
        {"steps", bank.getSteps()},
        {"bonus", bank.getBonus()},
        {"isBonusAdded", bank.getIsBonusAdded()},
        {"bestPopLevel", bank.getBestPopLevel()},
        {"colorRemainLevel", bank.getColorRemainLevel()},
        {"showingLightIndex", bank.getShowingLightIndex()},
        {"fallControlKeepTime", bank.getFallControlKeepTime() != 0.0f},
        {"isPlayVibrate", bank.getIsPlayVibrate()},
        {"isHandledClear", bank.getIsHandledClear()},
        {"achievementType", bank.getAchievementType()},
        {"levelPassTime", bank.getLevelPassTime()},
        {"countDown", bank.getCountDown()},
        {"isTargetCleared", bank.getIsTargetCleared()},
        {"roundyRemain", bank.getRoundyRemain()},
        {"bigWin", bank.getBigWin()},
        {"effectKeepTime", bank.getEffectKeepTime()},
        {"effectKeepTimeNow", bank.getEffectKeepTimeNow()},
        {"generateRow", bank.getGenerateRow()},
        {"scoreWillAddFrame", bank.getScoreWillAddFrame()},
        {"coinWillAddFrame", bank.getCoinWillAddFrame()},
        {"scoreWillAddFrameNow", bank.getScoreWillAddFrameNow()},
        {"coinWillAddFrameNow", bank.getCoinWillAddFrameNow()},
        {"isToolUsed", bank.getIsToolUsed()},
        {"dateSavedNum", bank.getDateSavedNum()},
    };
    // Two getters are compared with 0.0f in the table, since a default such as 0.4 would truncate
    // to 0 as an int and pass. The name tells which getter failed.
    for (const auto& [name, value] : zeros)
        EXPECT_EQ(value, 0) << name;
    // No record exists before the first one is written.
    EXPECT_EQ(bank.getLevelScore(1), 0);
    EXPECT_EQ(bank.getLevelStar(0), 0);
}

TEST_F(VariableBankTest, SharedStoreIsOneObjectThatKeepsItsChanges)
{
    VariableBank* shared = VariableBank::sharedVariableBank();
    const int before = shared->getMaxLevel();
    shared->setMaxLevel(before + 7);
    EXPECT_EQ(VariableBank::sharedVariableBank(), shared);
    EXPECT_EQ(VariableBank::sharedVariableBank()->getMaxLevel(), before + 7);
    // The shared object outlives this test, so a later one in the same process would otherwise see
    // the maximum raised by 7.
    shared->setMaxLevel(before);
}

TEST_F(VariableBankTest, TargetScoreFollowsTheLevel)
{
    // Up to level 9 a step adds 2000, or 3000 when the level divides by 3. Levels 10 to 60 fit
    // 4000 a level (24000 + 50 * 4000 = 224000), 61 to 100 fit 3000 and 101 to 130 fit 2000.
    // Levels 131, 0 and -2 lie on 14000 + 3000 * level, which at the int limits is held at the
    // nearer end.
    const struct {
        int level, target;
    } cases[] = {
        {1, 1000},     {2, 3000},    {3, 6000},     {4, 8000},          {5, 10000},
        {6, 13000},    {7, 15000},   {8, 17000},    {9, 20000},         {10, 24000},
        {60, 224000},  {61, 227000}, {100, 344000}, {101, 346000},      {130, 404000},
        {131, 407000}, {0, 14000},   {-2, 8000},    {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        bank.setLevel(c.level);
        bank.updateLevelTargetScore();
        EXPECT_EQ(bank.getLevelTargetScore(), c.target) << "level " << c.level;
    }
}

TEST_F(VariableBankTest, SameColourReplacementRateFollowsTheLevel)
{
    // The rows fit straight lines: 0.006 * (level - 5) below 50, then 0.3, 0.5 and 0.6 at levels
    // 50, 100 and 150, growing by 0.004, 0.002 and 0.001 a level. Level 99 gives 0.3 + 49 * 0.004
    // = 0.496. From 200 on the rate is 0.
    const struct {
        int level;
        float rate;
    } cases[] = {
        {1, -0.024f},  {5, 0.0f},   {49, 0.264f},  {50, 0.3f},  {99, 0.496f},   {100, 0.5f},
        {149, 0.598f}, {150, 0.6f}, {199, 0.649f}, {200, 0.0f}, {100000, 0.0f},
    };
    for (const auto& c : cases) {
        // No row expects 123, so the rows of 0 pass when the update writes 0 and fail when it
        // leaves the field alone.
        bank.setLevelSameReplaceRate(123.0f);
        bank.setLevel(c.level);
        bank.updateLevelSameReplaceRate();
        EXPECT_NEAR(bank.getLevelSameReplaceRate(), c.rate, 1e-6) << "level " << c.level;
    }
}

TEST_F(VariableBankTest, ScoreAndCoinsAreHeldMasked)
{
    bank.setScore(500);
    // 100 is 64 + 32 + 4, bits that 500 has set, so XOR removes them: 500 ^ 100 = 400.
    EXPECT_EQ(bank.getMaskedScore(), 400);
    EXPECT_EQ(bank.getScore(), 500);
    bank.addScore(-200);
    EXPECT_EQ(bank.getScore(), 300);

    bank.setCoins(-5);
    EXPECT_EQ(bank.getCoins(), -5);
    // The sum is made on plain values, -5 + 505 = 500. Adding 505 to the masked field would read
    // back as 508.
    bank.addCoins(505);
    EXPECT_EQ(bank.getCoins(), 500);
    EXPECT_EQ(bank.getMaskedCoins(), 500 ^ 100);

    // A saved masked field goes straight back.
    bank.setMaskedCoins(400);
    EXPECT_EQ(bank.getCoins(), 500);

    // Adding past the int range holds at its end instead of wrapping.
    bank.setScore(INT_MAX - 1);
    bank.addScore(10);
    EXPECT_EQ(bank.getScore(), INT_MAX);
    bank.setCoins(INT_MIN + 1);
    bank.addCoins(-10);
    EXPECT_EQ(bank.getCoins(), INT_MIN);
}

TEST_F(VariableBankTest, TargetIsReachedAtTheTargetScore)
{
    bank.setLevel(3);
    bank.updateLevelTargetScore();
    bank.setScore(6000);
    EXPECT_TRUE(bank.isTargetScoreReached());
    EXPECT_TRUE(bank.isLevelPassed());
    bank.addScore(-1);
    EXPECT_FALSE(bank.isTargetScoreReached());
    EXPECT_FALSE(bank.isLevelPassed());
}

TEST_F(VariableBankTest, CountersStepAndTakeBack)
{
    bank.setBonus(2000);
    bank.minusBonus(20);
    bank.minusBonus(60);
    EXPECT_EQ(bank.getBonus(), 1920);

    bank.addScoreLevel(45);
    bank.addScoreLevel(-20);
    EXPECT_EQ(bank.getScoreLevel(), 25);

    bank.minusCountDown();
    // The countdown of a new bank is 0, so this shows that it has no floor at zero.
    EXPECT_EQ(bank.getCountDown(), -1);

    bank.addScoreWillAdd(30);
    // 30 - INT_MIN is 30 + 2147483648, more than an int holds, so the result stays at INT_MAX.
    bank.minusScoreWillAdd(INT_MIN); // a hostile value cannot overflow
    EXPECT_EQ(bank.getScoreWillAdd(), INT_MAX);

    bank.addFallControlKeepTime(0.05f);
    bank.addFallControlKeepTime(0.07f);
    EXPECT_NEAR(bank.getFallControlKeepTime(), 0.12f, 1e-6);

    // The pass-time counter is whole: each frame's fraction is dropped.
    bank.addLevelPassTime(0.5f);
    // 0 + 0.5 is kept as 0, then 0 + 1.7 as 1; carrying the fractions would reach 2.2 and read 2.
    bank.addLevelPassTime(1.7f);
    EXPECT_EQ(bank.getLevelPassTime(), 1);
}

TEST_F(VariableBankTest, LevelRecordsOfTheCurrentOrAGivenLevel)
{
    bank.setLevel(7);
    bank.setLevelScore(1234);
    // An argument of 0 means the current level, 7 here, so both calls read one record.
    EXPECT_EQ(bank.getLevelScore(0), 1234);
    EXPECT_EQ(bank.getLevelScore(7), 1234);
    EXPECT_EQ(bank.getLevelScore(3), 0);

    bank.setLevel(3);
    bank.setLevelScore(99);
    EXPECT_EQ(bank.getLevelScore(0), 99);
    EXPECT_EQ(bank.getLevelScore(7), 1234);

    // The store does not keep the best value by itself.
    bank.setLevelStar(3);
    bank.setLevelStar(1);
    EXPECT_EQ(bank.getLevelStar(0), 1);
    // Stars are filed apart from scores: level 7 has a score, but its star was not set.
    EXPECT_EQ(bank.getLevelStar(7), 0);
}

TEST_F(VariableBankTest, StepListsWriteAndReadBack)
{
    // An underscore parts the numbers, and a minus sign belongs to the number after it. Empty text
    // is a valid empty list, not a damaged one.
    const struct {
        std::vector<int> list;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{0}, "0"},
        {{4, 0, 16}, "4_0_16"},
        {{-5, 7}, "-5_7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VariableBank::formatStepList(c.list), c.text);
        // The old 9 shows that parsing replaces the contents instead of appending to them.
        std::vector<int> read = {9};
        EXPECT_TRUE(VariableBank::parseStepList(c.text, read)) << '"' << c.text << '"';
        EXPECT_EQ(read, c.list) << '"' << c.text << '"';
    }

    // Damaged text: a piece that is not a whole number in the int range
    // makes the list damaged, read as no list at all.
    for (const char* damaged : {"99999999999_1", "-99999999999", "x_2", "3__4", "4_", "_4", "1_2x", " 3"}) {
        // The 9 must go on failure too, and so must good pieces read before the bad one: "1_2x"
        // leaves no 1 behind.
        std::vector<int> read = {9};
        EXPECT_FALSE(VariableBank::parseStepList(damaged, read)) << '"' << damaged << '"';
        EXPECT_TRUE(read.empty()) << '"' << damaged << '"';
    }
}
