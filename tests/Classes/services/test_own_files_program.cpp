// The files the game keeps beside its saves, through the program: each in
// turn a symbolic link to a file of the player's, a hard link to one, and a
// FIFO. None is followed, written through or waited on: the player's file
// stays as it was (bytes and time) and the session ends as usual. A link or
// a FIFO stays in its place and its refusal is journaled; a hard link is
// read as it stands, and a name written to takes a file of its own. A link
// as the journal's folder ends the launch with exit status 2 and the reason.
// The journal held open stays its name's own file through a backup made
// with hard links and a second launch's lines; the leftovers of launches
// killed before a rename go at the next launch, and nothing of the player's
// that only looks like one; a file past its ceiling is set aside unread, or
// left byte for byte when it cannot be set aside.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FileFaultSupport.h"
#include "GameProgram.h"
#include "GameStateFiles.h"

using namespace tessera_test;

namespace {

enum class Stand { kSymbolicLink, kHardLink, kFifo };

const char* standName(Stand stand)
{
    return stand == Stand::kSymbolicLink ? "a symbolic link"
           : stand == Stand::kHardLink   ? "a hard link"
                                         : "a FIFO";
}

/** A name of the program's, with something put in its place. */
struct Planted {
    std::string name; // below the test's folder
    Stand stand;
    bool folder; // a folder's place
    std::string path;
    std::string outside;  // the player's file (or folder) it leads to; "" for a FIFO
    struct stat standing; // what stands at the name
    struct stat player;   // the player's file
    std::string bytes;    // the player's file's
};

class OwnFilesProgram : public GameProgramTest {
protected:
    OwnFilesProgram() { runLimit = std::chrono::minutes(2); }

    /** Puts `stand` at `name` (below the test's folder), leading to a player's file (or folder) of its own. */
    void plant(const std::string& name, Stand stand, bool folder = false)
    {
        Planted planted{name, stand, folder, this->folder / name, "", {}, {}, ""};
        std::filesystem::create_directories(std::filesystem::path(planted.path).parent_path());
        if (stand == Stand::kFifo) {
            ASSERT_EQ(mkfifo(planted.path.c_str(), 0644), 0) << name;
        } else {
            const std::string base = std::filesystem::path(name).filename();
            planted.outside = this->folder / ("player/" + std::string(standName(stand)) + "/" + base);
            std::filesystem::create_directories(std::filesystem::path(planted.outside).parent_path());
            if (folder) {
                ASSERT_TRUE(std::filesystem::create_directory(planted.outside));
            } else {
                planted.bytes = "the player's own " + base + "\n";
                this->folder.write(planted.outside.substr(this->folder.path().size()), planted.bytes);
            }
            // A time long past: a change would show.
            const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, planted.outside.c_str(), past, 0), 0);
            const int made = stand == Stand::kSymbolicLink ? symlink(planted.outside.c_str(), planted.path.c_str())
                                                           : link(planted.outside.c_str(), planted.path.c_str());
            ASSERT_EQ(made, 0) << name;
            ASSERT_EQ(stat(planted.outside.c_str(), &planted.player), 0);
        }
        ASSERT_EQ(lstat(planted.path.c_str(), &planted.standing), 0);
        m_planted.push_back(planted);
    }

    /** The reasons the program gives for what stands at a planted name: none for a hard link. */
    static std::vector<std::string> reasons(const Planted& planted)
    {
        if (planted.stand == Stand::kHardLink)
            return {};
        if (planted.stand == Stand::kSymbolicLink)
            return {"a symbolic link stands in its place"};
        return {planted.folder ? "it is not a folder" : "it is not a regular file"};
    }

    /**
     * Every planted name: the player's file as it was, and what stands
     * there too, but for a hard link, whose name may have taken a file of
     * its own.
     */
    void expectLeftAsTheyWere()
    {
        for (const Planted& planted : m_planted) {
            SCOPED_TRACE(planted.name + " as " + standName(planted.stand));
            struct stat now;
            if (planted.stand != Stand::kHardLink) {
                ASSERT_EQ(lstat(planted.path.c_str(), &now), 0);
                EXPECT_EQ(now.st_ino, planted.standing.st_ino) << "something else took its place";
                EXPECT_EQ(now.st_mode, planted.standing.st_mode);
            }
            if (planted.outside.empty())
                continue;
            ASSERT_EQ(stat(planted.outside.c_str(), &now), 0);
            EXPECT_EQ(now.st_mtim.tv_sec, planted.player.st_mtim.tv_sec) << "the player's file changed";
            EXPECT_EQ(now.st_mtim.tv_nsec, planted.player.st_mtim.tv_nsec);
            if (planted.folder) {
                EXPECT_TRUE(std::filesystem::is_empty(planted.outside)) << "something was written in it";
            } else {
                EXPECT_EQ(folder.read(planted.outside.substr(folder.path().size())), planted.bytes);
            }
        }
    }

    /** Every planted name's refusal journaled with its reason (none for a hard link). */
    void expectRefusalsJournaled(const Outcome& run)
    {
        for (const Planted& planted : m_planted) {
            SCOPED_TRACE(planted.name + " as " + standName(planted.stand));
            std::vector<std::string> reasons;
            for (const Journal::Entry* line : run.lines("app", "file_refused"))
                if (value(*line, "file") == planted.path)
                    reasons.push_back(value(*line, "reason"));
            EXPECT_EQ(reasons, this->reasons(planted)) << run.journalText;
        }
    }

    /** Runs the program for `frames` frames with the caches folder in the test's folder. */
    Outcome play(int frames, const std::string& taps = "", std::map<std::string, std::string> environment = {})
    {
        std::vector<std::string> arguments = {"--fixed-dt", "0.0166667", "--seed",
                                              "1",          "--frames",  std::to_string(frames)};
        if (!taps.empty())
            arguments.insert(arguments.end(), {"--script", script("taps.txt", taps)});
        environment["TESSERA_CACHES_PATH"] = folder / "cache";
        return run(arguments, environment);
    }

    std::vector<Planted> m_planted;
};

