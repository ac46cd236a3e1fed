// A display that takes the connection and never answers it (a stopped or
// frozen server, a stuck forward): the launch waits for its answer a few
// seconds at most, its tries included, and then ends with exit status 2 as
// for a display nobody is at; a program refused its folder does not wait on
// it to show its box, and ends with status 4; a quit signal ends the wait at
// once. A display that freezes later in the launch, once it has answered
// (SDL's video start, the window's opening, its GL context: the freeze
// library stops the server just before), is given the same few seconds,
// and a quit signal ends the launch at once there too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "GameProgram.h"

// Last: X's headers define macros with everyday names.
#include "DisplayTestSupport.h"

namespace {

using tessera_test::Outcome;
using tessera_test::value;

class DisplayAnswer : public tessera_test::GameProgramTest {
protected:
    DisplayAnswer()
    {
        headless = false;
        // Far above the wait's bound: a run that reaches it hangs.
        runLimit = std::chrono::seconds(60);
    }
};

} // namespace

TEST_F(DisplayAnswer, ADisplayThatNeverAnswersEndsTheLaunchOrTheRefusalWithinSeconds)
{
    displaytest::SilentDisplay silent;
    ASSERT_FALSE(silent.name().empty()) << "no display number free";
    // A server that stops answering once it is up.
    displaytest::VirtualDisplay stopped(folder, "640x480x24");
    if (stopped.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    stopped.signal(SIGSTOP);

    const std::string data = folder / "data/";
    const struct {
        const char* what;
        std::string display;
        bool inUse; // another program holds the folder
        int status;
    } cases[] = {
        {"a socket that never answers", silent.name(), false, 2},
        {"a stopped server", stopped.name(), false, 2},
        {"a socket that never answers, the folder in use", silent.name(), true, 4},
        {"a stopped server, the folder in use", stopped.name(), true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data + "platform");
        int lock = -1;
        if (c.inUse) {
            lock = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        const auto began = std::chrono::steady_clock::now();
        const Outcome run = this->run({}, {{"DISPLAY", c.display}, {"SDL_VIDEODRIVER", ""}});
        const auto took = std::chrono::steady_clock::now() - began;
        if (lock >= 0)
            ::close(lock);
        EXPECT_EQ(run.status, c.status) << run.err;
        // A few seconds' bound, and the program's own start on a loaded machine.
        EXPECT_LT(took, std::chrono::seconds(30));
        if (run.journal.empty()) {
            ADD_FAILURE() << "no journal";
            continue;
        }
        const std::string reason = "the display (DISPLAY=" + c.display + ") cannot be reached";
        if (c.inUse) {
            EXPECT_NE(run.err.find("already running"), std::string::npos) << run.err;
            EXPECT_EQ(run.events("app", {"folder_in_use"}).size(), 1u) << run.journalText;
            const Journal::Entry& box = run.line("app", "message_box");
            EXPECT_EQ(value(box, "shown"), "false");
            EXPECT_EQ(value(box, "error").rfind(reason, 0), 0u) << value(box, "error");
        } else {
            EXPECT_NE(run.err.find("cannot start: cannot open the GL window: " + reason), std::string::npos)
                << run.err;
            EXPECT_EQ(value(run.line("app", "launch_failed"), "step"), "gl_view");
            EXPECT_TRUE(run.lines("game", "launch").empty());
        }
        EXPECT_EQ(run.trace().back(), "app exit");
        EXPECT_EQ(value(run.journal.back(), "status"), std::to_string(c.status));
    }

    // A quit signal while the launch waits ends it at once. A display of
    // its own: the one above still holds the connections of the runs before.
    std::filesystem::remove_all(data);
    displaytest::SilentDisplay waitedOn;
    const pid_t pid = start({}, {{"DISPLAY", waitedOn.name()}, {"SDL_VIDEODRIVER", ""}});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(waitedOn.awaitClient(std::chrono::seconds(60)));
    kill(pid, SIGTERM);
    const Outcome stoppedLaunch = finish(pid);
    EXPECT_EQ(stoppedLaunch.status, 2) << stoppedLaunch.err;
    EXPECT_NE(stoppedLaunch.err.find("cannot be reached: a quit signal ended the wait for it"), std::string::npos)
        << stoppedLaunch.err;
    EXPECT_EQ(value(stoppedLaunch.line("app", "launch_failed"), "step"), "gl_view");
    EXPECT_EQ(stoppedLaunch.journal.empty() ? "" : stoppedLaunch.trace().back(), "app exit");
}

TEST_F(DisplayAnswer, ADisplayThatFreezesLaterInTheLaunchEndsItWithinSecondsAndTheFolderIsFreed)
{
    const std::string data = folder / "data/";
    const struct {
        const char* before; // the SDL call the server stops before
        int signal;         // sent a second after it stopped; 0: none
        const char* call;   // the call on the display that waits
        bool launched;      // the game has launched: its quit's save first
        int status;
    } cases[] = {
        {"SDL_InitSubSystem", SIGTERM, "starting SDL's video", false, 2},
        {"SDL_CreateWindow", SIGTERM, "opening the window", false, 2},
        {"SDL_GL_CreateContext", SIGHUP, "making the GL context", false, 2},
        {"SDL_CreateWindow", 0, "opening the window", false, 2},
        {"SDL_GL_SwapWindow", SIGTERM, "presenting a frame", true, 0},
        {"SDL_GL_SwapWindow", 0, "presenting a frame", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.signal));
        std::filesystem::remove_all(data);
        displaytest::VirtualDisplay display(folder, "1024x768x24");
        if (display.name().empty())
            GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
        headless = false;
        drawEveryFrame = true;
        std::map<std::string, std::string> environment = tessera_test::preloading(TESSERA_DISPLAY_FREEZE_SHIM);
        environment.insert({{"DISPLAY", display.name()},
                            {"SDL_VIDEODRIVER", "x11"},
                            {"TESSERA_FREEZE_SERVER", std::to_string(display.pid())},
                            {"TESSERA_FREEZE_BEFORE", c.before}});
        const pid_t pid = start({}, environment);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(display.awaitStopped(std::chrono::minutes(1)));
        auto asked = std::chrono::steady_clock::now();
        if (c.signal) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            asked = std::chrono::steady_clock::now();
            kill(pid, c.signal);
        }
        const Outcome run = finish(pid);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15));
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string why = c.signal ? "a quit signal ended the wait for it" : "it did not answer within 5 s";
        const std::string said =
            "the display (DISPLAY=" + display.name() + ") cannot be reached: " + why + " (" + c.call + ")";
        if (c.launched) {
            // The quit's save, from the launch's state, and the end by it.
            EXPECT_EQ(run.events("app", {"quit"}),
                      std::vector<std::string>{c.signal ? "quit reason=signal" : "quit reason=display_silent"})
                << run.journalText;
            const auto saves = run.lines("game", "save");
            EXPECT_EQ(saves.empty() ? "" : value(*saves.back(), "saved"), "true") << run.journalText;
        } else {
            EXPECT_EQ(value(run.line("app", "launch_failed"), "reason"), said) << run.journalText;
            EXPECT_TRUE(run.lines("game", "launch").empty());
        }
        if (c.status == 2) {
            EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        }
        ASSERT_FALSE(run.journal.empty());
        EXPECT_EQ(run.journal.back().service + " " + run.journal.back().event, "app exit") << run.journalText;
        EXPECT_EQ(value(run.journal.back(), "status"), std::to_string(c.status));

        // The folder went with the process: the next launch plays on it.
        headless = true;
        drawEveryFrame = false;
        const Outcome next = this->run({"--frames", "3"});
        EXPECT_EQ(next.status, 0) << next.err;
    }
}
