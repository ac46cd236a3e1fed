// The platform facade from the game's side: each call reaches its stand-in
// with the arguments the game gave, as the journal, the audio engine's
// events and the files in the writable folder show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "PlatformTestSupport.h"
#include "audio/LinuxAudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "base/MainThreadQueue.h"
#include "base/ShellOptions.h"
#include "platform/linux/TSClock.h"
#include "services/AlertView.h"
#include "services/Analytics.h"
#include "services/BundleInfo.h"
#include "services/Device.h"
#include "services/PlatformBridge.h"
#include "services/PlatformBridgeIOS.h"
#include "services/PlatformWindow.h"
#include "services/RootViewController.h"

using platformtest::JournalCapture;
using TesseraAudio::LinuxAudioEngine;

namespace {

// The tracking id every hit in this fixture carries. It is the second column of analytics.tsv,
// which hits() cuts away, and the "tracker=" value in the journal's analytics lines.
const char* const kTrackingId = "TA-12345678-1";

// The fixture puts the process-wide services (bundle info, device, tracker, audio engine, options,
// main queue) into a known state before a test and hands them back afterwards. The sandbox,
// journal, window and controller belong to the single test. A test calls the bridge, drains the
// queue where the result comes later, and then compares journal lines, files or recorded sounds.
class PlatformBridgeTest : public ::testing::Test {
protected:
    // The expected values in the tests rest on the ones set here: system 7.0.4 and a phone for the
    // mail subject, "en" for the shop label, and 1.0.0, 50.0 and 20 for the last three columns of
    // a hit.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(BundleInfo::load(std::string(TESSERA_GAME_RESOURCE_DIR) + "/Info.plist", &error)) << error;
        // The controller is attached before the window becomes the key one, so calls that need a
        // view controller find it from the first line of a test.
        window.setRootViewController(&controller);
        window.makeKeyAndVisible();
        Device::setSystemVersion("7.0.4");
        Device::setPreferredLanguage("en");
        Device::setTablet(false);

        Analytics* analytics = Analytics::sharedInstance();
        Analytics::Tracker* tracker = analytics->trackerWithTrackingId(kTrackingId);
        analytics->setDefaultTracker(tracker);
        analytics->setDispatchInterval(20.0);
        tracker->set(Analytics::kFieldAppVersion, "1.0.0");
        tracker->set(Analytics::kFieldSampleRate, "50.0");
        // The tracker is reached through a shared instance, so a screen name left by an earlier
        // test would turn up in the first event of this one. Emptied, that column reads as in
        // "event||Shop|...".
        tracker->set(Analytics::kFieldScreenName, "");

        // The engine outlives the fixture while this lambda holds the fixture's address, so
        // TearDown has to take the sink away again. Each event becomes one line: its name, then "
        // key=value" for each field in the order given.
        LinuxAudioEngine::shared()->setEventSink(
            [this](const char* event, const std::vector<TesseraAudio::AudioEventField>& fields) {
                std::string line = event;
                // The id and error fields are left out, so the expected lines hold only what the
                // game's call decided.
                for (const TesseraAudio::AudioEventField& field : fields)
                    if (std::string(field.key()) != "id" && std::string(field.key()) != "error")
                        line += std::string(" ") + field.key() + "=" + AudioJournal::field(field).value();
                sounds.push_back(line);
            });
        sandbox.utils();
        // Comes last so that nothing the setup steps wrote to the journal stands before the lines
        // a test reads by index.
        journal.clear();
    }

    void TearDown() override
    {
        // The queue is shared. Work still waiting, such as an alert's timed dismissal, would
        // otherwise run in the next test's drain, after this fixture's window and controller are
        // gone.
        MainThreadQueue::sharedQueue()->clear();
        // Closing an alert has to take it off the visible list, since that is what ends this loop.
        while (!AlertView::visibleAlerts().empty())
            AlertView::visibleAlerts().back()->close();
        // Removed before the music is stopped, so the stop is not recorded, and before the fixture
        // that the sink points to is destroyed.
        LinuxAudioEngine::shared()->setEventSink(nullptr);
        TesseraAudio::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
        // Back to default options, so a mail result, an installed app list or link opening chosen
        // by one test does not reach the next.
        ShellOptions::setCurrent(ShellOptions());
        Device::setSystemVersion("7.0");
        Device::setPreferredLanguage("");
        Analytics::sharedInstance()->setDefaultTracker(nullptr);
    }

