#include "actions/TSActionInterval.h"

#include <cfloat>
#include <cmath>

#include "actions/TSActionInstant.h"
#include "core/TSArray.h"

namespace tessera {

namespace {

// A stored duration is never 0: normalised times divide by it.
float nonZeroDuration(float duration)
{
    return duration == 0.0f ? FLT_EPSILON : duration;
}

// A deep copy of an inner action, owned by the current autorelease pool.
template <class T>
T* autoreleasedCopy(T* action)
{
    return static_cast<T*>(action->copy()->autorelease());
}

// Replaces a retained action pointer, retaining the new one first.
template <class T>
void assignRetained(T*& slot, T* action)
{
    TS_SAFE_RETAIN(action);
    TS_SAFE_RELEASE(slot);
    slot = action;
}

// A new action set up by its initialiser `init`, owned by the current
// autorelease pool.
template <class T, class Init, class... Args>
T* createAutoreleased(Init init, Args... args)
{
    auto* action = new T();
    (action->*init)(args...);
    action->autorelease();
    return action;
}

// The elements of an array folded from the left into nested pairs made by
// T::createWithTwoActions; one element is paired with an ExtraAction; null
// for a missing or empty array.
template <class T>
T* foldIntoPairs(TSArray* actions)
{
    if (!actions || actions->count() == 0)
        return nullptr;
    const unsigned int count = actions->count();
    auto* first = static_cast<TSFiniteTimeAction*>(actions->objectAtIndex(0));
    if (count == 1)
        return T::createWithTwoActions(first, ExtraAction::create());
    TSFiniteTimeAction* result = first;
    for (unsigned int i = 1; i < count; ++i)
        result = T::createWithTwoActions(result, static_cast<TSFiniteTimeAction*>(actions->objectAtIndex(i)));
    return static_cast<T*>(result);
}

} // namespace

// ---------------------------------------------------------------------------
// TSActionInterval

TSActionInterval::TSActionInterval() : m_elapsed(0.0f), m_firstTick(true) {}

bool TSActionInterval::initWithDuration(float duration)
{
    m_duration = nonZeroDuration(duration);
    m_elapsed = 0.0f;
    m_firstTick = true;
    return true;
}

TSObject* TSActionInterval::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSActionInterval* copy = tsActionCopyTarget<TSActionInterval>(zone, scratch);
    TSFiniteTimeAction::copyWithZone(zone);
    copy->initWithDuration(m_duration);
    return copy;
}

bool TSActionInterval::isDone()
{
    return m_elapsed >= m_duration;
}

void TSActionInterval::startWithTarget(TSNode* target)
{
    TSFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0f;
    m_firstTick = true;
}

void TSActionInterval::step(float dt)
{
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0.0f;
    } else {
        m_elapsed += dt;
    }
    float t = m_elapsed / (m_duration > FLT_EPSILON ? m_duration : FLT_EPSILON);
    if (!(t < 1.0f))
        t = 1.0f; // also catches NaN
    else if (t <= 0.0f)
        t = 0.0f;
    update(t);
}

TSFiniteTimeAction* TSActionInterval::reverse()
{
    return nullptr;
}

// ---------------------------------------------------------------------------
// TSSequence

TSSequence::TSSequence() : m_actions{nullptr, nullptr}, m_split(0.0f), m_last(-1) {}

TSSequence::~TSSequence()
{
    TS_SAFE_RELEASE(m_actions[0]);
    TS_SAFE_RELEASE(m_actions[1]);
}

TSSequence* TSSequence::createWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two)
{
    return createAutoreleased<TSSequence>(&TSSequence::initWithTwoActions, one, two);
}

TSSequence* TSSequence::createWithList(TSFiniteTimeAction* const* actions, unsigned int count)
{
    if (count == 0 || !actions[0])
        return nullptr;
    if (count == 1 || !actions[1])
        return createWithTwoActions(actions[0], ExtraAction::create());
    TSFiniteTimeAction* result = actions[0];
    for (unsigned int i = 1; i < count && actions[i]; ++i)
        result = createWithTwoActions(result, actions[i]);
    return static_cast<TSSequence*>(result);
}

TSSequence* TSSequence::create(TSArray* actions)
{
    return foldIntoPairs<TSSequence>(actions);
}

bool TSSequence::initWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two)
{
    initWithDuration(one->getDuration() + two->getDuration());
    assignRetained(m_actions[0], one);
    assignRetained(m_actions[1], two);
    return true;
}

