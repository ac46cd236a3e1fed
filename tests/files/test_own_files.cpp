// The rule of a program's own files: what stands in their place (a link, a
// FIFO, a link as one of their folders) is refused by every use, told and
// left as it was; a file with other names is never written through, also
// one held open; a file written whole is a new one; a file past its ceiling
// is set aside unread; a launch removes the leftovers of writes cut short.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FifoUnblocker.h"
#include "TempFolder.h"
#include "files/tsOwnFiles.h"
#include "platform/linux/TSFileUtilsLinux.h"

using namespace tessera;

namespace {

class OwnFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(sandbox.folder / "data");
        tsSetOwnFileRefusalListener(
            [this](const std::string& path, const std::string& reason) { told.push_back(path + ": " + reason); });
    }
    void TearDown() override { tsSetOwnFileRefusalListener(nullptr); }

    /** The names in a folder of the sandbox. */
    std::vector<std::string> names(const std::string& folder) const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(sandbox.folder / folder))
            found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    }

    FileUtilsSandbox sandbox;
    std::vector<std::string> told;
};

} // namespace

TEST_F(OwnFiles, WhatStandsInTheirPlaceIsRefusedByEveryUseToldAndLeftAsItWas)
{
    const std::string player = sandbox.folder.write("player/words.txt", "the player's own words\n");
    const std::string data = sandbox.folder / "data/";
    const struct {
        const char* what;
        std::string path;
        std::function<int()> make;
        std::string reason;
        int code;
    } stands[] = {
        {"a link to the player's file", data + "file",
         [&] { return symlink(player.c_str(), (data + "file").c_str()); }, "a symbolic link stands in its place",
         ELOOP},
        {"a link to nothing", data + "file",
         [&] { return symlink((data + "gone").c_str(), (data + "file").c_str()); },
         "a symbolic link stands in its place", ELOOP},
        {"a FIFO", data + "file", [&] { return mkfifo((data + "file").c_str(), 0644); },
         "it is not a regular file", EINVAL},
        {"a link as its folder", data + "platform/file",
         [&] { return symlink((sandbox.folder / "player").c_str(), (data + "platform").c_str()); },
         "a symbolic link stands in the place of its folder platform", ELOOP},
    };
    const struct {
        const char* what;
        std::function<bool(const std::string&)> use;
    } uses[] = {
        {"read",
         [](const std::string& path) {
             std::string bytes;
             return tsReadOwnFile(path, bytes, 1024, nullptr, nullptr);
         }},
        {"append",
         [](const std::string& path) { return tsAppendLineToOwnFile(path, "head\n", "line\n", nullptr); }},
        {"replace", [](const std::string& path) { return tsReplaceOwnFile(path, "new\n", 4, nullptr); }},
        {"start",
         [](const std::string& path) {
             const int fd = tsStartOwnFile(path, nullptr);
             return fd >= 0 && ::close(fd) == 0;
         }},
    };
    struct stat before;
    ASSERT_EQ(stat(player.c_str(), &before), 0);
    for (const auto& stand : stands) {
        for (const auto& use : uses) {
            SCOPED_TRACE(std::string(use.what) + " with " + stand.what);
            ASSERT_EQ(stand.make(), 0);
            const std::string planted = stand.path.substr(0, stand.path.find('/', data.size()));
            struct stat standing;
            ASSERT_EQ(lstat(planted.c_str(), &standing), 0);
            told.clear();
            tessera_test::FifoUnblocker unblocker({stand.path});
            errno = 0;
            EXPECT_FALSE(use.use(stand.path));
            EXPECT_EQ(errno, stand.code);
            EXPECT_FALSE(unblocker.finish()) << "it waited on the FIFO";
            EXPECT_EQ(told, std::vector<std::string>{stand.path + ": " + stand.reason});

            struct stat now;
            ASSERT_EQ(lstat(planted.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, standing.st_ino) << "something else took its place";
            EXPECT_EQ(names("data"), std::vector<std::string>{planted.substr(data.size())}) << "a file was left";
            EXPECT_EQ(names("player"), std::vector<std::string>{"words.txt"});
            EXPECT_EQ(sandbox.folder.read("player/words.txt"), "the player's own words\n");
            ASSERT_EQ(stat(player.c_str(), &now), 0);
            EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            ASSERT_EQ(::unlink(planted.c_str()), 0);
        }
    }
}

TEST_F(OwnFiles, AFileWithOtherNamesIsReadAsItStandsAndNeverWrittenThrough)
{
    // As in a copy of the folder made with hard links: the other name keeps
    // its bytes, and a name written to gets a file of its own.
    const std::string file = sandbox.folder / "data/table.tsv";
    const struct {
        const char* what;
        std::function<bool()> use;
        const char* after; // the name's bytes afterwards
        bool own;          // the name has a file of its own afterwards
    } uses[] = {
        {"read",
         [&] {
             std::string bytes;
             return tsReadOwnFile(file, bytes, 1024, nullptr, nullptr) && bytes == "head\nkept\n";
         },
         "head\nkept\n", false},
        {"append", [&] { return tsAppendLineToOwnFile(file, "head\n", "line\n", nullptr); }, "head\nkept\nline\n",
         true},
        {"replace", [&] { return tsReplaceOwnFile(file, "new\n", 4, nullptr); }, "new\n", true},
        {"start",
         [&] {
             const int fd = tsStartOwnFile(file, nullptr);
             return fd >= 0 && ::write(fd, "s\n", 2) == 2 && ::close(fd) == 0;
         },
         "s\n", true},
    };
    for (const auto& use : uses) {
        SCOPED_TRACE(use.what);
        const std::string other = sandbox.folder.write("backup/table.tsv", "head\nkept\n");
        ASSERT_EQ(chmod(other.c_str(), 0640), 0);
        const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), past, 0), 0);
        ASSERT_EQ(link(other.c_str(), file.c_str()), 0);
        told.clear();

        EXPECT_TRUE(use.use());
        EXPECT_EQ(sandbox.folder.read("data/table.tsv"), use.after);
        EXPECT_EQ(sandbox.folder.read("backup/table.tsv"), "head\nkept\n");
        struct stat name;
        struct stat kept;
        ASSERT_EQ(stat(file.c_str(), &name), 0);
        ASSERT_EQ(stat(other.c_str(), &kept), 0);
        EXPECT_EQ(kept.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(name.st_ino != kept.st_ino, use.own);
        EXPECT_EQ(name.st_mode & 0777, 0640u);
        EXPECT_EQ(names("data"), std::vector<std::string>{"table.tsv"}) << "a temporary file was left";
        EXPECT_TRUE(told.empty());
        ASSERT_EQ(::unlink(file.c_str()), 0);
        ASSERT_EQ(::unlink(other.c_str()), 0);
    }
}