    // Starts from default options each time, so a second call replaces the first one's changes
    // instead of adding to them. The parameter is a plain function pointer, so only lambdas
    // without captures fit.
    static void setOptions(void (*change)(ShellOptions&))
    {
        ShellOptions options;
        change(options);
        ShellOptions::setCurrent(options);
    }

    /** Runs what the main loop would run until `seconds` from now. */
    static void runLoopFor(double seconds)
    {
        // Nothing sleeps here: the queue is told a later time and runs what is due by then. The
        // span counts from the real clock at each call, so spans do not add up. After
        // runLoopFor(0.5), runLoopFor(1.5) reaches about 1.5 seconds from now, not 2.
        MainThreadQueue::sharedQueue()->drainAt(tessera::TSClock::monotonicSeconds() + seconds);
    }

    /** The hits in analytics.tsv, each as its columns from `hit` on, joined by '|'. */
    std::vector<std::string> hits() const
    {
        // Read afresh on each call, so the result holds the rows of the whole test so far. Tests
        // that send several hits in a loop look at back().
        std::istringstream in(sandbox.folder.read("data/platform/analytics.tsv"));
        std::string line;
        std::vector<std::string> rows;
        while (std::getline(in, line)) {
            // Only a first line that starts with the frame column's title counts as the header.
            // One turning up further down would stay in the rows as data and fail the comparison.
            if (rows.empty() && line.rfind("frame\t", 0) == 0) {
                rows.push_back("header");
                continue;
            }
            // Without the frame and the tracker.
            for (int skip = 0; skip < 2; ++skip)
                line.erase(0, line.find('\t') + 1);
            // Only column separators are real tabs at this point. A tab inside a value is stored
            // as a backslash and a "t", so it cannot be taken for a column border.
            for (char& c : line)
                if (c == '\t')
                    c = '|';
            rows.push_back(line);
        }
        return rows;
    }

    FileUtilsSandbox sandbox;
    JournalCapture journal;
    PlatformWindow window{tessera::Rect(0, 0, 320, 480)};
    RootViewController controller;
    // One line per audio event in the order of arrival, filled by the sink that SetUp installs.
    std::vector<std::string> sounds;
};

} // namespace

TEST_F(PlatformBridgeTest, SoundsArePlayedByNameWithTheirEndings)
{
    // The music is expected under its full path in the sandbox, so a real tone is put there under
    // the name the bridge will build from "background".
    sandbox.folder.write("res/background.m4a", audiotest::readFile(audiotest::dataPath("tone-330-300ms.m4a")));
    PlatformBridge::playEffect("button_click");
    PlatformBridge::playEffect("star3");
    // A null name counts as an empty one: the engine is still called, with just the ending ".mp3".
    PlatformBridge::playEffect(nullptr);
    // The pop is played by the game through the audio facade, with its pitch.
    TesseraAudio::SimpleAudioEngine::sharedEngine()->playEffect("clearpop.aac", false, 1.4f, 0.0f, 1.0f);
    PlatformBridge::playBackgroundMusic("background", true);
    // The same track again, this time without looping. It gives a second music_play event, so a
    // repeated request is passed on and not swallowed.
    PlatformBridge::playBackgroundMusic("background", false);
    const std::string music = sandbox.folder / "res/background.m4a";
    EXPECT_EQ(sounds, (std::vector<std::string>{
                          "effect_play name=button_click.mp3 loop=false pitch=1 pan=0 gain=1",
                          "effect_play name=star3.mp3 loop=false pitch=1 pan=0 gain=1",
                          "effect_play name=.mp3 loop=false pitch=1 pan=0 gain=1",
                          "effect_play name=clearpop.aac loop=false pitch=1.4 pan=0 gain=1",
                          "music_play path=" + music + " loop=true",
                          "music_play path=" + music + " loop=false",
                      }));
}

