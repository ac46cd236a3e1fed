// The stars of the board on the running director, frames of 1/60 s: their
// motion, pops with sound and effects, and their undo history.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "board/CellSprite.h"
#include "board/ScoreSprite.h"
#include "board/VariableCell.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "particles/TSParticleSystemQuad.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/VariableBank.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using boardtest::BoardTest;

namespace {

// The text of one entry in the star's undo history. The undo tests also ask for an entry that has
// been taken back and expect empty text, so valueForKey must not give null there: the result is
// dereferenced at once.
std::string history(CellSprite* cell, const std::string& key)
{
    return cell->getDicSteps()->valueForKey(key)->getCString();
}

// The expected positions below follow one rule: a star resting at row r and column c stands at x =
// 16 + 32c, y = 66 + 32r. Row 9 is y 354, and column 5 is x 176.
class CellSpriteTest : public BoardTest {
protected:
    /** The flying stars on the play layer. */
    int flyingStars()
    {
        int count = 0;
        // The comparison adds 1 for each child that is a sprite, so particle systems on the same
        // layer do not count.
        for (unsigned int i = 0; i < playLayer->getChildrenCount(); ++i)
            count += dynamic_cast<TSSprite*>(playLayer->getChildren()->objectAtIndex(i)) != nullptr;
        return count;
    }
};

} // namespace

TEST_F(CellSpriteTest, CreatesTheFiveColoursAndNothingElse)
{
    // kCellNone is the odd one: it is accepted, but the star becomes yellow in both its current
    // and its original type.
    const struct {
        int given;
        CellType made;
        const char* frame;
    } colours[] = {
        {kCellYellow, kCellYellow, "yellow.png"}, {kCellRed, kCellRed, "red.png"},
        {kCellGreen, kCellGreen, "green.png"},    {kCellBlue, kCellBlue, "blue.png"},
        {kCellPink, kCellPink, "pink.png"},       {kCellNone, kCellYellow, "yellow.png"},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.given);
        CellSprite* cell = CellSprite::create(static_cast<CellType>(c.given));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->getCellType(), c.made);
        EXPECT_EQ(cell->getOriCellType(), c.made);
        EXPECT_TRUE(
            cell->isFrameDisplayed(TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(c.frame)));
        EXPECT_EQ(cell->getActionState(), kActionDance);
        EXPECT_TRUE(cell->getIsStatic());
        EXPECT_FALSE(cell->getIsDancing());
        EXPECT_EQ(cell->getDisAppearIndex(), -1);
        EXPECT_EQ(cell->getMoveSteps(), -1);
        EXPECT_EQ(cell->getJumpUp_Time(), 300);
        EXPECT_EQ(cell->getBlinkFrequney(), 40);
        EXPECT_EQ(cell->getDicSteps()->count(), 0u);
    }

    // Callers rely on null for anything that is not a colour (a bad save file, say).
    for (int bad : {-1, 6, 1000})
        EXPECT_EQ(CellSprite::create(static_cast<CellType>(bad)), nullptr) << bad;

    // A valid colour is not enough: without its frame in the shared cache, create gives null as
    // well.
    TSSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrameByName("green.png");
    EXPECT_EQ(CellSprite::create(kCellGreen), nullptr);
}

