// Game Center through the root view controller, its manager and the helper,
// over the platform's stand-in: the sign-in, scores in leaderboard.tsv,
// achievements in achievements.tsv, the leaderboard screen, and where each
// completion lands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FifoUnblocker.h"
#include "PlatformTestSupport.h"
#include "base/MainThreadQueue.h"
#include "base/ShellOptions.h"
#include "services/Device.h"
#include "services/GameCenterManager.h"
#include "services/GameCenterService.h"
#include "services/GameKitHelper.h"
#include "services/PlatformBridge.h"
#include "services/PlatformOverlay.h"
#include "services/PlatformWindow.h"
#include "services/RootViewController.h"
#include "state/SaveGenerations.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

using platformtest::JournalCapture;
using tessera_test::FifoUnblocker;

namespace {

// Scores sent through PlatformBridge, which is given no leaderboard name, are expected under this
// identifier, so a row in the scores file matches only while both sides use the same one.
const char* const kLeaderboard = "com.velmor.games.tessaroume.leaderboard.score";

/** A delegate that takes every call and keeps "call argument error". */
class RecordingDelegate : public GameCenterManagerDelegate {
public:
    bool processGameCenterAuth(const std::string& error) override { return add("auth", "", error); }
    bool scoreReported(const std::string& error) override { return add("score", "", error); }
    bool reloadScoresComplete(const std::shared_ptr<GameCenterService::LeaderboardQuery>& query,
                              const std::string& error) override
    {
        // "none" stands for both a null query and a query without scores. Otherwise the first
        // score is kept as rank and value, as in "1:1200".
        std::string top = "none";
        if (query && !query->scores.empty())
            top = std::to_string(query->scores[0].rank) + ":" + std::to_string(query->scores[0].value);
        return add("reload", top, error);
    }
    bool achievementSubmitted(const GameCenterService::Achievement* achievement, const std::string& error) override
    {
        // The percentage is turned to text by Journal::Field, so 40.0 is kept as "40" and the
        // expected strings need no decimals. A null achievement is kept as "null" and is never
        // dereferenced.
        return add("achievement",
                   achievement
                       ? achievement->identifier + "=" + Journal::Field("", achievement->percentComplete).value()
                       : "null",
                   error);
    }
    bool achievementResetResult(const std::string& error) override { return add("reset", "", error); }
    bool mappedPlayerIDToPlayer(const GameCenterService::Player* player, const std::string& error) override
    {
        return add("player", player ? player->playerId : "null", error);
    }

    std::vector<std::string> calls;

private:
    // Only whether there was an error is kept, not its wording. The spaces around the argument are
    // added even when it is empty, which is why a good reset reads "reset  ok" with two spaces.
    bool add(const char* call, const std::string& argument, const std::string& error)
    {
        calls.push_back(std::string(call) + " " + argument + " " + (error.empty() ? "ok" : "error"));
        return true;
    }
};

// Each test starts signed-in capable, on system 7.0, with the controller as the window's root. The
// service, main-thread queue, overlay, options and system version are shared by the whole process,
// so whatever a test changes there has to be undone in TearDown.
class GameCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMode("signed-in");
        Device::setSystemVersion("7.0");
        window.setRootViewController(&controller);
        window.makeKeyAndVisible();
        sandbox.utils();
        // Cleared last, so that nothing journalled while the window and the sandbox were set up
        // counts in a test's expected lines.
        journal.clear();
    }

    void TearDown() override
    {
        // Completions still queued may refer to locals of the test that has just ended. Dropping
        // them keeps them from running in the next test's first frames().
        MainThreadQueue::sharedQueue()->clear();
        PlatformOverlay::sharedOverlay()->reset();
        GameCenterService::sharedService()->reset();
        ShellOptions::setCurrent(ShellOptions());
        Device::setSystemVersion("7.0");
    }

    static void setMode(const char* mode)
    {
        // Starts from default options, so every option but the Game Center mode goes back to its
        // default with each call.
        ShellOptions options;
        options.gameCenter = mode;
        ShellOptions::setCurrent(options);
    }

    /** Runs what the main loop runs on that many frames. */
    static void frames(int count = 3)
    {
        // One drain stands for one frame. A completion can queue further work, such as a sign-in
        // followed by a delegate call, so several drains are run; tests with longer chains ask for
        // 5 or 6.
        for (int i = 0; i < count; ++i)
            MainThreadQueue::sharedQueue()->drain();
    }

    /** The rows of a stand-in file below its header, tabs as '|'. */
    std::vector<std::string> rows(const char* file, int skip = 0) const
    {
        // skip leaves out that many leading columns. For the scores, 1 drops the time, which
        // differs from run to run and could not be compared.
        return platformtest::tsvRows(sandbox.folder.read(std::string("data/platform/") + file), skip);
    }

    /** The scores in leaderboard.tsv as "player|leaderboard|score", without the time. */
    std::vector<std::string> scores() const { return rows(GameCenterService::kScoresFile, 1); }

    /** The journal lines of the stand-in and the manager with these events. */
    std::vector<std::string> gamekit(std::initializer_list<const char*> events) const
    {
        return journal.lines("gamekit", events);
    }

    // Members are destroyed in reverse order: the controller goes first, then the window that was
    // pointed at it, and the sandbox folder outlasts them all.
    FileUtilsSandbox sandbox;
    JournalCapture journal;
    PlatformWindow window{tessera::Rect(0, 0, 320, 480)};
    RootViewController controller;
};

} // namespace