TSObject* TSSequence::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSSequence* copy = tsActionCopyTarget<TSSequence>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithTwoActions(autoreleasedCopy(m_actions[0]), autoreleasedCopy(m_actions[1]));
    return copy;
}

void TSSequence::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    m_split = m_actions[0]->getDuration() / m_duration;
    m_last = -1;
}

void TSSequence::stop()
{
    if (m_last != -1)
        m_actions[m_last]->stop();
    TSActionInterval::stop();
}

void TSSequence::update(float t)
{
    int found = 0;
    float localTime = 0.0f;

    if (t < m_split) {
        localTime = m_split != 0.0f ? t / m_split : 1.0f;
        if (m_last == 1) {
            // Time went backwards (a reversed sequence): undo the second part.
            m_actions[1]->update(0.0f);
            m_actions[1]->stop();
        }
    } else {
        found = 1;
        localTime = m_split == 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);
        if (m_last == -1) {
            // The first part was jumped over: run it to its end all the same.
            m_actions[0]->startWithTarget(m_target);
            m_actions[0]->update(1.0f);
            m_actions[0]->stop();
        } else if (m_last == 0) {
            m_actions[0]->update(1.0f);
            m_actions[0]->stop();
        }
    }

    // A finished part (an instant one is finished at once) runs only once.
    if (found == m_last && m_actions[found]->isDone())
        return;
    if (found != m_last)
        m_actions[found]->startWithTarget(m_target);
    m_actions[found]->update(localTime);
    m_last = found;
}

TSFiniteTimeAction* TSSequence::reverse()
{
    return createWithTwoActions(m_actions[1]->reverse(), m_actions[0]->reverse());
}

// ---------------------------------------------------------------------------
// TSRepeat

TSRepeat::TSRepeat() : m_times(0), m_total(0), m_actionInstant(false), m_innerAction(nullptr) {}

TSRepeat::~TSRepeat()
{
    TS_SAFE_RELEASE(m_innerAction);
}

TSRepeat* TSRepeat::create(TSFiniteTimeAction* action, unsigned int times)
{
    return createAutoreleased<TSRepeat>(&TSRepeat::initWithAction, action, times);
}

bool TSRepeat::initWithAction(TSFiniteTimeAction* action, unsigned int times)
{
    initWithDuration(static_cast<float>(times) * action->getDuration());
    m_times = times;
    assignRetained(m_innerAction, action);
    m_actionInstant = dynamic_cast<TSActionInstant*>(action) != nullptr;
    m_total = 0;
    return true;
}

TSObject* TSRepeat::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSRepeat* copy = tsActionCopyTarget<TSRepeat>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithAction(autoreleasedCopy(m_innerAction), m_times);
    return copy;
}

void TSRepeat::startWithTarget(TSNode* target)
{
    m_total = 0;
    TSActionInterval::startWithTarget(target);
    if (m_times > 0)
        m_innerAction->startWithTarget(target);
}

void TSRepeat::stop()
{
    // After the last repetition the inner action has been stopped already.
    if (m_total < m_times)
        m_innerAction->stop();
    TSActionInterval::stop();
}

void TSRepeat::update(float t)
{
    // Repetition k (0-based) ends at t = (k + 1) / times. Which repetitions have
    // ended is decided from the count, so the last one always ends at t = 1.
    double progress = static_cast<double>(m_times);
    unsigned int reached = m_times;
    if (t < 1.0f) {
        progress = t > 0.0f ? static_cast<double>(t) * m_times : 0.0;
        const double whole = std::floor(progress);
        if (whole < static_cast<double>(m_times))
            reached = static_cast<unsigned int>(whole);
    }

    // A long frame may end several repetitions.
    while (m_total < reached) {
        m_innerAction->update(1.0f);
        m_innerAction->stop();
        ++m_total;
        if (m_total < m_times)
            m_innerAction->startWithTarget(m_target);
    }

    // An instant action acts only when its repetition ends; a finished repeat
    // has nothing left to drive.
    if (m_actionInstant || m_total >= m_times)
        return;
    m_innerAction->update(static_cast<float>(progress - std::floor(progress)));
}

bool TSRepeat::isDone()
{
    return m_total == m_times;
}

TSFiniteTimeAction* TSRepeat::reverse()
{
    return create(m_innerAction->reverse(), m_times);
}

// ---------------------------------------------------------------------------
// TSRepeatForever

TSRepeatForever::TSRepeatForever() : m_innerAction(nullptr) {}

TSRepeatForever::~TSRepeatForever()
{
    TS_SAFE_RELEASE(m_innerAction);
}

