#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/TSScheduler.h"

using namespace tessera;

namespace {

/** What the probes saw, kept outside them so it survives their destruction. */
struct Journal {
    std::vector<std::string> events;
    std::vector<float> args;
    std::vector<int> fireFrames;
    int frame = 0;
};

class Probe : public TSObject {
public:
    Probe(const char* name, Journal* journal) : name(name), journal(journal) {}
    ~Probe() override
    {
        journal->events.push_back(name + "~");
        if (onDestroy)
            onDestroy();
    }

    void update(float dt) override
    {
        journal->events.push_back(name + ".update");
        journal->args.push_back(dt);
        if (onUpdate)
            onUpdate();
    }
    void tick(float elapsed)
    {
        journal->events.push_back(name + ".tick");
        journal->args.push_back(elapsed);
        journal->fireFrames.push_back(journal->frame);
        if (onTick)
            onTick();
        ticked = true; // touches the object after the callback's own unscheduling
    }
    void tock(float elapsed)
    {
        journal->events.push_back(name + ".tock");
        journal->args.push_back(elapsed);
        if (onTock)
            onTock();
    }

    std::string name;
    Journal* journal;
    bool ticked = false;
    std::function<void()> onUpdate, onTick, onTock, onDestroy;
};

const ScheduleSelector kTick = static_cast<ScheduleSelector>(&Probe::tick);
const ScheduleSelector kTock = static_cast<ScheduleSelector>(&Probe::tock);

class Scheduler : public ::testing::Test {
protected:
    void TearDown() override
    {
        scheduler->release();
        for (Probe* p : owned)
            p->release();
    }
    /** A probe the test keeps a reference to. */
    Probe* probe(const char* name)
    {
        auto* p = new Probe(name, &journal);
        owned.push_back(p);
        return p;
    }
    /** A probe that only the scheduler will keep alive. */
    Probe* loose(const char* name) { return new Probe(name, &journal); }

    void step(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            scheduler->update(dt);
            ++journal.frame;
        }
    }
    bool has(const std::string& event) const
    {
        for (const auto& e : journal.events)
            if (e == event)
                return true;
        return false;
    }

    TSScheduler* scheduler = new TSScheduler();
    Journal journal;
    std::vector<Probe*> owned;
};

struct TimingCase {
    const char* label;
    float interval;
    unsigned int repeat;
    float delay;
    float dt;
    int frames;
    std::vector<int> fireFrames;
    std::vector<float> args;
    bool scheduledAfter;
};