TEST_F(PlatformBridgeTest, AnalyticsScreensAndEventsAreKeptAsTheGameSendsThem)
{
    // The frame number is written as the first column of each hit, which the raw check of the file
    // further down relies on.
    Journal::sharedJournal()->setFrame(42);
    PlatformBridge::sendAnalyticsScreen("ShopView");
    PlatformBridge::sendShopAnalyticsEvent("BuyCoins100");
    PlatformBridge::sendAnalyticsScreen("MainMenuView");
    // The arguments are screen, category, action and label. The empty label leaves its column
    // empty, unlike a shop event, which fills in the language.
    PlatformBridge::sendAnalyticsEvent("MainMenu", "GameCenter", "Click", "");
    PlatformBridge::sendAnalyticsEvent("WinView", "Win", "RePlay", "12");
    // A tab and a line break in the action must not split the row or the file. They are expected
    // as two visible characters each, and the screen column is empty because the "WinView" event
    // before has cleared it.
    PlatformBridge::sendShopAnalyticsEvent("BuyCoins\t500\n");

    // hit | screen | category | action | label | description | fatal | app version | sample rate | dispatch interval.
    // A screen view's name stays for what follows; an event's screen name, and a shop event's, is cleared after it.
    EXPECT_EQ(hits(), (std::vector<std::string>{
                          "header",
                          "screenview|ShopView||||||1.0.0|50.0|20",
                          "event|ShopView|Shop|BuyCoins100|en|||1.0.0|50.0|20",
                          "screenview|MainMenuView||||||1.0.0|50.0|20",
                          "event|MainMenu|GameCenter|Click||||1.0.0|50.0|20",
                          "event|WinView|Win|RePlay|12|||1.0.0|50.0|20",
                          "event||Shop|BuyCoins\\t500\\n|en|||1.0.0|50.0|20",
                      }));
    const std::string file = sandbox.folder.read("data/platform/analytics.tsv");
    // Checks the two columns that hits() drops. After the header line, 32 characters reach just
    // into the screen name: 2 for the frame, 13 for the tracker, 10 for the type, 3 tabs and
    // "Shop".
    EXPECT_EQ(file.substr(file.find('\n') + 1, 32), "42\tTA-12345678-1\tscreenview\tShop");

    const std::vector<std::string> lines = journal.lines("analytics");
    // The first three lines show the order: the screen name is set on the tracker, the screen view
    // goes out with it, and the shop event after it still carries it.
    const std::vector<std::string> sent(lines.begin(), lines.begin() + 3);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "set tracker=TA-12345678-1 field=screenName value=ShopView",
                        "hit type=screenview tracker=TA-12345678-1 screen=ShopView",
                        "hit type=event tracker=TA-12345678-1 screen=ShopView category=Shop action=BuyCoins100 "
                        "label=en",
                    }));
}

TEST_F(PlatformBridgeTest, ShopEventsAreLabelledWithTheLanguagePartOfTheFirstPreferredLanguage)
{
    // The preferred language wins and is cut at "-". When it is empty, LANGUAGE decides:
    // "fr_CA.UTF-8" is cut at "_", "de:en" gives its first entry, and "C.UTF-8", which names no
    // language, falls back to "en".
    const struct {
        const char* preferred;
        const char* environment;
        const char* label;
    } cases[] = {
        {"en", "", "en"},          {"pt-BR", "", "pt"}, {"zh-Hans", "", "zh"},
        {"", "fr_CA.UTF-8", "fr"}, {"", "de:en", "de"}, {"", "C.UTF-8", "en"},
    };
    const char* oldLanguage = std::getenv("LANGUAGE");
    // Copied, because the pointer from getenv may no longer hold the old value once setenv has
    // changed the variable.
    const std::string kept = oldLanguage ? oldLanguage : "";
    for (const auto& c : cases) {
        Device::setPreferredLanguage(c.preferred);
        setenv("LANGUAGE", c.environment, 1);
        PlatformBridge::sendShopAnalyticsEvent("BuyCoins20");
        // Each case appends to the same file, so the newest row is the one to compare.
        EXPECT_EQ(hits().back(), std::string("event||Shop|BuyCoins20|") + c.label + "|||1.0.0|50.0|20")
            << c.preferred << c.environment;
    }
    // A variable that was not set before is removed again, as an empty one is not the same to
    // other readers of the environment.
    if (oldLanguage)
        setenv("LANGUAGE", kept.c_str(), 1);
    else
        unsetenv("LANGUAGE");
}