TSRepeatForever* TSRepeatForever::create(TSActionInterval* action)
{
    return createAutoreleased<TSRepeatForever>(&TSRepeatForever::initWithAction, action);
}

bool TSRepeatForever::initWithAction(TSActionInterval* action)
{
    assignRetained(m_innerAction, action);
    return true;
}

TSObject* TSRepeatForever::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSRepeatForever* copy = tsActionCopyTarget<TSRepeatForever>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithAction(autoreleasedCopy(m_innerAction));
    return copy;
}

void TSRepeatForever::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

void TSRepeatForever::step(float dt)
{
    m_innerAction->step(dt);
    if (m_innerAction->isDone()) {
        // Carry the time past the end into the next run.
        const float overshoot = m_innerAction->getElapsed() - m_innerAction->getDuration();
        m_innerAction->startWithTarget(m_target);
        m_innerAction->step(0.0f);
        m_innerAction->step(overshoot);
    }
}

bool TSRepeatForever::isDone()
{
    return false;
}

TSFiniteTimeAction* TSRepeatForever::reverse()
{
    return create(static_cast<TSActionInterval*>(m_innerAction->reverse()));
}

// ---------------------------------------------------------------------------
// TSSpawn

TSSpawn::TSSpawn() : m_one(nullptr), m_two(nullptr) {}

TSSpawn::~TSSpawn()
{
    TS_SAFE_RELEASE(m_one);
    TS_SAFE_RELEASE(m_two);
}

TSSpawn* TSSpawn::createWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two)
{
    return createAutoreleased<TSSpawn>(&TSSpawn::initWithTwoActions, one, two);
}

TSSpawn* TSSpawn::create(TSArray* actions)
{
    return foldIntoPairs<TSSpawn>(actions);
}

bool TSSpawn::initWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two)
{
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    initWithDuration(d1 > d2 ? d1 : d2);

    // Both parts share the spawn's normalised time: pad the shorter one.
    if (d1 > d2)
        two = TSSequence::createWithTwoActions(two, TSDelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = TSSequence::createWithTwoActions(one, TSDelayTime::create(d2 - d1));

    assignRetained(m_one, one);
    assignRetained(m_two, two);
    return true;
}

TSObject* TSSpawn::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSSpawn* copy = tsActionCopyTarget<TSSpawn>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithTwoActions(autoreleasedCopy(m_one), autoreleasedCopy(m_two));
    return copy;
}

void TSSpawn::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    m_one->startWithTarget(target);
    m_two->startWithTarget(target);
}

void TSSpawn::stop()
{
    m_one->stop();
    m_two->stop();
    TSActionInterval::stop();
}

void TSSpawn::update(float t)
{
    if (m_one)
        m_one->update(t);
    if (m_two)
        m_two->update(t);
}

TSFiniteTimeAction* TSSpawn::reverse()
{
    return createWithTwoActions(m_one->reverse(), m_two->reverse());
}

// ---------------------------------------------------------------------------
// TSDelayTime

TSDelayTime* TSDelayTime::create(float duration)
{
    return createAutoreleased<TSDelayTime>(&TSDelayTime::initWithDuration, duration);
}

TSObject* TSDelayTime::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSDelayTime* copy = tsActionCopyTarget<TSDelayTime>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    return copy;
}

void TSDelayTime::update(float) {}

TSFiniteTimeAction* TSDelayTime::reverse()
{
    return create(m_duration);
}

// ---------------------------------------------------------------------------
// TSReverseTime

TSReverseTime::TSReverseTime() : m_other(nullptr) {}

TSReverseTime::~TSReverseTime()
{
    TS_SAFE_RELEASE(m_other);
}

TSReverseTime* TSReverseTime::create(TSFiniteTimeAction* action)
{
    return createAutoreleased<TSReverseTime>(&TSReverseTime::initWithAction, action);
}

bool TSReverseTime::initWithAction(TSFiniteTimeAction* action)
{
    initWithDuration(action->getDuration());
    assignRetained(m_other, action);
    return true;
}

TSObject* TSReverseTime::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSReverseTime* copy = tsActionCopyTarget<TSReverseTime>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithAction(autoreleasedCopy(m_other));
    return copy;
}

void TSReverseTime::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    m_other->startWithTarget(target);
}

void TSReverseTime::stop()
{
    m_other->stop();
    TSActionInterval::stop();
}

void TSReverseTime::update(float t)
{
    if (m_other)
        m_other->update(1.0f - t);
}

TSFiniteTimeAction* TSReverseTime::reverse()
{
    return autoreleasedCopy(m_other);
}

} // namespace tessera
