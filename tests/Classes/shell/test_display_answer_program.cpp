// A display that takes the connection and never answers it (a stopped or
// frozen server, a stuck forward): the launch waits for its answer a few
// seconds at most, its tries included, and then ends with exit status 2 as
// for a display nobody is at; a program refused its folder does not wait on
// it to show its box, and ends with status 4; a quit signal ends the wait at
// once. A display that freezes later in the launch, once it has answered
// (SDL's video start, the window's opening, its GL context: the stall
// library stops the server just before), is given the same few seconds of
// silence, and a quit signal ends the launch at once there too; one that
// ends there ends the launch with its reason. A launch whose own work is
// slow (the stall library keeps it busy, or a processor quota holds it) is
// waited for as long as the display answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
        std::map<std::string, std::string> environment = tessera_test::preloading(TESSERA_LAUNCH_STALL_SHIM);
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

namespace {

/** Waits until the file at `path` stands, `limit` at most; false when it does not. */
bool awaitFile(const std::string& path, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/** What stands in the writable folder `data` beside the journal's folder and the lock file. */
std::vector<std::string> writtenBesideTheJournal(const std::string& data)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data, error)) {
        const std::string name = entry.path().filename();
        if (name != "platform" && name != "tessera-stars.lock")
            names.push_back(name);
    }
    return names;
}

} // namespace

TEST_F(DisplayAnswer, ALaunchWhoseOwnWorkIsSlowPlaysAsLongAsTheDisplayAnswers)
{
    // The program's own calls made slow (a slow GPU driver, a first shader
    // compile, a swapping machine): a processor kept busy for 8 s before
    // the window's opening, its GL context or the first frame's present.
    // Headless there is no display to wait on; in a window the display
    // answers all along: the launch plays to its script's quit.
    displaytest::VirtualDisplay display(folder, "1024x768x24");
    const std::string data = folder / "data/";
    const std::string quit = script("quit.txt", "3 quit\n");
    drawEveryFrame = true; // every frame presented
    for (const bool inWindow : {false, true}) {
        if (inWindow && display.name().empty()) {
            std::printf("skipped in a window: Xvfb cannot be started: %s\n", folder.read("xvfb.txt").c_str());
            continue;
        }
        for (const char* call : {"SDL_CreateWindow", "SDL_GL_CreateContext", "SDL_GL_SwapWindow"}) {
            SCOPED_TRACE(std::string(inWindow ? "in a window, " : "headless, ") + call + " slow");
            std::filesystem::remove_all(data);
            headless = !inWindow;
            std::map<std::string, std::string> environment = tessera_test::preloading(TESSERA_LAUNCH_STALL_SHIM);
            environment.insert({{"TESSERA_BUSY_BEFORE", call}, {"TESSERA_BUSY_MS", "8000"}});
            if (inWindow)
                environment.insert({{"DISPLAY", display.name()}, {"SDL_VIDEODRIVER", "x11"}});
            const Outcome run = this->run({"--script", quit}, environment);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.events("app", {"launch_failed", "quit", "exit"}),
                      (std::vector<std::string>{"quit reason=script", "exit status=0"}))
                << run.journalText;
        }
    }
}

