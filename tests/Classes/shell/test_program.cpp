// The program itself, run headless as a player's machine would run it, and
// judged by its exit status, its messages, its journal and its pictures.
#include <cstdio>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "GameProgram.h"
#include "GameStateFiles.h"
#include "textures/TSImage.h"

namespace {

using tessera_test::GameProgramTest;
using tessera_test::number;
using tessera_test::Outcome;
using tessera_test::value;

class Program : public GameProgramTest {
protected:
    /**
     * Starts the program in real time, its previous journal removed so that
     * only this run's launch counts, and returns once it has launched.
     */
    pid_t startActive()
    {
        std::remove((folder / "data/platform/journal.log").c_str());
        return awaitLaunch(start({}));
    }

    /** Returns the program once it has launched (the first become-active) and run a few frames. */
    pid_t awaitLaunch(pid_t pid)
    {
        if (pid <= 0)
            return pid;
        awaitJournal("\tbecome_active\t", std::chrono::minutes(1), std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return pid;
    }

    /**
     * Starts the program headless, as start() does, with its standard error
     * a pipe whose reader is gone (a pager that quit).
     */
    pid_t startWithoutErrorReader(const std::vector<std::string>& arguments)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return -1;
        ::close(ends[0]);
        std::vector<std::string> all = {TESSERA_STARS_PROGRAM, "--headless", "--writable",
                                        folder / "data",       "--draw",     "screenshots"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        tessera_test::ChildOutput output;
        output.out = folder / "out.txt";
        output.errDescriptor = ends[1];
        const pid_t pid = tessera_test::startChild(all, {}, output);
        ::close(ends[1]);
        return pid;
    }
};

// The game mutes its music and saves.
const std::vector<std::string> kResignPath = {"lifecycle resign_active", "lifecycle enter_background_hook",
                                              "audio music_volume", "game save", "lifecycle director_pause"};

/** The lines from `first` on, as many as `expected` holds. */
std::vector<std::string> slice(const std::vector<std::string>& lines, const std::string& first, size_t count)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == first)
            return std::vector<std::string>(lines.begin() + static_cast<long>(i),
                                            lines.begin() + static_cast<long>(std::min(lines.size(), i + count)));
    return {};
}

} // namespace