TEST_F(PlatformBridgeTest, TheFeedbackMailIsWrittenToTheOutboxAndThankedForByAnAlertThatGoesAway)
{
    PlatformBridge::sendFeedbackMail();
    // The composer stays presented until the main queue is drained, since its result is delivered
    // from there and not inside the call.
    EXPECT_EQ(controller.getPresentedViewController() != nullptr, true);
    runLoopFor(0.0); // the user sends it
    PlatformBridge::sendFeedbackMail();
    runLoopFor(0.0);

    const std::string mail = sandbox.folder.read("data/platform/outbox/feedback-1.eml");
    // The header is compared only up to the date, which changes from run to run. The subject joins
    // the version 1.0, the system 7.0.4 and the model "phone".
    const std::string expectedHead = "To: feedback@tessera-stars.invalid\r\n"
                                     "Subject: kelvanesea-1.0-ios7.0.4-phone\r\n"
                                     "Date: ";
    EXPECT_EQ(mail.substr(0, expectedHead.size()), expectedHead);
    // What follows the date. It ends with the blank line that closes the headers, so matching it
    // at the very end of the file also proves that the body is empty.
    const std::string expectedTail = "\r\nMIME-Version: 1.0\r\n"
                                     "Content-Type: text/plain; charset=UTF-8\r\n"
                                     "Content-Transfer-Encoding: 8bit\r\n"
                                     "\r\n";
    ASSERT_GT(mail.size(), expectedTail.size());
    EXPECT_EQ(mail.substr(mail.size() - expectedTail.size()), expectedTail);
    // The second mail gets a file of its own with the next number, and the first is not
    // overwritten.
    EXPECT_EQ(sandbox.folder.read("data/platform/outbox/feedback-2.eml").size(), mail.size());
    EXPECT_EQ(controller.getPresentedViewController(), nullptr);

    // Each thank-you alert goes away by itself after a second.
    EXPECT_EQ(AlertView::visibleAlerts().size(), 2u);
    // Half a second is less than the alerts' one second, so both must still be up. The 1.5 seconds
    // after it lie beyond the time of both.
    runLoopFor(0.5);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 2u);
    runLoopFor(1.5);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    const std::vector<std::string> mailLines = journal.lines("mail");
    // The four lines of the first mail, from presenting to dismissing. The second mail writes its
    // own four after them.
    const std::vector<std::string> first(mailLines.begin(), mailLines.begin() + 4);
    EXPECT_EQ(first,
              (std::vector<std::string>{
                  "present animated=true",
                  "compose to=feedback@tessera-stars.invalid cc= bcc= subject=kelvanesea-1.0-ios7.0.4-phone "
                  "body= html=false",
                  "finish result=sent file=platform/outbox/feedback-1.eml",
                  "dismiss animated=true",
              }));
    const std::vector<std::string> alerts = journal.lines("alert");
    // Two lines for showing and two for dismissing. Both alerts are shown before either is due to
    // go, so index 2 is the first dismissal.
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_NE(alerts[0].find("title= message=Thank you for your feedback! cancel=OK"), std::string::npos)
        << alerts[0];
    EXPECT_EQ(alerts[2].rfind("dismiss id=", 0), 0u) << alerts[2];
    EXPECT_NE(alerts[2].find(" button=0 animated=true"), std::string::npos) << alerts[2];
}

// Runs the four ways a composer can end and checks for each the journal, the file written and the
// alert. The composer must be dismissed in all of them.
TEST_F(PlatformBridgeTest, EveryResultDismissesTheComposerAndOnlyAFailureLeavesAnAlertUp)
{
    const struct {
        const char* choice;
        const char* result;
        const char* file; // under data/platform/
        const char* alert;
    } cases[] = {
        {"sent", "sent", "outbox/feedback-1.eml", "Thank you for your feedback!"},
        {"saved", "saved", "drafts/feedback-1.eml", nullptr},
        {"cancelled", "cancelled", nullptr, nullptr},
        {"failed", "failed", nullptr, "The mail could not be sent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        ShellOptions options;
        options.mailResult = c.choice;
        ShellOptions::setCurrent(options);
        journal.clear();
        // Wipes the files of the case before. Without this the "saved" case would still find the
        // outbox file that "sent" wrote.
        std::filesystem::remove_all(sandbox.folder / "data/platform");

        PlatformBridge::sendFeedbackMail();
        runLoopFor(0.0);
        const std::vector<std::string> lines = journal.lines("mail");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[2].rfind(std::string("finish result=") + c.result, 0), 0u) << lines[2];
        EXPECT_EQ(lines[3], "dismiss animated=true");
        EXPECT_EQ(controller.getPresentedViewController(), nullptr);
        // Both places are checked in each case, so a mail filed in the wrong folder is noticed.
        // With a null file neither may exist.
        for (const char* file : {"outbox/feedback-1.eml", "drafts/feedback-1.eml"})
            EXPECT_EQ(sandbox.folder.exists("data/platform/" + std::string(file)),
                      c.file && std::string(c.file) == file)
                << file;
        if (c.alert) {
            ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
            EXPECT_EQ(AlertView::visibleAlerts().back()->getMessage(), c.alert);
        } else {
            EXPECT_TRUE(AlertView::visibleAlerts().empty());
        }
        // Only the failure's alert stays until answered.
        runLoopFor(2.0);
        // Two seconds are past the one-second life of the thank-you alert, so the count falls from
        // 1 to 0 for "sent", stays 0 for "saved" and "cancelled", and stays 1 for "failed".
        EXPECT_EQ(AlertView::visibleAlerts().size(), std::string(c.result) == "failed" ? 1u : 0u);
        if (!AlertView::visibleAlerts().empty())
            AlertView::visibleAlerts().back()->close();
    }
}

