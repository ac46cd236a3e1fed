// The attribute and audio components: their descriptions, the attribute
// file's typed lookups, and the sounds the audio component hands to the
// audio facade (on OpenAL's silent output, ALSOFT_DRIVERS=null).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../Classes/Common/AudioTestSupport.h"
#include "ComponentTestSupport.h"
#include "LinuxAudioEngine.h"
#include "SimpleAudioEngine.h"
#include "Studio/Components/TSComAttribute.h"
#include "Studio/Components/TSComAudio.h"
#include "TempFolder.h"
#include "scene/TSNode.h"

using namespace tessera;
using namespace tessera::extension;
using tessera_test::describe;
using tessera_test::serializeFrom;

namespace {

// Feeds two components JSON descriptions and checks what they took from them. Each fixture first
// writes its resource files below res/ in a temporary folder, and descriptions name them by their
// short paths. The attribute tests parse a file directly or through a description, then ask for
// values by key and expect the caller's default where nothing fits. The audio tests put their own
// sink on the shared audio engine and compare the event lines it collects with the calls the
// component should cause.
class AttributeComponent : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox.folder.write("res/knight.json", R"({"hp": 12, "speed": 2.5, "alive": true, "title": "knight",
            "huge": 1e300, "big": 3000000000, "none": null, "list": [1, 2]})");
        sandbox.folder.write("res/empty.json", "");
        // The length is given because the text begins with a zero byte: built from the pointer
        // alone, the string would end there and be empty. The 10 counts that byte and the nine
        // characters after it.
        sandbox.folder.write("res/zero.json", std::string("\0{\"hp\": 1}", 10));
        sandbox.folder.write("res/broken.json", R"({"hp": 12,)");
        sandbox.folder.write("res/list.json", "[1, 2, 3]");
        sandbox.utils();
    }

    FileUtilsSandbox sandbox;
};

} // namespace

TEST_F(AttributeComponent, AnswersTypedLookupsWithTheirDefaultsForWhatIsMissingOrOfAnotherType)
{
    TSComAttribute* attributes = TSComAttribute::create();
    ASSERT_NE(attributes, nullptr);
    ASSERT_TRUE(attributes->parse(sandbox.folder / "res/knight.json"));
    const char* const kDefault = "default";
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asText; // null: the default
    };
    // A whole number also answers as a float (hp gives 12 and 12.0f), but 2.5 is not cut to 2 for
    // getInt, and true is not read as 1. 3000000000 is above the largest 32-bit int, 2147483647,
    // yet a float holds it exactly, so EXPECT_EQ can compare it.
    const Case cases[] = {
        {"hp", 12, 12.0f, false, nullptr},      {"speed", -1, 2.5f, false, nullptr},
        {"alive", -1, -1.0f, true, nullptr},    {"title", -1, -1.0f, false, "knight"},
        {"huge", -1, -1.0f, false, nullptr}, // beyond a float
        {"big", -1, 3.0e9f, false, nullptr}, // beyond an int
        {"none", -1, -1.0f, false, nullptr}, // null
        {"list", -1, -1.0f, false, nullptr}, // an array
        {"missing", -1, -1.0f, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(attributes->getInt(c.key, -1), c.asInt);
        EXPECT_EQ(attributes->getFloat(c.key, -1.0f), c.asFloat);
        EXPECT_EQ(attributes->getBool(c.key, false), c.asBool);
        if (c.asText) {
            EXPECT_STREQ(attributes->getCString(c.key, kDefault), c.asText);
        } else {
            // Compares addresses, not text: the lookup must hand back the very pointer it was
            // given, not a copy of the default.
            EXPECT_EQ(attributes->getCString(c.key, kDefault), kDefault);
        }
    }
    EXPECT_EQ(attributes->getInt(nullptr, 7), 7);
}

