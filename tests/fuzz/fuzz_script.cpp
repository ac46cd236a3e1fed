// Script reader: any bytes are read without crashing; what reads is a list
// of commands whose frames never decrease and whose values are usable.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/Script.h"

namespace {

/** Counts what a script asks for, checking each request. */
class CheckingTarget : public ScriptTarget {
public:
    void scriptTouch(TouchPhase, float x, float y) override
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            std::abort();
    }
    void scriptSetActive(bool) override {}
    void scriptQuit() override {}
    void scriptScreenshot(const std::string& path) override
    {
        if (path.empty() || path.find('\n') != std::string::npos)
            std::abort();
    }
    void scriptKeyBack() override {}
    void scriptAlert(int button) override
    {
        if (button < 0)
            std::abort();
    }
    bool scriptAwait(const ScriptCommand& command) override
    {
        if (command.service.empty() || command.event.empty() || command.count == 0)
            std::abort();
        // Each await holds once before its lines come.
        m_held = !m_held;
        return !m_held;
    }

private:
    bool m_held = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!Script::parse(text, commands, &error)) {
        if (error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    int lastLine = 0;
    unsigned long lastFrame = 0;
    for (const ScriptCommand& command : commands) {
        if (command.line <= lastLine || command.frame < lastFrame)
            std::abort();
        lastLine = command.line;
        lastFrame = command.frame;
    }
    Script script;
    script.setCommands(commands);
    CheckingTarget target;
    for (unsigned long frame = 0; frame <= lastFrame + 1 && frame < 10000; ++frame) {
        // A held frame goes on at the next call with the same frame.
        for (size_t holds = 0; !script.runFrame(frame, target); ++holds)
            if (holds > commands.size())
                std::abort();
    }
    return 0;
}