TEST_F(PlatformBridgeTest, WhenMailCannotBeSentNoComposerOpensAndTheFailureAlertShows)
{
    // Something that is not a folder stands where the outbox would be.
    sandbox.folder.write("data/platform/outbox", "not a folder");
    // The message follows the preferred language, while the button's title stays "OK".
    Device::setPreferredLanguage("zh-Hans");
    PlatformBridge::sendFeedbackMail();
    EXPECT_EQ(controller.getPresentedViewController(), nullptr);
    const std::vector<std::string> lines = journal.lines("mail");
    // The single line shows that the call ended before anything was presented or composed.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("cannot_send reason=", 0), 0u) << lines[0];
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    const AlertView& alert = *AlertView::visibleAlerts().back();
    EXPECT_EQ(alert.getMessage(), "邮件发送失败。");
    // No button is registered as the cancel button, hence -1. The one button is an ordinary one at
    // index 0, unlike the thank-you alert, whose "OK" is given as cancel.
    EXPECT_EQ(alert.getCancelButtonIndex(), -1);
    ASSERT_EQ(alert.getNumberOfButtons(), 1);
    EXPECT_EQ(alert.getButtonTitle(0), "OK");
}

TEST_F(PlatformBridgeTest, TheSubjectNamesTheShortVersionElseTheBundleVersionThenTheSystemAndTheModel)
{
    // The start of a property list without its closing tags, so each case can slip in its own
    // short version entry. The mailbox differs from the bundled one to show that the address is
    // read from the list too.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                             "<key>CFBundleVersion</key><string>2.3.4</string>\n"
                             "<key>TesseraFeedbackMailbox</key><string>mail@box.invalid</string>\n";
    const struct {
        const char* shortVersion; // the entry, if any
        const char* system;
        bool tablet;
        const char* subject;
    } cases[] = {
        {"<key>CFBundleShortVersionString</key><string>1.5</string>\n", "7.0.4", false,
         "kelvanesea-1.5-ios7.0.4-phone"},
        {"<key>CFBundleShortVersionString</key><string></string>\n", "7.0.4", false,
         "kelvanesea-2.3.4-ios7.0.4-phone"},
        {"", "6.1", true, "kelvanesea-2.3.4-ios6.1-tablet"},
    };
    for (const auto& c : cases) {
        // Each case loads a new list in place of the old. The last one has no short version and
        // expects 2.3.4, so a 1.5 left over from the first case would show up.
        const std::string path = sandbox.folder.write("Info.plist", head + c.shortVersion + "</dict>\n</plist>\n");
        std::string error;
        ASSERT_TRUE(BundleInfo::load(path, &error)) << error;
        Device::setSystemVersion(c.system);
        Device::setTablet(c.tablet);
        journal.clear();
        PlatformBridge::sendFeedbackMail();
        // Lets the composer finish, so the next case starts with none presented.
        runLoopFor(0.0);
        const std::vector<std::string> lines = journal.lines("mail");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1],
                  std::string("compose to=mail@box.invalid cc= bcc= subject=") + c.subject + " body= html=false");
    }
    // TearDown does not touch this flag, so the tablet of the last case is taken back here.
    Device::setTablet(false);
}