TEST_F(AttributeComponent, ReadsTheFileItsDescriptionNames)
{
    // result is what reading the description returns and says nothing of the file: a missing,
    // empty or malformed file still gives true. readsFile tells whether values arrived.
    struct Case {
        const char* what;
        std::string description;
        bool result;
        const char* name;
        bool readsFile;
    };
    // The name is taken even from a description that is then refused (the sheet's frame gives
    // false and "n"), and falls back to the class name. Without a class name nothing is taken, so
    // the name stays empty although that row offers "n".
    const Case cases[] = {
        {"named",
         describe("TSComAttribute", R"("path": "knight.json", "resourceType": 0)", R"(, "name": "stats")"), true,
         "stats", true},
        {"unnamed: the class name", describe("TSComAttribute", R"("path": "knight.json", "resourceType": 0)"),
         true, "TSComAttribute", true},
        {"a missing file still reads", describe("TSComAttribute", R"("path": "nowhere.json", "resourceType": 0)"),
         true, "TSComAttribute", false},
        {"an empty file", describe("TSComAttribute", R"("path": "empty.json", "resourceType": 0)"), true,
         "TSComAttribute", false},
        {"a zero first byte", describe("TSComAttribute", R"("path": "zero.json", "resourceType": 0)"), true,
         "TSComAttribute", false},
        {"not JSON", describe("TSComAttribute", R"("path": "broken.json", "resourceType": 0)"), true,
         "TSComAttribute", false},
        {"a sheet's frame",
         describe("TSComAttribute", R"("path": "knight.json", "resourceType": 1)", R"(, "name": "n")"), false, "n",
         false},
        {"no resource type", describe("TSComAttribute", R"("path": "knight.json")"), false, "TSComAttribute",
         false},
        {"no path", describe("TSComAttribute", R"("resourceType": 0)"), false, "TSComAttribute", false},
        {"no file data", R"({"classname": "TSComAttribute", "name": "n"})", false, "n", false},
        {"file data of another type", R"({"classname": "TSComAttribute", "fileData": "knight.json"})", false,
         "TSComAttribute", false},
        {"a path of another type", describe("TSComAttribute", R"("path": 3, "resourceType": 0)"), false,
         "TSComAttribute", false},
        {"no class name", R"({"name": "n", "fileData": {"path": "knight.json", "resourceType": 0}})", false, "",
         false},
        {"no description", "null", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSComAttribute* attributes = TSComAttribute::create();
        // Cleared first, so that a name found afterwards was written by this read, and an empty
        // one shows that the read stopped before naming.
        attributes->setName("");
        EXPECT_EQ(serializeFrom(attributes, c.description), c.result);
        EXPECT_STREQ(attributes->getName(), c.name);
        // hp is 12 in knight.json and 1 behind the zero byte of zero.json, so a reader that
        // skipped that byte would give 1 here instead of the default -1.
        EXPECT_EQ(attributes->getInt("hp", -1), c.readsFile ? 12 : -1);
        if (!c.readsFile) {
            EXPECT_TRUE(attributes->getDocument().IsNull());
        }
    }
}

TEST_F(AttributeComponent, AFileThatNoLongerReadsLeavesNothingOfTheOneBefore)
{
    TSComAttribute* attributes = TSComAttribute::create();
    EXPECT_FALSE(attributes->parse(""));
    ASSERT_TRUE(attributes->parse(sandbox.folder / "res/knight.json"));
    EXPECT_TRUE(attributes->parse(sandbox.folder / "res/list.json"));
    EXPECT_EQ(attributes->getInt("hp", -1), -1) << "a list has no members";
    // Loaded again so that the broken file has something to clear: after the list, hp already
    // answers -1, and the last check would pass whatever parse did.
    ASSERT_TRUE(attributes->parse(sandbox.folder / "res/knight.json"));
    EXPECT_FALSE(attributes->parse(sandbox.folder / "res/broken.json"));
    EXPECT_EQ(attributes->getInt("hp", -1), -1);
}

namespace {

class AudioComponent : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox.folder.write("res/tone.mp3", readData("tone-440-500ms.mp3"));
        sandbox.folder.write("res/music.m4a", readData("tone-330-300ms.m4a"));
        sandbox.utils();
        // The sink appends to this fixture's vector while the shared engine outlives the fixture,
        // so TearDown must replace it before events is destroyed.
        TesseraAudio::LinuxAudioEngine::shared()->setEventSink(audiotest::eventLines(&events));
    }
    void TearDown() override
    {
        // Stopped while the sink is still this fixture's, so these lines go to events and not to
        // the journal. Music left playing would run on into the next test.
        audio()->stopAllEffects();
        audio()->stopBackgroundMusic();
        TesseraAudio::LinuxAudioEngine::shared()->setEventSink(TesseraAudio::LinuxAudioEngine::journalSink());
    }

    static std::string readData(const char* name) { return audiotest::readFile(audiotest::dataPath(name)); }
    static TesseraAudio::SimpleAudioEngine* audio() { return TesseraAudio::SimpleAudioEngine::sharedEngine(); }
    std::string res(const std::string& name) const { return sandbox.folder / ("res/" + name); }

    FileUtilsSandbox sandbox;
    std::vector<std::string> events;
};

} // namespace

