// The play layer in the test process: the level's phases, the group search
// and the taps, the board's bookkeeping after a pop, replays, the drawn
// colours and the count-up of score and coins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "PlaySceneTestSupport.h"
#include "actions/TSActionManager.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "sprites/TSSprite.h"
#include "state/LocalizedStrings.h"

namespace {

using playtest::noGroup;
using playtest::PlaySceneTest;

using PlayLayer = PlaySceneTest;

/** The per-frame changes of a counter as "frames:amount" steps: frames up to and including the one that moved. */
std::string countSteps(const std::vector<int>& values)
{
    std::string steps;
    int frames = 0;
    for (size_t i = 1; i < values.size(); ++i) {
        ++frames;
        if (values[i] != values[i - 1]) {
            steps += (steps.empty() ? "" : " ") + std::to_string(frames) + ":" +
                     std::to_string(values[i] - values[i - 1]);
            frames = 0;
        }
    }
    return steps;
}

std::string repeat(const std::string& step, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (out.empty() ? "" : " ") + step;
    return out;
}

} // namespace

TEST_F(PlayLayer, ANewGameShowsItsIntroThenTheBoardFallsInAndPlayStarts)
{
    startGame([](int row, int col) { return (row + col) % 2 ? 3 : 0; });
    EXPECT_EQ(bank()->getLevel(), 1);
    EXPECT_EQ(bank()->getGameState(), kGameStateIntro);
    EXPECT_STREQ(layer->getStageLabel()->getString(), "1");
    EXPECT_STREQ(layer->getTargetLabel()->getString(), "1000");
    EXPECT_STREQ(layer->getScoreLabel()->getString(), "0");
    EXPECT_STREQ(layer->getStageBanner()->getString(), formatLocalizedString("Stage", {1}).c_str());
    EXPECT_FALSE(layer->isHudReady());

    // The HUD is in after 0.3 s; the stage banner leaves at 3.4 s and the rows fall in.
    step(20);
    EXPECT_TRUE(layer->isHudReady());
    int frames = 21;
    while (bank()->getGameState() == kGameStateIntro && frames < 400) {
        step();
        ++frames;
    }
    EXPECT_GE(frames, 204);
    EXPECT_LE(frames, 212);
    EXPECT_EQ(bank()->getGameState(), kGameStateGenerate);
    ASSERT_TRUE(runUntil(kGameStatePlaying));
    // Play starts as the last stars land; their dance is over 0.3 s later.
    step(20);

    // The array holds the board in row * 10 + col order, coloured from the file, at rest.
    ASSERT_EQ(cellCount(), 100u);
    for (unsigned int index = 0; index < 100; ++index) {
        const int row = static_cast<int>(index) / 10;
        const int col = static_cast<int>(index) % 10;
        CellSprite* star = cell(index);
        EXPECT_EQ(star->getCellType(), (row + col) % 2 ? kCellBlue : kCellYellow) << index;
        EXPECT_EQ(star->getTag(), static_cast<int>(index));
        EXPECT_EQ(star->getIsTen(), row == 5 && col == 5) << index;
        EXPECT_EQ(star->getRow(), row);
        EXPECT_FLOAT_EQ(star->getPositionX(), 32.0f * static_cast<float>(col) + 16.0f);
        EXPECT_FLOAT_EQ(star->getPositionY(), 32.0f * static_cast<float>(row) + 66.0f);
    }
    EXPECT_EQ(layer->getCellLayer()->getChildrenCount(), 100u);
}