/** The names below `root` (ending with '/') that carry the mark of the game's temporary files. */
std::vector<std::string> temporariesIn(const std::string& root)
{
    std::vector<std::string> found;
    for (const auto& [name, bytes] : folderContents(root))
        if (name.find(".tessera-partial-") != std::string::npos)
            found.push_back(name);
    return found;
}

/** A kept list of one app, whose icon the game keeps as "icon.png" (its body and a zero byte). */
std::string keptList()
{
    return std::string("{\"apps\": [{\"aid\": \"123456\", \"n\": \"other\", \"fr\": \"0\", "
                       "\"i\": \"http://files.tessera-stars.invalid/icon.png\", \"p\": \"\"}]}") +
           '\0';
}

} // namespace

TEST_F(OwnFilesProgram, NoFileBesideTheSavesIsFollowedWrittenThroughOrWaitedOn)
{
    // One run for each kind of thing put in the files' places, all at once:
    // the menu reports the best score, the rating dialog sets its default,
    // the help's contact button sends the mail, the icon of the kept list's
    // app is looked for; the analytics hits and the earlier defaults come
    // with the launch. The kept list itself, without which no icon is
    // looked for, has runs of its own.
    std::string taps = std::string("10 tap ") + menu::kRate + "\n50 tap 297 393\n";
    taps += std::string("90 tap ") + menu::kSettings + "\n130 tap " + menu::kHelp + "\n170 tap 70 410\n";
    for (Stand stand : {Stand::kSymbolicLink, Stand::kHardLink, Stand::kFifo}) {
        SCOPED_TRACE(standName(stand));
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "cache");
        std::filesystem::remove_all(folder / "player");
        m_planted.clear();
        editState(folder / "data", [](VariableBank& bank) {
            bank.setIsFirstTimeGame(false);
            bank.setHighestScore(500);
        });
        folder.write("data/recommend_ss.json", keptList());
        for (const char* name : {"data/platform/analytics.tsv", "data/platform/leaderboard.tsv",
                                 "data/UserDefaults.plist", "cache/UserDefault.xml", "data/icon.png"})
            plant(name, stand);
        if (stand != Stand::kHardLink) // a folder has no hard links
            plant("data/platform/outbox", stand, true);

        const Outcome run = play(200, taps);
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_FALSE(run.journal.empty());
        EXPECT_EQ(run.journal.back().event, "exit") << run.journalText;
        // What each file was wanted for was asked for, and was not done
        // but through a hard link, which the name's own file took over.
        const bool done = stand == Stand::kHardLink;
        EXPECT_EQ(run.lines("analytics", "hit_not_saved").empty(), done) << run.journalText;
        EXPECT_FALSE(run.lines("gamekit", "score_reported").empty()) << run.journalText;
        for (const Journal::Entry* line : run.lines("gamekit", "score_reported"))
            EXPECT_EQ(value(*line, "error").empty(), done) << run.journalText;
        if (done) {
            const std::string hits = folder.read("data/platform/analytics.tsv");
            EXPECT_EQ(hits.rfind("the player's own analytics.tsv\n", 0), 0u) << hits;
            EXPECT_GT(hits.size(), std::string("the player's own analytics.tsv\n").size()) << hits;
        }
        EXPECT_EQ(run.lines("game", "dialog_shown").size(), 2u) << run.journalText; // the rating, the help
        EXPECT_EQ(run.lines("mail", "cannot_send").size(), stand == Stand::kHardLink ? 0u : 1u) << run.journalText;
        // The player's bytes under the icon's name are no image: the name goes, the bytes stay.
        EXPECT_EQ(run.events("game", {"recommend_icon"}).size(), done ? 1u : 0u) << run.journalText;
        expectRefusalsJournaled(run);
        expectLeftAsTheyWere();
    }
}