TEST_F(GameCenterTest, AvailableWithTheLocalPlayerClassFromSystem4Point1ComparedNumberByNumber)
{
    // The versions sit around the limit of 4.1. "4.0.9" is too old because 0 is below 1 in the
    // second place, whatever follows. "10.0" is new enough because 10 is above 4, though as plain
    // text it would sort before "4.1". The mode "fails" still counts as available: only the
    // sign-in goes wrong there.
    const struct {
        const char* mode;
        const char* version;
        bool available;
    } cases[] = {
        {"signed-in", "4.0", false},   {"signed-in", "4.1", true},  {"signed-in", "4.3.5", true},
        {"signed-in", "4.0.9", false}, {"signed-in", "10.0", true}, {"fails", "4.1", true},
        {"unavailable", "7.0", false},
    };
    for (const auto& c : cases) {
        setMode(c.mode);
        Device::setSystemVersion(c.version);
        EXPECT_EQ(GameCenterManager::isGameCenterAvailable(), c.available) << c.mode << " " << c.version;
        EXPECT_EQ(GameKitHelper().gameCenterAvailable(), c.available) << c.mode << " " << c.version;
    }
    // 10 is above 9 as a number, while a comparison of characters would put "4.10" first.
    EXPECT_GT(GameCenterManager::compareVersions("4.10", "4.9"), 0);
    // A missing part counts as zero, so "4.1" and "4.1.0" are equal.
    EXPECT_EQ(GameCenterManager::compareVersions("4.1", "4.1.0"), 0);
    EXPECT_LT(GameCenterManager::compareVersions("4.0.9", "4.1"), 0);
}