TEST_F(Scheduler, TimerTimingFollowsIntervalDelayAndRepeat)
{
    const std::vector<TimingCase> cases = {
        // The first frame only starts a timer; interval 0 then fires every frame with dt.
        {"every frame", 0.0f, kRepeatForever, 0.0f, 0.125f, 4, {1, 2, 3}, {0.125f, 0.125f, 0.125f}, true},
        // Forever, interval 1 at 0.4 s frames: fires with 1.2, the overshoot is dropped.
        {"forever drops overshoot", 1.0f, kRepeatForever, 0.0f, 0.4f, 7, {3, 6}, {1.2f, 1.2f}, true},
        // repeat n gives n + 1 calls, then the timer removes itself.
        {"repeat 2", 0.5f, 2, 0.0f, 0.25f, 10, {2, 4, 6}, {0.5f, 0.5f, 0.5f}, false},
        // A delayed single call gets the whole time waited.
        {"delay once", 0.0f, 0, 1.0f, 0.25f, 8, {4}, {1.0f}, false},
        // The overshoot of the delay is carried into the first interval.
        {"delay carries overshoot", 0.5f, 1, 0.5f, 0.375f, 6, {2, 3}, {0.75f, 0.625f}, false},
        // A forever timer with a delay counts its first call but never removes itself.
        {"forever after delay", 0.25f, kRepeatForever, 0.5f, 0.25f, 5, {2, 3, 4}, {0.5f, 0.25f, 0.25f}, true},
        // A frame longer than the interval gives one call, no catch-up.
        {"no catch-up", 0.1f, 3, 0.0f, 1.0f, 3, {1, 2}, {1.0f, 1.0f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        journal = Journal();
        Probe* p = probe("p");
        scheduler->scheduleSelector(kTick, p, c.interval, c.repeat, c.delay, false);
        EXPECT_EQ(2u, p->retainCount());
        step(c.dt, c.frames);
        EXPECT_EQ(c.fireFrames, journal.fireFrames);
        ASSERT_EQ(c.args.size(), journal.args.size());
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_FLOAT_EQ(c.args[i], journal.args[i]);
        EXPECT_EQ(c.scheduledAfter ? 2u : 1u, p->retainCount());
        scheduler->unscheduleAllForTarget(p);
        EXPECT_EQ(1u, p->retainCount());
    }
}

TEST_F(Scheduler, UpdatesRunByPriorityThenTimers)
{
    Probe* a = probe("a5");
    Probe* b = probe("b-3");
    Probe* c = probe("c0");
    Probe* d = probe("d5");
    Probe* sys = probe("sys");
    Probe* e = probe("e0");
    Probe* f = probe("f-3");
    Probe* t = probe("t");
    scheduler->scheduleSelector(kTick, t, 0.0f, false);
    scheduler->scheduleUpdateForTarget(a, 5, false);
    scheduler->scheduleUpdateForTarget(b, -3, false);
    scheduler->scheduleUpdateForTarget(c, 0, false);
    scheduler->scheduleUpdateForTarget(d, 5, false);
    scheduler->scheduleUpdateForTarget(sys, kSchedulerPrioritySystem, false);
    scheduler->scheduleUpdateForTarget(e, 0, false);
    scheduler->scheduleUpdateForTarget(f, -3, false);
    step(0.5f, 2);
    const std::vector<std::string> frame = {"sys.update", "b-3.update", "f-3.update", "c0.update",
                                            "e0.update",  "a5.update",  "d5.update"};
    std::vector<std::string> expected = frame;
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.push_back("t.tick");
    EXPECT_EQ(expected, journal.events);
    EXPECT_FLOAT_EQ(0.5f, journal.args.front());
}

TEST_F(Scheduler, ReschedulingSameSelectorOnlyChangesInterval)
{
    Probe* p = probe("p");
    scheduler->scheduleSelector(kTick, p, 10.0f, 0, 0.0f, false);
    step(1.0f, 2); // started, then 1 s counted
    scheduler->scheduleSelector(kTick, p, 0.0f, kRepeatForever, 5.0f, false);
    step(1.0f);
    // Still the old timer (repeat 0, no delay, elapsed kept): one call, then gone.
    ASSERT_EQ(1u, journal.args.size());
    EXPECT_FLOAT_EQ(2.0f, journal.args[0]);
    EXPECT_EQ(1u, p->retainCount());
}

TEST_F(Scheduler, TimeScaleAppliesToUpdatesAndTimers)
{
    Probe* p = probe("p");
    scheduler->setTimeScale(0.5f);
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    step(0.25f, 2);
    EXPECT_EQ((std::vector<float>{0.125f, 0.125f, 0.125f}), journal.args);
}

TEST_F(Scheduler, PauseAndResumeActOnWholeTarget)
{
    Probe* p = probe("p");
    Probe* q = probe("q");
    scheduler->pauseTarget(p); // no entries yet: nothing to pause
    scheduler->pauseTarget(nullptr);
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    scheduler->scheduleSelector(kTick, q, 0.0f, true);  // the first timer gives the entry's state
    scheduler->scheduleSelector(kTock, q, 0.0f, false); // an existing entry keeps it
    step(0.125f, 2);
    EXPECT_EQ((std::vector<std::string>{"p.update", "p.update", "p.tick"}), journal.events);

    journal.events.clear();
    scheduler->pauseTarget(p);
    step(0.125f);
    EXPECT_TRUE(journal.events.empty());

    scheduler->resumeTarget(p);
    scheduler->resumeTarget(q);
    step(0.125f, 2);
    // q's timers start on their first unpaused step.
    EXPECT_EQ((std::vector<std::string>{"p.update", "p.tick", "p.update", "p.tick", "q.tick", "q.tock"}),
              journal.events);
}

TEST_F(Scheduler, UnscheduleWithMinPriorityKeepsLowerUpdates)
{
    Probe* neg = probe("neg");
    Probe* zero = probe("zero");
    Probe* pos1 = probe("pos1");
    Probe* pos9 = probe("pos9");
    Probe* timed = probe("timed");
    scheduler->scheduleUpdateForTarget(neg, -1, false);
    scheduler->scheduleUpdateForTarget(zero, 0, false);
    scheduler->scheduleUpdateForTarget(pos1, 1, false);
    scheduler->scheduleUpdateForTarget(pos9, 9, false);
    scheduler->scheduleUpdateForTarget(timed, -5, false);
    scheduler->scheduleSelector(kTick, timed, 0.0f, false);

    scheduler->unscheduleAllWithMinPriority(1);
    EXPECT_EQ(1u, pos1->retainCount());
    EXPECT_EQ(1u, pos9->retainCount());
    // Every target with timers is unscheduled as a whole, whatever the priority.
    EXPECT_EQ(1u, timed->retainCount());
    step(0.125f, 2);
    EXPECT_EQ((std::vector<std::string>{"neg.update", "zero.update", "neg.update", "zero.update"}),
              journal.events);

    scheduler->unscheduleAllWithMinPriority(0);
    EXPECT_EQ(2u, neg->retainCount());
    EXPECT_EQ(1u, zero->retainCount());
    scheduler->unscheduleAll();
    EXPECT_EQ(1u, neg->retainCount());
}

TEST_F(Scheduler, NullArgumentsAreIgnored)
{
    Probe* p = probe("p");
    scheduler->scheduleSelector(nullptr, p, 0.0f, false);
    scheduler->scheduleSelector(kTick, nullptr, 0.0f, false);
    scheduler->scheduleUpdateForTarget(nullptr, 0, false);
    scheduler->unscheduleSelector(nullptr, p);
    scheduler->unscheduleSelector(kTick, nullptr);
    scheduler->unscheduleSelector(kTick, p); // not scheduled
    scheduler->unscheduleUpdateForTarget(p);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->resumeTarget(p);
    step(0.125f);
    EXPECT_EQ(1u, p->retainCount());
    EXPECT_TRUE(journal.events.empty());
}

TEST_F(Scheduler, DestroyingSchedulerReleasesTargets)
{
    Probe* kept = probe("kept");
    scheduler->scheduleUpdateForTarget(kept, 0, false);
    scheduler->scheduleSelector(kTick, kept, 0.0f, false);
    Probe* onlyScheduled = loose("loose");
    scheduler->scheduleSelector(kTick, onlyScheduled, 0.0f, false);
    onlyScheduled->release();
    EXPECT_EQ(3u, kept->retainCount());
    scheduler->release();
    scheduler = new TSScheduler();
    EXPECT_EQ(1u, kept->retainCount());
    EXPECT_TRUE(has("loose~"));
}

// A timer ending itself leaves the scheduler that runs it, whichever that is.
TEST_F(Scheduler, FinishedTimerLeavesItsOwnScheduler)
{
    auto* other = new TSScheduler();
    Probe* p = probe("p");
    other->scheduleSelector(kTick, p, 0.0f, 0, 0.0f, false);
    scheduler->scheduleSelector(kTick, p, 0.0f, kRepeatForever, 0.0f, false);
    EXPECT_EQ(3u, p->retainCount());
    other->update(0.125f);
    other->update(0.125f);
    EXPECT_EQ(2u, p->retainCount()); // gone from its own scheduler only
    step(0.125f, 2);
    EXPECT_EQ(2u, journal.fireFrames.size()); // 1 from `other`, 1 from `scheduler`
    other->release();
}

// ---- Changes made by callbacks while the scheduler runs ----

TEST_F(Scheduler, TimerUnschedulingItselfFinishesAndNextTimerStillRuns)
{
    Probe* p = probe("p");
    p->onTick = [&] { scheduler->unscheduleSelector(kTick, p); };
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    scheduler->scheduleSelector(kTock, p, 0.0f, false);
    step(0.125f, 3);
    EXPECT_TRUE(p->ticked);
    EXPECT_EQ((std::vector<std::string>{"p.tick", "p.tock", "p.tock"}), journal.events);
}

TEST_F(Scheduler, TimerUnschedulingWholeTargetKeepsItAliveUntilItsTurnEnds)
{
    Probe* p = loose("p");
    p->onTick = [&] { scheduler->unscheduleAllForTarget(p); };
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(kTick, p, 0.0f, false);
    scheduler->scheduleSelector(kTock, p, 0.0f, false);
    p->release(); // only the scheduler keeps it now
    step(0.125f);
    EXPECT_FALSE(has("p~"));
    step(0.125f);
    // Its update ran, its tick finished (ASan checks the touch after), its tock
    // did not run, and it died at the end of the frame.
    EXPECT_EQ((std::vector<std::string>{"p.update", "p.update", "p.tick", "p~"}), journal.events);
}

TEST_F(Scheduler, UpdateUnschedulingItselfDiesAtEndOfFrame)
{
    Probe* p = loose("p");
    Probe* after = probe("after");
    p->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(p);
        journal.events.push_back("p.still-alive");
    };
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleUpdateForTarget(after, 0, false);
    p->release();
    step(0.125f, 2);
    EXPECT_EQ((std::vector<std::string>{"p.update", "p.still-alive", "after.update", "p~", "after.update"}),
              journal.events);
}

TEST_F(Scheduler, UnscheduledUpdateIsSkippedAndCanBeRevivedInSameFrame)
{
    struct Case {
        const char* label;
        bool reschedule;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"skipped then removed", false, {"a.update", "a.update"}},
        {"revived", true, {"a.update", "b.update", "a.update", "b.update"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        journal = Journal();
        Probe* a = probe("a");
        Probe* b = probe("b");
        bool first = true;
        a->onUpdate = [&] {
            if (!first)
                return;
            first = false;
            scheduler->unscheduleUpdateForTarget(b);
            if (c.reschedule)
                scheduler->scheduleUpdateForTarget(b, 0, false);
        };
        scheduler->scheduleUpdateForTarget(a, -1, false);
        scheduler->scheduleUpdateForTarget(b, 0, false);
        step(0.125f, 2);
        EXPECT_EQ(c.expected, journal.events);
        EXPECT_EQ(c.reschedule ? 2u : 1u, b->retainCount());
        scheduler->unscheduleAll();
    }
}

TEST_F(Scheduler, CallbacksRemovingOtherTargetsTimers)
{
    struct Case {
        const char* label;
        bool victimFirst; // victim's entry before or after the remover's in table order
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"later entry never runs", false, {"r.tick", "v~", "r.tick"}},
        {"earlier entry ran this frame", true, {"v.tick", "r.tick", "v~", "r.tick"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        journal = Journal();
        Probe* r = probe("r");
        Probe* v = loose("v");
        r->onTick = [&] { scheduler->unscheduleAllForTarget(v); };
        if (c.victimFirst)
            scheduler->scheduleSelector(kTick, v, 0.0f, false);
        scheduler->scheduleSelector(kTick, r, 0.0f, false);
        if (!c.victimFirst)
            scheduler->scheduleSelector(kTick, v, 0.0f, false);
        v->release();
        step(0.125f, 3);
        EXPECT_EQ(c.expected, journal.events);
        scheduler->unscheduleAll();
    }
}

// A target that dies at the end of its turn may take the next entry of the
// walk with it (its destructor unschedules another target).
TEST_F(Scheduler, DyingTargetRemovingNextEntryKeepsWalkValid)
{
    Probe* dying = loose("dying");
    Probe* next = loose("next");
    Probe* last = probe("last");
    dying->onTick = [&] { scheduler->unscheduleAllForTarget(dying); };
    dying->onDestroy = [&] { scheduler->unscheduleAllForTarget(next); };
    scheduler->scheduleSelector(kTick, dying, 0.0f, false);
    scheduler->scheduleSelector(kTick, next, 0.0f, false);
    scheduler->scheduleSelector(kTick, last, 0.0f, false);
    dying->release();
    next->release();
    step(0.125f, 3);
    EXPECT_EQ((std::vector<std::string>{"dying.tick", "dying~", "next~", "last.tick", "last.tick"}),
              journal.events);
}

// A finished timer whose callback replaced itself must not remove its successor.
TEST_F(Scheduler, FinishedTimerReplacedInItsCallbackKeepsReplacement)
{
    Probe* p = probe("p");
    bool replaced = false;
    p->onTick = [&] {
        if (replaced)
            return;
        replaced = true;
        scheduler->unscheduleSelector(kTick, p);
        scheduler->scheduleSelector(kTick, p, 0.0f, kRepeatForever, 0.0f, false);
    };
    scheduler->scheduleSelector(kTick, p, 0.0f, 0, 0.0f, false);
    step(0.125f, 4);
    // Replacement starts in the same frame (appended to the running entry) and then fires.
    EXPECT_EQ((std::vector<int>{1, 2, 3}), journal.fireFrames);
    EXPECT_EQ(2u, p->retainCount());
}

TEST_F(Scheduler, UnscheduleAllFromCallbackStopsEverything)
{
    Probe* a = loose("a");
    Probe* b = loose("b");
    Probe* c = loose("c");
    a->onTick = [&] { scheduler->unscheduleAll(); };
    scheduler->scheduleUpdateForTarget(b, 1, false);
    scheduler->scheduleUpdateForTarget(c, 2, false);
    scheduler->scheduleSelector(kTick, a, 0.0f, false);
    scheduler->scheduleSelector(kTick, b, 0.0f, false);
    a->release();
    b->release();
    c->release();
    step(0.125f, 3);
    // Frame 1: b and c update, a's tick unschedules all; b's timer never runs.
    // The targets are released at the end of that frame.
    EXPECT_EQ(
        (std::vector<std::string>{"b.update", "c.update", "b.update", "c.update", "a.tick", "a~", "b~", "c~"}),
        journal.events);
}

} // namespace
