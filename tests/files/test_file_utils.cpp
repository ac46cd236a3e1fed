/*
 * Exercises the file utilities inside a sandbox folder: how names become full paths through search
 * paths, resolution directories, a cache and a renaming table, how files and zip entries are read
 * into buffers the caller frees, and where the writable, caches and resource folders come from.
 * Resources go under res/ and written files under data/. Static settings and environment variables
 * reach beyond one instance, so the tests that change environment variables put the old values
 * back before they end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"

using namespace tessera;
using Paths = std::vector<std::string>;

namespace {

class FileUtils : public ::testing::Test {
protected:
    // Runs before the sandbox member is destroyed, so autoreleased objects go while the sandbox
    // still exists.
    void TearDown() override { AutoreleasePoolManager::purgePoolManager(); }

    FileUtilsSandbox sandbox;
    TSFileUtils* utils() { return sandbox.utils(); }
    std::string res(const std::string& name) { return sandbox.folder / ("res/" + name); }
    void resource(const std::string& name, const std::string& bytes = "x")
    {
        sandbox.folder.write("res/" + name, bytes);
    }
};

// The size pointer must not be null, as the text's length is read through it; that explicit length
// also lets zero bytes survive. A null result becomes a marker, which keeps it apart from a file
// without content. The buffer is the caller's, so it is freed here once copied.
std::string readAll(TSFileUtils* utils, const char* name, unsigned long* size, const char* mode = "rb")
{
    unsigned char* data = utils->getFileData(name, mode, size);
    if (!data)
        return "<null>";
    std::string text(reinterpret_cast<char*>(data), *size);
    delete[] data;
    return text;
}

} // namespace

TEST_F(FileUtils, FreshInstanceSearchesOnlyTheRoot)
{
    EXPECT_EQ(Paths{""}, utils()->getSearchPaths());
    EXPECT_EQ(Paths{""}, utils()->getSearchResolutionsOrder());
    EXPECT_TRUE(utils()->isPopupNotify());
    // The hashed text is the mangled form of tessera::TSFileUtils, with each part preceded by its
    // length (7 and 11), so renaming the class or its namespace changes the value.
    EXPECT_EQ(tsHashTypeName("N7tessera11TSFileUtilsE"), utils()->getClassTypeInfo());
    // Each byte: multiply, then XOR with its upper-case form.
    EXPECT_EQ(((uint32_t('A') * 16777619u) ^ uint32_t('B')), tsHashTypeName("ab"));
}

TEST_F(FileUtils, SearchListsAreNormalised)
{
    struct Case {
        Paths given;
        Paths expected;
    };
    // A trailing slash is added where it is missing and not doubled where it is given: "screen"
    // becomes "screen/", "fonts/" stays. Absolute directories are treated alike.
    const Case cases[] = {
        {{"screen", "fonts/"}, {"screen/", "fonts/", ""}},
        {{"", "a"}, {"", "a/"}},
        {{"/abs/dir"}, {"/abs/dir/", ""}},
        {{}, {""}},
    };
    for (const Case& c : cases) {
        utils()->setSearchPaths(c.given);
        EXPECT_EQ(c.expected, utils()->getSearchPaths());
    }

    utils()->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ((Paths{"hd/", ""}), utils()->getSearchResolutionsOrder());
    utils()->setSearchResolutionsOrder({"", "sd/"});
    EXPECT_EQ((Paths{"", "sd/"}), utils()->getSearchResolutionsOrder());
    // Adding a single directory stores it as given, unlike the setter, which turned "hd" into
    // "hd/".
    utils()->addSearchResolutionsOrder("raw");
    EXPECT_EQ((Paths{"", "sd/", "raw"}), utils()->getSearchResolutionsOrder());

    // The setter stores "a" as "a/", and the removal below names it in that stored form. Removing
    // a path that is not listed changes nothing.
    utils()->setSearchPaths({"a"});
    utils()->addSearchPath("b");
    utils()->removeSearchPath("a/");
    utils()->removeSearchPath("missing");
    EXPECT_EQ((Paths{"", "b/"}), utils()->getSearchPaths());
}

TEST_F(FileUtils, ResolvesSearchPathsTimesResolutionsAndCaches)
{
    resource("fonts/only.fnt");
    // There is no particle folder, so the lookup has to pass over the first entry and go on to the
    // second.
    utils()->setSearchPaths({"particle/", "fonts/"});
    EXPECT_EQ(res("fonts/only.fnt"), utils()->fullPathForFilename("only.fnt"));

    // Answered from the cache even once the file is gone; purging forgets it.
    std::remove(res("fonts/only.fnt").c_str());
    EXPECT_EQ(res("fonts/only.fnt"), utils()->fullPathForFilename("only.fnt"));
    utils()->purgeCachedEntries();
    // A name found nowhere comes back just as it was given, so callers cannot tell a miss by an
    // empty result.
    EXPECT_EQ("only.fnt", utils()->fullPathForFilename("only.fnt"));

    // Outer loop over search paths, inner over resolutions; the name's own
    // folder goes between the search path and the resolution directory.
    resource("a/sub/x.png");
    resource("a/sub/hd/x.png");
    resource("b/sub/hd/y.png");
    resource("a/sub/y.png");
    utils()->setSearchPaths({"a", "b"});
    utils()->setSearchResolutionsOrder({"hd"});
    // The higher resolution wins inside one search path: a/sub/hd/x.png is tried before
    // a/sub/x.png, and both exist.
    EXPECT_EQ(res("a/sub/hd/x.png"), utils()->fullPathForFilename("sub/x.png"));
    // a/sub/hd/y.png is missing, so a/sub/y.png is next and ends the search before b/sub/hd/y.png
    // is reached. With the loops swapped, the file in b would win.
    EXPECT_EQ(res("a/sub/y.png"), utils()->fullPathForFilename("sub/y.png"));

    // Absolute search paths are used as they stand.
    sandbox.folder.write("elsewhere/z.png", "z");
    utils()->addSearchPath((sandbox.folder / "elsewhere").c_str());
    EXPECT_EQ(sandbox.folder / "elsewhere/z.png", utils()->fullPathForFilename("z.png"));
}

TEST_F(FileUtils, SingleAddAndRemoveLeaveTheCacheAlone)
{
    resource("late/n.png");
    resource("early/f.png");
    EXPECT_EQ("n.png", utils()->fullPathForFilename("n.png")); // not found: nothing cached
    // Because the miss above was not remembered, the new path takes effect at once without a
    // purge.
    utils()->addSearchPath("late");
    EXPECT_EQ(res("late/n.png"), utils()->fullPathForFilename("n.png"));

    utils()->addSearchPath("early");
    EXPECT_EQ(res("early/f.png"), utils()->fullPathForFilename("f.png"));
    // Answers given earlier outlive the removal; a caller that wants them forgotten has to purge
    // the cache or set a whole new list.
    utils()->removeSearchPath("early");
    EXPECT_EQ(res("early/f.png"), utils()->fullPathForFilename("f.png"));
    utils()->setSearchPaths({"late"}); // a whole new list clears the cache
    EXPECT_EQ("f.png", utils()->fullPathForFilename("f.png"));
}

TEST_F(FileUtils, LookupDictionaryRenamesRelativeNamesOnly)
{
    resource("real.png");
    const char* lookup = "<plist version=\"1.0\"><dict>"
                         "<key>metadata</key><dict><key>version</key><integer>1</integer></dict>"
                         "<key>filenames</key><dict><key>alias.png</key><string>real.png</string>"
                         "<key>blank.png</key><string></string></dict>"
                         "</dict></plist>";
    resource("lookup.plist", lookup);
    utils()->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(res("real.png"), utils()->fullPathForFilename("alias.png"));
    EXPECT_EQ("blank.png", utils()->getNewFilename("blank.png")); // empty text: no renaming
    EXPECT_EQ("/abs/alias.png", utils()->fullPathForFilename("/abs/alias.png"));

    // Another version, or no metadata, leaves the current table in place.
    resource("v2.plist", std::string(lookup).replace(std::string(lookup).find(">1<"), 3, ">2<"));
    // This file's table has no entries, so if it were accepted, the alias checked below would be
    // lost.
    resource("bare.plist", "<plist><dict><key>filenames</key><dict/></dict></plist>");
    utils()->loadFilenameLookupDictionaryFromFile("v2.plist");
    utils()->loadFilenameLookupDictionaryFromFile("bare.plist");
    utils()->loadFilenameLookupDictionaryFromFile("missing.plist");
    // Only the renaming is applied here: the result is the bare new name, not a path under the
    // resource folder.
    EXPECT_EQ("real.png", utils()->getNewFilename("alias.png"));

    // A null dictionary is how the table is cleared; the names then pass through unchanged.
    utils()->setFilenameLookupDictionary(nullptr);
    EXPECT_EQ("alias.png", utils()->getNewFilename("alias.png"));
}

TEST_F(FileUtils, FullPathFromRelativeFile)
{
    // The first name takes the place of whatever follows the last slash of the second; without a
    // slash it stands alone. None of these files is created, so the result comes from the text.
    EXPECT_STREQ("a/b.png", utils()->fullPathFromRelativeFile("b.png", "a/c.plist"));
    EXPECT_STREQ("b.png", utils()->fullPathFromRelativeFile("b.png", "c.plist"));
    EXPECT_STREQ("/x/y/b.png", utils()->fullPathFromRelativeFile("b.png", "/x/y/c.plist"));
}

TEST_F(FileUtils, IsFileExistMeansRegularFile)
{
    resource("dir/file.txt");
    EXPECT_TRUE(utils()->isFileExist("dir/file.txt"));
    EXPECT_TRUE(utils()->isFileExist(res("dir/file.txt")));
    // The folder does exist, so mere existence is not enough, whether it is named relatively or by
    // its full path.
    EXPECT_FALSE(utils()->isFileExist("dir"));
    EXPECT_FALSE(utils()->isFileExist(res("dir")));
    EXPECT_FALSE(utils()->isFileExist(""));
    EXPECT_FALSE(utils()->isFileExist("dir/none.txt"));
    EXPECT_TRUE(utils()->isAbsolutePath("/a"));
    EXPECT_FALSE(utils()->isAbsolutePath("a/b"));
}

TEST_F(FileUtils, GetFileDataReadsRegularFilesOnly)
{
    // The length is given because a string built from the literal alone would stop at the zero
    // byte. The CR LF pair would show up any newline translation when the same file is read in
    // "rt" mode below.
    resource("data.bin", std::string("a\0b\r\nc", 6));
    resource("empty.txt", "");
    resource("folder/inner.txt");
    const std::string fifo = res("pipe");
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here: a
    // reader that opened it plainly would hang the test.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));

    unsigned long size = 99;
    EXPECT_EQ(std::string("a\0b\r\nc", 6), readAll(utils(), "data.bin", &size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(std::string("a\0b\r\nc", 6), readAll(utils(), "data.bin", &size, "rt"));

    unsigned char* data = utils()->getFileData("empty.txt", "rb", &size);
    ASSERT_NE(nullptr, data); // an empty file is data, of size 0
    EXPECT_EQ(0u, size);
    // Even with size 0 there is a buffer to free.
    delete[] data;

    const char* unreadable[] = {"missing.bin", "folder", "pipe", ""};
    for (const char* name : unreadable) {
        // Set anew for each name, so the zero checked below must have been written by this very
        // call.
        size = 99;
        EXPECT_EQ(nullptr, utils()->getFileData(name, "rb", &size)) << name;
        EXPECT_EQ(0u, size) << name;
    }
    // A writing mode would truncate the file: refused, file intact.
    size = 99;
    EXPECT_EQ(nullptr, utils()->getFileData("data.bin", "wb", &size));
    EXPECT_EQ(6u, sandbox.folder.read("res/data.bin").size());
}

TEST_F(FileUtils, GetFileDataFromZipReportsBytesRead)
{
    // TESSERA_TEST_DATA_DIR has to expand to a string literal, since it is joined to the literal
    // after it at compile time.
    const std::string zip = TESSERA_TEST_DATA_DIR "/files/sample.zip";
    unsigned long size = 0;
    unsigned char* data = utils()->getFileDataFromZip(zip.c_str(), "hello.txt", &size);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("hello, zip", std::string(reinterpret_cast<char*>(data), size));
    delete[] data;

    data = utils()->getFileDataFromZip(zip.c_str(), "dir/Pattern.bin", &size);
    ASSERT_NE(nullptr, data);
    // An ASSERT, because the loop below trusts this size as its bound while it indexes the buffer.
    ASSERT_EQ(5000u, size);
    // The low byte of i * 7 repeats every 256 bytes, so the shifted term marks each KiB: byte 0 is
    // 0 but byte 1024 is 0 ^ 1 = 1. Blocks swapped or repeated therefore do not go unnoticed.
    for (unsigned i = 0; i < size; ++i)
        ASSERT_EQ(static_cast<unsigned char>((i * 7) ^ (i >> 10)), data[i]) << i;
    delete[] data;

    data = utils()->getFileDataFromZip(zip.c_str(), "empty.txt", &size);
    EXPECT_NE(nullptr, data);
    EXPECT_EQ(0u, size);
    delete[] data;

    // The same entry reads well from the sample archive, so a damaged archive must give null and
    // size 0, not the bytes read so far.
    const std::string damaged = TESSERA_TEST_DATA_DIR "/files/damaged.zip";
    // A FIFO is no archive: refused at once, never waited on for a writer.
    const std::string fifo = res("pipe.zip");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The rows only borrow their text from zip, damaged and fifo, which must outlive the table.
    struct Case {
        const char* zip;
        const char* entry;
    } failures[] = {
        {zip.c_str(), "dir/pattern.bin"}, // names compare case-sensitively
        {zip.c_str(), "absent"},          {damaged.c_str(), "dir/Pattern.bin"},
        {"/no/such.zip", "hello.txt"},    {"", "hello.txt"},
        {nullptr, "hello.txt"},           {zip.c_str(), nullptr},
        {fifo.c_str(), "hello.txt"},
    };
    for (const Case& c : failures) {
        size = 99;
        EXPECT_EQ(nullptr, utils()->getFileDataFromZip(c.zip, c.entry, &size)) << (c.entry ? c.entry : "null");
        EXPECT_EQ(0u, size);
    }
}

TEST_F(FileUtils, WritableAndCachesPathsFollowSettersThenEnvironment)
{
    EXPECT_EQ(sandbox.folder / "data/", utils()->getWritablePath());
    EXPECT_EQ(sandbox.folder / "cache/", TSFileUtilsLinux::getCachesPath());
    // Nothing in this test made these two folders by hand; they are there once their paths have
    // been asked for.
    EXPECT_TRUE(sandbox.folder.exists("data"));
    EXPECT_TRUE(sandbox.folder.exists("cache"));

    // Without setters: the override variable, else the XDG folder + app name.
    TSFileUtilsLinux::setWritablePath("");
    TSFileUtilsLinux::setCachesPath("");
    TSFileUtilsLinux::setApplicationName("game");
    // All four are saved and unset first, so that values from the tester's own environment cannot
    // decide the results.
    const char* saved[] = {"TESSERA_WRITABLE_PATH", "TESSERA_CACHES_PATH", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    std::vector<std::pair<std::string, bool>> old;
    for (const char* name : saved) {
        const char* value = std::getenv(name);
        // The text is copied because the pointer from getenv may not survive a later setenv or
        // unsetenv. The flag tells a variable that was not set from one set to nothing.
        old.emplace_back(value ? value : "", value != nullptr);
        unsetenv(name);
    }
    setenv("XDG_DATA_HOME", (sandbox.folder / "xdg-data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (sandbox.folder / "xdg-cache").c_str(), 1);
    EXPECT_EQ(sandbox.folder / "xdg-data/game/", utils()->getWritablePath());
    EXPECT_EQ(sandbox.folder / "xdg-cache/game/", TSFileUtilsLinux::getCachesPath());
    EXPECT_TRUE(sandbox.folder.exists("xdg-data/game"));
    // XDG_DATA_HOME is still set, so this shows which one wins. The override is used without the
    // application name: override/, not override/game/.
    setenv("TESSERA_WRITABLE_PATH", (sandbox.folder / "override").c_str(), 1);
    EXPECT_EQ(sandbox.folder / "override/", utils()->getWritablePath());

    // Entry i of old belongs to name i of saved. The checks in between are EXPECTs, which do not
    // return early, so a failure there still reaches this restoring loop.
    for (size_t i = 0; i < old.size(); ++i) {
        if (old[i].second)
            setenv(saved[i], old[i].first.c_str(), 1);
        else
            unsetenv(saved[i]);
    }
    TSFileUtilsLinux::setApplicationName("");
}

TEST_F(FileUtils, AHeldWritableFolderIsReachedThroughItsDescriptorAndShownByItsName)
{
    // The folder moved aside and another made at its name: a path made from
    // the writable path still leads to the folder held, and is shown by the
    // folder's name.
    const std::string name = utils()->getWritablePath();
    // A descriptor stays with the folder itself, not with its name, so it still refers to the same
    // folder after the rename below.
    const int held = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    std::string error;
    // The test closes its descriptor itself, and only after the hold has been released by passing
    // -1.
    ASSERT_TRUE(TSFileUtilsLinux::holdWritableFolder(held, &error)) << error;
    std::filesystem::rename(sandbox.folder / "data", sandbox.folder / "moved");
    std::filesystem::create_directory(sandbox.folder / "data");
    // Asked for after the swap, this path leads to the moved folder. It ends in a slash, so file
    // names can be appended directly.
    const std::string access = utils()->getWritablePath();
    EXPECT_TRUE(TSFileUtilsLinux::writeDataAtomically(access + "save.txt", "kept", 4));
    EXPECT_EQ(sandbox.folder.read("moved/save.txt"), "kept");
    EXPECT_FALSE(sandbox.folder.exists("data/save.txt"));
    EXPECT_EQ(TSFileUtilsLinux::shownPath(access + "save.txt"), name + "save.txt");
    // The folder is also recognised without its final slash, and its name then comes back without
    // one.
    EXPECT_EQ(TSFileUtilsLinux::shownPath(access.substr(0, access.size() - 1)), name.substr(0, name.size() - 1));
    // The path is replaced in the middle of a sentence too, so a whole error message can be passed
    // through.
    EXPECT_EQ(TSFileUtilsLinux::shownPath("cannot write " + access + "a.txt: Is a directory"),
              "cannot write " + name + "a.txt: Is a directory");
    // Dropping the slash and adding 7 turns a last part such as 5 into 57: the text still begins
    // like the held path, so a plain prefix match would wrongly rewrite it.
    const std::string another = access.substr(0, access.size() - 1) + "7/a.txt"; // another descriptor's
    EXPECT_EQ(TSFileUtilsLinux::shownPath(another), another);
    EXPECT_EQ(TSFileUtilsLinux::shownPath("/elsewhere/save.txt"), "/elsewhere/save.txt");
    // Let go of: the name again.
    TSFileUtilsLinux::holdWritableFolder(-1, nullptr);
    EXPECT_EQ(utils()->getWritablePath(), name);
    ::close(held);
}

TEST_F(FileUtils, ResourceRootComesFromSetterOrEnvironment)
{
    EXPECT_EQ(sandbox.folder / "res/", TSFileUtilsLinux::getResourceRoot());
    sandbox.folder.write("other/r.txt", "r");
    TSFileUtilsLinux::setResourceRoot("");
    const char* old = std::getenv("TESSERA_RESOURCE_ROOT");
    // Copied before setenv, which may invalidate the pointer; afterwards old only tells whether
    // the variable was set.
    const std::string saved = old ? old : "";
    setenv("TESSERA_RESOURCE_ROOT", (sandbox.folder / "other").c_str(), 1);
    EXPECT_EQ(sandbox.folder / "other/", TSFileUtilsLinux::getResourceRoot());
    // The instance already in use follows the new root without being made again.
    EXPECT_EQ(sandbox.folder / "other/r.txt", utils()->fullPathForFilename("r.txt"));
    if (old)
        setenv("TESSERA_RESOURCE_ROOT", saved.c_str(), 1);
    else
        unsetenv("TESSERA_RESOURCE_ROOT");
}

TEST_F(FileUtils, WriteToFileReplacesAtomicallyAndReportsFailure)
{
    auto* dict = new TSDictionary();
    auto* value = new TSString("new");
    dict->setObject(value, "k");
    // The dictionary holds a reference of its own, so the test gives up the one from new; the
    // value is still written out below.
    value->release();

    const std::string target = utils()->getWritablePath() + "save.plist";
    sandbox.folder.write("data/save.plist", "old content");
    // Set to a mode narrower than new files commonly get, so that the check below can tell kept
    // permissions from default ones.
    chmod(target.c_str(), 0600);
    EXPECT_TRUE(utils()->writeToFile(dict, target));
    EXPECT_NE(std::string::npos, sandbox.folder.read("data/save.plist").find("<string>new</string>"));
    struct stat info;
    ASSERT_EQ(0, stat(target.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777); // the replaced file's permissions are kept
    // Nothing but the target is left in the folder.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(utils()->getWritablePath())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(1u, entries);

    // Missing parent folders are not created; the write just fails.
    EXPECT_FALSE(utils()->writeToFile(dict, sandbox.folder / "no/such/folder/save.plist"));
    EXPECT_FALSE(utils()->writeToFile(dict, utils()->getWritablePath())); // a folder, no file name
    // Made only after the entries were counted, as it would be a second one. A file cannot take
    // the place of a folder, so the write must report failure.
    std::filesystem::create_directories(sandbox.folder / "data/taken");
    EXPECT_FALSE(utils()->writeToFile(dict, sandbox.folder / "data/taken"));
    EXPECT_FALSE(utils()->writeToFile(nullptr, target));
    if (geteuid() != 0) { // root writes anywhere
        // The file itself stays writable at 0600; only its folder loses write permission. The
        // write fails all the same, because replacing a file needs a new entry in the folder.
        chmod(utils()->getWritablePath().c_str(), 0500);
        EXPECT_FALSE(utils()->writeToFile(dict, target));
        // Write permission is given back so that the folder's contents can be removed again.
        chmod(utils()->getWritablePath().c_str(), 0700);
    }
    // After all the refused writes, the target still holds what the one successful write put
    // there.
    EXPECT_NE(std::string::npos, sandbox.folder.read("data/save.plist").find("new"));
    dict->release();
}