TEST_F(GameCenterTest, TheLocalPlayerSignsInAtLaunchAndOnlyASuccessReachesTheDelegate)
{
    // manager tells whether a launch makes a manager at all, and lines is the exact journal in
    // order. In the failing case the sign-in completes with an error and no delegate line follows
    // it.
    const struct {
        const char* mode;
        bool manager;
        std::vector<std::string> lines;
    } cases[] = {
        {"signed-in",
         true,
         {"authenticate completion=true",
          "authenticated player=G:1000001 error=", "delegate call=processGameCenterAuth taken=false error="}},
        {"fails",
         true,
         {"authenticate completion=true", "authenticated player= error=the local player could not be signed in"}},
        {"unavailable", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        setMode(c.mode);
        // The sign-in lives in the shared service, not in a controller. Without this reset the
        // player signed in by the first case would still be signed in for the next, and no new
        // attempt would be made.
        GameCenterService::sharedService()->reset();
        journal.clear();
        RootViewController launched;
        launched.initCustom();
        frames();
        EXPECT_EQ(launched.getGameCenterManager() != nullptr, c.manager);
        EXPECT_EQ(gamekit({"authenticate", "authenticated", "delegate"}), c.lines);
    }

    // Already signed in at launch: neither a sign-in nor a delegate call.
    setMode("signed-in");
    // This launch signs the player in and its lines are cleared below. The second controller then
    // finds the player signed in already: it still gets a manager, but journals neither an attempt
    // nor a delegate call.
    RootViewController first;
    first.initCustom();
    frames();
    journal.clear();
    RootViewController again;
    again.initCustom();
    frames();
    ASSERT_NE(again.getGameCenterManager(), nullptr);
    EXPECT_EQ(gamekit({"authenticate", "authenticated", "delegate"}), std::vector<std::string>{});
}

TEST_F(GameCenterTest, AScoreFromTheFacadeIsRecordedOnceOnALaterFrameOnlyForASignedInPlayer)
{
    const std::string row = std::string("G:1000001|") + kLeaderboard + "|4321";
    const struct {
        const char* mode;
        std::vector<std::string> rows;
        const char* reported;
    } cases[] = {
        {"signed-in", {row}, "delegate call=scoreReported taken=false error="},
        {"fails", {}, "delegate call=scoreReported taken=false error=the local player is not signed in"},
        {"unavailable", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        setMode(c.mode);
        GameCenterService::sharedService()->reset();
        // The scores of the case before are removed with their folder, so each case's rows are its
        // own. The service was reset just above, so the launch signs in afresh.
        std::filesystem::remove_all(sandbox.folder / "data/platform");
        RootViewController launched;
        // The facade's calls are static and take no controller, so the launched one has to be the
        // window's root for the score to go through its manager.
        window.setRootViewController(&launched);
        launched.initCustom();
        frames();
        journal.clear();

        PlatformBridge::submitScore(4321);
        EXPECT_EQ(scores(), std::vector<std::string>{}) << "recorded before a later frame";
        // The score is queued by the call and written only while the queue is drained, so the
        // check above must come before this line and the checks below after it.
        frames(5);
        EXPECT_EQ(scores(), c.rows);
        // The facade journals the submission in every mode, even where nothing is recorded. What
        // separates the cases is the row in the file and the delegate line; without Game Center
        // there is neither.
        EXPECT_EQ(journal.lines("gamecenter"), std::vector<std::string>{"submit_score score=4321"});
        const std::vector<std::string> delegate = gamekit({"delegate"});
        EXPECT_EQ(delegate, c.reported ? std::vector<std::string>{c.reported} : std::vector<std::string>{});
    }
    // The controller of the last case went out of scope with the loop body. The window must not be
    // left pointing at it, so the fixture's own controller takes its place again.
    window.setRootViewController(&controller);
}

TEST_F(GameCenterTest, AchievementProgressIsReportedOnlyWhenItGrowsAndNeverPastAHundred)
{
    sandbox.folder.write("data/platform/achievements.tsv", "achievement\tpercent\nstars\t80\n");
    GameCenterManager manager;
    manager.authenticateLocalUser();
    frames();
    journal.clear();

    // Starting from the 80 in the file, 50 is lower and 80 is equal, so neither is reported. 90
    // and the first 100 are growth and are. The second 100 adds nothing, and 150 is no progress
    // beyond a full 100.
    const struct {
        double percent;
        const char* reported; // null: nothing reported
    } steps[] = {{50.0, nullptr}, {80.0, nullptr},  {90.0, "90"},
                 {100.0, "100"},  {100.0, nullptr}, {150.0, nullptr}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.percent);
        journal.clear();
        manager.submitAchievement("stars", step.percent);
        frames();
        const std::vector<std::string> reported = gamekit({"report_achievement"});
        EXPECT_EQ(reported, step.reported ? std::vector<std::string>{std::string("report_achievement "
                                                                                 "achievement=stars percent=") +
                                                                     step.reported}
                                          : std::vector<std::string>{});
    }
    // The cache was filled from the file kept across launches; the file holds the last progress.
    ASSERT_TRUE(manager.earnedAchievementCache());
    EXPECT_EQ(manager.earnedAchievementCache()->at("stars").percentComplete, 100.0);
    // After reports of 90 and 100 there is still one row: a report replaces the achievement's old
    // value and does not add a line to the file.
    EXPECT_EQ(rows(GameCenterService::kAchievementsFile), std::vector<std::string>{"stars|100"});

    // A new achievement is reported at once.
    manager.submitAchievement("bombs", 10.0);
    frames();
    EXPECT_EQ(rows(GameCenterService::kAchievementsFile), (std::vector<std::string>{"stars|100", "bombs|10"}));
}

TEST_F(GameCenterTest, AnAchievementWhoseReportFailedCanBeReportedAgain)
{
    // Nobody signed in: the report fails, and the cache keeps the progress as it was.
    GameCenterManager manager;
    RecordingDelegate delegate;
    manager.setDelegate(&delegate);
    // The cache is filled by hand, since nobody is signed in. It knows "stars" at 80, so 90 counts
    // as growth and is really attempted, and it lacks "combo", so that is attempted as a first
    // report.
    manager.setEarnedAchievementCache(GameCenterManager::AchievementCache{{"stars", {"stars", 80.0}}});
    manager.submitAchievement("stars", 90.0);
    manager.submitAchievement("combo", 20.0);
    frames();
    // The delegate is given the progress that was attempted, 90 and 20, along with the error, not
    // the values in the cache.
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"achievement stars=90 error", "achievement combo=20 error"}));
    // The cache must stay at 80 after the failure. If it already held 90, the second submission of
    // 90 below would look like no growth and be dropped, and the progress would never reach the
    // file.
    EXPECT_EQ(manager.earnedAchievementCache()->at("stars").percentComplete, 80.0);
    EXPECT_EQ(manager.earnedAchievementCache()->count("combo"), 0u);

    manager.authenticateLocalUser();
    frames();
    delegate.calls.clear();
    manager.submitAchievement("stars", 90.0);
    manager.submitAchievement("combo", 20.0);
    frames();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"achievement stars=90 ok", "achievement combo=20 ok"}));
    EXPECT_EQ(rows(GameCenterService::kAchievementsFile), (std::vector<std::string>{"stars|90", "combo|20"}));
}