TEST_F(CellSpriteTest, FallsUnderGravityAndLandsWithADance)
{
    // From row 9 (y 354) to row 0 (y 66) from rest: sqrt(2 * 288 / 1866.67) = 0.556 s.
    CellSprite* left = placeCell(9, 0);
    CellSprite* right = placeCell(9, 4);
    for (CellSprite* cell : {left, right}) {
        // The end row is set before the state changes, as the fall's target height comes from it:
        // 66 + 32 * 0 = 66.
        cell->setEndRow(0);
        cell->changeActionState(kActionFall);
        EXPECT_FLOAT_EQ(cell->getInitPositionY(), 354.0f);
        EXPECT_FLOAT_EQ(cell->getTargetPositionY(), 66.0f);
    }
    // 33 frames are 0.55 s, just short of the landing: the star has fallen about 282.3 points and
    // stands near 71.7. The next frame, at 0.567 s, is past 0.556 s and lands it.
    step(33);
    EXPECT_EQ(left->getActionState(), kActionFall);
    EXPECT_NEAR(left->getPositionY(), 354.0f - 1866.6666f * 0.55f * 0.55f / 2, 0.1f);
    EXPECT_FLOAT_EQ(left->getPositionX(), 16.0f);
    const float beforeLanding = left->getPositionY();

    step();
    for (CellSprite* cell : {left, right}) {
        EXPECT_EQ(cell->getActionState(), kActionDance);
        EXPECT_TRUE(cell->getIsDancing());
        EXPECT_EQ(cell->getRow(), 0);
        EXPECT_FLOAT_EQ(cell->getT(), 0.0f);
    }
    EXPECT_FLOAT_EQ(left->getPositionY(), beforeLanding);             // the landing frame moves nothing
    EXPECT_EQ(soundNames(), std::vector<std::string>{"landing.mp3"}); // column 0 only

    // The dance: y = 66 - 3 (1 - s)^3 + 9 s^2 (1 - s), s = time / 0.3.
    step();
    // One frame of 1/60 s out of 0.3 s gives s = 1/18. The curve starts three points below the
    // resting place, at 63, and this first frame brings the star to about 63.5.
    const double s = 1.0 / 18.0;
    EXPECT_NEAR(left->getPositionY(), 66.0 - 3 * std::pow(1 - s, 3) + 9 * s * s * (1 - s), 1e-3);
    // The curve peaks where 9 - 18 s^2 = 0, at s = 0.707, which gives 67.24. No frame falls
    // exactly there, but the thirteenth (s = 0.722) is within the tolerance. The 17 steps below
    // and the one above make 18 frames, the full 0.3 s.
    float highest = left->getPositionY();
    for (int i = 0; i < 17; ++i) {
        step();
        highest = std::fmax(highest, left->getPositionY());
    }
    EXPECT_TRUE(left->getIsDancing());
    EXPECT_NEAR(highest, 67.24f, 0.02f);
    step(2); // the frame that starts past 0.3 s snaps the star back
    EXPECT_FALSE(left->getIsDancing());
    EXPECT_FLOAT_EQ(left->getPositionY(), 66.0f);
    EXPECT_FLOAT_EQ(left->getDanceTimeNow(), 0.0f);
    step(5);
    EXPECT_FLOAT_EQ(left->getPositionY(), 66.0f);
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(CellSpriteTest, FastFallsLandOnTheirPlaceOrIntoThePop)
{
    CellSprite* resting = placeCell(6, 2);
    CellSprite* popping = placeCell(6, 3);
    resting->setEndRow(1);
    resting->changeActionState(kActionFastFall);
    popping->setEndRow(1);
    // The pop moment lies 10 s ahead, so the star lands long before it and has to go on waiting in
    // the pop state instead of resting.
    popping->startDisappear(10000.0f, 0, 20000.0f, 5);
    // Forgets the sounds so far, so that the check at the end speaks only of the fall and the
    // landing.
    sounds.clear();
    popping->changeActionState(kActionFastFallPop);
    // 160 points at 9666.67 points/s^2: 0.182 s.
    step(10);
    EXPECT_EQ(resting->getActionState(), kActionFastFall);
    EXPECT_EQ(popping->getActionState(), kActionFastFallPop);
    // The pop clock counts milliseconds and starts at 1, so ten frames bring it to about 167.7
    // even while the star falls.
    EXPECT_NEAR(popping->getKeepTimeNow(), 1.0f + 10 * 1000.0f / 60, 0.1f); // the pop clock runs
    step();
    EXPECT_EQ(resting->getActionState(), kActionDance);
    EXPECT_FLOAT_EQ(resting->getPositionY(), 98.0f);
    EXPECT_TRUE(resting->getIsDancing());
    EXPECT_EQ(resting->getRow(), 1);
    EXPECT_EQ(popping->getActionState(), kActionPop);
    EXPECT_TRUE(popping->getIsDancing());
    EXPECT_EQ(popping->getRow(), 1);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(CellSpriteTest, SelectionBouncesOnceByThreePoints)
{
    CellSprite* cell = placeCell(2, 5, kCellBlue);
    // Runs the given number of frames and notes after each how far the star is above its resting
    // height, y 130 for row 2, rounded to whole points.
    auto offsets = [&](int frames) {
        std::vector<int> seen;
        for (int i = 0; i < frames; ++i) {
            step();
            seen.push_back(static_cast<int>(std::lround(cell->getPositionY() - 130.0f)));
        }
        return seen;
    };
    cell->setSelected(true);
    EXPECT_TRUE(cell->isSelected());
    EXPECT_TRUE(cell->isFrameDisplayed(cell->getSelectedFrame()));
    // Three frames up, three down, then rest: the bounce does not repeat while the star stays
    // selected.
    EXPECT_EQ(offsets(8), (std::vector<int>{1, 2, 3, 2, 1, 0, 0, 0}));
    offsets(1);
    cell->setSelected(true); // again: the bounce starts over
    EXPECT_EQ(offsets(3), (std::vector<int>{1, 2, 3}));

    cell->setSelected(false);
    EXPECT_EQ(cell->getActionState(), kActionDance);
    EXPECT_TRUE(cell->isFrameDisplayed(cell->getNormalFrame()));
    cell->setSelected(false); // not selected: nothing
    EXPECT_EQ(cell->getActionState(), kActionDance);
}

TEST_F(CellSpriteTest, SlidesLeftInAFixedTime)
{
    CellSprite* cell = placeCell(0, 5);
    cell->setEndCol(2);
    cell->changeActionState(kActionMoveLeft);
    step(7); // 750 points a second for three columns: 96 points take 0.128 s
    EXPECT_EQ(cell->getActionState(), kActionMoveLeft);
    // Seven frames cover 87.5 points, which leaves the star at x 88.5, still 8.5 short of its
    // column.
    EXPECT_NEAR(cell->getPositionX(), 176.0f - 750.0f * 7 / 60, 0.1f);
    step();
    EXPECT_EQ(cell->getActionState(), kActionDance);
    // A full eighth frame would carry the star to x 76, so the arrival sets it exactly on column
    // 2, at 16 + 32 * 2. Unlike a fall, a slide ends without the dance movement.
    EXPECT_FLOAT_EQ(cell->getPositionX(), 80.0f);
    EXPECT_EQ(cell->getCol(), 2);
    EXPECT_FALSE(cell->getIsDancing());
    EXPECT_FLOAT_EQ(cell->getPositionY(), 66.0f);
}

TEST_F(CellSpriteTest, LongFramesChangeNothing)
{
    CellSprite* falling = placeCell(9, 1);
    falling->setEndRow(0);
    falling->changeActionState(kActionFall);
    CellSprite* popping = placeCell(0, 1);
    popping->startDisappear(5000.0f, 0, 6000.0f, 5);
    // One ordinary frame first, so that the values kept below come from a fall and a pop clock
    // already under way.
    step();
    const float y = falling->getPositionY();
    const float t = falling->getT();
    const float clock = popping->getKeepTimeNow();

    // Frames longer than 0.1 s are dropped whole, not shortened to the limit: neither the fall
    // time nor the pop clock advances at all.
    step(1, 0.11);
    step(1, 0.5);
    EXPECT_FLOAT_EQ(falling->getPositionY(), y);
    EXPECT_FLOAT_EQ(falling->getT(), t);
    EXPECT_FLOAT_EQ(popping->getKeepTimeNow(), clock);

    falling->update(0.1f); // a frame of exactly 0.1 s counts
    EXPECT_FLOAT_EQ(falling->getT(), t + 0.1f);
}

TEST_F(CellSpriteTest, PopsRiseInPitchAndSometimesPopUp)
{
    // Pops 300 ms apart so that each "popsup" (0.1 s after its pop) falls between them.
    std::vector<CellSprite*> cells;
    for (int i = 0; i < 10; ++i) {
        CellSprite* cell = placeCell(0, i);
        // Star i pops at 130 + 300i ms and its effects, the pop sound among them, come 130 ms
        // earlier, at 300i ms. The last pop is at 2830 ms, within the 200 frames (3333 ms) run
        // below.
        cell->startDisappear(130.0f + 300.0f * i, i, 130.0f + 300.0f * i + 50.0f, 10 * i + 5);
        cells.push_back(cell);
    }
    step(200);
    // The pitch is 0.8 + 0.2 * index, held at 2.2 from index 7 on: index 8 would otherwise give
    // 2.4.
    const float pitches[] = {0.8f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.2f, 2.2f, 2.2f};
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        expected.push_back("clearpop.aac");
        if (i == 0 || i == 1 || i == 3 || i == 6 || i == 9)
            expected.push_back("popsup.mp3");
    }
    // Must stop the test on a mismatch: the loop below uses each pop sound as an index into the
    // ten pitches.
    ASSERT_EQ(soundNames(), expected);
    int pop = 0;
    for (const gametest::Sound& sound : sounds) {
        if (sound.name == "clearpop.aac") {
            EXPECT_NEAR(sound.pitch, pitches[pop], 1e-5) << pop;
            ++pop;
        }
    }
    // The pops are over, yet the stars remain visible: nothing has set their falling-handled flag
    // so far.
    for (CellSprite* cell : cells) {
        EXPECT_EQ(cell->getActionState(), kActionRemoved);
        EXPECT_TRUE(cell->getWaitTimeOver());
        EXPECT_TRUE(cell->isVisible());
    }

    // Removal waits for the play scene's go-ahead; the star stays in the array.
    cells[0]->setIsFallingHandled(true);
    step();
    EXPECT_FALSE(cells[0]->isVisible());
    EXPECT_EQ(cells[0]->getParent(), nullptr);
    EXPECT_EQ(cells[1]->getParent(), cellLayer);
    EXPECT_EQ(board()->getArrayCell()->count(), 10u);
}

TEST_F(CellSpriteTest, PopShowsTheBurstAndAFlyingStar)
{
    CellSprite* cell = placeCell(3, 3, kCellGreen);
    CellSprite* quiet = placeCell(3, 4, kCellGreen);
    const unsigned int children = playLayer->getChildrenCount();
    // The effects are due at 200 - 130 = 70 ms. Four frames reach only 67 ms, so they come in the
    // fifth, at 83 ms.
    cell->startDisappear(200.0f, 2, 600.0f, 25);
    quiet->startDisappear(200.0f, 3, 600.0f, 0); // no points: no flying star
    step(5);                                     // the effects come 130 ms before the pop moment
    EXPECT_TRUE(cell->getEffected());
    EXPECT_TRUE(quiet->getEffected());
    step(); // the burst shows from the next frame on
    TSTexture2D* strip = TSTextureCache::sharedTextureCache()->addImage("green_ani.png");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(cell->getTexture(), strip);

    // On the play layer: the star's particles and flying star, the quiet star's particles.
    TSTexture2D* bubble = TSTextureCache::sharedTextureCache()->addImage("blue_particle.png");
    std::vector<TSParticleSystemQuad*> bursts;
    std::vector<TSSprite*> stars;
    // Starts at the number of children counted before the pops, so only what the two stars added
    // is examined.
    for (unsigned int i = children; i < playLayer->getChildrenCount(); ++i) {
        auto* child = static_cast<TSNode*>(playLayer->getChildren()->objectAtIndex(i));
        EXPECT_EQ(child->getZOrder(), 2);
        if (auto* burst = dynamic_cast<TSParticleSystemQuad*>(child))
            bursts.push_back(burst);
        else if (auto* star = dynamic_cast<TSSprite*>(child))
            stars.push_back(star);
    }
    ASSERT_EQ(bursts.size(), 2u);
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_EQ(playLayer->getChildrenCount(), children + 3);
    // The order of the bursts follows the order in which the stars were placed.
    EXPECT_TRUE(bursts[0]->getPosition().equals(cell->getPosition()));
    EXPECT_TRUE(bursts[1]->getPosition().equals(quiet->getPosition()));
    for (TSParticleSystemQuad* burst : bursts) {
        EXPECT_EQ(burst->getTexture(), bubble);
        EXPECT_EQ(burst->getPositionType(), kParticlePositionTypeFree);
    }
    EXPECT_TRUE(stars[0]->isFrameDisplayed(
        TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("green_star.png")));
    EXPECT_NEAR(stars[0]->getPositionY(), cell->getPositionY(), 26.0f);

    // The star flies for 0.6 s and the particles end on their own; then all are gone.
    step(120);
    EXPECT_EQ(playLayer->getChildrenCount(), children);
    // The strip ends on its last frame, and the star keeps showing it.
    EXPECT_EQ(cell->getTexture(), strip);
    // The strip holds four frames side by side, so the last one begins at three quarters of its
    // width.
    EXPECT_FLOAT_EQ(cell->getTextureRect().origin.x, 3 * strip->getContentSize().width / 4);
    // Still visible because nobody has set its falling-handled flag.
    EXPECT_TRUE(cell->isVisible());
}

TEST_F(CellSpriteTest, PoppedPointsFlyToTheScoreOnce)
{
    board()->setScorePosition(TSPoint(100.0f, 450.0f));
    // The bank is shared by the whole program. Starting from zero makes the 25 at the end this
    // star's points alone.
    VariableBank::sharedVariableBank()->setScoreWillAdd(0);
    CellSprite* cell = placeCell(1, 6, kCellBlue);
    const unsigned int children = cellLayer->getChildrenCount();
    cell->startDisappear(200.0f, 2, 600.0f, 25);
    // Eleven frames are 183 ms, before the pop moment at 200 ms. The twelfth reaches it.
    step(11);
    EXPECT_EQ(cellLayer->getChildrenCount(), children);
    step(); // the pop moment: the points take off from the star
    ASSERT_EQ(cellLayer->getChildrenCount(), children + 1);
    auto* flying = dynamic_cast<ScoreSprite*>(static_cast<TSNode*>(cellLayer->getChildren()->lastObject()));
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(flying->getZOrder(), 3);
    EXPECT_EQ(flying->getScore(), 25);
    EXPECT_FALSE(flying->getIsBonus());
    EXPECT_TRUE(flying->getPosition().equals(cell->getPosition()));

    // Three seconds are enough for the flight. The points are added to the bank and the flying
    // score removes itself, so they must count exactly once.
    step(180);
    EXPECT_EQ(cellLayer->getChildrenCount(), children);
    EXPECT_EQ(VariableBank::sharedVariableBank()->getScoreWillAdd(), 25);
}

TEST_F(CellSpriteTest, RemainingStarsTakeTheBonusDownAndLeave)
{
    VariableBank::sharedVariableBank()->setBonus(2000);
    std::vector<CellSprite*> cells;
    for (int n = 1; n <= 12; ++n) {
        // Stars 1 to 9 go to row 0, columns 1 to 9; stars 10 to 12 go to row 1, columns 0 to 2.
        CellSprite* cell = placeCell(n / 10, n % 10);
        cell->resetEndColRow();
        // The -1 in place of points marks a star left over at the end, which lowers the bonus.
        // Star n pops at 300 + 200n ms; the twelfth pops at 2700 ms with its last time at 3400 ms,
        // so the 250 frames below (4167 ms) cover them all.
        cell->startDisappear(200.0f * n + 300, n, 200.0f * n + 1000, -1);
        cells.push_back(cell);
    }
    for (int i = 0; i < 250; ++i) {
        step();
        ASSERT_EQ(flyingStars(), 0) << i; // no points, no flying star
    }
    // 20 n^2 for the first n stars, nothing from the eleventh on.
    EXPECT_EQ(VariableBank::sharedVariableBank()->getBonus(), 0);
    // One pulse for each star that lowers the bonus; the eleventh and twelfth find it at zero and
    // cause none.
    EXPECT_EQ(playLayer->pulses, 10);
    for (CellSprite* cell : cells) {
        // These stars leave the layer without setIsFallingHandled, unlike stars popped for points.
        // They still stay in the board's array.
        EXPECT_EQ(cell->getParent(), nullptr);
        EXPECT_EQ(cell->getActionState(), kActionRemoved);
    }
    EXPECT_EQ(board()->getArrayCell()->count(), 12u);

    // After five stars the bonus is 1500.
    VariableBank::sharedVariableBank()->setBonus(2000);
    board()->resetArrayCell();
    for (int n = 1; n <= 5; ++n)
        placeCell(5, n)->startDisappear(200.0f * n + 300, n, 200.0f * n + 1000, -1);
    step(120);
    // Star n takes 20 * (2n - 1): 20 + 60 + 100 + 140 + 180 = 500 off the 2000.
    EXPECT_EQ(VariableBank::sharedVariableBank()->getBonus(), 1500);
}

TEST_F(CellSpriteTest, ABombedStarLeavesWhenItsBurstEnds)
{
    CellSprite* cell = placeCell(4, 4);
    VariableBank::sharedVariableBank()->setBonus(2000);
    cell->setIsBomb(true);
    cell->startDisappear(300.0f, -2, 300.0f, 0);
    // Twelve frames are 200 ms, past the effects moment at 300 - 130 = 170 ms but before the pop
    // itself.
    step(12); // past the effects moment: the pop sound, but no burst of its own
    EXPECT_TRUE(cell->getEffected());
    EXPECT_EQ(soundNames(), std::vector<std::string>{"clearpop.aac"});
    EXPECT_EQ(cell->getNumberOfRunningActions(), 0u);
    // Brings the clock to 18 frames, 300 ms, where the wait of this star ends.
    step(6);
    EXPECT_TRUE(cell->getWaitTimeOver());
    EXPECT_TRUE(cell->isVisible()); // a bombed star does not leave by its pop
    cell->playPopEffect();          // the bomb lands: its burst
    // The burst takes 4 * 33 = 132 ms, and ten frames are 167 ms. Its end clears the bomb flag and
    // takes the star off the layer; the bonus is untouched.
    step(10);                       // four frames of 33 ms
    EXPECT_FALSE(cell->getIsBomb());
    EXPECT_FALSE(cell->isVisible());
    EXPECT_EQ(cell->getParent(), nullptr);
    EXPECT_EQ(VariableBank::sharedVariableBank()->getBonus(), 2000);
}

TEST_F(CellSpriteTest, HistoryKeysNameTheStarAndTheStep)
{
    CellSprite* cell = placeCell(3, 7, kCellRed);
    // A key is "step_", the row and column where the star was made, and the step number. The value
    // is row, column and type number: 1 for red here, 4 for pink in the undo test below. Placing a
    // star records step 0.
    EXPECT_EQ(history(cell, "step_3_7_0"), "3_7_1");
    cell->addSteps(2, 6, 12);
    EXPECT_EQ(history(cell, "step_3_7_12"), "2_6_1");
    // The star's own row changes, but the key below still says 3_7: it keeps the original place,
    // so one star's entries stay under one name wherever it moves.
    cell->setRow(1);
    cell->addSteps(1, 6, 12); // the same step again replaces its value
    EXPECT_EQ(history(cell, "step_3_7_12"), "1_6_1");
    EXPECT_EQ(cell->getDicSteps()->count(), 2u);

    VariableBank::sharedVariableBank()->setSteps(13);
    // Popping records itself under the bank's current step, 13, with -1_-1 for a star that has no
    // place on the board.
    cell->startDisappear(130.0f, 0, 200.0f, 5);
    EXPECT_EQ(history(cell, "step_3_7_13"), "-1_-1_1");

    cell->removeSteps(12);
    cell->removeSteps(99); // absent: nothing
    EXPECT_EQ(cell->getDicSteps()->count(), 2u);

    // A restored history is a copy of its own.
    TSDictionary* saved = TSDictionary::create();
    saved->setObject(TSString::create("4_4_2"), "step_3_7_0");
    cell->setDicSteps(saved);
    saved->setObject(TSString::create("0_0_0"), "step_3_7_1");
    EXPECT_EQ(cell->getDicSteps()->count(), 1u);
    EXPECT_EQ(history(cell, "step_3_7_0"), "4_4_2");
    // Null gives an empty history, not a missing one, so count can still be called.
    cell->setDicSteps(nullptr);
    EXPECT_EQ(cell->getDicSteps()->count(), 0u);
}

TEST_F(CellSpriteTest, UndoPutsAPoppedStarBackGrowingAfterAPause)
{
    CellSprite* cell = placeCell(2, 4, kCellPink);
    VariableBank::sharedVariableBank()->setSteps(1);
    cell->startDisappear(130.0f, 0, 200.0f, 5);
    // 20 frames are 333 ms, past both times given above. The star then needs the flag below before
    // it leaves its layer.
    step(20);
    cell->setIsFallingHandled(true);
    step();
    ASSERT_EQ(cell->getParent(), nullptr);

    // Moves the star far off, so that the place checked after the undo can only come from its
    // history.
    cell->setPosition(TSPoint(-50.0f, -50.0f));
    // Undoes the bank's current step, 1: its entry is removed and the star takes the place kept
    // for step 0, "2_4_4", which is x = 16 + 32 * 4 = 144 and y = 66 + 32 * 2 = 130.
    cell->restoreStep();
    EXPECT_EQ(cell->getParent(), cellLayer);
    EXPECT_TRUE(cell->isVisible());
    EXPECT_EQ(cell->getActionState(), kActionDance);
    EXPECT_EQ(cell->getRow(), 2);
    EXPECT_EQ(cell->getEndCol(), 4);
    EXPECT_FLOAT_EQ(cell->getPositionX(), 144.0f);
    EXPECT_FLOAT_EQ(cell->getPositionY(), 130.0f);
    EXPECT_FALSE(cell->getIsFallingHandled());
    EXPECT_EQ(cell->getDisAppearIndex(), -1);
    EXPECT_TRUE(cell->isFrameDisplayed(cell->getNormalFrame()));
    EXPECT_EQ(history(cell, "step_2_4_1"), "");
    EXPECT_EQ(history(cell, "step_2_4_0"), "2_4_4");

    // At 0.28 s the star is still in its pause, at scale 0. The 25 frames after that bring it to
    // 0.7 s, when it has grown to full size.
    step(17);
    EXPECT_FLOAT_EQ(cell->getScale(), 0.0f);
    step(25);
    EXPECT_FLOAT_EQ(cell->getScale(), 1.0f);
    EXPECT_TRUE(cell->getIsStatic());
}

TEST_F(CellSpriteTest, UndoMovesAndRecoloursBack)
{
    CellSprite* moved = placeCell(5, 3);
    CellSprite* recoloured = placeCell(0, 0, kCellYellow);
    CellSprite* untouched = placeCell(0, 9);
    CellSprite* noPast = placeCell(1, 1);
    VariableBank::sharedVariableBank()->setSteps(1);
    // Plays a move from row 5, column 3 to row 2, column 1 by hand: row and column, end place,
    // position and history must all agree, as after a real move.
    moved->setRow(2);
    moved->setCol(1);
    moved->resetEndColRow();
    moved->setPosition(TSPoint(48.0f, 130.0f));
    moved->addSteps(2, 1, 1);
    recoloured->changeCellType(kCellBlue);
    recoloured->addSteps(0, 0, 1);
    // Takes away the place recorded at creation, which leaves step 1 with nothing before it to
    // return to.
    noPast->removeSteps(0);
    noPast->addSteps(0, 1, 1);

    for (CellSprite* cell : {moved, recoloured, untouched, noPast})
        cell->restoreStep();
    // Row and column are back at once, while the position slides there over the next frames to x =
    // 16 + 32 * 3 and y = 66 + 32 * 5.
    EXPECT_EQ(moved->getRow(), 5);
    EXPECT_EQ(moved->getEndCol(), 3);
    step(12); // back in 0.15 s
    EXPECT_FLOAT_EQ(moved->getPositionX(), 112.0f);
    EXPECT_FLOAT_EQ(moved->getPositionY(), 226.0f);
    EXPECT_EQ(history(moved, "step_5_3_1"), "");

    EXPECT_EQ(recoloured->getCellType(), kCellYellow);
    EXPECT_TRUE(recoloured->isFrameDisplayed(
        TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("yellow.png")));

    EXPECT_EQ(history(untouched, "step_0_9_0"), "0_9_1");

    // Without a place before the step the star stays where it is.
    EXPECT_EQ(noPast->getRow(), 1);
    EXPECT_FLOAT_EQ(noPast->getPositionX(), 48.0f);
    // The entry of the undone step is removed even though there was no earlier place.
    EXPECT_EQ(noPast->getDicSteps()->count(), 0u);
}

TEST_F(CellSpriteTest, TouchRectangleAndStartSpeed)
{
    CellSprite* cell = placeCell(0, 0);
    const TSSize size = cell->getContentSize();
    ASSERT_GT(size.width, 0.0f);
    // The rectangle is centred on the star and includes its edges: half the width away is inside,
    // 0.01 more is outside.
    const struct {
        float dx, dy;
        bool inside;
    } points[] = {{0, 0, true},
                  {size.width / 2, size.height / 2, true},
                  {-size.width / 2, -size.height / 2, true},
                  {size.width / 2 + 0.01f, 0, false},
                  {0, -size.height / 2 - 0.01f, false}};
    for (const auto& p : points)
        EXPECT_EQ(cell->containsTouchPoint(TSPoint(16.0f + p.dx, 66.0f + p.dy)), p.inside) << p.dx << "," << p.dy;

    // Works out to (-600 + 3733.33) / 2 / 10, about 156.67. A time of zero gives 0 instead of a
    // division by zero.
    EXPECT_FLOAT_EQ(CellSprite::getFallStartSpeed(-600.0f, 2.0f), (-600.0f + 1866.6666f * 2.0f) / 2.0f / 10.0f);
    EXPECT_EQ(CellSprite::getFallStartSpeed(-600.0f, 0.0f), 0.0f);
}

TEST_F(CellSpriteTest, BoardFindsStaticStarsOnly)
{
    CellSprite* falling = placeCell(0, 0);
    CellSprite* resting = placeCell(0, 1);
    resting->setCol(0); // now also at row 0, column 0, later in the array
    falling->setEndRow(0);
    falling->changeActionState(kActionFall);
    // Both stars now claim row 0, column 0. The falling one comes first in the array but is passed
    // over because it is not static.
    EXPECT_EQ(board()->getStaticCell(0, 0), resting);
    // A star that has begun to disappear is no longer static, so neither star qualifies until the
    // falling one is put back to rest.
    resting->startDisappear(500.0f, 0, 600.0f, 5);
    EXPECT_EQ(board()->getStaticCell(0, 0), nullptr);
    falling->changeActionState(kActionDance);
    EXPECT_EQ(board()->getStaticCell(0, 0), falling);

    // getCell goes by the place in the array, not by the star's own column: resting is still found
    // at column 1 although its column is now 0.
    EXPECT_EQ(board()->getCell(0, 1), resting);
    EXPECT_EQ(board()->getCell(0, 2), nullptr); // beyond the array
    EXPECT_EQ(board()->getCell(-1, 0), nullptr);
    EXPECT_EQ(board()->getCell(0, 10), nullptr);
}