TEST_F(PlayLayer, ATapSelectsAGroupOfTwoOrMoreAndASecondTapPopsIt)
{
    // (r + 2c) mod 5 has no pair; (0, 0) green pairs with (0, 1).
    startGame([](int row, int col) { return row + col == 0 ? 2 : (row + 2 * col) % 5; });
    playNow();
    sounds.clear();

    // A lone star: nothing selected, nothing played, nothing shown.
    tap(4, 5);
    EXPECT_TRUE(sounds.empty());
    EXPECT_STREQ(layer->getSelectionLabel()->getString(), "");
    for (unsigned int index = 0; index < 100; ++index)
        EXPECT_FALSE(cell(index)->isSelected());

    // The pair: selected, "select", its count and score shown.
    tap(0, 1);
    EXPECT_EQ(soundNames(), std::vector<std::string>{"select.mp3"});
    EXPECT_STREQ(layer->getSelectionLabel()->getString(), formatLocalizedString("Blocks", {2, 20}).c_str());
    EXPECT_TRUE(cell(0)->isSelected() && cell(1)->isSelected());
    EXPECT_TRUE(cell(1)->isFrameDisplayed(cell(1)->getSelectedFrame()));
    EXPECT_EQ(layer->getSelection()->count(), 2u);

    // The second tap pops it: the tapped star first, at 130 ms for 5 points,
    // the last star of the group last, at 230 ms for 15.
    tap(0, 0);
    ASSERT_EQ(layer->getSelection()->count(), 0u);
    EXPECT_TRUE(cell(0)->getIsDispearing() && cell(1)->getIsDispearing());
    EXPECT_FLOAT_EQ(cell(0)->getKeepTimeToBomb(), 130.0f);
    EXPECT_FLOAT_EQ(cell(1)->getKeepTimeToBomb(), 230.0f);
    EXPECT_EQ(cell(0)->getScore(), 5);
    EXPECT_EQ(cell(1)->getScore(), 15);
    EXPECT_EQ(bank()->getSteps(), 1);
    EXPECT_EQ(bank()->getScoreLevel(), 20);
    EXPECT_EQ(bank()->scoreStepsLevel(), std::vector<int>{20});
    EXPECT_EQ(bank()->coinsStepsLevel(), std::vector<int>{0});
    EXPECT_EQ(bank()->getEffectType(), kEffectNone);

    // No group is left: the 98 stars burst, the bonus counting down by 20 n^2
    // for the first ten.
    for (int i = 0; i < 600 && !bank()->getIsHandledClear(); ++i)
        step();
    ASSERT_TRUE(bank()->getIsHandledClear());
    EXPECT_EQ(bank()->getRoundyRemain(), 98);
    EXPECT_STREQ(layer->getRemainLabel()->getString(), formatLocalizedString("Remain", {98}).c_str());
    std::vector<std::string> bonusTexts;
    for (int i = 0; i < 600; ++i) {
        const std::string text = layer->getBonusLabel()->getString();
        if (bonusTexts.empty() || bonusTexts.back() != text)
            bonusTexts.push_back(text);
        step();
    }
    std::vector<std::string> expected;
    for (const int bonus : {2000, 1980, 1920, 1820, 1680, 1500, 1280, 1020, 720, 380, 0})
        expected.push_back(formatLocalizedString("Bonus", {bonus}));
    EXPECT_EQ(bonusTexts, expected);
    for (unsigned int index = 0; index < 100; ++index)
        EXPECT_FALSE(cell(index)->isVisible()) << index;
    EXPECT_EQ(bank()->getScore(), 20);
    EXPECT_STREQ(layer->getScoreLabel()->getString(), "20");
}

