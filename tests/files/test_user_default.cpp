#include <gtest/gtest.h>

#include <memory>
#include <string>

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