TEST_F(AudioComponent, MusicStartsAsItsDescriptionIsReadAndEffectsArePreloaded)
{
    struct Case {
        const char* what;
        std::string description;
        // The exact lines in order: music is preloaded and then played during the read, with no
        // node involved; an effect stops at its preload.
        std::vector<std::string> events;
        // The effect row asks for loop 1 and still expects false: the flag is taken for
        // TSBackgroundAudio and not for TSComAudio.
        bool loop;
        std::string file;
    };
    const Case cases[] = {
        {"looping music",
         describe("TSBackgroundAudio", R"("path": "music.m4a", "resourceType": 0)", R"(, "loop": 1)"),
         {"music_preload path=" + res("music.m4a"), "music_play path=" + res("music.m4a") + " loop=true"},
         true,
         res("music.m4a")},
        {"music once",
         describe("TSBackgroundAudio", R"("path": "music.m4a", "resourceType": 0)"),
         {"music_preload path=" + res("music.m4a"), "music_play path=" + res("music.m4a") + " loop=false"},
         false,
         res("music.m4a")},
        {"an effect: only preloaded",
         describe("TSComAudio", R"("path": "tone.mp3", "resourceType": 0)", R"(, "loop": 1)"),
         {"effect_preload path=" + res("tone.mp3")},
         false,
         res("tone.mp3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        TSComAudio* sound = TSComAudio::create();
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(serializeFrom(sound, c.description));
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(sound->isLoop(), c.loop);
        EXPECT_EQ(sound->getFile(), c.file);
    }
}

TEST_F(AudioComponent, ABadDescriptionAsksNothingOfTheFacade)
{
    // The rows fail on a sheet's resource type, no type, no path, a foreign class, no file data,
    // no class name and a null description.
    const std::string cases[] = {
        describe("TSComAudio", R"("path": "tone.mp3", "resourceType": 1)"),
        describe("TSComAudio", R"("path": "tone.mp3")"),
        describe("TSComAudio", R"("resourceType": 0)"),
        describe("TSSprite", R"("path": "tone.mp3", "resourceType": 0)"),
        R"({"classname": "TSBackgroundAudio", "loop": 1})",
        R"({"fileData": {"path": "tone.mp3", "resourceType": 0}})",
        "null",
    };
    for (const std::string& description : cases) {
        SCOPED_TRACE(description);
        TSComAudio* sound = TSComAudio::create();
        EXPECT_FALSE(serializeFrom(sound, description));
        EXPECT_FALSE(sound->isLoop());
        EXPECT_STREQ(sound->getFile(), "");
    }
    EXPECT_EQ(events, std::vector<std::string>{});
}

TEST_F(AudioComponent, LeavingItsNodeStopsAllMusicAndEffectsWhoeverStartedThem)
{
    TSNode* owner = TSNode::create();
    TSComAudio* sound = TSComAudio::create();
    ASSERT_TRUE(serializeFrom(
        sound, describe("TSComAudio", R"("path": "tone.mp3", "resourceType": 0)", R"(, "name": "ping")")));
    ASSERT_TRUE(owner->addComponent(sound));
    // Started through the facade and not by the component, which has only preloaded the effect;
    // these are the sounds its removal must stop.
    audio()->playBackgroundMusic(res("music.m4a").c_str(), true);
    audio()->playEffect(res("tone.mp3").c_str(), true, 1.0f, 0.0f, 1.0f);
    events.clear();
    ASSERT_TRUE(owner->removeComponent("ping"));
    EXPECT_EQ(events, (std::vector<std::string>{"music_stop", "effects_stop_all"}));
}
