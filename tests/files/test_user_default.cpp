#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "FifoUnblocker.h"
#include "TempFolder.h"
#include "files/TSUserDefault.h"

using namespace tessera;

namespace {

// The legacy file's place is fixed once per process, so the whole suite
// shares one sandbox; each test starts without files and without an instance.
class UserDefaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sandbox = std::make_unique<FileUtilsSandbox>(); }
    static void TearDownTestSuite()
    {
        UserDefault::purgeSharedUserDefault();
        sandbox.reset();
    }
    void SetUp() override
    {
        UserDefault::purgeSharedUserDefault();
        std::remove(UserDefault::getStorePath().c_str());
        std::remove(UserDefault::getXMLFilePath().c_str());
    }
    void TearDown() override { UserDefault::purgeSharedUserDefault(); }

    static void writeLegacy(const std::string& xml) { sandbox->folder.write("cache/UserDefault.xml", xml); }
    static std::string legacy() { return sandbox->folder.read("cache/UserDefault.xml"); }
    static bool legacyExists() { return sandbox->folder.exists("cache/UserDefault.xml"); }
    // A new process: the instance is made again from what is on disk.
    static UserDefault* restart()
    {
        UserDefault::purgeSharedUserDefault();
        return UserDefault::sharedUserDefault();
    }

    static std::unique_ptr<FileUtilsSandbox> sandbox;
};

std::unique_ptr<FileUtilsSandbox> UserDefaults::sandbox;

} // namespace

TEST_F(UserDefaults, PathsAreInTheSandbox)
{
    EXPECT_EQ(sandbox->folder / "data/UserDefaults.plist", UserDefault::getStorePath());
    EXPECT_EQ(sandbox->folder / "cache/UserDefault.xml", UserDefault::getXMLFilePath());
}

TEST_F(UserDefaults, ValuesSurviveARestart)
{
    UserDefault* defaults = UserDefault::sharedUserDefault();
    EXPECT_FALSE(defaults->getBoolForKey("IsRatingEntered"));
    EXPECT_TRUE(defaults->getBoolForKey("IsRatingEntered", true));
    defaults->setBoolForKey("IsRatingEntered", true);
    defaults->setBoolForKey("Off", false);
    defaults->flush();
    EXPECT_TRUE(defaults->getBoolForKey("IsRatingEntered"));

    defaults = restart();
    EXPECT_TRUE(defaults->getBoolForKey("IsRatingEntered"));
    EXPECT_FALSE(defaults->getBoolForKey("Off", true));
    defaults->setBoolForKey("IsRatingEntered", false);
    EXPECT_FALSE(restart()->getBoolForKey("IsRatingEntered", true));
    EXPECT_FALSE(restart()->getBoolForKey(nullptr));
}

TEST_F(UserDefaults, LegacyValuesMigrateOnce)
{
    writeLegacy("<?xml version=\"1.0\"?>\n<userDefaultRoot><IsRatingEntered>true</IsRatingEntered>"
                "<Upper>TRUE</Upper><One>1</One><Empty/><Kept>true</Kept></userDefaultRoot>");
    UserDefault* defaults = UserDefault::sharedUserDefault();
    EXPECT_TRUE(defaults->getBoolForKey("IsRatingEntered"));
    EXPECT_EQ(std::string::npos, legacy().find("IsRatingEntered"));
    EXPECT_NE(std::string::npos, legacy().find("Kept"));
    // From now on the value comes from the store, also after a restart.
    EXPECT_TRUE(restart()->getBoolForKey("IsRatingEntered"));

    defaults = UserDefault::sharedUserDefault();
    EXPECT_FALSE(defaults->getBoolForKey("Upper", true)); // only "true" reads as true
    EXPECT_FALSE(defaults->getBoolForKey("One", true));
    EXPECT_FALSE(restart()->getBoolForKey("Upper", true));
    // An empty element is dropped; the default answers.
    EXPECT_TRUE(UserDefault::sharedUserDefault()->getBoolForKey("Empty", true));
    EXPECT_EQ(std::string::npos, legacy().find("Empty"));

    // Writing a key also removes its legacy element.
    UserDefault::sharedUserDefault()->setBoolForKey("Kept", false);
    EXPECT_EQ(std::string::npos, legacy().find("Kept"));

    // The root is empty now: the next lookup deletes the file.
    EXPECT_TRUE(legacyExists());
    EXPECT_FALSE(restart()->getBoolForKey("Kept", true));
    EXPECT_FALSE(legacyExists());
}