TEST_F(OwnFilesProgram, AKeptListOfPromotedAppsIsNotFollowedWrittenThroughOrWaitedOn)
{
    for (Stand stand : {Stand::kSymbolicLink, Stand::kHardLink, Stand::kFifo}) {
        SCOPED_TRACE(standName(stand));
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "player");
        m_planted.clear();
        plant("data/recommend_ss.json", stand);
        const Outcome run = play(20);
        EXPECT_EQ(run.status, 0) << run.err;
        // Through a hard link the player's bytes are read, and are no list.
        const std::string reason = stand == Stand::kHardLink ? "does not read" : "cannot be read";
        EXPECT_EQ(run.events("game", {"recommend_choice"}),
                  std::vector<std::string>{"recommend_choice reason=the kept list " + reason})
            << run.journalText;
        expectRefusalsJournaled(run);
        expectLeftAsTheyWere();
    }
}

TEST_F(OwnFilesProgram,
       AHardLinkAsTheJournalKeepsItsBytesALinkAsItsFolderEndsTheLaunchAndTheOldLockFileIsNotFollowed)
{
    // A link or a FIFO as the journal: see the program's and the journal's
    // tests. A hard link (a copy of the folder made with hard links) keeps
    // its bytes: the launch starts a journal of its own. At the name of the
    // earlier releases' lock file a link is not followed (the player's file
    // it leads to is locked by another program, which would refuse the
    // launch) and a FIFO is not waited on; a hard link is locked, then gives
    // its name to a file of the folder's own, the player's file keeping its
    // bytes. The launch goes on.
    const struct {
        const char* name;
        Stand stand;
        bool folder;
        const char* message; // null: the launch goes on
    } cases[] = {
        {"data/platform/journal.log", Stand::kHardLink, false, nullptr},
        {"data/platform", Stand::kSymbolicLink, true,
         "cannot use the folder {path}/: a symbolic link stands in its place"},
        {"data/tessera-stars.lock", Stand::kHardLink, false, nullptr},
        {"data/tessera-stars.lock", Stand::kSymbolicLink, false, nullptr},
        {"data/tessera-stars.lock", Stand::kFifo, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as " + standName(c.stand));
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "player");
        m_planted.clear();
        plant(c.name, c.stand, c.folder);
        const int held = c.stand == Stand::kSymbolicLink && !c.folder
                             ? ::open(m_planted.back().outside.c_str(), O_RDONLY | O_CLOEXEC)
                             : -1;
        if (held >= 0) {
            ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        }
        // Not through run(): the journal it would read is the player's file.
        const ChildEnd end = waitForChild(
            startChild({TESSERA_STARS_PROGRAM, "--headless", "--writable", folder / "data", "--frames", "1"}, {},
                       {folder / "out.txt", folder / "err.txt"}),
            runLimit);
        const std::string err = folder.read("err.txt");
        if (c.message) {
            EXPECT_EQ(end.status, 2);
            std::string message = c.message;
            message.replace(message.find("{path}"), 6, folder / c.name);
            EXPECT_NE(err.find(message), std::string::npos) << err;
        } else {
            EXPECT_EQ(end.status, 0) << err;
            const std::string journal = folder.read("data/platform/journal.log");
            EXPECT_NE(journal.find("\tapp\tstart\t"), std::string::npos) << journal;
            EXPECT_NE(journal.find("\tapp\texit\tstatus=0"), std::string::npos) << journal;
        }
        if (held >= 0)
            ::close(held);
        expectLeftAsTheyWere();
    }
}

