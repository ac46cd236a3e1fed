// A second program started on a writable folder in use. The lock is the
// folder's: whatever becomes of a file in it, a second program is refused,
// and a copy of the folder is a folder of its own, also one that takes the
// folder's name while the first plays on: the first goes on in the folder
// it locked. An earlier release's lock file in the folder is locked too,
// made where none stands, and where a copy shares it (a backup made with
// hard links) locked, then replaced by one of the folder's own. In a window on a display
// of the test's own (SDL's X11 driver under a virtual X server), the
// system's box that says so fits the screen in each of the game's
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DialogProgramSupport.h"
#include "GameProgram.h"
#include "GameStateFiles.h"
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

/**
 * A copy of `from` at `to` made with hard links while a game writes there,
 * as a backup tool makes it: a file the game replaces between the listing
 * and its link makes the copy fail, and it is made again.
 */
bool linkCopy(const std::string& from, const std::string& to)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::error_code error;
        std::filesystem::remove_all(to, error);
        std::filesystem::copy(
            from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links,
            error);
        if (!error)
            return true;
    }
    return false;
}

const char* const kShop5000 = "239 390"; // the shop's pack of 5,000 coins

class FolderInUse : public tessera_test::GameProgramTest {
protected:
    /** Runs the program headless on `writable` for three frames, its output in out2.txt and err2.txt. */
    tessera_test::ChildEnd launch(const std::string& writable)
    {
        return tessera_test::waitForChild(tessera_test::startChild({TESSERA_STARS_PROGRAM, "--headless",
                                                                    "--writable", writable, "--frames", "3"},
                                                                   {}, {folder / "out2.txt", folder / "err2.txt"}),
                                          std::chrono::minutes(2));
    }

    /** Starts the first program, which plays on (in real time) once it has bought a pack of 5,000 coins. */
    pid_t startBuying()
    {
        return start({"--seed", "7", "--script",
                      script("buy.txt",
                             dialogtest::Script().tap(10, tessera_test::menu::kStore).tap(40, kShop5000).text())});
    }

    /** Waits for the purchase in the journal; the coins after it, as its line tells them ("" when none came). */
    std::string awaitPurchase()
    {
        const std::string bought = "\tgame\tcoins\treason=shop\t";
        if (!awaitJournal(bought))
            return "";
        const std::string journal = folder.read("data/platform/journal.log");
        const size_t at = journal.rfind('\n', journal.find(bought)) + 1;
        Journal::Entry line;
        return Journal::parseLine(journal.substr(at, journal.find('\n', at) - at), line) ? value(line, "coins")
                                                                                         : "";
    }
};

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
    const int lock = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