TEST_F(DisplayAnswer, ADisplayThatStopsOrEndsWhileTheWindowOpensSlowlyEndsTheLaunchWithinSeconds)
{
    // The window's opening (or its GL context) kept busy, and meanwhile the
    // display stops answering, ends, or a quit signal comes: the launch ends
    // within seconds of it, by the display's silence and not by the call's
    // length (far longer than any bound), with exit status 2 and its reason;
    // nothing of the game is written, and no crash. A display that ends has
    // SDL meet its end once the call goes on (three seconds in, as a slow
    // GPU driver's would), unless the launch has ended first.
    const std::string data = folder / "data/";
    enum Act { kStopBefore, kStop, kKill, kQuitSignal };
    const struct {
        const char* call; // the SDL call made slow
        int busy;         // for so many milliseconds
        Act act;          // before it, or 1.5 s into it
        const char* waited;
        const char* why;
    } cases[] = {
        {"SDL_CreateWindow", 40000, kStopBefore, "opening the window", "it did not answer within 5 s"},
        {"SDL_CreateWindow", 40000, kStop, "opening the window", "it did not answer within 5 s"},
        {"SDL_CreateWindow", 40000, kQuitSignal, "opening the window", "a quit signal ended the wait for it"},
        {"SDL_CreateWindow", 3000, kKill, "opening the window", "its connection ended"},
        {"SDL_GL_CreateContext", 3000, kKill, "making the GL context", "its connection ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.why);
        std::filesystem::remove_all(data);
        std::filesystem::remove(folder / "busy.mark");
        displaytest::VirtualDisplay display(folder, "1024x768x24");
        if (display.name().empty())
            GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
        headless = false;
        std::map<std::string, std::string> environment = tessera_test::preloading(TESSERA_LAUNCH_STALL_SHIM);
        environment.insert({{"DISPLAY", display.name()},
                            {"SDL_VIDEODRIVER", "x11"},
                            {"TESSERA_BUSY_BEFORE", c.call},
                            {"TESSERA_BUSY_MS", std::to_string(c.busy)},
                            {"TESSERA_BUSY_MARK", folder / "busy.mark"}});
        if (c.act == kStopBefore)
            environment.insert(
                {{"TESSERA_FREEZE_BEFORE", c.call}, {"TESSERA_FREEZE_SERVER", std::to_string(display.pid())}});
        const pid_t pid = start({}, environment);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(awaitFile(folder / "busy.mark", std::chrono::seconds(60)));
        if (c.act != kStopBefore)
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto acted = std::chrono::steady_clock::now();
        if (c.act == kStop)
            display.signal(SIGSTOP);
        else if (c.act == kKill)
            display.signal(SIGKILL);
        else if (c.act == kQuitSignal)
            kill(pid, SIGTERM);
        const Outcome run = finish(pid);
        const auto took = std::chrono::steady_clock::now() - acted;
        // Five seconds of silence at most, and the program's own end on a
        // loaded machine: far within the call's forty.
        EXPECT_LT(took, std::chrono::seconds(c.act == kStopBefore || c.act == kStop ? 20 : 10));
        display.signal(SIGCONT);
        EXPECT_EQ(run.status, 2) << run.err;
        const std::string said =
            "the display (DISPLAY=" + display.name() + ") cannot be reached: " + c.why + " (" + c.waited + ")";
        EXPECT_NE(run.err.find("cannot start: " + said), std::string::npos) << run.err;
        EXPECT_EQ(run.events("app", {"launch_failed", "crash", "exit"}),
                  (std::vector<std::string>{"launch_failed step=display reason=" + said, "exit status=2"}))
            << run.journalText;
        EXPECT_TRUE(run.lines("game", "launch").empty());
        EXPECT_EQ(writtenBesideTheJournal(data), std::vector<std::string>{});
    }
}

TEST_F(DisplayAnswer, ALaunchHeldToASmallShareOfAProcessorPlays)
{
    // A processor quota of 4 % (a small board, a loaded laptop): every call
    // of the launch takes many times its time, while the display answers.
    // The quota is a group of the system's processor controller (version 2,
    // or version 1's), which the machine may not let the test make.
    displaytest::VirtualDisplay display(folder, "1024x768x24");
    if (display.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    const std::string group = "tessera-quota-" + std::to_string(getpid());
    struct Controller {
        std::string folder;
        std::string quotaFile;
        std::string quota;
    };
    const Controller controllers[] = {
        {"/sys/fs/cgroup/" + group, "cpu.max", "4000 100000"},
        {"/sys/fs/cgroup/cpu/" + group, "cpu.cfs_quota_us", "4000"},
    };
    std::string made;
    for (const Controller& controller : controllers) {
        std::error_code error;
        if (!std::filesystem::create_directory(controller.folder, error))
            continue;
        // A group's files are the system's, made with it: a plain folder has none.
        const std::string quotaFile = controller.folder + "/" + controller.quotaFile;
        if (std::filesystem::exists(controller.folder + "/cgroup.procs") && std::filesystem::exists(quotaFile)) {
            std::ofstream quota(quotaFile);
            if (quota << controller.quota << std::flush) {
                made = controller.folder;
                break;
            }
        }
        std::filesystem::remove(controller.folder, error);
    }
    if (made.empty()) {
        GTEST_SKIP() << "no processor quota can be made here (neither /sys/fs/cgroup/" << group
                     << " with cpu.max nor /sys/fs/cgroup/cpu/" << group << ")";
    }
    headless = false;
    runLimit = std::chrono::minutes(4); // some fifty times the program's own time
    const pid_t pid = start({"--script", script("quit.txt", "3 quit\n")},
                            {{"DISPLAY", display.name()}, {"SDL_VIDEODRIVER", "x11"}});
    ASSERT_GT(pid, 0);
    bool moved = false;
    {
        std::ofstream procs(made + "/cgroup.procs");
        moved = static_cast<bool>(procs << pid << std::flush);
    }
    const Outcome run = finish(pid);
    std::error_code error;
    std::filesystem::remove(made, error);
    ASSERT_TRUE(moved) << "the program could not be put under the quota";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.events("app", {"launch_failed", "quit", "exit"}),
              (std::vector<std::string>{"quit reason=script", "exit status=0"}))
        << run.journalText;
}