TEST_F(GameCenterTest, ResetsPlayersAndTheTopScoreReachTheDelegateOnTheMainThread)
{
    GameCenterManager manager;
    RecordingDelegate delegate;
    manager.setDelegate(&delegate);
    manager.authenticateLocalUser();
    frames();
    // Two scores for the board under test and one for another board, so the reload further down
    // has to filter by board as well as pick the best.
    manager.reportScore(700, kLeaderboard);
    manager.reportScore(1200, kLeaderboard);
    manager.reportScore(900, "another.board");
    manager.submitAchievement("stars", 40.0);
    frames();
    delegate.calls.clear();

    manager.reloadHighScoresForCategory(kLeaderboard);
    manager.mapPlayerIDtoPlayer(GameCenterService::kLocalPlayerId);
    manager.mapPlayerIDtoPlayer("G:nobody");
    manager.resetAchievements();
    // The cache is emptied by the call itself, while the delegate hears of the reset only on a
    // later frame.
    EXPECT_FALSE(manager.earnedAchievementCache());
    EXPECT_TRUE(delegate.calls.empty()) << "a completion came at once";
    frames();
    // The calls arrive in the order of the requests. 1200 is the better of 700 and 1200, ranked
    // first, and the 900 belongs to the other board. An unknown player is no error: the delegate
    // gets a null player and an empty error text.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"reload 1:1200 ok", "player G:1000001 ok",
                                                        "player null ok", "reset  ok"}));
    EXPECT_EQ(rows(GameCenterService::kAchievementsFile), std::vector<std::string>{});
}

TEST_F(GameCenterTest, CompletionsThatArriveAfterTheManagerIsGoneAreDropped)
{
    // Held by pointer so that the manager can be destroyed while its sign-in and report are still
    // queued. The delegate lives on, so a call that slipped through would show up in its list.
    auto manager = std::make_unique<GameCenterManager>();
    RecordingDelegate delegate;
    manager->setDelegate(&delegate);
    manager->authenticateLocalUser();
    manager->submitAchievement("stars", 10.0);
    manager.reset();
    frames();
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(gamekit({"delegate"}), std::vector<std::string>{});
}

TEST_F(GameCenterTest, ADelegateCallOffTheMainThreadStopsTheProcess)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // With the "threadsafe" style the child process runs this test again from its start, so the
    // manager is built there too before the statement below is reached.
    GameCenterManager manager;
    // The call is made from a second thread, and the join keeps the child's main thread waiting
    // until that call has stopped the process. The text is matched against what the child wrote to
    // its standard error.
    EXPECT_DEATH(
        {
            std::thread other([&manager] { manager.callDelegate(GameCenterManager::kScoreReported, {}, ""); });
            other.join();
        },
        "scoreReported called off the main thread");
}