TEST_F(PlatformBridgeTest, TheRatingPageIsTheAppPageFromSystem7AndTheReviewListingBefore)
{
    const std::string listing = "itms-apps://store.tessera-stars.invalid/WebObjects/MZStore.woa/wa/"
                                "viewContentsUserReviews?id=100000001&onlyLatestVersion=true&pageNumber=0&"
                                "sortOrdering=1&type=Purple+Software";
    // The form expected from system 7.0 on. It names only the app, without the listing's query.
    const std::string page = "itms-apps://store.tessera-stars.invalid/app/id100000001";
    // 6.1 and 7.0 stand on either side of the switch. "10" is there because a comparison as text
    // would place it before "7.0" and choose the old listing.
    const struct {
        const char* system;
        const std::string& url;
    } cases[] = {{"5.1", listing}, {"6.1", listing}, {"7.0", page}, {"7.0.4", page}, {"10", page}};
    for (const auto& c : cases) {
        Device::setSystemVersion(c.system);
        journal.clear();
        PlatformBridge::openRatingPage();
        // Opening links is off by default, so the journal line gives the address the bridge built
        // while nothing is handed to the desktop.
        EXPECT_EQ(
            journal.lines("url"),
            std::vector<std::string>{"open url=" + c.url + " handed=no reason=opening links is off (--open-urls)"})
            << c.system;
    }
}