TEST_F(OwnFilesProgram, ABackupMadeWithHardLinksWhileTheGameRunsKeepsItsBytesAndTheJournalTheSession)
{
    // The writable folder copied with `cp -al` while the game plays; in one
    // run a second launch on the live folder then, refused, appends its
    // lines to the journal. The backup stays as it was made, and the live
    // journal holds the whole session after what the backup holds: the
    // refused launch's lines, then the game's end.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "with a second launch" : "alone");
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "backup");
        // Real time: the game plays until the signal comes.
        const pid_t pid =
            start({"--fixed-dt", "0.0166667", "--seed", "1", "--script", script("long.txt", "1000000 quit\n")},
                  {{"TESSERA_CACHES_PATH", folder / "cache"}});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(awaitJournal("\tgame\tlaunch\t"));
        ASSERT_EQ(
            waitForChild(startChild({"/bin/cp", "-al", folder / "data", folder / "backup"}), runLimit).status, 0);
        const std::map<std::string, std::string> backup = folderContents(folder / "backup/");
        std::vector<std::string> others;
        if (second) {
            // A temporary file of the running game's: the refused launch leaves it where it is.
            folder.write("data/platform/.analytics.tsv.tessera-partial-Wr1t1ngNow", "");
            const ChildEnd refused = waitForChild(
                startChild({TESSERA_STARS_PROGRAM, "--headless", "--writable", folder / "data", "--frames", "3"},
                           {}, {folder / "out2.txt", folder / "err2.txt"}),
                runLimit);
            EXPECT_EQ(refused.status, 4) << folder.read("err2.txt");
            EXPECT_TRUE(folder.exists("data/platform/.analytics.tsv.tessera-partial-Wr1t1ngNow"));
            others = {"folder_in_use folder=" + folder / "data/", "exit status=4"};
        }
        kill(pid, SIGTERM);
        const Outcome run = finish(pid);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(folderContents(folder / "backup/") == backup) << "the backup changed";
        const std::string kept = backup.at("platform/journal.log");
        EXPECT_EQ(run.journalText.compare(0, kept.size(), kept), 0) << kept << "\n---\n" << run.journalText;
        ASSERT_FALSE(run.journal.empty());
        EXPECT_EQ(run.journal.front().event, "start");
        others.push_back("quit reason=signal");
        others.push_back("exit status=0");
        EXPECT_EQ(run.events("app", {"folder_in_use", "quit", "exit"}), others) << run.journalText;
        EXPECT_EQ(run.journal.back().event, "exit");
        struct stat live;
        ASSERT_EQ(stat((folder / "data/platform/journal.log").c_str(), &live), 0);
        EXPECT_EQ(live.st_nlink, 1u);
    }
}

