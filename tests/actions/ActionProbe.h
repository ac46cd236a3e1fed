#ifndef TESSERA_TESTS_ACTIONS_ACTIONPROBE_H
#define TESSERA_TESTS_ACTIONS_ACTIONPROBE_H

// Actions that write what happens to them into a shared log, for timing tests.

#include <cstdio>
#include <string>
#include <vector>

#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"

using EventLog = std::vector<std::string>;

inline std::string timeText(float t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t));
    return text;
}

/** An interval action logging "name start", "name <t>", "name stop" and "name deleted". */
class ProbeInterval : public tessera::TSActionInterval {
public:
    static ProbeInterval* create(const char* name, float duration, EventLog* log)
    {
        auto* probe = new ProbeInterval();
        probe->m_name = name;
        probe->m_log = log;
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }
    ~ProbeInterval() override { add("deleted"); }

    void startWithTarget(tessera::TSNode* target) override
    {
        add("start");
        TSActionInterval::startWithTarget(target);
    }
    void update(float t) override { add(timeText(t)); }
    void stop() override
    {
        add("stop");
        TSActionInterval::stop();
    }
    /** Plays backwards under the name "~name". */
    TSFiniteTimeAction* reverse() override { return create(("~" + m_name).c_str(), m_duration, m_log); }
    TSObject* copyWithZone(tessera::CopyZone* zone) override
    {
        tessera::CopyZone scratch;
        auto* copy = tessera::tsActionCopyTarget<ProbeInterval>(zone, scratch);
        TSActionInterval::copyWithZone(zone);
        copy->m_name = m_name + "'";
        copy->m_log = m_log;
        return copy;
    }
    const std::string& name() const { return m_name; }

private:
    void add(const std::string& what)
    {
        if (m_log)
            m_log->push_back(m_name + " " + what);
    }
    std::string m_name;
    EventLog* m_log = nullptr;
};

/** A plain object whose member functions serve as action call-backs. */
class CallbackTarget : public tessera::TSObject {
public:
    explicit CallbackTarget(EventLog* log, std::string name = "cb") : m_log(log), m_name(std::move(name)) {}
    ~CallbackTarget() override
    {
        if (m_log)
            m_log->push_back(m_name + " deleted");
    }
    void call() { m_log->push_back(m_name + " called"); }
    void callWithNode(tessera::TSNode* node)
    {
        m_log->push_back(m_name + " called");
        lastNode = node;
    }
    tessera::TSNode* lastNode = nullptr;

private:
    EventLog* m_log;
    std::string m_name;
};

inline tessera::TSCallFunc* callFunc(CallbackTarget* target)
{
    return tessera::TSCallFunc::create(target, static_cast<tessera::CallFuncSelector>(&CallbackTarget::call));
}

/**
 * Drives an action the way the action manager does: starts it on `target`,
 * steps it with each delta and stops it once it reports done. Returns
 * `isDone` after each step.
 */
inline std::vector<bool> runSteps(tessera::TSAction* action, const std::vector<float>& deltas,
                                  tessera::TSNode* target = nullptr)
{
    std::vector<bool> done;
    action->startWithTarget(target);
    for (float dt : deltas) {
        action->step(dt);
        done.push_back(action->isDone());
        if (done.back()) {
            action->stop();
            break;
        }
    }
    return done;
}

#endif