TEST_F(GameCenterTest, TheLeaderboardOfThisWeekOpensOverTheGameWithTheBestScoreAndIsReleasedWhenDone)
{
    // A better score from long ago is not this week's.
    sandbox.folder.write("data/platform/leaderboard.tsv", std::string("time\tplayer\tleaderboard\tscore\n"
                                                                      "1000000000\tG:1000001\t") +
                                                              kLeaderboard + "\t99999\n");
    controller.initCustom();
    frames();
    PlatformBridge::submitScore(300);
    PlatformBridge::submitScore(4321);
    PlatformBridge::submitScore(1000);
    // The scores must be in the file before the screen is asked for, because the best score is
    // looked up during showLeaderboard() and checked right after it, with no frame between.
    frames();
    journal.clear();

    PlatformBridge::showLeaderboard();
    ASSERT_NE(controller.getLeaderboard(), nullptr);
    ASSERT_TRUE(PlatformOverlay::sharedOverlay()->topModal());
    // 4321 is neither the last score submitted nor the highest in the file: the old 99999 is left
    // out by the time limit, and the later 1000 is lower.
    EXPECT_EQ(PlatformOverlay::sharedOverlay()->topModal()->number, 4321);
    // A second tap while it is up opens nothing more.
    PlatformBridge::showLeaderboard();
    frames();
    // The frames close the screen, and the controller lets go of its leaderboard, so another can
    // be opened later.
    EXPECT_EQ(controller.getLeaderboard(), nullptr);
    EXPECT_FALSE(PlatformOverlay::sharedOverlay()->hasModal());
    const std::string presented = std::string("leaderboard_presented leaderboard=") + kLeaderboard +
                                  " time_scope=1 presenter=root animated=true best=4321";
    // The refusal stands between the presentation and the end because the second call came before
    // any frame had run, while the first screen was still up.
    EXPECT_EQ(
        gamekit({"leaderboard_presented", "leaderboard_refused", "leaderboard_done", "leaderboard_dismissed"}),
        (std::vector<std::string>{presented, "leaderboard_refused reason=another screen is presented",
                                  std::string("leaderboard_done leaderboard=") + kLeaderboard + " by=auto",
                                  std::string("leaderboard_dismissed leaderboard=") + kLeaderboard +
                                      " animated=true was_up=false"}));

    // Without Game Center there is no leaderboard to make.
    setMode("unavailable");
    journal.clear();
    PlatformBridge::showLeaderboard();
    // The facade journals the request first, then that no leaderboard could be made, and the
    // overlay is left without a screen.
    EXPECT_EQ(journal.lines("gamecenter"), (std::vector<std::string>{"show_leaderboard", "leaderboard_not_made"}));
    EXPECT_FALSE(PlatformOverlay::sharedOverlay()->hasModal());
}

TEST_F(GameCenterTest, TheHelperFollowsTheSignInAndShowsTheLeaderboardFromAPresenterOfItsOwn)
{
    // Without Game Center the helper does nothing.
    setMode("unavailable");
    GameKitHelper absent;
    absent.authenticateLocalUser();
    absent.showLeaderboard();
    frames();
    EXPECT_FALSE(absent.userAuthenticated());
    EXPECT_FALSE(absent.hasTemporaryPresenter());
    EXPECT_EQ(journal.lines("gamekit"), std::vector<std::string>{});

    setMode("signed-in");
    GameKitHelper helper;
    EXPECT_TRUE(helper.gameCenterAvailable());
    EXPECT_FALSE(helper.userAuthenticated());
    helper.authenticateLocalUser();
    // Asking to sign in changes nothing at once. The flag follows only when the service's answer
    // is run on a later frame.
    EXPECT_FALSE(helper.userAuthenticated());
    frames();
    EXPECT_TRUE(helper.userAuthenticated()) << "told by the authentication change";
    journal.clear();
    helper.authenticateLocalUser(); // already signed in
    frames();
    EXPECT_EQ(gamekit({"authenticate"}), std::vector<std::string>{});

    helper.showLeaderboard();
    // The presenter exists only while the helper's leaderboard is up. The second request is
    // therefore refused by the helper itself, with its own reason, and after the frames the
    // presenter is gone.
    EXPECT_TRUE(helper.hasTemporaryPresenter());
    helper.showLeaderboard();
    frames();
    EXPECT_FALSE(helper.hasTemporaryPresenter());
    EXPECT_EQ(gamekit({"leaderboard_presented", "leaderboard_refused", "leaderboard_dismissed"}),
              (std::vector<std::string>{
                  "leaderboard_presented leaderboard= time_scope=2 presenter=helper animated=true best=",
                  "leaderboard_refused reason=the helper's leaderboard is up",
                  "leaderboard_dismissed leaderboard= animated=false was_up=false"}));

    // Signed out: the helper follows.
    GameCenterService::sharedService()->reset();
    // The handler is called directly, with no frames run. The helper takes its flag from the
    // service's present state, so the same call that reports a sign-in also reports a sign-out.
    helper.authenticationChanged();
    EXPECT_FALSE(helper.userAuthenticated());
}