TEST_F(OwnFilesProgram, TheLeftoversOfLaunchesKilledBeforeARenameGoAtTheNextLaunch)
{
    // The analytics table is a backup's too (a hard link), so that a hit
    // first copies it. Three launches are killed right after the journal's
    // new file was made, before it took its name: each before the launch's
    // cleaning, so their leftovers add up. Three more are killed right after
    // the table's copy was made: each removes what the launches before left,
    // and leaves its own. Then temporaries of a mail and of the earlier
    // settings in the caches folder, cut short too, and a launch that
    // removes them all. Every launch that cleans journals each file it
    // removed; a name that only looks like a temporary, and one another
    // program is writing in the caches folder (which programs on other
    // writable folders share), stay.
    plant("data/platform/analytics.tsv", Stand::kHardLink);
    const std::string data = folder / "data/";
    const auto removedBy = [](const Outcome& run) {
        std::vector<std::string> files;
        for (const Journal::Entry* line : run.lines("game", "leftover_removed"))
            files.push_back(value(*line, "file"));
        std::sort(files.begin(), files.end());
        return files;
    };
    for (const std::string file : {"journal.log", "analytics.tsv"}) {
        for (int launch = 1; launch <= 3; ++launch) {
            SCOPED_TRACE(file + " killed, launch " + std::to_string(launch));
            // Killed right after the launch makes such a temporary: the
            // journal's is its first call on one, the table's comes after
            // the launch's cleaning removed those left before.
            const std::string mark = "." + file + ".tessera-partial-";
            const std::vector<std::string> before = temporariesIn(data);
            const long removals = std::count_if(before.begin(), before.end(), [&](const std::string& name) {
                return name.find(mark) != std::string::npos;
            });
            const long at = file == "journal.log" ? 1 : removals + 1;
            std::map<std::string, std::string> environment = filefaults::environment(data, "kill", at);
            environment.erase("TESSERA_FAULT_EXCLUDE");
            environment["TESSERA_FAULT_ONLY"] = mark;
            environment["ASAN_OPTIONS"] += ":detect_leaks=0";
            const Outcome killed = play(3, "", environment);
            EXPECT_EQ(killed.status, -SIGKILL);
            const std::vector<std::string> after = temporariesIn(data);
            if (file == "journal.log") {
                EXPECT_EQ(after.size(), before.size() + 1);
            } else {
                EXPECT_EQ(removedBy(killed), before) << killed.journalText;
                ASSERT_EQ(after.size(), 1u);
                EXPECT_EQ(after[0].rfind("platform/.analytics.tsv.tessera-partial-", 0), 0u) << after[0];
            }
        }
    }
    std::vector<std::string> removed = temporariesIn(data);
    removed.push_back(folder.write("cache/.UserDefault.xml.tessera-partial-AbCdEfGhIj", "cut"));
    removed.push_back("platform/outbox/.feedback-1.eml.tessera-partial-AbCdEfGhIj");
    folder.write("data/" + removed.back(), "cut");
    folder.write("cache/.UserDefault.xml.tessera-partial-", "the player's");
    const std::string writing = folder.write("cache/.UserDefault.xml.tessera-partial-Wr1t1ngNow", "");
    const int writer = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);

    const Outcome run = play(3);
    ::close(writer);
    EXPECT_EQ(run.status, 0) << run.err;
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removedBy(run), removed) << run.journalText;
    EXPECT_EQ(temporariesIn(data), std::vector<std::string>{});
    EXPECT_EQ(temporariesIn(folder / "cache/"),
              (std::vector<std::string>{".UserDefault.xml.tessera-partial-",
                                        ".UserDefault.xml.tessera-partial-Wr1t1ngNow"}));
    expectLeftAsTheyWere();
}

TEST_F(OwnFilesProgram, AFilePastItsCeilingIsSetAsideUnreadAndTheGameGoesOnWithoutIt)
{
    // Sparse files of a gibibyte, which read whole would cost a launch that
    // much memory and seconds: each costs it no more memory than a launch
    // without it (give or take what runs differ by), is set aside, and the
    // game goes on as without it. The promoted-app list is asked for again
    // once the menu finds none kept: the run holds until that answer too.
    const std::string taps = "1 await game recommend_list 2\n";
    const Outcome plain = play(30, taps);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> events = {"launch", "recommend_list", "recommend_choice", "dialog_shown"};
    const struct {
        const char* name;
        size_t ceiling;
    } cases[] = {
        {"data/UserDefaults.plist", 4 << 20},
        {"cache/UserDefault.xml", 4 << 20},
        {"data/recommend_ss.json", (8 << 20) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "cache");
        const std::string path = folder.write(c.name, "");
        std::filesystem::resize_file(path, uintmax_t(1) << 30);

        const Outcome run = play(30, taps);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_LT(run.peakKiB, plain.peakKiB + 8 * 1024) << "the plain launch's: " << plain.peakKiB << " KiB";
        const std::string name = std::filesystem::path(path).filename();
        EXPECT_EQ(run.events("app", {"file_refused"}),
                  std::vector<std::string>{"file_refused file=" + path + " reason=it holds more than " +
                                           std::to_string(c.ceiling) + " bytes, set aside as " + name +
                                           ".damaged"})
            << run.journalText;
        std::error_code none;
        EXPECT_EQ(std::filesystem::file_size(path + ".damaged", none), uintmax_t(1) << 30);
        EXPECT_NE(std::filesystem::file_size(path, none), uintmax_t(1) << 30);
        EXPECT_EQ(run.events("game", events), plain.events("game", events));
    }
}

