/*
 * Provides a reference-counted object that appends its name to a caller's vector when it is
 * destroyed, so a test can check when objects die and in what order.
 */
#ifndef TESSERA_TESTS_TRACKEDOBJECT_H
#define TESSERA_TESTS_TRACKEDOBJECT_H

#include <string>
#include <vector>

#include "base/TSObject.h"

// An object that logs its destruction, for lifetime tests.
class TrackedObject : public tessera::TSObject {
public:
    explicit TrackedObject(std::string name, std::vector<std::string>* log = nullptr)
        : m_name(std::move(name)), m_log(log) {}
    ~TrackedObject() override
    {
        if (m_log)
            m_log->push_back(m_name);
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

#endif