TEST_F(FolderInUse, TheLockIsTheFoldersWhateverBecomesOfItsFilesAndACopyIsAFolderOfItsOwn)
{
    // A folder where an earlier release played: its lock file stands there.
    const std::string data = folder / "data/";
    std::filesystem::create_directories(data);
    ::close(::open((data + "tessera-stars.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    const pid_t first = startBuying();
    ASSERT_GT(first, 0);
    const std::string coins = awaitPurchase();
    ASSERT_FALSE(coins.empty());

    // A copy made with hard links while it plays (a backup) is a folder of
    // its own: a game plays there. The lock file it shares with the
    // original, which the first holds, gives way there to one of the
    // copy's own, and the first keeps its own.
    const std::string copy = folder / "copy/";
    ASSERT_TRUE(linkCopy(data, copy));
    const tessera_test::ChildEnd onCopy = launch(copy);
    EXPECT_TRUE(onCopy.finished && onCopy.status == 0) << folder.read("err2.txt");
    EXPECT_EQ(std::filesystem::hard_link_count(copy + "tessera-stars.lock"), 1u);
    EXPECT_EQ(std::filesystem::hard_link_count(data + "tessera-stars.lock"), 1u);

    // Whatever stands at the name of the earlier releases' lock file, a second program is refused.
    const std::string lockFile = data + "tessera-stars.lock";
    const struct {
        const char* what;
        void (*change)(const std::string& lockFile);
    } changes[] = {
        {"a file renamed over the lock file",
         [](const std::string& lockFile) {
             const std::string placed = lockFile + ".restored";
             ::close(::open(placed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
             std::filesystem::rename(placed, lockFile);
         }},
        {"the lock file deleted", [](const std::string& lockFile) { std::filesystem::remove(lockFile); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change(lockFile);
        const tessera_test::ChildEnd second = launch(data);
        EXPECT_TRUE(second.finished && second.status == 4) << folder.read("err2.txt");
        EXPECT_NE(folder.read("err2.txt").find("already running"), std::string::npos) << folder.read("err2.txt");
    }

    // The first saves when it quits, and the next launch has its purchase.
    kill(first, SIGTERM);
    const Outcome played = finish(first);
    EXPECT_EQ(played.status, 0) << played.err;
    const Outcome next = run({"--frames", "3"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(std::to_string(dialogtest::readSaved(data).coins), coins);
}

TEST_F(FolderInUse, TheGameGoesOnInTheFolderItLockedWhenItsNameComesToLeadToACopy)
{
    // While the first program plays on after buying a pack, the folder's
    // name comes to lead to a copy of it: the folder moved aside and the copy
    // put at its name (a backup put back, `mv` then `cp -a`), or the link
    // that is its name pointed at the copy. A second launch on the name plays
    // on the copy; the first goes on in the folder it locked: no save of
    // either fails, its purchase is there, and so are its journal's lines.
    const struct {
        const char* what;
        bool link;
    } cases[] = {
        {"the folder moved and a copy put at its name", false},
        {"its link pointed at a copy", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"data", "data.old", "a", "b", "data.link"})
            std::filesystem::remove_all(folder / name);
        std::string locked = folder / "data/";
        if (c.link) {
            std::filesystem::create_directory(folder / "a");
            std::filesystem::create_directory_symlink("a", folder / "data");
            locked = folder / "a/";
        }
        const pid_t first = startBuying();
        ASSERT_GT(first, 0);
        const std::string coins = awaitPurchase();
        ASSERT_FALSE(coins.empty());

        const std::string copy = c.link ? folder / "b" : folder / "data";
        if (c.link) {
            ASSERT_EQ(tessera_test::waitForChild(tessera_test::startChild({"/bin/cp", "-a", locked, copy}),
                                                 std::chrono::minutes(1))
                          .status,
                      0);
            // As `ln -sfn`: a new link renamed over the old one.
            std::filesystem::create_directory_symlink("b", folder / "data.link");
            std::filesystem::rename(folder / "data.link", folder / "data");
        } else {
            std::filesystem::rename(folder / "data", folder / "data.old");
            locked = folder / "data.old/";
            ASSERT_EQ(tessera_test::waitForChild(tessera_test::startChild({"/bin/cp", "-a", locked, copy}),
                                                 std::chrono::minutes(1))
                          .status,
                      0);
        }
        const tessera_test::ChildEnd second = launch(folder / "data/");
        EXPECT_TRUE(second.finished && second.status == 0) << folder.read("err2.txt");

        kill(first, SIGTERM);
        const Outcome played = finish(first);
        EXPECT_EQ(played.status, 0) << played.err;
        std::vector<Journal::Entry> journal;
        std::string error;
        ASSERT_TRUE(Journal::readFile(locked + "platform/journal.log", journal, &error)) << error;
        Outcome mine;
        mine.journal = journal;
        EXPECT_EQ(mine.events("app", {"quit", "exit"}),
                  (std::vector<std::string>{"quit reason=signal", "exit status=0"}));
        EXPECT_TRUE(mine.lines("game", "save_failed").empty());
        EXPECT_TRUE(played.lines("game", "save_failed").empty()) << played.journalText; // the second's

        // The next launch on the folder the first locked has its purchase.
        const tessera_test::ChildEnd next = launch(locked);
        EXPECT_TRUE(next.finished && next.status == 0) << folder.read("err2.txt");
        EXPECT_EQ(std::to_string(dialogtest::readSaved(locked).coins), coins);
    }
}

TEST_F(FolderInUse, AnEarlierReleasesLockFileInTheFolderIsLockedToo)
{
    // An earlier release locks only its lock file: one held by another
    // program refuses the launch as a folder in use does, and while the game
    // plays on a folder holding that file, another program's lock on it is
    // refused, until the game ends.
    const std::string data = folder / "data/";
    std::filesystem::create_directories(data + "platform");
    const std::string lockFile = data + "tessera-stars.lock";
    const int earlier = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(earlier, 0);
    ASSERT_EQ(flock(earlier, LOCK_EX | LOCK_NB), 0);
    const Outcome refused = run({"--frames", "3"});
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_NE(refused.err.find("already running"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.events("app", {"folder_in_use", "start", "exit"}),
              (std::vector<std::string>{"folder_in_use folder=" + data, "exit status=4"}))
        << refused.journalText;
    ::close(earlier);

    // Whether the file stood there or not (none made by an earlier
    // release: the game makes it), another program's lock on it is refused
    // while the game plays.
    for (const bool stood : {true, false}) {
        SCOPED_TRACE(stood ? "the file stood there" : "no file stood there");
        std::filesystem::remove(data + "platform/journal.log");
        if (!stood)
            std::filesystem::remove(lockFile);
        const pid_t game = start({"--script", script("long.txt", "1000000 quit\n")});
        ASSERT_GT(game, 0);
        EXPECT_TRUE(awaitJournal("\tgame\tlaunch\t"));
        // As an earlier release opens it: made when missing.
        const int other = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(other, 0);
        errno = 0;
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
        kill(game, SIGTERM);
        const Outcome played = finish(game);
        EXPECT_EQ(played.status, 0) << played.err;
        EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
    }
}

TEST_F(FolderInUse, BesideAHardLinkedBackupTheFolderIsLockedAgainstAnEarlierReleaseInEitherOrder)
{
    // A folder the game played (its earlier releases' lock file stands
    // there), backed up with `cp -al`: the lock file has two names. An
    // earlier release that holds it refuses the launch, nothing written;
    // while the game plays, an earlier release's lock on the folder is
    // refused, and on the backup taken; the backup plays beside it, and
    // stays byte for byte as it was made.
    const std::string data = folder / "data/";
    const std::string lockFile = data + "tessera-stars.lock";
    ASSERT_EQ(run({"--frames", "3"}).status, 0);
    const std::string backup = folder / "backup/";
    ASSERT_EQ(tessera_test::waitForChild(tessera_test::startChild({"/bin/cp", "-al", data, backup}),
                                         std::chrono::minutes(1))
                  .status,
              0);
    ASSERT_EQ(std::filesystem::hard_link_count(lockFile), 2u);
    const std::map<std::string, std::string> made = folderContents(backup);
    const std::map<std::string, std::string> saved = folderContents(data + "saves/");

    const int earlier = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(earlier, 0);
    ASSERT_EQ(flock(earlier, LOCK_EX | LOCK_NB), 0);
    const tessera_test::ChildEnd refused = launch(data);
    EXPECT_TRUE(refused.finished && refused.status == 4) << folder.read("err2.txt");
    EXPECT_NE(folder.read("err2.txt").find("already running"), std::string::npos) << folder.read("err2.txt");
    EXPECT_TRUE(folderContents(data + "saves/") == saved) << "the refused launch wrote a save";
    ::close(earlier);

    std::filesystem::remove(data + "platform/journal.log");
    const pid_t game = start({"--script", script("long.txt", "1000000 quit\n")});
    ASSERT_GT(game, 0);
    EXPECT_TRUE(awaitJournal("\tgame\tlaunch\t"));
    for (const std::string& where : {data, backup}) {
        SCOPED_TRACE("an earlier release's lock of " + where);
        const int other = ::open((where + "tessera-stars.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(other, 0);
        errno = 0;
        const bool taken = flock(other, LOCK_EX | LOCK_NB) == 0;
        EXPECT_EQ(taken, where == backup) << std::strerror(errno);
        ::close(other);
    }
    EXPECT_TRUE(folderContents(backup) == made) << "the backup changed";
    const tessera_test::ChildEnd onBackup = launch(backup);
    EXPECT_TRUE(onBackup.finished && onBackup.status == 0) << folder.read("err2.txt");

    kill(game, SIGTERM);
    const Outcome played = finish(game);
    EXPECT_EQ(played.status, 0) << played.err;
}