TEST_F(OwnFiles, AFileWrittenWholeIsANewOneAndOnlyTheirOwnFoldersAreGoneInto)
{
    const std::string file = sandbox.folder / "data/table.tsv";

    // Appended on lines of their own, the header first; read back whole.
    ASSERT_TRUE(tsAppendLineToOwnFile(file, "head\n", "one\n", nullptr));
    sandbox.folder.write("data/table.tsv", sandbox.folder.read("data/table.tsv") + "cut o");
    ASSERT_TRUE(tsAppendLineToOwnFile(file, "head\n", "two\n", nullptr));
    std::string bytes;
    ASSERT_TRUE(tsReadOwnFile(file, bytes, 1024, nullptr, nullptr));
    EXPECT_EQ(bytes, "head\none\ncut o\ntwo\n");
    bool missing = false;
    EXPECT_FALSE(tsReadOwnFile(sandbox.folder / "data/none", bytes, 1024, &missing, nullptr));
    EXPECT_TRUE(missing);

    // Replaced by a new file that keeps its permissions: a reader of the old one keeps its bytes.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    const int old = tsOpenOwnFile(file, OwnFileUse::kRead, nullptr);
    ASSERT_GE(old, 0);
    ASSERT_TRUE(tsReplaceOwnFile(file, "new\n", 4, nullptr));
    EXPECT_EQ(sandbox.folder.read("data/table.tsv"), "new\n");
    char head[5] = {};
    EXPECT_EQ(pread(old, head, 4, 0), 4);
    EXPECT_STREQ(head, "head");
    ::close(old);
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Started empty the same way, then written at its end.
    const int started = tsStartOwnFile(file, nullptr);
    ASSERT_GE(started, 0);
    EXPECT_EQ(::write(started, "a\n", 2), 2);
    ::close(started);
    EXPECT_EQ(sandbox.folder.read("data/table.tsv"), "a\n");
    EXPECT_EQ(names("data"), std::vector<std::string>{"table.tsv"}) << "a temporary file was left";

    // A new file where nothing stands; whatever stands there is taken, not refused.
    ASSERT_EQ(symlink(file.c_str(), (sandbox.folder / "data/mail").c_str()), 0);
    errno = 0;
    EXPECT_LT(tsOpenOwnFile(sandbox.folder / "data/mail", OwnFileUse::kCreate, nullptr), 0);
    EXPECT_EQ(errno, EEXIST);
    const int created = tsOpenOwnFile(sandbox.folder / "data/mail2", OwnFileUse::kCreate, nullptr);
    EXPECT_GE(created, 0);
    ::close(created);

    // Their folders are made, a link as one refused; the writable folder
    // itself, and the folder of a file kept outside it, are the player's
    // choice and may be reached through links.
    EXPECT_TRUE(tsMakeOwnFolder(sandbox.folder / "data/platform/outbox", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.folder / "data/platform/outbox"));
    ASSERT_EQ(symlink((sandbox.folder / "elsewhere").c_str(), (sandbox.folder / "data/drafts").c_str()), 0);
    std::string error;
    EXPECT_FALSE(tsMakeOwnFolder(sandbox.folder / "data/drafts", &error));
    EXPECT_EQ(error, sandbox.folder / "data/drafts: a symbolic link stands in its place");
    EXPECT_FALSE(std::filesystem::exists(sandbox.folder / "elsewhere"));
    std::filesystem::create_directories(sandbox.folder / "real");
    ASSERT_EQ(symlink((sandbox.folder / "real").c_str(), (sandbox.folder / "linked").c_str()), 0);
    EXPECT_TRUE(tsReplaceOwnFile(sandbox.folder / "linked/journal.log", "j\n", 2, nullptr));
    EXPECT_EQ(sandbox.folder.read("real/journal.log"), "j\n");
    tessera::TSFileUtilsLinux::setWritablePath(sandbox.folder / "linked");
    EXPECT_TRUE(tsAppendLineToOwnFile(sandbox.folder / "linked/platform.tsv", "", "x\n", nullptr));
    EXPECT_EQ(sandbox.folder.read("real/platform.tsv"), "x\n");
    EXPECT_EQ(told, std::vector<std::string>{error}); // the link as drafts alone
}