TEST_F(Program, LaunchRunsItsStepsInOrderAndQuittingGoesThroughTheResignPath)
{
    const Outcome run = this->run({"--frames", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> expected = {
        "app start",
        "app launch step=backgrounded",
        "app launch step=window",
        "app launch step=gl_view",
        "app launch step=view_controller",
        "app launch step=full_screen_layout",
        "app launch step=controller_view",
        "app launch step=install_view",
        "app launch step=key_and_visible",
        "app launch step=status_bar_hidden",
        "app launch step=version_checker",
        "app launch step=init_custom",
        "gamekit authenticate",
        "app launch step=app_version",
        "app launch step=analytics_tracker",
        "analytics track_uncaught_exceptions",
        "analytics log_level",
        "analytics dispatch_interval",
        "analytics tracker",
        "analytics default_tracker",
        "analytics set",
        "analytics set",
        "app launch step=run_application",
        "audio music_play",
        "game ad_account",
        "ads init_banner",
        "adclient banner_frame",
        "adclient banner_request",
        "ads init_interstitial",
        "adclient interstitial_request",
        "http request",
        // The promoted-apps list, asked for by the launch and by the menu without a kept one.
        "http request",
        "http request",
        "analytics set",
        "analytics hit",
        "game launch",
        "app launch step=finished",
        "lifecycle become_active",
        "app quit reason=frames",
        "lifecycle resign_active",
        "lifecycle enter_background_hook",
        "audio music_volume",
        "game save",
        "lifecycle director_pause",
        "app exit",
    };
    EXPECT_EQ(run.trace(), expected) << run.journalText;

    // The window in points, the GL view in pixels with the asked formats.
    const Journal::Entry& window = run.line("app", "launch", "window");
    EXPECT_EQ(value(window, "width"), "320");
    EXPECT_EQ(value(window, "height"), "480");
    const Journal::Entry& view = run.line("app", "launch", "gl_view");
    EXPECT_EQ(value(view, "width"), "640");
    EXPECT_EQ(value(view, "height"), "960");
    EXPECT_EQ(value(view, "color_format"), "RGB565");
    EXPECT_EQ(value(view, "depth_format"), "0x88F0");
    EXPECT_EQ(value(view, "preserve_backbuffer"), "false");
    EXPECT_EQ(value(view, "multisampling"), "false");
    EXPECT_EQ(value(view, "samples"), "0");
    EXPECT_GE(number(view, "red_bits"), 5);
    EXPECT_GE(number(view, "green_bits"), 6);
    EXPECT_GE(number(view, "blue_bits"), 5);
    EXPECT_EQ(value(view, "depth_bits"), "24");
    EXPECT_EQ(value(view, "stencil_bits"), "8");
    EXPECT_EQ(value(view, "sample_buffers"), "0");

    // The product's values come from the resource root's Info.plist.
    EXPECT_EQ(value(run.line("app", "launch", "version_checker"), "bundle_identifier"), "org.tessera.stars");
    EXPECT_EQ(value(run.line("app", "launch", "app_version"), "version"), "1.0.0");
    EXPECT_EQ(value(run.line("analytics", "track_uncaught_exceptions"), "value"), "true");
    EXPECT_EQ(value(run.line("analytics", "log_level"), "value"), "2");
    EXPECT_EQ(value(run.line("analytics", "dispatch_interval"), "seconds"), "20");
    EXPECT_EQ(value(run.line("analytics", "tracker"), "id"), "TA-12345678-1");
    EXPECT_EQ(value(run.line("analytics", "default_tracker"), "id"), "TA-12345678-1");
    const auto sets = run.lines("analytics", "set");
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(value(*sets[0], "field") + "=" + value(*sets[0], "value"), "appVersion=1.0.0");
    EXPECT_EQ(value(*sets[1], "field") + "=" + value(*sets[1], "value"), "sampleRate=50.0");
    // The game's first screen.
    EXPECT_EQ(value(*sets[2], "field") + "=" + value(*sets[2], "value"), "screenName=MainMenuView");

    // The become-active right after launch leaves the director alone; the
    // quit's resign pauses it after the game saved.
    EXPECT_EQ(value(run.line("lifecycle", "become_active"), "backgrounded"), "false");
    EXPECT_EQ(value(run.line("lifecycle", "director_pause"), "paused"), "true");
    EXPECT_EQ(value(run.line("app", "exit"), "status"), "0");
    EXPECT_TRUE(folder.exists(
        tessera_test::savedFile(folder / "data", "variable_info_file.plist").substr(folder.path().size())));
}

TEST_F(Program, SystemVersionDecidesHowTheViewIsInstalled)
{
    const struct {
        const char* version;
        const char* mode;
    } cases[] = {{"5.1", "subview"}, {"6.0", "root_view_controller"}, {"7.0.4", "root_view_controller"}};
    for (const auto& c : cases) {
        const Outcome run =
            this->run({"--frames", "0", "--system-version", c.version, "--lang", "fr-CA", "--device", "tablet"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Journal::Entry& install = run.line("app", "launch", "install_view");
        EXPECT_EQ(value(install, "mode"), c.mode) << c.version;
        EXPECT_EQ(value(install, "system_version"), c.version);
        const Journal::Entry& start = run.line("app", "start");
        EXPECT_EQ(value(start, "lang"), "fr");
        EXPECT_EQ(value(start, "device"), "tablet");
    }
}

TEST_F(Program, ResignAndBecomeActiveAlternateAndReachTheGameAndTheDirectorInOrder)
{
    const Outcome run =
        this->run({"--frames", "12", "--fixed-dt", "0.0166667", "--script",
                   script("life.txt", "3 background\n5 background\n7 foreground\n9 foreground\n")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> seen;
    for (const Journal::Entry& entry : run.journal)
        if (entry.service == "lifecycle" ||
            (entry.service == "game" && (entry.event == "save" || entry.event == "restore"))) {
            std::string line = std::to_string(entry.frame) + " " + entry.event;
            for (const char* key : {"backgrounded", "paused"})
                if (entry.find(key))
                    line += " " + std::string(key) + "=" + *entry.find(key);
            seen.push_back(line);
        }
    const std::vector<std::string> expected = {
        "0 become_active backgrounded=false",
        "3 resign_active",
        "3 enter_background_hook",
        "3 save",
        "3 director_pause paused=true",
        "7 become_active backgrounded=true",
        "7 director_resume paused=false",
        "7 enter_foreground_hook",
        "7 restore",
        "12 resign_active",
        "12 enter_background_hook",
        "12 save",
        "12 director_pause paused=true",
    };
    EXPECT_EQ(seen, expected) << run.journalText;
}

TEST_F(Program, ScriptedTapsReachTheEngineAtTheirDesignPoints)
{
    const struct {
        const char* size;
        const char* scale;
        const char* frameWidth;
        const char* frameHeight;
        float designHeight; // the fixed-width policy gives tall screens more height
    } cases[] = {
        {"320x480", "2", "640", "960", 480},
        {"320x480", "1", "320", "480", 480},
        {"360x780", "3", "1080", "2340", 694},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        const float top = c.designHeight - 8;
        const std::string taps = "1 tap 160 240\n3 tap 8 8\n5 tap 312 " + std::to_string(top) + "\n";
        const Outcome run = this->run({"--frames", "8", "--fixed-dt", "0.0166667", "--size", c.size, "--scale",
                                       c.scale, "--script", script("taps.txt", taps)});
        ASSERT_EQ(run.status, 0) << run.err;
        const Journal::Entry& view = run.line("app", "launch", "gl_view");
        EXPECT_EQ(value(view, "width"), c.frameWidth);
        EXPECT_EQ(value(view, "height"), c.frameHeight);
        EXPECT_EQ(number(run.line("game", "launch"), "design_height"), c.designHeight);

        const auto touches = run.lines("app", "touch");
        ASSERT_EQ(touches.size(), 6u) << run.journalText;
        const struct {
            unsigned long frame;
            const char* phase;
            float x, y;
        } expected[] = {{1, "began", 160, 240}, {2, "ended", 160, 240}, {3, "began", 8, 8},
                        {4, "ended", 8, 8},     {5, "began", 312, top}, {6, "ended", 312, top}};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(touches[i]->frame, expected[i].frame);
            EXPECT_EQ(value(*touches[i], "phase"), expected[i].phase);
            // The director's conversion under its perspective projection is
            // good to a fraction of a point.
            EXPECT_NEAR(number(*touches[i], "x"), expected[i].x, 1.0f) << i;
            EXPECT_NEAR(number(*touches[i], "y"), expected[i].y, 1.0f) << i;
        }
    }
}

TEST_F(Program, ScreenshotsShowTheFrameAsDrawn)
{
    const std::string before = folder / "before.png";
    const std::string after = folder / "after.png";
    // The settings button (40, 225) opens its fan, the help button ending
    // 120 points away at 30 degrees: (144, 285), the pixel (288, 390) from
    // the top-left corner.
    const Outcome run = this->run(
        {"--frames", "41", "--fixed-dt", "0.0166667", "--seed", "1", "--script",
         script("shots.txt", "1 screenshot " + before + "\n2 tap 40 225\n40 screenshot " + after + "\n")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto shots = run.lines("app", "screenshot");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1]->frame, 40u);
    EXPECT_EQ(value(*shots[1], "file"), after);
    EXPECT_EQ(value(*shots[1], "width"), "640");
    EXPECT_EQ(value(*shots[1], "height"), "960");

    auto pixel = [](const std::string& path, int x, int rowFromTop) {
        auto* image = new tessera::TSImage();
        std::vector<int> rgba;
        if (image->initWithImageFileThreadSafe(path.c_str()) && image->getWidth() == 640 &&
            image->getHeight() == 960) {
            const unsigned char* p = image->getData() + (static_cast<size_t>(rowFromTop) * 640 + x) * 4;
            rgba = {p[0], p[1], p[2], p[3]};
        }
        image->release();
        return rgba;
    };
    const std::vector<int> sky = pixel(before, 288, 390);
    const std::vector<int> help = pixel(after, 288, 390);
    ASSERT_EQ(sky.size(), 4u);
    ASSERT_EQ(help.size(), 4u);
    // The sky behind is blue; the help button is teal, far greener.
    EXPECT_GT(sky[2], sky[1] + 20) << sky[0] << " " << sky[1] << " " << sky[2];
    EXPECT_GT(help[1], sky[1] + 20) << help[0] << " " << help[1] << " " << help[2];
    EXPECT_EQ(pixel(after, 5, 5), pixel(before, 5, 5));

    // Drawing every frame shows the same pictures: the frames that were not
    // drawn above changed nothing of what the screenshots show.
    drawEveryFrame = true;
    const std::string everyFrame = folder / "every-frame.png";
    const Outcome drawn = this->run({"--frames", "41", "--fixed-dt", "0.0166667", "--seed", "1", "--script",
                                     script("drawn.txt", "2 tap 40 225\n40 screenshot " + everyFrame + "\n")});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(folder.read("every-frame.png"), folder.read("after.png"));
}

TEST_F(Program, AScreenshotOfAFrameNotDrawnIsAnError)
{
    // In the background the animation is stopped: frame 3 is never drawn.
    const std::string path = folder / "never.png";
    const Outcome run = this->run({"--fixed-dt", "0.0166667", "--script",
                                   script("shot.txt", "2 background\n3 screenshot " + path + "\n4 quit\n")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nothing was drawn at frame 3"), std::string::npos) << run.err;
    EXPECT_EQ(value(run.line("app", "screenshot"), "error"), "nothing was drawn at frame 3");
    EXPECT_FALSE(folder.exists("never.png"));
}

TEST_F(Program, EveryQuitRunsTheResignPathFirst)
{
    const struct {
        std::vector<std::string> arguments;
        const char* script;
        const char* reason;
        bool resignsAtQuit;
    } cases[] = {
        {{"--frames", "4"}, nullptr, "frames", true},
        {{}, "2 tap 50 50\n4 quit\n", "script", true},
        // Already in the background: the game saved when it went there.
        {{}, "2 background\n4 quit\n", "script", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--fixed-dt", "0.0166667"});
        if (c.script)
            arguments.insert(arguments.end(), {"--script", script("quit.txt", c.script)});
        const Outcome run = this->run(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = run.trace();
        EXPECT_EQ(run.lines("game", "save").size(), 1u); // saved once, whatever the way
        const std::string quit = std::string("app quit reason=") + c.reason;
        std::vector<std::string> expected = {quit};
        if (c.resignsAtQuit)
            expected.insert(expected.end(), kResignPath.begin(), kResignPath.end());
        expected.push_back("app exit");
        EXPECT_EQ(slice(lines, quit, expected.size()), expected) << run.journalText;
        EXPECT_EQ(lines.back(), "app exit");
        EXPECT_TRUE(folder.exists(
            tessera_test::savedFile(folder / "data", "variable_info_file.plist").substr(folder.path().size())));
    }
}

TEST_F(Program, SigtermSigintAndSighupQuitThroughTheResignPath)
{
    // SIGHUP: the terminal the game was started from closed.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Real time: the program runs until the signal comes.
        const pid_t pid = startActive();
        ASSERT_GT(pid, 0);
        kill(pid, signal);
        const Outcome run = finish(pid);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> expected = {"app quit reason=signal"};
        expected.insert(expected.end(), kResignPath.begin(), kResignPath.end());
        expected.push_back("app exit");
        EXPECT_EQ(slice(run.trace(), "app quit reason=signal", expected.size()), expected) << run.journalText;
    }
}

TEST_F(Program, ASighupIgnoredAtLaunchLeavesTheGamePlayingAndSigtermStillQuitsThroughTheResignPath)
{
    // Started as nohup starts a program: SIGHUP ignored, which the program inherits.
    struct sigaction ignored = {};
    struct sigaction before = {};
    ignored.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignored, &before);
    std::remove((folder / "data/platform/journal.log").c_str());
    // Real time: a second between the two marks.
    const pid_t pid = start({"--script", script("marks.txt", "2 layout\n60 layout\n")});
    sigaction(SIGHUP, &before, nullptr);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(awaitJournal("\tapp\tlayout\t"));
    kill(pid, SIGHUP);
    // The game plays on to the second mark (or has ended).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        const std::string journal = folder.read("data/platform/journal.log");
        const size_t first = journal.find("\tapp\tlayout\t");
        if (journal.find("\tapp\tlayout\t", first + 1) != std::string::npos ||
            journal.find("\tapp\texit\t") != std::string::npos || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    const Outcome run = finish(pid);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.lines("app", "layout").size(), 2u) << run.journalText;
    EXPECT_EQ(run.events("app", {"quit"}), std::vector<std::string>{"quit reason=signal"});
    std::vector<std::string> expected = {"app quit reason=signal"};
    expected.insert(expected.end(), kResignPath.begin(), kResignPath.end());
    expected.push_back("app exit");
    EXPECT_EQ(slice(run.trace(), "app quit reason=signal", expected.size()), expected) << run.journalText;
}

TEST_F(Program, ACrashSignalLeavesItsReportAndEndsTheProgramByThatSignal)
{
    const struct {
        int number;
        const char* name;
    } kCases[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"}};
    for (const auto& signal : kCases) {
        SCOPED_TRACE(signal.name);
        const pid_t pid = startActive();
        ASSERT_GT(pid, 0);
        // To the main thread (whose id is the process's), as a fault of its own would come.
        syscall(SYS_tgkill, pid, pid, signal.number);
        const Outcome run = finish(pid);

        // Ended by the signal itself: a shell sees 128 + signal.
        EXPECT_EQ(run.status, -signal.number) << run.err;
        const std::string line = std::string("\tapp\tcrash\tsignal=") + signal.name + "\n";
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
        const auto crashes = run.lines("app", "crash");
        ASSERT_EQ(crashes.size(), 1u) << run.journalText;
        EXPECT_EQ(value(*crashes[0], "signal"), signal.name);
        // The backtrace follows, the program's own functions named, and ends the journal.
        const auto frames = run.lines("app", "crash_frame");
        ASSERT_FALSE(frames.empty()) << run.journalText;
        EXPECT_EQ(&run.journal.back(), frames.back());
        EXPECT_EQ(value(*frames[0], "index"), "0");
        const bool named = std::any_of(frames.begin(), frames.end(), [](const Journal::Entry* frame) {
            return value(*frame, "at").find("LinuxShell4main") != std::string::npos;
        });
        EXPECT_TRUE(named) << run.journalText;
        EXPECT_NE(run.err.find("LinuxShell4main"), std::string::npos) << run.err;
    }
}

TEST_F(Program, AStandardErrorWithoutAReaderNeitherEndsTheGameNorCostsACrashItsReport)
{
    // Started from a pipe that went away: the game's log lines have no
    // reader. It plays on to its quit, and saves; a crash still leaves its
    // report in the journal and ends the program by its own signal.
    const Outcome played = finish(startWithoutErrorReader({"--frames", "30", "--fixed-dt", "0.0166667"}));
    EXPECT_EQ(played.status, 0);
    ASSERT_FALSE(played.journal.empty());
    EXPECT_EQ(played.trace().back(), "app exit") << played.journalText;
    EXPECT_EQ(played.lines("game", "save").size(), 1u);

    std::remove((folder / "data/platform/journal.log").c_str());
    const pid_t pid = awaitLaunch(startWithoutErrorReader({}));
    ASSERT_GT(pid, 0);
    syscall(SYS_tgkill, pid, pid, SIGSEGV);
    const Outcome crashed = finish(pid);
    EXPECT_EQ(crashed.status, -SIGSEGV);
    ASSERT_EQ(crashed.lines("app", "crash").size(), 1u) << crashed.journalText;
    EXPECT_EQ(value(crashed.line("app", "crash"), "signal"), "SIGSEGV");
    const auto frames = crashed.lines("app", "crash_frame");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(&crashed.journal.back(), frames.back());
}

TEST_F(Program, ALinkInTheJournalsPlaceIsNotFollowed)
{
    // The player's file behind a link where the journal goes: the launch
    // stops, as it does for a link in the lock's place, and the file stays
    // as it was, in the default place and in one given.
    folder.write("precious.txt", "the player's own words\n");
    std::filesystem::create_directories(folder / "data/platform");
    const struct {
        const char* where;
        std::vector<std::string> arguments;
        std::string link;
    } cases[] = {
        {"the default place", {}, folder / "data/platform/journal.log"},
        {"a place given", {"--journal", folder / "given.log"}, folder / "given.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_EQ(symlink((folder / "precious.txt").c_str(), c.link.c_str()), 0);
        // Not through run(): the journal it would read is the player's file.
        std::vector<std::string> arguments = {TESSERA_STARS_PROGRAM, "--headless", "--writable",
                                              folder / "data",       "--frames",   "1"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const tessera_test::ChildEnd end = tessera_test::waitForChild(
            tessera_test::startChild(arguments, {}, {folder / "out.txt", folder / "err.txt"}), runLimit);
        EXPECT_EQ(end.status, 2);
        const std::string err = folder.read("err.txt");
        EXPECT_NE(err.find("cannot write the journal " + c.link + ": a symbolic link stands in its place"),
                  std::string::npos)
            << err;
        EXPECT_EQ(folder.read("precious.txt"), "the player's own words\n");
        std::filesystem::remove(c.link);
    }
}

TEST_F(Program, TheSameSeedAndScriptWriteTheSameJournal)
{
    const std::string input = script("play.txt", "10 tap 160 240\n"
                                                 "50 down 20 20\n"
                                                 "51 move 40 40\n"
                                                 "52 up 60 60\n"
                                                 "100 background\n"
                                                 "160 foreground\n"
                                                 "200 key back\n"
                                                 "590 tap 1 1\n");
    const std::vector<std::string> arguments = {"--seed",     "42",        "--frames", "600",
                                                "--fixed-dt", "0.0166667", "--script", input};
    // Each run from a fresh writable folder, as the saved state counts launches.
    const Outcome first = run(arguments);
    ASSERT_EQ(first.status, 0) << first.err;
    std::filesystem::remove_all(folder / "data");
    const Outcome second = run(arguments);
    ASSERT_EQ(second.status, 0) << second.err;
    // But for what the network answers: its lines come on the frame the
    // answer came, so they are compared apart, without their frames, and
    // the promoted-apps list is asked for with the time of the request.
    const std::regex network("[0-9]+\\t(http\\t|game\\t(recommend_list|daily_date)\\t)[^\\n]*\\n");
    EXPECT_EQ(std::regex_replace(first.journalText, network, ""),
              std::regex_replace(second.journalText, network, ""));
    const auto networkLines = [&network](const std::string& journal) {
        const std::regex request("\\?m=[0-9]+");
        std::vector<std::string> lines;
        for (std::sregex_iterator it(journal.begin(), journal.end(), network), end; it != end; ++it) {
            const std::string line = it->str();
            lines.push_back(std::regex_replace(line.substr(line.find('\t')), request, "?m="));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(networkLines(first.journalText), networkLines(second.journalText));

    // Ten seconds of play at 60 frames a second, with the game's lines in it.
    EXPECT_EQ(first.line("app", "quit").frame, 600u);
    EXPECT_EQ(value(first.line("game", "launch"), "seed"), "42");
    EXPECT_EQ(first.line("app", "key").frame, 200u);
    EXPECT_EQ(first.lines("app", "touch").size(), 7u);

    // Another seed: the first bubble of the main menu rises at another time.
    const Outcome other = run({"--seed", "43", "--frames", "300", "--fixed-dt", "0.0166667"});
    ASSERT_EQ(other.status, 0) << other.err;
    ASSERT_FALSE(first.lines("audio", "effect_play").empty());
    ASSERT_FALSE(other.lines("audio", "effect_play").empty());
    EXPECT_EQ(value(*first.lines("audio", "effect_play")[0], "name"), "popsup.mp3");
    EXPECT_EQ(value(*other.lines("audio", "effect_play")[0], "name"), "popsup.mp3");
    EXPECT_NE(first.lines("audio", "effect_play")[0]->frame, other.lines("audio", "effect_play")[0]->frame);
}

TEST_F(Program, BadInputStopsWithStatus2BeforeTheEngineStarts)
{
    folder.write("empty/readme.txt", "no product values here");
    const struct {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string message;
    } cases[] = {
        {{"--bogus"}, {}, "unknown option \"--bogus\""},
        {{"--size", "3x"}, {}, "--size: expected WIDTHxHEIGHT"},
        {{"--lang", "jp"}, {}, "--lang: unknown language \"jp\""},
        {{}, {{"TESSERA_FIXED_DT", "fast"}}, "TESSERA_FIXED_DT: expected seconds"},
        {{"--script", folder / "missing.txt"}, {}, "cannot read the script"},
        {{"--script", script("bad.txt", "1 tap 1 1\n2 fly away\n")}, {}, "bad.txt:2: unknown command \"fly\""},
        {{"--resources", folder / "nowhere"}, {}, "is not a folder"},
        {{"--resources", folder / "empty"}, {}, "no Info.plist"},
        {{"--ca-file", folder / "missing.pem"},
         {},
         "cannot use the CA file: cannot read " + folder / "missing.pem"},
        {{"--ca-file", folder.write("empty.pem", "")}, {}, "cannot use the CA file: " + folder / "empty.pem"},
        {{"--journal", folder / "no/such/journal.log"}, {}, "cannot write the journal"},
    };
    for (const auto& c : cases) {
        const Outcome run = this->run(c.arguments, c.environment);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "wanted " << c.message << ", got " << run.err;
    }

    // No GL window: the reason is logged and the engine never starts.
    const Outcome run = this->run({"--frames", "3"}, {{"SDL_VIDEO_EGL_DRIVER", "/nonexistent/libEGL.so"}});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot start: cannot open the GL window"), std::string::npos) << run.err;
    const Journal::Entry& failed = run.line("app", "launch_failed");
    EXPECT_EQ(value(failed, "step"), "gl_view");
    EXPECT_NE(value(failed, "reason").find("EGL"), std::string::npos);
    EXPECT_TRUE(run.lines("game", "launch").empty());
    EXPECT_EQ(run.trace().back(), "app exit");
}

TEST_F(Program, ADisplayThatDoesNotAnswerStopsWithStatus2AndSaysSo)
{
    // A display named but nobody there: no window can be made, and the game
    // does not run unseen in its place (SDL's offscreen driver, where a
    // warning would wait for a tap nothing can give, and the next launch
    // would find the folder in use). It ends at once, its journal saying
    // why, and the next launch plays.
    const struct {
        const char* display;
        const char* wayland;
        const char* named;
    } cases[] = {
        {":4093", "", "DISPLAY=:4093"},
        {"", "tessera-no-compositor", "WAYLAND_DISPLAY=tessera-no-compositor"},
    };
    headless = false;
    runLimit = std::chrono::minutes(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // SDL_VIDEODRIVER empty: SDL's own choice of driver, as on a player's machine.
        const Outcome run =
            this->run({}, {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}, {"SDL_VIDEODRIVER", ""}});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("cannot start: cannot open the GL window: the display (" + std::string(c.named) +
                               ") cannot be reached"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(value(run.line("app", "launch_failed"), "step"), "gl_view");
        EXPECT_TRUE(run.lines("game", "launch").empty());
        EXPECT_EQ(run.trace().back(), "app exit");
    }
    headless = true;
    const Outcome next = this->run({"--frames", "3"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(next.lines("app", "folder_in_use").empty());
}

TEST_F(Program, HelpListsTheOptions)
{
    const Outcome run = this->run({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: tessera-stars", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Test options:"), std::string::npos);
    EXPECT_NE(run.out.find("--fixed-dt S"), std::string::npos);
    EXPECT_TRUE(run.journal.empty()); // nothing started
}