TEST_F(PlayLayer, ThePraiseOfAPopGrowsWithTheGroup)
{
    const struct {
        int size;
        EffectType effect;
        int coins;
    } cases[] = {
        {6, kEffectNone, 0},     {7, kEffectLevel1, 4},   {11, kEffectLevel2, 8},
        {15, kEffectLevel3, 16}, {19, kEffectLevel4, 36}, {23, kEffectLevel5, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The first `size` stars of the array are yellow: one group.
        startGame([&c](int row, int col) { return row * 10 + col < c.size ? 0 : noGroup(row, col); });
        playNow();
        tap(0, 0);
        tap(0, 0);
        EXPECT_EQ(bank()->getBestPopLevel(), c.size);
        EXPECT_EQ(bank()->getEffectType(), c.effect);
        EXPECT_EQ(bank()->coinsStepsLevel(), std::vector<int>{c.coins});
        if (c.effect != kEffectNone) {
            EXPECT_EQ(bank()->getEffectKeepTime(), 100 * c.size - 240);
        }
    }
}

TEST_F(PlayLayer, PoppedStarsLetTheStarsAboveFallAndEmptiedColumnsCloseUp)
{
    // One yellow group: columns 2 and 4 whole, joined by (0, 3); a yellow
    // pair at the top of column 0 keeps the level going.
    startGame([](int row, int col) {
        return col == 2 || col == 4 || (row == 0 && col == 3) || (row >= 8 && col == 0) ? 0 : noGroup(row, col);
    });
    playNow();
    std::vector<CellSprite*> before;
    for (unsigned int index = 0; index < 100; ++index)
        before.push_back(cell(index));
    tap(0, 3);
    tap(0, 3);
    EXPECT_EQ(bank()->getBestPopLevel(), 21);

    // Column 3 falls by one into column 2; the columns right of 4 move two to the left.
    auto destination = [](int row, int col) {
        if (col == 3)
            return std::make_pair(row - 1, 2);
        return std::make_pair(row, col > 4 ? col - 2 : col);
    };
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 10; ++col) {
            CellSprite* star = before[static_cast<size_t>(row * 10 + col)];
            if (star->getIsDispearing())
                continue;
            EXPECT_EQ(std::make_pair(star->getEndRow(), star->getEndCol()), destination(row, col))
                << row << "," << col;
        }
    }

    // The frames carry it out: the pops, the falls, then the slides.
    step(240);
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 10; ++col) {
            CellSprite* star = before[static_cast<size_t>(row * 10 + col)];
            const bool popped = col == 2 || col == 4 || (row == 0 && col == 3);
            EXPECT_EQ(star->isVisible(), !popped) << row << "," << col;
            if (popped)
                continue;
            const auto place = destination(row, col);
            EXPECT_TRUE(star->getIsStatic()) << row << "," << col;
            EXPECT_EQ(std::make_pair(star->getRow(), star->getCol()), place);
            EXPECT_FLOAT_EQ(star->getPositionX(), 32.0f * static_cast<float>(place.second) + 16.0f);
            EXPECT_FLOAT_EQ(star->getPositionY(), 32.0f * static_cast<float>(place.first) + 66.0f);
        }
    }
    EXPECT_EQ(VariableCell::sharedVariableCell()->getStaticCell(9, 2), nullptr) << "column 3 is one shorter";
}

TEST_F(PlayLayer, AReplayPlacesTheSameStarsAgainEvenWhenADialogInterruptsItsIntro)
{
    // A level played to its end: one pair popped, the 98 others cleared.
    startGame([](int row, int col) { return row + col == 0 ? 2 : (row + 2 * col) % 5; });
    playNow();
    tap(0, 1);
    tap(0, 1);
    step(900);
    std::vector<CellSprite*> stars;
    std::vector<CellType> colours;
    for (unsigned int index = 0; index < cellCount(); ++index) {
        ASSERT_FALSE(cell(index)->isVisible()) << index;
        stars.push_back(cell(index));
        colours.push_back(cell(index)->getCellType());
    }
    ASSERT_EQ(stars.size(), 100u);

    // The replay takes the level's points and coins back, the coins never below 0.
    bank()->setScore(700);
    bank()->setScoreLevel(300);
    bank()->setCoins(5);
    bank()->setCoinsLevel(8);
    layer->replayLevel();
    layer->resumeGame();
    EXPECT_EQ(bank()->getScore(), 400);
    EXPECT_EQ(bank()->getCoins(), 0);
    EXPECT_EQ(bank()->getFromType(), kEnterReplay);
    EXPECT_EQ(layer->getCellLayer()->getChildrenCount(), 0u);

    // A dialog over the fall-in changes how the game was entered.
    ASSERT_TRUE(runUntil(kGameStateGenerate));
    while (bank()->getGenerateRow() < 4)
        step();
    layer->pauseGame();
    bank()->setFromType(kEnterResume);
    layer->resumeGame();
    ASSERT_TRUE(runUntil(kGameStatePlaying));

    // The same stars in the same places of the array, each once on the board.
    ASSERT_EQ(cellCount(), 100u);
    for (unsigned int index = 0; index < 100; ++index) {
        EXPECT_EQ(cell(index), stars[index]) << index;
        EXPECT_EQ(cell(index)->getCellType(), colours[index]) << index;
        EXPECT_TRUE(cell(index)->isVisible()) << index;
    }
    EXPECT_EQ(layer->getCellLayer()->getChildrenCount(), 100u);
}