TEST_F(OwnFiles, AHeldFileStaysItsNamesOwnWhateverBecomesOfItsFileOrName)
{
    // A journal held open while the folder is backed up with hard links, a
    // second program appends to the name (and so moves it to a copy), or the
    // name is deleted or replaced: the name's own file goes on with every
    // line, the other names keep their bytes, the descriptor its number.
    const std::string file = sandbox.folder / "data/journal.log";
    const std::string backup = sandbox.folder / "backup.log";
    const struct {
        const char* what;
        std::function<void(int held)> happen; // after "1\n2\n", before "4\n"
        const char* name;                     // the name's bytes at the end
        const char* other;                    // the backup's, from the moment it was made ("": none)
    } cases[] = {
        {"a backup with hard links",
         [&](int held) {
             ASSERT_EQ(link(file.c_str(), backup.c_str()), 0);
             ASSERT_EQ(::write(held, "3\n", 2), 2); // written before the check, as the backup was made
         },
         "1\n2\n3\n4\n", "1\n2\n3\n"},
        {"a backup, then another program's line",
         [&](int) {
             ASSERT_EQ(link(file.c_str(), backup.c_str()), 0);
             ASSERT_TRUE(tsAppendLineToOwnFile(file, "", "3 other\n", nullptr));
         },
         "1\n2\n3 other\n4\n", "1\n2\n"},
        {"a backup, another program's line and one of ours it missed",
         [&](int held) {
             ASSERT_EQ(link(file.c_str(), backup.c_str()), 0);
             ASSERT_TRUE(tsAppendLineToOwnFile(file, "", "3 other\n", nullptr));
             ASSERT_EQ(::write(held, "3\n", 2), 2);
         },
         "1\n2\n3 other\n3\n4\n", "1\n2\n3\n"},
        {"a copy another program's write left cut short",
         [&](int) {
             const std::string copy = sandbox.folder.write("data/copy", "1\n2\nhalf");
             ASSERT_EQ(::rename(copy.c_str(), file.c_str()), 0);
         },
         "1\n2\nhalf\n4\n", ""},
        {"the name deleted", [&](int) { ASSERT_EQ(::unlink(file.c_str()), 0); }, "1\n2\n4\n", ""},
        {"the name replaced",
         [&](int) {
             const std::string other = sandbox.folder.write("data/other", "not ours\n");
             ASSERT_EQ(::rename(other.c_str(), file.c_str()), 0);
         },
         "1\n2\n4\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        std::filesystem::remove(backup);
        HeldOwnFile held{tsStartOwnFile(file, nullptr), 0};
        ASSERT_GE(held.descriptor, 0);
        const int number = held.descriptor;
        for (const char* line : {"1\n", "2\n"}) {
            ASSERT_TRUE(tsKeepOwnFile(file, held, nullptr));
            ASSERT_EQ(::write(held.descriptor, line, 2), 2);
        }
        c.happen(held.descriptor);
        const std::string other = *c.other ? sandbox.folder.read("backup.log") : "";
        ASSERT_TRUE(tsKeepOwnFile(file, held, nullptr));
        ASSERT_EQ(::write(held.descriptor, "4\n", 2), 2);
        EXPECT_EQ(held.descriptor, number);
        EXPECT_EQ(sandbox.folder.read("data/journal.log"), c.name);
        EXPECT_EQ(other, c.other);
        if (*c.other) {
            EXPECT_EQ(sandbox.folder.read("backup.log"), c.other);
        }
        struct stat info;
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_EQ(names("data"), std::vector<std::string>{"journal.log"}) << "a temporary file was left";
        ::close(held.descriptor);
    }
    EXPECT_TRUE(told.empty());

    // No file of its own to be had at the name: nothing is written, the link stays.
    HeldOwnFile held{tsStartOwnFile(file, nullptr), 0};
    ASSERT_GE(held.descriptor, 0);
    ASSERT_EQ(link(file.c_str(), backup.c_str()), 0);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(symlink(backup.c_str(), file.c_str()), 0);
    std::string error;
    EXPECT_FALSE(tsKeepOwnFile(file, held, &error));
    EXPECT_EQ(error, file + ": a symbolic link stands in its place");
    EXPECT_EQ(told, std::vector<std::string>{error});
    ::close(held.descriptor);
}

TEST_F(OwnFiles, AFilePastItsCeilingIsSetAsideAsDamagedWithoutBeingRead)
{
    const std::string file = sandbox.folder / "data/settings.plist";
    const struct {
        const char* what;
        std::function<bool(std::string&, bool&)> read;
    } reads[] = {
        {"read",
         [&](std::string& bytes, bool& missing) { return tsReadOwnFile(file, bytes, 8, &missing, nullptr); }},
        {"open",
         [&](std::string&, bool& missing) {
             const int fd = tsOpenOwnFileWithin(file, 8, &missing, nullptr);
             return fd >= 0 && ::close(fd) == 0;
         }},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.what);
        std::filesystem::remove_all(sandbox.folder / "data");
        sandbox.folder.write("data/settings.plist.damaged", "an earlier one");
        sandbox.folder.write("data/settings.plist", "8 bytes!");
        std::string bytes;
        bool missing = true;
        told.clear();
        EXPECT_TRUE(read.read(bytes, missing));
        EXPECT_EQ(bytes, std::string(read.what) == "read" ? "8 bytes!" : "");
        EXPECT_FALSE(missing);

        // One byte more, or a gibibyte (a sparse file: reading it would take seconds and the memory).
        for (const uintmax_t size : {uintmax_t(9), uintmax_t(1) << 30}) {
            SCOPED_TRACE(size);
            std::filesystem::resize_file(file, size);
            errno = 0;
            EXPECT_FALSE(read.read(bytes, missing));
            EXPECT_EQ(errno, EFBIG);
            EXPECT_TRUE(missing);
            EXPECT_EQ(bytes, "");
            EXPECT_EQ(told.back(), file + ": it holds more than 8 bytes, set aside as settings.plist.damaged");
            EXPECT_FALSE(std::filesystem::exists(file));
            EXPECT_EQ(std::filesystem::file_size(file + ".damaged"), size);
            sandbox.folder.write("data/settings.plist", "8 bytes!");
        }
    }
}

