// File faults in runs of the game program: the environment that preloads
// the fault library (fixtures/fileFaultShim.c) watching a writable folder,
// and the reading of what it logged.
#ifndef TESSERA_TESTS_CLASSES_FILEFAULTSUPPORT_H
#define TESSERA_TESTS_CLASSES_FILEFAULTSUPPORT_H

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace filefaults {

/**
 * The environment of a program whose calls that change files in `writable`
 * (ending with '/'; its platform folder, the journal's, left alone) meet
 * faults: `mode` log, fail, full, kill or space, at the call `at` (or with
 * `at` bytes of space), the log written to `log`.
 */
inline std::map<std::string, std::string> environment(const std::string& writable, const std::string& mode,
                                                      long long at, const std::string& log = "")
{
    std::map<std::string, std::string> variables = tessera_test::preloading(TESSERA_FILE_FAULT_SHIM);
    variables.insert({
        {"TESSERA_FAULT_FOLDER", writable},
        {"TESSERA_FAULT_EXCLUDE", writable + "platform"},
        {"TESSERA_FAULT_MODE", mode},
        {"TESSERA_FAULT_AT", std::to_string(at)},
        {"TESSERA_FAULT_SPACE", std::to_string(at)},
    });
    if (!log.empty())
        variables["TESSERA_FAULT_LOG"] = log;
    return variables;
}

/** One call the library logged: its number, what it was and its path. */
struct Event {
    long number = 0;
    std::string call;
    std::string path;
};

inline std::vector<Event> readLog(const std::string& log)
{
    std::vector<Event> events;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Event event;
        fields >> event.number >> event.call;
        std::getline(fields >> std::ws, event.path);
        events.push_back(event);
    }
    return events;
}

} // namespace filefaults

#endif