TEST_F(PlatformBridgeTest, AnAppIsInstalledWhenItAnswersToItsSchemeAndThisAppAlwaysIs)
{
    // The second entry has capitals while the bridge asks for "corvalent-mixed", so the match has
    // to ignore case.
    setOptions([](ShellOptions& o) { o.installedApps = {"corvalent-blocks", "Corvalent-Mixed"}; });
    // The bridge puts "corvalent-" before the name to get the scheme. A null name leaves the bare
    // prefix, which no installed app answers to.
    const struct {
        const char* name;
        bool installed;
    } cases[] = {{"tesserastars", true}, {"blocks", true}, {"mixed", true}, {"puzzles", false}, {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(PlatformBridge::canOpenApp(c.name), c.installed) << (c.name ? c.name : "null");
    // This app's own name is answered without asking the platform.
    EXPECT_EQ(journal.lines("url"), (std::vector<std::string>{
                                        "can_open url=corvalent-blocks:// answer=true",
                                        "can_open url=corvalent-mixed:// answer=true",
                                        "can_open url=corvalent-puzzles:// answer=false",
                                        "can_open url=corvalent-:// answer=false",
                                    }));
}

TEST_F(PlatformBridgeTest, OnlyHttpLinksAreHandedToTheDesktopAndThenWithoutAShell)
{
    // A stand-in for xdg-open that writes down the arguments it got.
    const std::string bin = sandbox.folder / "bin";
    const std::string args = sandbox.folder / "args.txt";
    // The script writes the number of arguments and then each one on its own line. It fills a
    // ".part" file and renames it, so the waiting loop below cannot see args.txt half written.
    sandbox.folder.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " + args + ".part && mv " +
                                             args + ".part " + args + "\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    // Sent while the option is still off: a valid link that is only journaled.
    PlatformBridge::openUrl("https://example.invalid/a?b=1");
    setOptions([](ShellOptions& o) { o.openUrls = true; });
    // Full of characters a shell would act on, so it arrives unchanged only if no shell reads it.
    // The capital scheme also shows that the scheme is matched without regard to case.
    const std::string tricky = "HTTPS://example.invalid/a?b=$(touch%20x)&c=`id`;d|e";
    PlatformBridge::openUrl(tricky.c_str());
    for (const char* refused : {"mailto:someone@example.invalid", "file:///etc/passwd", "http:///no-host",
                                "https://example.invalid/a b", "https://example.invalid/\x01", "-https://x", ""})
        PlatformBridge::openUrl(refused);
    setenv("PATH", oldPath.c_str(), 1);

    // The opener runs as a process of its own and the bridge does not wait for it, so the file is
    // polled for, at most 500 times 10 milliseconds, or about 5 seconds.
    for (int wait = 0; wait < 500 && !sandbox.folder.exists("args.txt"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A count of 1 and then the link as given: it came as a single argument, neither split nor
    // expanded.
    EXPECT_EQ(sandbox.folder.read("args.txt"), "1\n" + tricky + "\n");
    EXPECT_FALSE(sandbox.folder.exists("x"));

    EXPECT_EQ(
        journal.lines("url"),
        (std::vector<std::string>{
            "open url=https://example.invalid/a?b=1 handed=no reason=opening links is off (--open-urls)",
            "open url=" + tricky + " handed=xdg-open",
            "open url=mailto:someone@example.invalid handed=no reason=only http and https links are handed on",
            "open url=file:///etc/passwd handed=no reason=only http and https links are handed on",
            "open url=http:///no-host handed=no reason=the link has no host",
            "open url=https://example.invalid/a b handed=no reason=the link holds blanks or control characters",
            "open url=https://example.invalid/\x01 handed=no reason=the link holds blanks or control characters",
            "open url=-https://x handed=no reason=only http and https links are handed on",
            "open url= handed=no reason=only http and https links are handed on",
        }));
}

TEST_F(PlatformBridgeTest, AdsAndGameCenterReachTheViewController)
{
    PlatformBridge::initBannerAd("unit/banner");
    PlatformBridge::initInterstitialAd("unit/interstitial");
    PlatformBridge::initMediationBannerAd("banner-key");
    PlatformBridge::initMediationInterstitialAd("interstitial-key");
    PlatformBridge::showMediationInterstitialAd(30);
    PlatformBridge::showInterstitialAd(100);
    PlatformBridge::submitScore(12345);
    PlatformBridge::showLeaderboard();
    // The key is kept by the controller, which shows that the call reached this very object and
    // not just the journal.
    EXPECT_EQ(controller.getMediationInterstitialAppKey(), "interstitial-key");
    // The view controller's own lines; the percent rule's draws are the ads' tests' concern.
    std::vector<std::string> ads = journal.lines("ads");
    // std::remove_if only moves the kept lines to the front and returns the new end. The erase
    // cuts off what is left behind it.
    ads.erase(std::remove_if(ads.begin(), ads.end(),
                             [](const std::string& line) { return line.rfind("percent_rule ", 0) == 0; }),
              ads.end());
    EXPECT_EQ(ads, (std::vector<std::string>{
                       "init_banner unit=unit/banner",
                       "init_interstitial unit=unit/interstitial",
                       "init_mediation_banner app_key=banner-key",
                       "init_mediation_interstitial app_key=interstitial-key",
                       "show_mediation_interstitial percent=30",
                       "show_interstitial percent=100",
                   }));
    // No Game Center manager without the controller's own start-up: the score has nobody to go to.
    EXPECT_EQ(journal.lines("gamecenter"),
              (std::vector<std::string>{"submit_score score=12345", "no_manager dropped=submitScore",
                                        "show_leaderboard"}));
    // The model is looked up at each call, so the answer follows the flag at once in both
    // directions.
    Device::setTablet(true);
    EXPECT_FALSE(PlatformBridgeIOS::isIphone());
    Device::setTablet(false);
    EXPECT_TRUE(PlatformBridgeIOS::isIphone());
}

TEST_F(PlatformBridgeTest, BeforeSystem6TheControllerIsFoundThroughTheWindowsView)
{
    // As the launch installs it below 6.0: the controller's view is a subview, the window has no root controller.
    RootViewController old;
    PlatformWindow oldWindow(tessera::Rect(0, 0, 320, 480));
    // The controller is passed along with the subview, here without a view, and
    // setRootViewController is not called. The bridge can therefore reach it only by way of the
    // subviews.
    oldWindow.addSubview(nullptr, &old);
    // Takes the place of the fixture's window as the key window, which is where the bridge starts
    // looking.
    oldWindow.makeKeyAndVisible();
    PlatformBridge::submitScore(7);
    PlatformBridge::sendAnalyticsScreen("MainMenuView");
    // The submit_score line comes from a controller, so its presence shows that the one behind the
    // subview was found.
    EXPECT_EQ(journal.lines("gamecenter"),
              (std::vector<std::string>{"submit_score score=7", "no_manager dropped=submitScore"}));
    EXPECT_EQ(hits().back(), "screenview|MainMenuView||||||1.0.0|50.0|20");

    // With no window at all the call is dropped, and said to be.
    PlatformWindow empty(tessera::Rect(0, 0, 320, 480));
    // This window has neither a root controller nor a subview, so the search ends with nothing and
    // the journal names the dropped call.
    empty.makeKeyAndVisible();
    PlatformBridge::showLeaderboard();
    EXPECT_EQ(journal.lines("app"), std::vector<std::string>{"no_view_controller dropped=showLeaderboard"});
    // Makes the fixture's window the key one again before the two local windows go out of scope.
    window.makeKeyAndVisible();
}