TEST_F(PlayLayer, ASeededGenerationGivesTheSameBoardEveryTime)
{
    // Without the item hint nothing else draws random numbers while the board falls in.
    auto board = [this](unsigned int seed) {
        bank()->setIsToolUsed(true);
        std::srand(seed);
        startGame();
        playNow();
        std::string colours;
        for (unsigned int index = 0; index < cellCount(); ++index)
            colours += static_cast<char>('0' + cell(index)->getCellType());
        return colours;
    };
    const std::string first = board(42);
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(board(42), first);
    EXPECT_NE(board(43), first);
}

TEST_F(PlayLayer, DrawnColoursFollowTheLevelRules)
{
    startGame([](int row, int col) { return noGroup(row, col); });
    const struct {
        int level;
        float bias;
        double reference; // how often the reference colour comes out
    } cases[] = {
        {1, 0.0f, 0.2 + 0.8 * 0.8 * 0.2}, // 80 % of the other draws are drawn again
        {5, 0.0f, 0.2},                   // no second draw
        {6, 0.0f, 0.2},
        {6, 0.5f, 0.1},
        {6, 1.0f, 0.0},
    };
    const int draws = 20000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.bias);
        bank()->setLevel(c.level);
        std::srand(1);
        std::map<int, int> counts;
        for (int i = 0; i < draws; ++i)
            ++counts[layer->pickCellType(5, kCellRed, c.bias)];
        EXPECT_EQ(counts.size(), c.reference > 0.0 ? 5u : 4u);
        EXPECT_NEAR(counts[kCellRed] / static_cast<double>(draws), c.reference, 0.015);
        // The other colours come out equally often.
        const double other = (1.0 - c.reference) / 4.0;
        for (const CellType colour : {kCellYellow, kCellGreen, kCellBlue, kCellPink})
            EXPECT_NEAR(counts[colour] / static_cast<double>(draws), other, 0.015) << colour;
    }
}

TEST_F(PlayLayer, PendingScoreAndCoinsCountUpInTheirSteps)
{
    startGame([](int row, int col) { return noGroup(row, col); });
    playNow();
    bank()->setScoreWillAdd(2050);
    bank()->setCoinsWillAdd(24);
    std::vector<int> scores = {bank()->getScore()};
    std::vector<int> coins = {bank()->getCoins()};
    for (int i = 0; i < 200; ++i) {
        step();
        scores.push_back(bank()->getScore());
        coins.push_back(bank()->getCoins());
    }
    // 291 while more than 2000 is pending, then 181, 61, 21 and 11 down to 20
    // pending; the last 20 one by one, each when the frames waited exceed a
    // pause of 1 after the elevens, 2, then 3, 5, 8 and 15 for the last four.
    EXPECT_EQ(countSteps(scores), repeat("1:291", 1) + " " + repeat("1:181", 5) + " " + repeat("1:61", 10) + " " +
                                      repeat("1:21", 7) + " " + repeat("1:11", 7) + " 3:1 " + repeat("4:1", 15) +
                                      " 5:1 7:1 10:1 17:1");
    EXPECT_STREQ(layer->getScoreLabel()->getString(), "2050");
    // Two coins a frame while more than 20 are pending, then one by one.
    EXPECT_EQ(countSteps(coins), "2:2 2:2 1:1 " + repeat("3:1", 14) + " 4:1 5:1 7:1 10:1 17:1");
    EXPECT_STREQ(layer->getCoinsLabel()->getString(), "24");
}

