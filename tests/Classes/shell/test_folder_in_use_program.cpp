// A second program started on a writable folder in use, in a window on a
// display of the test's own (SDL's X11 driver under a virtual X server):
// the system's box that says so fits the screen in each of the game's
// languages, and a crash of the process that shows it (SDL's box runs in a
// process forked from the program) is not reported as the program's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameProgram.h"
#include "shell/SystemMessageBox.h"

// Last: X's headers define macros with everyday names.
#include "DisplayTestSupport.h"

namespace {

using tessera_test::Outcome;
using tessera_test::value;

/** The processes forked from `pid`. */
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;)
        children.push_back(child);
    return children;
}

class FolderInUse : public tessera_test::GameProgramTest {};

} // namespace

TEST_F(FolderInUse, TheBoxFitsTheScreenInEachLanguageAndACrashOfItsProcessIsNotTheGames)
{
    displaytest::VirtualDisplay display(folder, "1024x768x24");
    if (display.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    const displaytest::XClient x(display.name());
    ASSERT_TRUE(x.ok());
    ASSERT_EQ(x.screenWidth(), 1024);

    // The folder, where a player's data folder would be, is in use: the test
    // holds its lock, as the first program would.
    const std::string data = folder / "home/player/.local/share/tessera-stars/";
    std::filesystem::create_directories(data + "platform");
    const int lock = ::open((data + "tessera-stars.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);

    const struct {
        const char* language;
        const char* opening; // the box's first words in that language
        bool crash;          // the box's process crashes instead of being closed
    } cases[] = {
        {"en", "Tessera Stars is already running", false},
        {"zh-Hans", "Tessera Stars 已在", false},
        {"ja", "Tessera Stars はすでに", false},
        {"en", "Tessera Stars is already running", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.crash ? ", its box crashing" : ""));
        std::filesystem::remove(data + "platform/journal.log");
        const pid_t pid = tessera_test::startChild(
            {TESSERA_STARS_PROGRAM, "--writable", data, "--lang", c.language},
            {{"DISPLAY", display.name()}, {"SDL_VIDEODRIVER", "x11"}}, {folder / "out.txt", folder / "err.txt"});
        ASSERT_GT(pid, 0);
        const displaytest::TopWindow box = x.waitForWindow("Tessera Stars", std::chrono::seconds(60));
        EXPECT_NE(box.id, 0u) << folder.read("err.txt");
        // Whole on the screen.
        EXPECT_GE(box.x, 0);
        EXPECT_LE(box.x + box.width, 1024) << "the box is " << box.width << " pixels wide";
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.y + box.height, 768);

        // Closed from its title bar, or its process crashes; a box that comes again is closed too.
        if (box.id != 0 && c.crash)
            for (const pid_t child : childrenOf(pid))
                kill(child, SIGSEGV);
        int status = -1;
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline) {
            for (const displaytest::TopWindow& shown : x.windows("Tessera Stars"))
                x.close(shown.id);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 4) << "status " << status;

        const std::string err = folder.read("err.txt");
        EXPECT_NE(err.find("already running"), std::string::npos) << err;
        EXPECT_EQ(err.find("\tapp\tcrash\t"), std::string::npos) << err;
        std::vector<Journal::Entry> journal;
        std::string error;
        ASSERT_TRUE(Journal::readFile(data + "platform/journal.log", journal, &error)) << error;
        if (journal.size() != 3u) {
            ADD_FAILURE() << "journal lines: " << journal.size();
            continue;
        }
        EXPECT_EQ(journal[0].event, "folder_in_use");
        EXPECT_EQ(journal[1].event, "message_box");
        EXPECT_EQ(journal[2].event, "exit");
        EXPECT_EQ(value(journal[1], "shown"), c.crash ? "false" : "true");
        // The text as shown: in the language, its lines within the columns of the screen.
        const std::string shown = value(journal[1], "message");
        EXPECT_EQ(shown.rfind(c.opening, 0), 0u) << shown;
        // The folder whole, on lines of its own broken after its slashes.
        std::string joined = shown;
        joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
        EXPECT_NE(joined.find(data), std::string::npos) << shown;
        std::istringstream lines(shown);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            EXPECT_LE(SystemMessageBox::columnsOf(line), SystemMessageBox::kMostColumns + 2) << line;
        EXPECT_GT(count, 2);
    }
    ::close(lock);
}
