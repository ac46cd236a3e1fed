// The flying scores and the large group scores on the running director,
// frames of 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "board/ScoreLSprite.h"
#include "board/ScoreSprite.h"
#include "board/VariableCell.h"
#include "labels/TSLabelAtlas.h"
#include "state/VariableBank.h"

using namespace tessera;
using boardtest::BoardTest;

namespace {

// Gives each test a known starting state on the running director. launch() adds a score to the
// cell layer, the tests advance it with step(), and arrival is read from the shared VariableBank,
// so its fields must be reset before each flight.
class ScoreSpritesTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would run on a board that was not set up.
        if (HasFatalFailure())
            return;
        // The flights end here: a launch from y = 50 has 450 - 50 = 400 points to cover.
        board()->setScorePosition(TSPoint(160.0f, 450.0f));
        bank()->setScoreWillAdd(0);
        // Starts true so that a bonus arrival, which clears it, can be told from an ordinary one.
        bank()->setIsBonusAdded(true);
    }

    static VariableBank* bank() { return VariableBank::sharedVariableBank(); }

    /** A flying score launched from `from`, on the cell layer as the stars launch theirs. */
    ScoreSprite* launch(bool isBonus, int score, const TSPoint& from)
    {
        ScoreSprite* sprite = ScoreSprite::create(isBonus);
        sprite->startFlight(score, from);
        sprite->scheduleUpdate();
        cellLayer->addChild(sprite, 3);
        return sprite;
    }
};

} // namespace

TEST_F(ScoreSpritesTest, FlyingScoreSlowsDownInStepsAndArrivesOnce)
{
    ScoreSprite* sprite = launch(false, 45, TSPoint(160.0f, 50.0f));
    auto* label = dynamic_cast<TSLabelAtlas*>(static_cast<TSNode*>(sprite->getChildren()->objectAtIndex(0)));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "45");
    EXPECT_FLOAT_EQ(sprite->getOriDistance(), 400.0f);
    // Arrival takes the sprite off its parent, so the test needs a reference of its own to go on
    // asking for getParent().
    sprite->retain();

    // 400 points at full speed take 250 ms; then half speed from 200 points,
    // 200 points a second from 150, 80 from 80.
    float speedAtFull = 0.0f;
    std::vector<float> speeds;
    int frames = 0;
    // Stops after 300 frames, 5 seconds, so a score that never arrives fails the parent check
    // below instead of hanging the test.
    while (sprite->getParent() && frames < 300) {
        const float before = sprite->getPositionY();
        const float distance = 450.0f - before;
        step();
        ++frames;
        // The arriving frame is left out of the speed check.
        if (!sprite->getParent())
            break;
        const float speed = (sprite->getPositionY() - before) * 60.0f;
        // The distance before the step selects the speed. At 400 points it is 1600 a second, about
        // 26.7 points a frame; at 199 it is already 800.
        const float expected = distance >= 200.0f   ? 1600.0f
                               : distance >= 150.0f ? 800.0f
                               : distance >= 80.0f  ? 200.0f
                                                    : 80.0f;
        EXPECT_NEAR(speed, expected, expected * 0.01f) << "at " << distance << " points";
        if (distance >= 200.0f)
            speedAtFull = speed;
    }
    EXPECT_GT(speedAtFull, 0.0f);
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(bank()->getScoreWillAdd(), 45);
    EXPECT_TRUE(bank()->getIsBonusAdded()); // an ordinary score leaves the bonus flag alone
    // Ten more frames would show a second addition of the 45.
    step(10);
    EXPECT_EQ(bank()->getScoreWillAdd(), 45);
    sprite->release();
}

TEST_F(ScoreSpritesTest, BonusArrivalClearsTheBonusFlag)
{
    launch(true, 1500, TSPoint(160.0f, 150.0f));
    step(120);
    EXPECT_EQ(bank()->getScoreWillAdd(), 1500);
    EXPECT_FALSE(bank()->getIsBonusAdded());
}

TEST_F(ScoreSpritesTest, ScoreOnAnEmptiedLayerIsLost)
{
    launch(false, 45, TSPoint(160.0f, 50.0f));
    step(3);
    // Three frames at 1600 points a second cover about 80 of the 400 points, so the score is
    // removed in mid-flight and its 45 must not reach the bank.
    cellLayer->removeAllChildrenWithCleanup(true);
    step(60);
    EXPECT_EQ(bank()->getScoreWillAdd(), 0);
}

TEST_F(ScoreSpritesTest, GroupScoreStaysWithinTheScreen)
{
    // "1125" in cells 50 points wide: w = 200.
    const struct {
        // Half the text is 100 points wide. At 250 it would cross the right edge and is placed at
        // 215, 5 points inside; at 90 it moves to 105. At 100 and 220 it just touches an edge and
        // stays.
        float x, placed;
    } cases[] = {{160.0f, 160.0f}, {250.0f, 215.0f}, {90.0f, 105.0f}, {100.0f, 100.0f}, {220.0f, 220.0f}};
    for (const auto& c : cases) {
        ScoreLSprite* sprite = ScoreLSprite::create();
        sprite->setupScoreText("1125", TSPoint(c.x, 200.0f), 250.0f, 500.0f);
        ASSERT_NE(sprite->getLabel(), nullptr);
        EXPECT_FLOAT_EQ(sprite->getLabel()->getContentSize().width, 200.0f);
        EXPECT_FLOAT_EQ(sprite->getPositionX(), c.placed) << c.x;
        EXPECT_FLOAT_EQ(sprite->getPositionY(), 200.0f);
    }
}

TEST_F(ScoreSpritesTest, GroupScoreWaitsRisesFadesAndGoes)
{
    ScoreLSprite* sprite = ScoreLSprite::create();
    sprite->setupScoreText("80", TSPoint(160.0f, 200.0f), 250.0f, 100.0f);
    sprite->scheduleUpdate();
    playLayer->addChild(sprite, 6);
    TSLabelAtlas* label = sprite->getLabel();
    ASSERT_NE(label, nullptr);
    // Six frames are 100 ms, the last figure given to setupScoreText, and the label is still
    // invisible.
    step(6);
    EXPECT_EQ(label->getOpacity(), 0);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 200.0f);
    step(2); // the delay has passed: full opacity, rising
    EXPECT_EQ(label->getOpacity(), 255);
    EXPECT_GT(sprite->getPositionY(), 200.0f);
    EXPECT_LT(sprite->getScale(), 1.0f);
    step(10);
    EXPECT_TRUE(sprite->getIsFading());
    EXPECT_GT(sprite->getPositionY(), 250.0f);
    // Keeps the sprite readable after it has removed itself, since its parent and final scale are
    // checked below.
    sprite->retain();
    step(120);
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_LT(sprite->getScale(), 0.8f);
    sprite->release();
}