TEST_F(GameCenterTest, AScoreAfterACutOffLineStartsALineOfItsOwnAndOnlyTheDamagedLineIsLost)
{
    GameCenterService* service = GameCenterService::sharedService();
    // The last row breaks off inside the leaderboard's name and has no line end. A score simply
    // appended would run on from "com.vel" and be lost together with it.
    sandbox.folder.write("data/platform/leaderboard.tsv", std::string("time\tplayer\tleaderboard\tscore\n") +
                                                              "1700000000\tG:1000001\t" + kLeaderboard +
                                                              "\t300\n" + "1700000001\tG:1000001\tcom.vel");
    service->authenticate(nullptr);
    frames();
    // Success is an empty text, so the start value is something else: if the completion never ran,
    // the check would find "none" and fail.
    std::string error = "none";
    service->reportScore(kLeaderboard, 200, [&error](const std::string& e) { error = e; });
    frames();
    EXPECT_EQ(error, "");
    // The damaged row is kept as it was, with only the two columns it has, and the new score
    // follows as a row of its own.
    EXPECT_EQ(scores(),
              (std::vector<std::string>{std::string("G:1000001|") + kLeaderboard + "|300", "G:1000001|com.vel",
                                        std::string("G:1000001|") + kLeaderboard + "|200"}));
    auto query = std::make_shared<GameCenterService::LeaderboardQuery>();
    query->identifier = kLeaderboard;
    std::vector<long long> loaded;
    service->loadScores(
        query, [&loaded](const std::shared_ptr<GameCenterService::LeaderboardQuery>& q, const std::string&) {
            for (const GameCenterService::Score& score : q->scores)
                loaded.push_back(score.value);
        });
    frames();
    // One player: the best of the two scores that were kept whole.
    EXPECT_EQ(loaded, std::vector<long long>{300});
    // The file has to end with a line end, so that the next score appended starts on a fresh line.
    EXPECT_EQ(sandbox.folder.read("data/platform/leaderboard.tsv").back(), '\n');
}

