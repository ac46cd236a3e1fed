// The game's start-up and lifecycle, through the program: what a launch
// decides from the device and the saved state, the daily-date request, the
// rating rule, and what going to the background and quitting write.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "GameProgram.h"
#include "GameStateFiles.h"
#include "TestHttpServer.h"
#include "menu/AppDelegate.h"
#include "play/GamePlayLayer.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"
#include "state/GameTypes.h"
#include "state/GameUtilities.h"
#include "textures/TSImage.h"

using namespace tessera_test;

namespace {

// Runs of one test share the folder's data directory, so a second run starts from the state the
// first one saved. Tests that need a fresh start remove that directory themselves; the ones that
// count launches rely on it staying.
class Launch : public GameProgramTest {
protected:
    /** A script that holds the run's frames until the daily date's reply has come. */
    std::string awaitDate() { return script("await-date.txt", "0 await game daily_date\n"); }
};

/** Frames of 1/60 s run back to back, with random numbers from a fixed seed. */
std::vector<std::string> steady(std::vector<std::string> arguments, const char* seed = "7")
{
    // With a fixed step, time follows the frame count instead of the clock: 30 frames make 0.5 s
    // however fast the machine is. Tests can therefore name the frame at which something happens.
    arguments.insert(arguments.end(), {"--fixed-dt", "0.0166667", "--seed", seed});
    return arguments;
}

/** "service event key=value..." of the lines of those services, in order. */
std::vector<std::string> linesOf(const Outcome& run, const std::vector<std::string>& services)
{
    // The result follows the journal's order, not the order of the services asked for, so
    // comparing the whole list also checks sequence and catches an extra line.
    std::vector<std::string> lines;
    for (const Journal::Entry& entry : run.journal) {
        bool wanted = false;
        // The flag gathers matches over all the services, so an entry is added once even if its
        // service is named twice, and an empty service list selects nothing.
        for (const std::string& service : services)
            wanted = wanted || entry.service == service;
        if (!wanted)
            continue;
        // A service, an event and one field give, for example, "audio effects_volume volume=0".
        // Expected strings must name the fields in the order the entry keeps them.
        std::string line = entry.service + " " + entry.event;
        for (const auto& [key, value] : entry.fields)
            line += " " + key + "=" + value;
        lines.push_back(line);
    }
    return lines;
}

/** The colour of a pixel of a PNG screenshot, counted from its top-left corner; empty when unreadable. */
std::vector<int> pixel(const std::string& path, int x, int y)
{
    // The image is held through a raw pointer, so the release() below has to be reached whether or
    // not the file loads; an early return added between them would leak it.
    auto* image = new tessera::TSImage();
    std::vector<int> rgba;
    // The load comes first in the condition because the width and height mean something only once
    // it has succeeded. Just the upper bounds are checked, so callers must pass coordinates of
    // zero or more.
    if (image->initWithImageFileThreadSafe(path.c_str()) && x < image->getWidth() && y < image->getHeight()) {
        // Rows are stored one after another with four bytes a pixel. In a 320 wide image, pixel
        // (190, 290) starts at byte (290 * 320 + 190) * 4 = 371960. The cast makes the arithmetic
        // run in size_t rather than int.
        const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
        rgba = {p[0], p[1], p[2], p[3]};
    }
    image->release();
    return rgba;
}

} // namespace