TEST_F(OwnFilesProgram, OnlyTheWritersOwnFormsGoAsLeftoversAndOnlyFromTheFoldersTheyWriteIn)
{
    // Names of the player's that look like the game's temporaries (another
    // count or another character after the mark, or the exact form in a
    // folder the game does not write in), in the folders the launch cleans
    // and below them: all stay. A leftover of each writer's own form in a
    // folder it writes in goes.
    const std::vector<std::string> players = {
        "data/.diary.txt.tessera-partial-2024",
        "data/.diary.txt.tessera-partial-AbCdEfGh",
        "data/.diary.txt.tessera-partial-AbCd-fGhIj",
        "data/platform/.analytics.tsv.tessera-partial-AbCdEfGhIjK",
        "data/platform/drafts/.feedback-1.eml.tessera-partial-1",
        "data/platform/drafts/.feedback-1.eml.tessera-partial-AbCdEfGhIjKlMnOp",
        "data/platform/outbox/.feedback-1.eml.tessera-partial-Ab_dEfGhIj",
        "data/platform/photos/.beach.jpg.tessera-partial-AbCdEfGhIj",
        "data/platform/photos/2024/.beach.jpg.tessera-partial-Ab12Cd",
        "data/saves/.9.tessera-partial-Ab12Cd34/variable_info_file.plist",
        "data/saves/.holiday.tessera-partial-AbCdEfGhIj/beach.jpg",
        "data/saves/.1.2.tessera-partial-AbCdEfGhIj/variable_info_file.plist",
        "cache/.note.txt.tessera-partial-AbCdEfGhIjK",
        "cache/.note.txt.tessera-partial-12345",
    };
    const std::vector<std::string> leftovers = {
        "data/.UserDefaults.plist.tessera-partial-AbCdEfGhIj",
        "data/.recommend_ss.json.tessera-partial-Ab12Cd",
        "data/saves/.8.tessera-partial-AbCdEfGhIj/variable_info_file.plist",
        "data/platform/.analytics.tsv.tessera-partial-AbCdEfGhIj",
        "data/platform/drafts/.feedback-1.eml.tessera-partial-AbCdEfGhIj",
        "data/platform/outbox/.feedback-1.eml.tessera-partial-Zz9Zz9Zz9Z",
        "cache/.UserDefault.xml.tessera-partial-AbCdEfGhIj",
    };
    for (const std::string& name : players)
        folder.write(name, "the player's");
    for (const std::string& name : leftovers)
        folder.write(name, "cut");

    const Outcome run = play(3);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& name : players)
        EXPECT_EQ(folder.read(name), "the player's") << name;
    std::vector<std::string> expected;
    for (const std::string& name : leftovers) {
        EXPECT_FALSE(folder.exists(name)) << name;
        // Named in the writable folder, a save's by its folder; in the caches folder by its full path.
        const std::string file = name.rfind("cache/", 0) == 0 ? folder / name : name.substr(5);
        expected.push_back(file.rfind("saves/", 0) == 0 ? file.substr(0, file.find('/', 6)) : file);
    }
    EXPECT_FALSE(folder.exists("data/saves/.8.tessera-partial-AbCdEfGhIj"));
    std::vector<std::string> removed;
    for (const Journal::Entry* line : run.lines("game", "leftover_removed"))
        removed.push_back(value(*line, "file"));
    std::sort(removed.begin(), removed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected) << run.journalText;
}

TEST_F(OwnFilesProgram, ASettingsFilePastItsCeilingThatCannotBeSetAsideIsLeftByteForByte)
{
    // A folder stands where the settings would be set aside: the launch goes
    // on with the defaults in memory, and the rating dialog's setting, set
    // while it plays, is not written over the file.
    std::string bytes;
    for (int line = 0; bytes.size() <= (4u << 20); ++line)
        bytes += "<!-- the player's settings, line " + std::to_string(line) + " -->\n";
    const std::string path = folder.write("data/UserDefaults.plist", bytes);
    std::filesystem::create_directories(path + ".damaged");

    const Outcome run = play(60, std::string("10 tap ") + menu::kRate + "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.lines("game", "dialog_shown").size(), 1u) << run.journalText;
    EXPECT_TRUE(folder.read("data/UserDefaults.plist") == bytes) << "the settings file changed";
    EXPECT_TRUE(std::filesystem::is_empty(path + ".damaged"));
    EXPECT_EQ(run.events("app", {"file_refused"}),
              (std::vector<std::string>{
                  "file_refused file=" + path + " reason=it holds more than " + std::to_string(4 << 20) +
                      " bytes, cannot be set aside as UserDefaults.plist.damaged (Is a directory) and is left as "
                      "it is: nothing is written over it",
                  "file_refused file=" + path +
                      " reason=it was refused and could not be set aside: nothing is written over it"}))
        << run.journalText;
}