TEST_F(PlayLayer, AContinuedGameWithoutItsBoardShowsTheIntroAndANewBoardAgain)
{
    const struct {
        const char* name;
        GameState state;
        int score; // after the start
    } cases[] = {
        // Left during the intro: the level had no board yet.
        {"intro", kGameStateIntro, 5000},
        // Left in play, its board not restored: the level starts again without its points.
        {"playing", kGameStatePlaying, 3800},
        {"level end", kGameStateLevelEnd, 3800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's scene leaves before the phase is set: it would
        // take the level end as its own, open the win dialog and save.
        leaveScene();
        forgetSaves();
        resetBank();
        bank()->setFromType(kEnterContinue);
        bank()->setGameState(c.state);
        bank()->setIsLevelInited(true);
        bank()->setGenerateRow(c.state == kGameStateIntro ? 0 : 10);
        bank()->setIsHandledClear(c.state == kGameStateLevelEnd);
        bank()->setLevel(3);
        bank()->setScore(5000);
        bank()->setScoreLevel(1200);
        startGame([](int row, int col) { return noGroup(row, col); });
        EXPECT_EQ(bank()->getGameState(), kGameStateIntro);
        EXPECT_EQ(bank()->getLevel(), 3);
        EXPECT_EQ(bank()->getScore(), c.score);
        EXPECT_EQ(layer->getRemainLabel()->getOpacity(), 0);
        ASSERT_TRUE(runUntil(kGameStateGenerate, 300));
        ASSERT_TRUE(runUntil(kGameStatePlaying));
        EXPECT_EQ(cellCount(), 100u);
        EXPECT_EQ(layer->getCellLayer()->getChildrenCount(), 100u);
    }
}

TEST_F(PlayLayer, AnArmedItemActsOnTheTappedStarForItsPrice)
{
    // A yellow pair keeps the level going.
    startGame([](int row, int col) { return row >= 8 && col == 0 ? 0 : noGroup(row, col); });
    playNow();
    bank()->setCoins(1000);
    CellSprite* bombed = cell(33);
    CellSprite* painted = cell(55);
    const CellType colour = painted->getCellType() == kCellGreen ? kCellYellow : kCellGreen;

    // The bomb: 100 coins, no points, the star gone once the bomb has landed.
    bank()->setIsBomb(true);
    tap(3, 3);
    EXPECT_EQ(bank()->getCoins(), 900);
    EXPECT_EQ(bank()->getBombTimes(), 1);
    EXPECT_EQ(bank()->getSteps(), 1);
    EXPECT_TRUE(bombed->getIsBomb() && bombed->getIsDispearing());
    EXPECT_TRUE(bank()->getIsBomb()) << "armed until the bomb lands";
    step(60);
    EXPECT_FALSE(bank()->getIsBomb());
    EXPECT_FALSE(bombed->isVisible());
    EXPECT_EQ(bank()->getScoreLevel(), 0);

    // The colour, chosen in the picker: nothing for a star of that colour
    // already, 200 coins for another.
    bank()->setIsChangeColor(true);
    bank()->setColorTag(painted->getCellType());
    tap(5, 5);
    EXPECT_EQ(bank()->getCoins(), 900);
    EXPECT_EQ(bank()->getColorTag(), painted->getCellType());
    bank()->setColorTag(colour);
    tap(5, 5);
    EXPECT_EQ(painted->getCellType(), colour);
    EXPECT_EQ(bank()->getCoins(), 700);
    EXPECT_EQ(bank()->getChangeColorTimes(), 1);
    EXPECT_EQ(bank()->getColorTag(), kCellNone);
    EXPECT_EQ(bank()->getSteps(), 2);
    EXPECT_EQ(bank()->scoreStepsLevel(), (std::vector<int>{0, 0}));
    EXPECT_EQ(bank()->coinsStepsLevel(), (std::vector<int>{0, 0}));
    EXPECT_EQ(soundNames().back(), "changecolor.mp3");
}

TEST(CoinCount, LongCountsAreRoundedDownToAFewCharacters)
{
    const std::pair<int, const char*> cases[] = {
        {0, "0"},          {-5, "0"},           {4900, "4900"},       {99999, "99999"},     {100000, "100K"},
        {199900, "199K"},  {999999, "999K"},    {1000000, "1.0M"},    {1299999, "1.2M"},    {9999999, "9.9M"},
        {10000000, "10M"}, {999999999, "999M"}, {1000000000, "1.0B"}, {2147483647, "2.1B"},
    };
    for (const auto& [coins, text] : cases)
        EXPECT_EQ(GamePlayLayer::coinCountText(coins), text) << coins;
}