TEST_F(Launch, TheFirstLaunchWritesTheStateFilesAndEveryLaunchIsCounted)
{
    const Outcome first = run(steady({"--frames", "1"}));
    ASSERT_EQ(first.status, 0) << first.err;
    for (const char* file :
         {VariableBank::kVariableFileName, VariableBank::kLevelScoreFileName, VariableBank::kLevelStarFileName})
        EXPECT_TRUE(std::filesystem::exists(savedFile(folder / "data", file))) << file;
    // The state is read back from disk by the test after the program has ended, so these checks
    // cover what was really saved, not what the program held in memory.
    readState(folder / "data", [](const VariableBank& bank) {
        EXPECT_EQ(bank.getLaunchTimes(), 1);
        EXPECT_TRUE(bank.getIsFirstTimeGame());
        EXPECT_FALSE(bank.getIsPlayingGame());
        EXPECT_EQ(bank.getCoins(), 0);
        EXPECT_EQ(bank.getMaskedCoins(), 100); // as the file holds it
    });
    EXPECT_EQ(value(first.line("game", "launch"), "launch_times"), "1");

    // Nothing is removed between the two runs: the second launch must find the first one's count
    // and raise it from 1 to 2, both in the journal and in the saved state.
    const Outcome second = run(steady({"--frames", "1"}));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(value(second.line("game", "launch"), "launch_times"), "2");
    readState(folder / "data", [](const VariableBank& bank) { EXPECT_EQ(bank.getLaunchTimes(), 2); });
}