TEST_F(OwnFiles, AFilePastItsCeilingThatCannotBeSetAsideIsLeftAsItWasAndNeverWrittenOver)
{
    // A folder stands at the name it would be set aside as: the file is
    // refused but not missing, and no write of any kind changes it.
    const std::string file = sandbox.folder.write("data/settings.plist", "ten bytes!");
    std::filesystem::create_directories(file + ".damaged");
    std::string bytes;
    bool missing = true;
    errno = 0;
    EXPECT_FALSE(tsReadOwnFile(file, bytes, 8, &missing, nullptr));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(missing);
    EXPECT_EQ(told, std::vector<std::string>{file + ": it holds more than 8 bytes, cannot be set aside as "
                                                    "settings.plist.damaged (Is a directory) and is left as it "
                                                    "is: nothing is written over it"});
    const struct {
        const char* what;
        std::function<bool()> write;
    } writes[] = {
        {"replaced", [&] { return tsReplaceOwnFile(file, "new", 3, nullptr); }},
        {"appended to", [&] { return tsAppendLineToOwnFile(file, "", "a line\n", nullptr); }},
        {"started afresh",
         [&] {
             const int fd = tsStartOwnFile(file, nullptr);
             return fd >= 0 && ::close(fd) == 0;
         }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.what);
        errno = 0;
        EXPECT_FALSE(write.write());
        EXPECT_EQ(errno, EFBIG);
        EXPECT_EQ(sandbox.folder.read("data/settings.plist"), "ten bytes!");
        EXPECT_EQ(told.back(), file + ": it was refused and could not be set aside: nothing is written over it");
    }
    EXPECT_EQ(names("data"), (std::vector<std::string>{"settings.plist", "settings.plist.damaged"}));
}