TEST_F(UserDefaults, UnreadableLegacyFileFallsBackToTheStore)
{
    UserDefault::sharedUserDefault()->setBoolForKey("Stored", true);
    for (const char* xml : {"", "<unclosed>", "not xml"}) {
        writeLegacy(xml);
        EXPECT_TRUE(UserDefault::sharedUserDefault()->getBoolForKey("Stored")) << xml;
        EXPECT_FALSE(UserDefault::sharedUserDefault()->getBoolForKey("Absent")) << xml;
    }
}

TEST_F(UserDefaults,
       AFileOfThePlayersInTheStoresOrTheLegacyFilesPlaceIsNeitherFollowedNorWrittenThroughNorWaitedOn)
{
    // The player's files hold the key: behind a link in either place, the
    // value is not theirs to read, and what the settings write stays in
    // memory; a FIFO in either place is not waited on. A hard link (a copy
    // of the folder made with hard links) is read as it stands, and the
    // settings written to a file of the name's own: the other name keeps
    // its bytes.
    const std::string plist = sandbox->folder.write(
        "player.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                        "<key>IsRatingEntered</key><string>1</string>\n</dict>\n</plist>\n");
    const std::string xml = sandbox->folder.write(
        "player.xml",
        "<?xml version=\"1.0\"?>\n<userDefaultRoot><IsRatingEntered>true</IsRatingEntered></userDefaultRoot>");
    const struct {
        const char* name;
        std::string path;
        std::string player;
    } places[] = {
        {"the store", UserDefault::getStorePath(), plist},
        {"the legacy file", UserDefault::getXMLFilePath(), xml},
    };
    const struct {
        const char* name;
        std::function<int(const std::string& player, const std::string& at)> make;
        bool read; // the player's value is read through it, and the place taken by a file of its own
    } stands[] = {
        {"a symbolic link",
         [](const std::string& player, const std::string& at) { return symlink(player.c_str(), at.c_str()); },
         false},
        {"a hard link",
         [](const std::string& player, const std::string& at) { return link(player.c_str(), at.c_str()); }, true},
        {"a FIFO", [](const std::string&, const std::string& at) { return mkfifo(at.c_str(), 0644); }, false},
    };
    for (const auto& place : places) {
        const std::string before = sandbox->folder.read(place.player.substr(sandbox->folder.path().size()));
        struct stat player;
        ASSERT_EQ(stat(place.player.c_str(), &player), 0);
        for (const auto& stand : stands) {
            SCOPED_TRACE(std::string(stand.name) + " as " + place.name);
            ASSERT_EQ(stand.make(place.player, place.path), 0);
            struct stat standing;
            ASSERT_EQ(lstat(place.path.c_str(), &standing), 0);
            tessera_test::FifoUnblocker unblocker({place.path});
            UserDefault* defaults = restart();
            EXPECT_EQ(defaults->getBoolForKey("IsRatingEntered"), stand.read);
            defaults->setBoolForKey("IsRatingEntered", true);
            defaults->setBoolForKey("Written", true);
            defaults->flush();
            EXPECT_TRUE(defaults->getBoolForKey("IsRatingEntered"));
            UserDefault::purgeSharedUserDefault();
            EXPECT_FALSE(unblocker.finish()) << "a read or write waited on the FIFO";

            struct stat now;
            if (stand.read) {
                // Kept in the store, a file of its own; the legacy name is gone once read.
                EXPECT_TRUE(restart()->getBoolForKey("Written"));
                UserDefault::purgeSharedUserDefault();
                ASSERT_EQ(lstat(UserDefault::getStorePath().c_str(), &now), 0);
                EXPECT_NE(now.st_ino, player.st_ino);
            } else {
                EXPECT_TRUE(lstat(place.path.c_str(), &now) == 0 && now.st_ino == standing.st_ino)
                    << "something else took its place";
            }
            EXPECT_EQ(sandbox->folder.read(place.player.substr(sandbox->folder.path().size())), before);
            ASSERT_EQ(stat(place.player.c_str(), &now), 0);
            EXPECT_EQ(now.st_mtim.tv_sec, player.st_mtim.tv_sec);
            EXPECT_EQ(now.st_mtim.tv_nsec, player.st_mtim.tv_nsec);
            std::remove(place.path.c_str());
            std::remove(UserDefault::getStorePath().c_str());
        }
    }
}
