/*
 * Checks how timed actions turn frame deltas into progress from 0 to 1, and how sequences, spawns,
 * repeats and reversals share that progress out to the actions inside them. Probe actions log each
 * start, update and stop, so a test can state the exact order and values as a list of lines. Many
 * tests feed deltas through runSteps and check after which step the action was done; others call
 * update or step directly. The first delta after a start counts as time 0, which is why the delta
 * lists usually open with 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>

#include "ActionProbe.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"

using namespace tessera;

namespace {

class IntervalActions : public ::testing::Test {
protected:
    void SetUp() override { AutoreleasePoolManager::sharedPoolManager()->push(); }
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }

    // Probes log under their name. A copy's name ends in a prime and a reversed probe's begins
    // with a tilde, so a line shows which object wrote it.
    ProbeInterval* probe(const char* name, float duration) { return ProbeInterval::create(name, duration, &log); }
    long count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }

    EventLog log;
};

// Steps until done; fails when the action finishes earlier or later than step `doneAt` (1-based).
void expectDoneAt(const std::vector<bool>& done, size_t doneAt)
{
    // There is one flag for each step made, so the size is the number of the last step. A failed
    // ASSERT leaves only this helper: back() is not reached, and the calling test goes on.
    ASSERT_EQ(doneAt, done.size());
    EXPECT_TRUE(done.back());
}

} // namespace

TEST_F(IntervalActions, StepTurnsElapsedTimeIntoNormalisedUpdates)
{
    struct Case {
        const char* name;
        float duration;
        std::vector<float> deltas;
        EventLog expected;
    };
    // In the first case the deltas reach 0, 0.3, 0.6, 0.9 and 1.2 s, and the last is clamped to 1.
    // In the second the 0.5 s is ignored, and FLT_EPSILON over a duration of FLT_EPSILON gives
    // exactly 1.
    const Case cases[] = {
        {"first delta ignored, exact 1 at the end",
         1.0f,
         {0.3f, 0.3f, 0.3f, 0.3f, 0.3f},
         {"p start", "p 0.00", "p 0.30", "p 0.60", "p 0.90", "p 1.00", "p stop"}},
        {"zero duration stands for FLT_EPSILON",
         0.0f,
         {0.5f, FLT_EPSILON},
         {"p start", "p 0.00", "p 1.00", "p stop"}},
        {"overshoot clamps to 1", 1.0f, {0.0f, 5.0f}, {"p start", "p 0.00", "p 1.00", "p stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        ProbeInterval* p = probe("p", c.duration);
        EXPECT_GT(p->getDuration(), 0.0f);
        expectDoneAt(runSteps(p, c.deltas), c.deltas.size());
        EXPECT_EQ(c.expected, log);
    }
}

TEST_F(IntervalActions, SequenceTimings)
{
    auto* a = new CallbackTarget(&log, "a");
    auto* b = new CallbackTarget(&log, "b");
    struct Case {
        const char* name;
        std::function<TSAction*()> make;
        std::vector<float> deltas;
        EventLog expected;
        size_t doneAt;
    };
    // A sequence gives each part its share of the total time. In the long-frame case 1.5 s of 2 s
    // is 0.75, past the split at 0.5, so p is taken to 1 and stopped before q starts at (0.75 -
    // 0.5) / 0.5 = 0.5. Two call-backs both run at time 0, yet the sequence is done only in the
    // second step, when some time has passed.
    const Case cases[] = {
        {"move then call-back: called right after the move ends",
         [&] { return TSSequence::create(probe("m", 1.0f), callFunc(a), nullptr); },
         {0.0f, 0.5f, 0.5f},
         {"m start", "m 0.00", "m 0.50", "m 1.00", "m stop", "a called"},
         3},
        {"two call-backs: both in the first step",
         [&] { return TSSequence::create(callFunc(a), callFunc(b), nullptr); },
         {0.0f, 0.1f},
         {"a called", "b called"},
         2},
        {"call-back then delay: called first, done a second later",
         [&] { return TSSequence::create(callFunc(a), TSDelayTime::create(1.0f), nullptr); },
         {0.0f, 0.5f, 0.5f},
         {"a called"},
         3},
        {"a long frame ends the first part before the second starts",
         [&] { return TSSequence::createWithTwoActions(probe("p", 1.0f), probe("q", 1.0f)); },
         {0.0f, 1.5f, 0.5f},
         {"p start", "p 0.00", "p 1.00", "p stop", "q start", "q 0.50", "q 1.00", "q stop"},
         3},
        {"four actions fold into one sequence",
         [&] {
             // Elapsed time goes 0, 1.5, 2.5, 3.5 and 4 s. Each of the middle steps ends one part
             // and puts the next at its half.
             return TSSequence::create(probe("p", 1.0f), probe("q", 1.0f), probe("r", 1.0f), probe("s", 1.0f),
                                       nullptr);
         },
         {0.0f, 1.5f, 1.0f, 1.0f, 0.5f},
         {"p start", "p 0.00", "p 1.00", "p stop", "q start", "q 0.50", "q 1.00", "q stop", "r start", "r 0.50",
          "r 1.00", "r stop", "s start", "s 0.50", "s 1.00", "s stop"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        TSAction* action = c.make();
        expectDoneAt(runSteps(action, c.deltas), c.doneAt);
        EXPECT_EQ(c.expected, log);
    }

    // A call-back at the end runs once, however often the sequence is updated at its end.
    log.clear();
    // update is called by hand here so that the end is reached twice; stepping until done would
    // reach it once.
    TSSequence* sequence = TSSequence::create(probe("m", 1.0f), callFunc(a), nullptr);
    sequence->startWithTarget(nullptr);
    sequence->update(1.0f);
    sequence->update(1.0f);
    EXPECT_EQ(1, count("a called"));

    a->release();
    b->release();
}

TEST_F(IntervalActions, SequenceJumpedIntoRunsTheFirstPartToItsEnd)
{
    // With no update before 0.75, p has not even started. It still gets its start, its final 1.00
    // and its stop, so its end state is in place before q begins.
    TSSequence* sequence = TSSequence::createWithTwoActions(probe("p", 1.0f), probe("q", 1.0f));
    sequence->startWithTarget(nullptr);
    sequence->update(0.75f);
    EXPECT_EQ((EventLog{"p start", "p 1.00", "p stop", "q start", "q 0.50"}), log);
}

TEST_F(IntervalActions, SequenceCreationForms)
{
    // With nothing to play the result is null and not an empty sequence, so callers have to check
    // for it.
    EXPECT_EQ(nullptr, TSSequence::create(nullptr));
    EXPECT_EQ(nullptr, TSSequence::create(TSArray::create()));

    // One action is padded with an ExtraAction and keeps its duration.
    TSSequence* single = TSSequence::create(probe("p", 2.0f), nullptr);
    ASSERT_NE(nullptr, single);
    EXPECT_FLOAT_EQ(2.0f, single->getDuration());
    expectDoneAt(runSteps(single, {0.0f, 1.0f, 1.0f}), 3);

    TSArray* array = TSArray::create();
    array->addObject(probe("a", 1.0f));
    array->addObject(probe("b", 2.0f));
    array->addObject(probe("c", 3.0f));
    TSSequence* folded = TSSequence::create(array);
    ASSERT_NE(nullptr, folded);
    // The durations add up: 1 + 2 + 3.
    EXPECT_FLOAT_EQ(6.0f, folded->getDuration());
    ASSERT_NE(nullptr, TSSequence::create(TSArray::createWithObjects(probe("x", 1.0f), nullptr)));
}

TEST_F(IntervalActions, SpawnPadsTheShorterActionAndFinishesBoth)
{
    // The 1 s action is followed by 2 s of padding, so it fills the first third of the spawn.
    // After 0.5 s s is at 0.50 and l at 0.5 / 3 = 0.17; after 1 s s is stopped and only l goes on
    // logging.
    TSSpawn* spawn = TSSpawn::createWithTwoActions(probe("s", 1.0f), probe("l", 3.0f));
    EXPECT_FLOAT_EQ(3.0f, spawn->getDuration());
    expectDoneAt(runSteps(spawn, {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}), 6);
    EXPECT_EQ((EventLog{"l start",                     // s waits for its sequence's first update
                        "s start", "s 0.00", "l 0.00", // t = 0
                        "s 0.50", "l 0.17",            // t = 1/6
                        "s 1.00", "s stop", "l 0.33",  // t = 1/3: the short one ends and holds
                        "l 0.50", "l 0.67", "l 1.00", "l stop"}),
              log);

    EXPECT_EQ(nullptr, TSSpawn::create(TSArray::create()));
    TSArray* array = TSArray::createWithObjects(probe("a", 1.0f), probe("b", 2.0f), probe("c", 0.5f), nullptr);
    // The longest part sets the duration, not the sum of 3.5.
    EXPECT_FLOAT_EQ(2.0f, TSSpawn::create(array)->getDuration());
}

// n times means n runs, whatever the count and the frame rate; the last run
// ends exactly when the repeat's time is up.
TEST_F(IntervalActions, RepeatRunsExactlyTimesAndEndsOnTime)
{
    struct Case {
        unsigned int times;
        float innerDuration;
        float dt;
    };
    // The frame is shorter than, as long as, or longer than one run. With 3 runs of 1 s and frames
    // of 2.5 s, one step ends two runs and half plays the third. With runs of 0.05 s and frames of
    // 1/60 s, three frames make one run, so run ends and frame ends meet within rounding.
    const Case cases[] = {
        {4, 1.0f, 0.25f},         {4, 1.0f, 1.0f}, {20, 1.0f, 0.5f}, {20, 0.05f, 1.0f / 60.0f},
        {12, 1.0f, 1.0f / 60.0f}, {3, 1.0f, 2.5f}, {1, 0.5f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.times << " x " << c.innerDuration << " s, dt " << c.dt);
        log.clear();
        TSRepeat* repeat = TSRepeat::create(probe("p", c.innerDuration), c.times);
        repeat->startWithTarget(nullptr);
        const float duration = repeat->getDuration();
        int steps = 0;
        bool done = false;
        while (!done && steps < 100000) {
            repeat->step(steps == 0 ? 0.0f : c.dt);
            ++steps;
            done = repeat->isDone();
            // Never done before its time, always done once its time is up.
            EXPECT_EQ(repeat->getElapsed() >= duration, done) << "step " << steps;
        }
        ASSERT_TRUE(done);
        repeat->stop();
        EXPECT_EQ(static_cast<long>(c.times), count("p start"));
        EXPECT_EQ(static_cast<long>(c.times), count("p stop"));
        // Guards the index below, since size() - 2 is unsigned and would wrap on a shorter log.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ("p 1.00", log[log.size() - 2]);
        EXPECT_EQ("p stop", log.back());
    }
}

TEST_F(IntervalActions, RepeatOfFourGivesEachRunItsOwnTime)
{
    TSRepeat* repeat = TSRepeat::create(probe("p", 1.0f), 4);
    // A run that ends exactly on a frame starts the next one at 0.00 in the same step. A run that
    // ends inside a frame starts the next at the time left over, so the step from 2.5 to 4 s ends
    // run 3 and plays the whole of run 4.
    expectDoneAt(runSteps(repeat, {0.0f, 0.5f, 0.5f, 1.5f, 1.5f}), 5);
    EXPECT_EQ((EventLog{"p start", "p 0.00",                                 // t = 0
                        "p 0.50",                                            // 0.5 s
                        "p 1.00", "p stop", "p start", "p 0.00",             // 1 s: run 1 ends
                        "p 1.00", "p stop", "p start", "p 0.50",             // 2.5 s: run 2 ends mid-frame
                        "p 1.00", "p stop", "p start", "p 1.00", "p stop"}), // 4 s: runs 3 and 4 end
              log);
}

TEST_F(IntervalActions, RepeatOfAnInstantActionCallsBackTimesTimes)
{
    auto* target = new CallbackTarget(&log);
    for (unsigned int times : {0u, 1u, 3u, 20u}) {
        SCOPED_TRACE(times);
        log.clear();
        TSRepeat* repeat = TSRepeat::create(callFunc(target), times);
        // The inner action takes no time, but the repeat must still have a duration to divide by.
        // It is so short that the first step, at time 0, calls nothing and the 0.1 s of the second
        // covers all the runs.
        EXPECT_GT(repeat->getDuration(), 0.0f);
        const std::vector<bool> done = runSteps(repeat, {0.0f, 0.1f});
        EXPECT_EQ(times, log.size());
        // All calls come in the step that ends the repeat; none means done at once.
        expectDoneAt(done, times == 0 ? 1 : 2);
        // The reverse repeats the same number of times.
        log.clear();
        runSteps(repeat->reverse(), {0.0f, 0.1f});
        EXPECT_EQ(times, log.size());
    }
    target->release();
}

TEST_F(IntervalActions, RepeatZeroTimesNeverRunsItsAction)
{
    TSRepeat* repeat = TSRepeat::create(probe("p", 1.0f), 0);
    expectDoneAt(runSteps(repeat, {0.0f}), 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(IntervalActions, RepeatForeverCarriesTheOvershootIntoTheNextRun)
{
    TSRepeatForever* forever = TSRepeatForever::create(probe("p", 1.0f));
    // The deltas reach 0, 0.6 and 1.2 s, which ends the first run 0.2 s late. A restarted probe
    // counts its first delta as time 0, so it logs 0.00 before the 0.2 s carried over, and the
    // last step takes it to 0.8. No stop is logged between the runs.
    const std::vector<bool> done = runSteps(forever, {0.6f, 0.6f, 0.6f, 0.6f});
    EXPECT_EQ((std::vector<bool>{false, false, false, false}), done);
    EXPECT_EQ((EventLog{"p start", "p 0.00", "p 0.60", "p 1.00", "p start", "p 0.00", "p 0.20", "p 0.80"}), log);
}

TEST_F(IntervalActions, ReversedActionsPlayBackwards)
{
    // (a, b) reversed is (~b, ~a).
    TSFiniteTimeAction* reversed = TSSequence::createWithTwoActions(probe("a", 1.0f), probe("b", 1.0f))->reverse();
    // Each reversed part still plays from 0 to 1; only the order and the parts themselves are
    // swapped. TSReverseTime differs in that it runs the same action's progress downwards.
    runSteps(reversed, {0.0f, 1.0f, 1.0f});
    EXPECT_EQ((EventLog{"~b start", "~b 0.00", "~b 1.00", "~b stop", "~a start", "~a 0.00", "~a 1.00", "~a stop"}),
              log);

    // Reversing a reversal gives a copy of the plain action back.
    ProbeInterval* plain = probe("p", 1.0f);
    TSFiniteTimeAction* back = TSReverseTime::create(plain)->reverse();
    ASSERT_NE(nullptr, back);
    EXPECT_NE(plain, back);
    // A single prime shows that the probe was copied once.
    EXPECT_EQ("p'", static_cast<ProbeInterval*>(back)->name());

    EXPECT_FLOAT_EQ(2.5f, TSDelayTime::create(2.5f)->reverse()->getDuration());
    EXPECT_EQ(nullptr, probe("x", 1.0f)->TSActionInterval::reverse());
}

TEST_F(IntervalActions, ReverseTimeTakesASequenceBackThroughBothParts)
{
    TSReverseTime* reverse =
        TSReverseTime::create(TSSequence::createWithTwoActions(probe("a", 1.0f), probe("b", 1.0f)));
    // The first step puts the inner sequence at its end, so a has to be run through and stopped
    // before b can show 1.00. When time falls below the split at 0.5, b is set back to 0 and
    // stopped, and a is started again.
    expectDoneAt(runSteps(reverse, {0.0f, 0.5f, 0.5f, 0.5f, 0.5f}), 5);
    EXPECT_EQ((EventLog{"a start", "a 1.00", "a stop", "b start", "b 1.00", // sequence at t = 1
                        "b 0.50",                                           // 0.75
                        "b 0.00",                                           // 0.5
                        "b 0.00", "b stop", "a start", "a 0.50",            // 0.25: back into the first part
                        "a 0.00", "a stop"}),                               // 0, then the stop
              log);
}

// Copies are deep, carry the tag, and are never started.
TEST_F(IntervalActions, CompositeCopiesAreDeepAndUnstarted)
{
    struct Case {
        const char* name;
        std::function<TSActionInterval*()> make;
    };
    const Case cases[] = {
        {"sequence", [&] { return TSSequence::createWithTwoActions(probe("a", 1.0f), probe("b", 1.0f)); }},
        {"spawn", [&] { return TSSpawn::createWithTwoActions(probe("a", 1.0f), probe("b", 2.0f)); }},
        {"repeat", [&] { return TSRepeat::create(probe("a", 1.0f), 2); }},
        {"repeat forever", [&] { return TSRepeatForever::create(probe("a", 1.0f)); }},
        {"reverse time", [&] { return TSReverseTime::create(probe("a", 1.0f)); }},
        {"delay", [&] { return TSDelayTime::create(1.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSActionInterval* original = c.make();
        original->m_tag = 7;
        original->startWithTarget(nullptr);
        original->step(0.0f);
        // The original is left under way, so a copy that took over its progress or shared its
        // parts would show it below.
        original->step(0.5f);
        log.clear();

        auto* copy = static_cast<TSActionInterval*>(original->copy());
        EXPECT_EQ(1u, copy->retainCount());
        EXPECT_EQ(7, copy->m_tag);
        EXPECT_EQ(0.0f, copy->getElapsed());
        // Making the copy replaces a duration of 0 with FLT_EPSILON, so the two durations may
        // differ by that much.
        EXPECT_EQ(original->getDuration() > FLT_EPSILON ? original->getDuration() : FLT_EPSILON,
                  copy->getDuration());
        // In a line such as "a' 0.50" the character before the first space is the last of the
        // name, which must be the prime. The delay logs nothing, so for it the loop has no lines
        // to check.
        runSteps(copy, {0.0f, 0.5f});
        // Only the copy's own parts ran (copies of probes are named with a prime).
        for (const std::string& line : log)
            EXPECT_EQ('\'', line[line.find(' ') - 1]) << line;
        copy->release();
    }
}