TEST_F(GameCenterTest, AchievementProgressNeverGoesDownWhateverTheOrderOfCompletions)
{
    // The file starts at 20 and both progress values are above it, so each one alone would be
    // accepted. Only their order against each other decides the result, and it has to be 90 either
    // way.
    const struct {
        const char* name;
        bool throughManager; // false: straight to the stand-in
        std::vector<double> percents;
    } cases[] = {
        {"the manager before its cache loaded, 90 then 50", true, {90.0, 50.0}},
        {"the manager before its cache loaded, 50 then 90", true, {50.0, 90.0}},
        {"the stand-in, 90 then 50", false, {90.0, 50.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.folder.write("data/platform/achievements.tsv", "achievement\tpercent\nstars\t20\n");
        GameCenterManager manager;
        manager.authenticateLocalUser();
        frames();
        // No frame runs between the two submissions, so the second is made before the first has
        // completed and cannot rely on its result.
        for (double percent : c.percents) {
            if (c.throughManager)
                manager.submitAchievement("stars", percent);
            else
                GameCenterService::sharedService()->reportAchievement({"stars", percent}, nullptr);
        }
        // More frames than usual: on the manager's path the cache has to be loaded before the
        // progress can be compared and reported.
        frames(6);
        EXPECT_EQ(rows(GameCenterService::kAchievementsFile), std::vector<std::string>{"stars|90"});
        if (c.throughManager) {
            ASSERT_TRUE(manager.earnedAchievementCache());
            EXPECT_EQ(manager.earnedAchievementCache()->at("stars").percentComplete, 90.0);
        }
        GameCenterService::sharedService()->reset();
    }
}

TEST_F(GameCenterTest, NoFileInPlaceOfTheStandInFilesBlocksAndNoPlantedLinkIsWrittenThrough)
{
    const std::string platform = sandbox.folder / "data/platform/";
    // mkfifo and symlink create no folders, so an ordinary file is written first to have the
    // folder in place.
    sandbox.folder.write("data/platform/.keep", "");
    const std::string victim = sandbox.folder.write("victim.txt", "keep me\n");
    const struct {
        const char* name;
        const char* file;
        bool fifo; // else a link to /dev/zero
    } cases[] = {
        {"a FIFO as the scores", GameCenterService::kScoresFile, true},
        {"a device as the scores", GameCenterService::kScoresFile, false},
        {"a FIFO as the achievements", GameCenterService::kAchievementsFile, true},
        {"a device as the achievements", GameCenterService::kAchievementsFile, false},
    };
    GameCenterService* service = GameCenterService::sharedService();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = platform + c.file;
        // Both files go, since the case before may have left an ordinary one, and neither mkfifo
        // nor symlink replaces an existing name.
        for (const char* file : {GameCenterService::kScoresFile, GameCenterService::kAchievementsFile})
            std::remove((platform + file).c_str());
        if (c.fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        // Opening a FIFO for reading normally waits for a writer, and reading /dev/zero never
        // reaches an end, so a plain read of the whole file would hang on either.
        FifoUnblocker unblocker({path});
        GameCenterManager manager;
        RecordingDelegate delegate;
        manager.setDelegate(&delegate);
        manager.authenticateLocalUser();
        frames();
        manager.reportScore(500, kLeaderboard);
        manager.reloadHighScoresForCategory(kLeaderboard);
        manager.submitAchievement("stars", 40.0);
        frames(6);
        EXPECT_FALSE(unblocker.finish()) << "a call waited on the file";
        // Each call completed; what needs the odd file fails, and nothing was written in its place.
        ASSERT_EQ(delegate.calls.size(), 4u);
        // The calls come as sign-in, score, reload, achievement, so 1 is the score and 3 the
        // achievement. Only the one whose file is odd fails; the other is recorded as usual.
        const bool scores = std::string(c.file) == GameCenterService::kScoresFile;
        EXPECT_EQ(delegate.calls[1], scores ? "score  error" : "score  ok");
        EXPECT_EQ(delegate.calls[3], scores ? "achievement stars=40 ok" : "achievement null error");
        struct stat info;
        // lstat looks at the link itself. stat would follow it and describe /dev/zero, and a link
        // still in place could not be told from a device.
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_EQ(c.fifo ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode), true);
        std::remove(path.c_str());
        service->reset();
    }

    // A link planted as the achievements' temporary file is replaced, not written through.
    const std::string temporary = platform + GameCenterService::kAchievementsFile + ".new";
    // Progress goes to this ".new" name first. If it were opened through the link, the text of
    // victim.txt would be overwritten, which the check on its content below would show.
    ASSERT_EQ(symlink(victim.c_str(), temporary.c_str()), 0);
    service->authenticate(nullptr);
    frames();
    std::string error = "none";
    service->reportAchievement({"stars", 60.0}, [&error](const std::string& e) { error = e; });
    frames();
    EXPECT_EQ(error, "");
    EXPECT_EQ(sandbox.folder.read("victim.txt"), "keep me\n");
    EXPECT_EQ(rows(GameCenterService::kAchievementsFile), std::vector<std::string>{"stars|60"});

    // A save file's place too: a FIFO there holds no read.
    const std::string saveFolder = SaveGenerations::folderOf(1);
    ASSERT_TRUE(std::filesystem::create_directories(saveFolder));
    const std::string save = saveFolder + VariableBank::kVariableFileName;
    ASSERT_EQ(mkfifo(save.c_str(), 0600), 0);
    FifoUnblocker unblocker({save});
    SavedGame::forget();
    VariableBank bank;
    bank.resetInfoFromFile();
    // A save that cannot be read leaves the bank with the level of a newly made one.
    EXPECT_EQ(bank.getLevel(), VariableBank().getLevel());
    EXPECT_FALSE(unblocker.finish()) << "the save's read waited on the file";
}