TEST_F(Launch, TheFrameChoosesTheArtTheContentScaleAndTheDesignPolicy)
{
    // The rows sit on both sides of two limits. Going from 320 to 321 pixels wide moves to the -hd
    // art, and a height to width ratio of 480 / 320 = 1.5 keeps fixed_width while 512 / 384 = 1.33
    // gives show_all. The second row shows that doubling the scale changes the art but not the
    // policy.
    const struct {
        const char* size;
        const char* scale;
        const char* prefix;
        const char* contentScale;
        const char* sheet;
        const char* policy;
    } cases[] = {
        {"320x480", "1", "", "1", "gameen.plist", "fixed_width"},
        {"320x480", "2", "-hd", "2", "gameen-hd.plist", "fixed_width"},
        {"321x480", "1", "-hd", "2", "gameen-hd.plist", "show_all"}, // 480 / 321 is under 1.5
        {"384x512", "2", "-hd", "2", "gameen-hd.plist", "show_all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " at " + c.scale);
        const std::string shot = folder / "menu.png";
        // Inside this initializer the new variable already hides the method of the same name,
        // hence this->run. Six frames are asked for so that the screenshot scripted for frame 5
        // falls within the run.
        const Outcome run = this->run(steady({"--frames", "6", "--size", c.size, "--scale", c.scale, "--script",
                                              script("shot.txt", "5 screenshot " + shot + "\n")}));
        ASSERT_EQ(run.status, 0) << run.err;
        const Journal::Entry& launch = run.line("game", "launch");
        EXPECT_EQ(value(launch, "res_prefix"), c.prefix);
        EXPECT_EQ(value(launch, "content_scale"), c.contentScale);
        EXPECT_EQ(value(launch, "sheet"), c.sheet);
        EXPECT_EQ(value(launch, "policy"), c.policy);
        EXPECT_EQ(value(launch, "design_width"), "320");

        // 30 points right of the start button's centre (160, 190) the
        // button is still green: its art is drawn at its size in points
        // whichever sheet the frame took.
        if (std::string(c.size) == "320x480") {
            // Points count from the bottom of the screen and pixels of the shot from its top, so y
            // is turned over before scaling. Point (190, 190) is pixel (190, 290) at scale 1 and
            // (380, 580) at scale 2.
            const int s = std::atoi(c.scale);
            const std::vector<int> green = pixel(shot, 190 * s, (480 - 190) * s);
            // An unreadable shot gives an empty vector, so the test must stop here before the
            // channels are indexed.
            ASSERT_EQ(green.size(), 4u);
            // Green has to lead red and blue by more than 40 of 255, which tells the button's
            // colour from a grey or a white without tying the test to an exact shade.
            EXPECT_GT(green[1], green[0] + 40) << green[0] << " " << green[1] << " " << green[2];
            EXPECT_GT(green[1], green[2] + 40) << green[0] << " " << green[1] << " " << green[2];
        }
    }
}

TEST_F(Launch, LanguageAndDeviceChooseTheAdsAndTheLanguageSheet)
{
    const std::string first = "tessera-app-pub-5213947062851347/";
    const std::string second = "tessera-app-pub-7360418259437812/";
    // Both Chinese codes take the gamecn sheet and the mediation calls, with an app key that
    // differs between phone and tablet. The other two languages take the gameen sheet and the
    // plain ad calls, where the seed settles which account's units are used.
    const struct {
        const char* lang;
        const char* device;
        const char* seed;
        const char* sheet;
        std::vector<std::string> ads;
    } cases[] = {
        {"zh-Hans",
         "phone",
         "7",
         "gamecn-hd.plist",
         {"ads init_mediation_banner app_key=0c8636370f36eb9913bf7b864d5fd683",
          "ads init_mediation_interstitial app_key=0c8636370f36eb9913bf7b864d5fd683"}},
        {"zh",
         "tablet",
         "7",
         "gamecn-hd.plist",
         {"ads init_mediation_banner app_key=3a6d45a880f997e608ead3bd3b9f8c3f",
          "ads init_mediation_interstitial app_key=3a6d45a880f997e608ead3bd3b9f8c3f"}},
        // The draw of a seed: 1 falls above 20 (the first account), 6 not.
        {"en",
         "phone",
         "1",
         "gameen-hd.plist",
         {"ads init_banner unit=" + first + "9146203758", "ads init_interstitial unit=" + first + "6031872945"}},
        {"ja",
         "tablet",
         "6",
         "gameen-hd.plist",
         {"ads init_banner unit=" + second + "2849510634", "ads init_interstitial unit=" + second + "8093716425"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.device);
        // Zero frames are enough because the ads are set up and the sheet is chosen during the
        // launch itself, before a frame runs.
        const Outcome run = this->run(steady({"--frames", "0", "--lang", c.lang, "--device", c.device}, c.seed));
        ASSERT_EQ(run.status, 0) << run.err;
        // Comparing the complete list of ads lines means that a call of the other kind, a repeated
        // one or a swapped order fails as well as a wrong key.
        EXPECT_EQ(linesOf(run, {"ads"}), c.ads);
        EXPECT_EQ(value(run.line("game", "launch"), "sheet"), c.sheet);
    }
}

TEST_F(Launch, SoundAndMusicSwitchesApplyAtLaunch)
{
    // Sounds on: the audio engine's volume is kept as the sounds' volume.
    editState(folder / "data", [](VariableBank& bank) { bank.setSoundsVolume(0.25f); });
    // The saved 0.25 must not reach the engine: no effects_volume line appears, and the state read
    // back holds 1.0, the engine's own level, in place of the saved one.
    Outcome run = this->run(steady({"--frames", "0"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.lines("audio", "effects_volume").empty());
    EXPECT_EQ(value(run.line("audio", "music_play"), "loop"), "true");
    readState(folder / "data", [](const VariableBank& bank) { EXPECT_EQ(bank.getSoundsVolume(), 1.0f); });

    // Sounds and music off: effects silenced, no music, the saved volume kept.
    editState(folder / "data", [](VariableBank& bank) {
        bank.setIsPlaySounds(false);
        bank.setIsPlayMusic(false);
        bank.setSoundsVolume(0.25f);
    });
    run = this->run(steady({"--frames", "0"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The list covers the audio lines of the whole run, its quit included. With music off there is
    // thus neither a music_play line nor any other music line, just the silencing of the effects.
    EXPECT_EQ(linesOf(run, {"audio"}), std::vector<std::string>{"audio effects_volume volume=0"});
    readState(folder / "data", [](const VariableBank& bank) { EXPECT_EQ(bank.getSoundsVolume(), 0.25f); });
}

TEST_F(Launch, TheRatingPromptOpensHalfASecondInOnOddLaunchesFromTheThirdUntilRated)
{
    // The seven launches build on one saved state, so the loop variable equals the program's own
    // launch count. Launch 1 is odd but too early, 3 and 5 prompt, and 7 would be due by its
    // number but is held back by the rated flag set just before it.
    for (int launch = 1; launch <= 7; ++launch) {
        SCOPED_TRACE(launch);
        if (launch == 7)
            editState(folder / "data", [](VariableBank& bank) { bank.setIsRated(true); });
        // Forty frames make about 0.67 s, which leaves room after the half second for the prompt
        // to open, or for its absence to mean something.
        const Outcome run = this->run(steady({"--frames", "40"}));
        ASSERT_EQ(run.status, 0) << run.err;
        const auto dialogs = run.lines("game", "dialog_shown");
        if (launch == 3 || launch == 5) {
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(value(*dialogs[0], "name"), "rate");
            // Half a second is 30 frames of 1/60 s; the bounds of 29 and 32 allow for rounding of
            // the step and for the frame in which the dialog gets opened.
            EXPECT_GE(dialogs[0]->frame, 29u);
            EXPECT_LE(dialogs[0]->frame, 32u);
        } else {
            EXPECT_TRUE(dialogs.empty());
        }
    }
}

TEST_F(Launch, OnlyADateAnswersTheDailyDateRequest)
{
    // today.asp answers the bytes of server/today.asp, 404 while it is missing.
    TestHttpServer server;
    std::string error;
    ASSERT_TRUE(server.start(TestHttpServer::Options::todayFrom(folder / "server/today.asp"), &error)) << error;
    TestHttpServer gone;
    ASSERT_TRUE(gone.start({}, &error)) << error;
    // A server is started and stopped again just to obtain an address on which nothing listens any
    // more. The root has to be copied before stop().
    const std::string refused = gone.root();
    gone.stop();
    const std::string today = getTodayString();
    // Two kinds of refusal are told apart: "failed" when the request itself did not succeed, as
    // with a 404, a 500 or a lost connection, and "not a date" when a reply arrived but its text
    // was no real day.
    const struct {
        const char* name;
        std::string body; // "-" for no such document
        std::string savedDate;
        bool accepted;
        std::string reason;
        std::string server; // "" for the test server's root
    } cases[] = {
        {"a date and a line break", today + "\r\n", "", true, "", ""},
        {"a date with blanks around it", " \t" + today + " ", "2000-01-01", true, "", ""},
        {"another text", "<html>Service Unavailable</html>", "", false, "not a date", ""},
        {"a line break alone", "\n", "", false, "not a date", ""},
        {"a date that is no day", "2014-02-30", "", false, "not a date", ""},
        {"no such document", "-", "", false, "failed", ""},
        {"a server error", today, "", false, "failed", server.url("status/500/")},
        {"garbage bytes", today, "", false, "failed", server.url("garbage/")},
        {"a dropped connection", today, "", false, "failed", server.url("drop/")},
        {"no server", today, "", false, "failed", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both directories go before each case. A date counted by the case before would keep the
        // program from asking, and a today.asp left behind would answer the case that needs it
        // missing.
        std::filesystem::remove_all(folder / "data");
        std::filesystem::remove_all(folder / "server");
        if (c.body != "-")
            folder.write("server/today.asp", c.body);
        editState(folder / "data", [&](VariableBank& bank) { bank.setDateSaved(c.savedDate); });
        const std::string address = c.server.empty() ? server.root() : c.server;
        // The reply comes in real time while the frames run back to back: the run holds until it has.
        const Outcome run = this->run(steady({"--frames", "120", "--server", address, "--script", awaitDate()}));
        ASSERT_EQ(run.status, 0) << run.err;
        // The document's name is put straight after the address, so the table's addresses have to
        // end in a slash.
        EXPECT_EQ(value(run.line("http", "request"), "url"), address + "today.asp");
        EXPECT_EQ(value(run.line("http", "response"), "succeed"), c.reason == "failed" ? "false" : "true");
        const Journal::Entry& reply = run.line("game", "daily_date");
        EXPECT_EQ(value(reply, "accepted"), c.accepted ? "true" : "false");
        if (c.accepted) {
            EXPECT_EQ(value(reply, "date"), today);
            EXPECT_EQ(value(reply, "shown"), "true");
            ASSERT_EQ(run.lines("game", "dialog_shown").size(), 1u);
            EXPECT_EQ(value(run.line("game", "dialog_shown"), "name"), "dailybonus");
        } else {
            EXPECT_EQ(value(reply, "reason"), c.reason);
            EXPECT_TRUE(run.lines("game", "dialog_shown").empty());
        }
        readState(folder / "data", [&](const VariableBank& bank) {
            // An accepted reply sets both dates to today, since the bonus that opens counts the
            // day. A refused one leaves the date of today unset and the saved date as it was
            // before the launch.
            EXPECT_EQ(bank.getDateToday(), c.accepted ? today : "");
            EXPECT_EQ(bank.getDateSaved(), c.accepted ? today : c.savedDate); // counted by the daily bonus
        });
    }

    // The day already counted: nothing is asked.
    editState(folder / "data", [&](VariableBank& bank) { bank.setDateSaved(today); });
    // This run has no awaiting script, because no daily_date event will come for it to wait for.
    const Outcome run = this->run(steady({"--frames", "30", "--server", server.root()}));
    ASSERT_EQ(run.status, 0) << run.err;
    // A launch sends other requests too, so the check looks at the addresses instead of expecting
    // no request at all.
    for (const Journal::Entry* request : run.lines("http", "request"))
        EXPECT_EQ(value(*request, "url").find("today.asp"), std::string::npos);
    EXPECT_TRUE(run.lines("game", "daily_date").empty());
}

TEST_F(Launch, TheDailyDateComesOverHttpsOnlyFromAServerTheGivenCAVouchesFor)
{
    std::string error;
    ASSERT_TRUE(TestHttpServer::makeCertificates(folder.path(), &error)) << error;
    TestHttpServer server;
    ASSERT_TRUE(server.start(TestHttpServer::Options::https(folder / "server.pem", folder / "server.key"), &error))
        << error;
    const struct {
        const char* name;
        std::vector<std::string> caFile;
        const char* accepted;
    } cases[] = {
        {"the CA given", {"--ca-file", folder / "ca.pem"}, "true"},
        {"no CA given", {}, "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the date accepted in the first case would already be counted, and the
        // second would send no request to be refused.
        std::filesystem::remove_all(folder / "data");
        // Ten frames suffice although the TLS handshake takes real time, since the awaiting script
        // holds frame 0 until the reply is in.
        std::vector<std::string> arguments = {"--frames",    "10",       "--server",
                                              server.root(), "--script", awaitDate()};
        arguments.insert(arguments.end(), c.caFile.begin(), c.caFile.end());
        const Outcome run = this->run(steady(arguments));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(value(run.line("game", "daily_date"), "accepted"), c.accepted);
        if (std::string(c.accepted) == "false") {
            // The error must mention the certificate; otherwise a server that merely could not be
            // reached would pass for one that was refused.
            EXPECT_NE(value(run.line("http", "response"), "error").find("certificate"), std::string::npos);
        }
    }
}

TEST_F(Launch, TheDailyBonusDoesNotOpenOverThePlayScene)
{
    // A fixed board starts the play scene at once; the reply comes while it runs.
    folder.write("server/today.asp", getTodayString());
    TestHttpServer server;
    std::string error;
    ASSERT_TRUE(server.start(TestHttpServer::Options::todayFrom(folder / "server/today.asp"), &error)) << error;
    std::string board;
    for (int row = 0; row < 10; ++row)
        board += "0123401234\n";
    const Outcome run = this->run(steady({"--frames", "120", "--server", server.root(), "--board",
                                          folder.write("board.txt", board), "--script", awaitDate()}));
    ASSERT_EQ(run.status, 0) << run.err;
    const Journal::Entry& reply = run.line("game", "daily_date");
    EXPECT_EQ(value(reply, "accepted"), "true");
    // Accepting and showing are separate results: the reply is a valid date and is taken as such,
    // and just the dialog is withheld because the play scene is running.
    EXPECT_EQ(value(reply, "shown"), "false");
    EXPECT_TRUE(run.lines("game", "dialog").empty());
    // Not counted: the next launch asks again.
    readState(folder / "data", [](const VariableBank& bank) { EXPECT_EQ(bank.getDateSaved(), ""); });
}

TEST(DailyDateReply, IsTodaysDateOnlyWhenItNamesARealDay)
{
    // The zero byte case is given its length, 8 + 1 + 2 = 11, because the string would otherwise
    // end at the zero. Its literal is split since "\007" in one piece would be read as a single
    // octal escape. The leap years follow the Gregorian rule: 2000 divides by 400 and has a 29
    // February, 1900 does not.
    const struct {
        std::string body;
        std::string date;
    } cases[] = {
        {"2014-03-07", "2014-03-07"},
        {"\n 2014-03-07\r\n\t", "2014-03-07"},
        {std::string("2014-03-\0"
                     "07",
                     11),
         "2014-03-07"}, // a zero byte adds nothing
        {"2024-02-29", "2024-02-29"},
        {"2000-02-29", "2000-02-29"},
        {"2023-02-29", ""},
        {"1900-02-29", ""},
        {"2014-04-31", ""},
        {"2014-13-01", ""},
        {"2014-00-10", ""},
        {"2014-01-00", ""},
        {"2014-3-07", ""},
        {"02014-03-07", ""},
        {"2014-03-07x", ""},
        {"2014/03/07", ""},
        {"-03-07", ""},
        {"1234567890-01-01", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDelegate::dailyDateFromReply(std::vector<char>(c.body.begin(), c.body.end())), c.date)
            << c.body;
}

namespace {

// Unlike the launches above, these checks call AppDelegate inside the test process, with scenes
// made by hand on the fixture's director.
class DailyBonusOpening : public DirectorTestFixture {
protected:
    /** Runs a scene holding a layer with that tag. */
    void runSceneWith(int tag)
    {
        tessera::TSScene* scene = tessera::TSScene::create();
        // The layer is a plain TSLayer rather than a real menu or play layer, so the tag is the
        // one thing that tells the two scenes apart.
        scene->addChild(tessera::TSLayer::create(), 0, tag);
        // runWithScene starts a director that has no scene yet; once one is running, the next has
        // to replace it. The frame that follows lets the director take up the new scene before the
        // caller asks about it.
        if (m_director->getRunningScene())
            m_director->replaceScene(scene);
        else
            m_director->runWithScene(scene);
        frame();
    }
};

} // namespace

TEST_F(DailyBonusOpening, OpensOnlyOverTheMainMenu)
{
    // This has to come first, as no later point of the test is without a running scene.
    EXPECT_FALSE(AppDelegate::showDailyBonus()); // nothing runs yet
    runSceneWith(kTagMainMenu);
    EXPECT_TRUE(AppDelegate::showDailyBonus());
    runSceneWith(kTagGamePlay);
    EXPECT_FALSE(AppDelegate::showDailyBonus());
}

TEST_F(Launch, BackgroundAndQuitSaveTheStateWithTheFrontLayer)
{
    // No frame count is given here, so each script must end in a quit. The focus tag and the board
    // flag are what the save lines should report for the layer in front.
    const struct {
        const char* name;
        const char* script;
        const char* focusTag;
        const char* board;
        unsigned long background;
    } cases[] = {
        {"the main menu", "20 background\n40 foreground\n60 quit\n", "11", "false", 20},
        // Start, and the play scene runs.
        {"the play scene", "10 tap 160 190\n100 background\n120 foreground\n140 quit\n", "1", "true", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        editState(folder / "data", [](VariableBank& bank) { bank.setIsFirstTimeGame(false); });
        // The watch starts after editState, which creates the saves directory and writes save 1;
        // so the directory exists and that save is not reported. Events queue up in the kernel
        // while the program runs, and the non-blocking mode makes the later read fail on an empty
        // queue instead of waiting for ever.
        const int watcher = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(watcher, 0);
        // Every save is written beside its place and renamed into it, whole.
        ASSERT_GE(inotify_add_watch(watcher, (folder / "data/saves").c_str(), IN_MOVED_TO), 0);

        const Outcome run = this->run(steady({"--script", script("life.txt", c.script)}));
        ASSERT_EQ(run.status, 0) << run.err;

        std::vector<std::string> placed;
        alignas(inotify_event) char buffer[8192];
        // One read can return several events of different lengths. The inner loop walks them by
        // the fixed header plus the length of the name, and the outer one reads on until nothing
        // is left.
        for (ssize_t got; (got = read(watcher, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                // The cast needs the buffer aligned as inotify_event is, which the alignas on its
                // declaration provides.
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // A save removed is first renamed as being removed, under a name beginning with '.'.
                if (event->len && event->name[0] != '.')
                    placed.emplace_back(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        close(watcher);
        // After the one editState wrote: the launch's save, the background's
        // and the quit's, each under the next number; with the play scene
        // running each holds the board and the flying scores too.
        EXPECT_EQ(placed, (std::vector<std::string>{"2", "3", "4"})) << run.journalText;
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "data/saves/4"))
            files.push_back(entry.path().filename());
        // A directory iterator gives its entries in no set order, so they are sorted to match the
        // expected lists, which must be kept in alphabetical order too.
        std::sort(files.begin(), files.end());
        std::vector<std::string> expected = {"levelscore_info_file.plist", "levelstars_info_file.plist",
                                             "manifest.plist", "variable_info_file.plist",
                                             "variable_info_file.plist.copy"};
        if (std::string(c.board) == "true")
            expected = {"cell_info_file.plist",         "levelscore_info_file.plist",
                        "levelstars_info_file.plist",   "manifest.plist",
                        "scores_info_file.plist",       "variable_info_file.plist",
                        "variable_info_file.plist.copy"};
        EXPECT_EQ(files, expected);

        const auto saves = run.lines("game", "save");
        // Three saves were placed but two are journalled as "game save": the background's and the
        // quit's. The one made at launch leaves no such line.
        ASSERT_EQ(saves.size(), 2u);
        for (const Journal::Entry* save : saves) {
            EXPECT_EQ(value(*save, "focus_tag"), c.focusTag);
            EXPECT_EQ(value(*save, "board"), c.board);
        }
        // The first save belongs to the very frame in which the script sends the program to the
        // background, not to a later one.
        EXPECT_EQ(saves[0]->frame, c.background);
        EXPECT_EQ(run.lines("game", "restore").size(), 1u);
    }
}

TEST_F(Launch, AQuitSavesAndRunsNothingThatWasStillToComeBack)
{
    // A third launch whose rating prompt and daily-date reply are still to
    // come when the program quits before its first frame: the server takes
    // 30 seconds to answer, and the program does not wait for it.
    TestHttpServer server;
    std::string error;
    ASSERT_TRUE(server.start({}, &error)) << error;
    editState(folder / "data", [](VariableBank& bank) { bank.setLaunchTimes(2); });
    const auto start = std::chrono::steady_clock::now();
    const Outcome run = this->run(steady({"--frames", "0", "--server", server.url("slow/30/")}));
    // The limit of 20 seconds lies below the server's 30, so a program that waited for its reply
    // could not pass, while a slow machine still has ample time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(run.status, 0) << run.err;
    // The daily date, and the promoted-apps list asked for by the launch and by the menu.
    ASSERT_EQ(run.lines("http", "request").size(), 3u);
    const std::vector<std::string> lines = run.trace();
    const auto quit = std::find(lines.begin(), lines.end(), "app quit reason=frames");
    // The test has to stop when the quit line is missing, because quit + 1 would then step past
    // the end of the list.
    ASSERT_NE(quit, lines.end()) << run.journalText;
    const std::vector<std::string> after(quit + 1, lines.end());
    const std::vector<std::string> expected = {"lifecycle resign_active",  "lifecycle enter_background_hook",
                                               "audio music_volume",       "game save",
                                               "lifecycle director_pause", "app exit"};
    // The lines after the quit are compared as a whole, so a dialog, a reply or a second save
    // slipping in during the shutdown fails the test, as does saving after the director is paused.
    EXPECT_EQ(after, expected) << run.journalText;
    EXPECT_TRUE(run.lines("http", "response").empty());
    // The state was set to 2 launches, so 3 shows that this launch was counted and saved although
    // no frame of it ran.
    readState(folder / "data", [](const VariableBank& bank) { EXPECT_EQ(bank.getLaunchTimes(), 3); });
}