TEST_F(OwnFiles, TheLeftoversOfWritesCutShortAreRemovedAndNothingElse)
{
    // The exact forms the writers give, each in a folder it is looked for
    // in: the opener's ten letters or digits, the atomic writer's six, a
    // save's folder, named by its number, with ten (six in earlier
    // releases). Other counts, characters, names or folders are the player's.
    const std::string data = sandbox.folder / "data/";
    const std::vector<std::string> leftovers = {".UserDefaults.plist.tessera-partial-AbCdEfGhIj",
                                                ".variable_info_file.plist.tessera-partial-Ab12Cd",
                                                "platform/.journal.log.tessera-partial-0123456789",
                                                "platform/outbox/.feedback-1.eml.tessera-partial-Zz9Zz9Zz9Z",
                                                "saves/.7.tessera-partial-Gh56Jk7890/variable_info_file.plist"};
    const std::vector<std::string> kept = {".tessera-partial-Ab12Cd",
                                           ".diary.txt.tessera-partial-2024",
                                           "platform/.journal.log.tessera-partial-",
                                           "platform/.journal.log.tessera-partial-0123456789A",
                                           "platform/.journal.log.tessera-partial-01234_6789",
                                           "platform/notes.txt",
                                           "platform/photos/.photo.jpg.tessera-partial-AbCdEfGhIj",
                                           "player/.x.tessera-partial-Ab12Cd",
                                           "saves/.8.tessera-partial-Gh56Jk7/variable_info_file.plist",
                                           "saves/.photos.tessera-partial-Gh56Jk7890/beach.jpg",
                                           "saves/.08.tessera-partial-Gh56Jk7890/variable_info_file.plist",
                                           "saves/.kept"};
    for (const std::string& name : leftovers)
        sandbox.folder.write("data/" + name, "cut");
    for (const std::string& name : kept)
        sandbox.folder.write("data/" + name, "the player's");
    // A link to the player's folder is not gone into; a FIFO is no file to remove.
    ASSERT_EQ(symlink((data + "player").c_str(), (data + "platform/linked").c_str()), 0);
    ASSERT_EQ(mkfifo((data + "platform/.fifo.tessera-partial-Ab12Cd").c_str(), 0644), 0);
    // A temporary its writer still holds (another program's, on a folder they share).
    const std::string writing =
        sandbox.folder.write("data/platform/.analytics.tsv.tessera-partial-Wr1t1ngNow", "");
    const int writer = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(tsRemoveOwnLeftovers(data, LeftoverSearch::kFiles),
              (std::vector<std::string>{leftovers[0], leftovers[1]}));
    EXPECT_EQ(tsRemoveOwnLeftovers(data + "platform/", LeftoverSearch::kFiles),
              std::vector<std::string>{".journal.log.tessera-partial-0123456789"});
    EXPECT_EQ(tsRemoveOwnLeftovers(data + "platform/outbox/", LeftoverSearch::kFiles),
              std::vector<std::string>{".feedback-1.eml.tessera-partial-Zz9Zz9Zz9Z"});
    EXPECT_EQ(tsRemoveOwnLeftovers(data + "saves/", LeftoverSearch::kFilesAndFolders),
              std::vector<std::string>{".7.tessera-partial-Gh56Jk7890"});
    for (const std::string& name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(data + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(data + "saves/.7.tessera-partial-Gh56Jk7890"));
    for (const std::string& name : kept)
        EXPECT_EQ(sandbox.folder.read("data/" + name), "the player's") << name;
    EXPECT_TRUE(std::filesystem::is_fifo(data + "platform/.fifo.tessera-partial-Ab12Cd"));
    EXPECT_TRUE(std::filesystem::exists(writing));
    ::close(writer);
    // Let go of, it is a leftover like the others.
    EXPECT_EQ(tsRemoveOwnLeftovers(data + "platform/", LeftoverSearch::kFiles),
              std::vector<std::string>{".analytics.tsv.tessera-partial-Wr1t1ngNow"});
    EXPECT_TRUE(told.empty());
}
