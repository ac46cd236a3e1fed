// Game Center and the ads through the program: the sign-in at launch, the
// main menu's scores in leaderboard.tsv, its leaderboard button, a failed
// or missing Game Center, and the ads that the launch sets up and places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameProgram.h"
#include "GameStateFiles.h"
#include "PlatformTestSupport.h"

using namespace tessera_test;

namespace {

const char* const kLeaderboard = "com.velmor.games.tessaroume.leaderboard.score";

// Each test launches the real program through play(), then compares two records of the run: the
// journal's lines, flattened by lines(), and the leaderboard table on disk, read by scores().
class GameCenterProgram : public GameProgramTest {
protected:
    /** The scores in leaderboard.tsv as "player|leaderboard|score". */
    std::vector<std::string> scores() const
    {
        // Read from disk at each call, so rows left by earlier launches on the same folder count
        // too.
        return platformtest::tsvRows(folder.read("data/platform/leaderboard.tsv"), 1);
    }

    /** "event key=value..." of every line of that service and one of these events. */
    static std::vector<std::string> lines(const Outcome& run, const std::string& service,
                                          std::initializer_list<const char*> events)
    {
        std::vector<std::string> found;
        for (const Journal::Entry& entry : run.journal) {
            if (entry.service != service)
                continue;
            // The result keeps the journal's order, not the order of `events`. A name given twice
            // would add its line twice, as nothing stops the loop after a match.
            for (const char* event : events)
                if (entry.event == event) {
                    std::string line = entry.event;
                    // Fields are joined in the order the entry holds them, which expected strings
                    // must follow. An empty value still leaves its key, as in "authenticated
                    // player=G:1000001 error=".
                    for (const auto& [key, value] : entry.fields)
                        line += " " + key + "=" + value;
                    found.push_back(line);
                }
        }
        return found;
    }

    // Plays with a fixed step and seed, so that runs can be compared: 100 frames of 0.0166667 make
    // about 1.67 seconds of game time. Without `taps` no script is passed.
    Outcome play(const std::vector<std::string>& extra, const std::string& taps = "")
    {
        std::vector<std::string> arguments = {"--fixed-dt", "0.0166667", "--seed", "1"};
        // `extra` goes after the defaults because a case may give an option again: the Japanese
        // case's "--seed 6" follows "--seed 1" and has to be the one that counts.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        if (!taps.empty())
            arguments.insert(arguments.end(), {"--script", script("taps.txt", taps)});
        return run(arguments);
    }
};

} // namespace

TEST_F(GameCenterProgram, TheBestScoreReachesTheLeaderboardAndItsButtonOpensTheViewOfThisWeek)
{
    // The state is written before the launch. The best score of 500 set here is what ends each
    // expected row and shows as best=500 in the view's line.
    editState(folder / "data", [](VariableBank& bank) {
        bank.setIsFirstTimeGame(false);
        bank.setHighestScore(500);
    });
    const Outcome run = play({"--frames", "100"}, std::string("10 tap ") + menu::kLeaderboard + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // At the menu's build, at the tap and after the bubble's burst: three reports, each once.
    const std::string row = std::string("G:1000001|") + kLeaderboard + "|500";
    EXPECT_EQ(scores(), (std::vector<std::string>{row, row, row})) << run.journalText;
    // The journal and the table are checked separately: three rows with two journaled reports, or
    // the reverse, would fail one of the two.
    EXPECT_EQ(lines(run, "gamekit", {"score_reported"}).size(), 3u);
    // Comparing the whole list also checks that the view opened once and closed after it opened.
    // The script holds no second tap, so the view has to close without one.
    EXPECT_EQ(
        lines(run, "gamekit", {"leaderboard_presented", "leaderboard_done"}),
        (std::vector<std::string>{std::string("leaderboard_presented leaderboard=") + kLeaderboard +
                                      " time_scope=1 presenter=root animated=true best=500",
                                  std::string("leaderboard_done leaderboard=") + kLeaderboard + " by=auto"}));
    // Every completion reached the root view controller, which takes none.
    for (const Journal::Entry* line : run.lines("gamekit", "delegate"))
        EXPECT_EQ(value(*line, "taken"), "false");

    // The scores stay across launches; the next menu adds its own.
    const Outcome again = play({"--frames", "5"});
    ASSERT_EQ(again.status, 0) << again.err;
    // This launch has no taps, so only the menu's build reports: three rows from before and one
    // more make four.
    EXPECT_EQ(scores(), (std::vector<std::string>{row, row, row, row}));
}

TEST_F(GameCenterProgram, AFailedOrMissingGameCenterHidesNothingElse)
{
    // What each mode may change: the sign-in lines (an empty list means that none is journaled),
    // whether the view is presented, and the rows stored. A failed sign-in still presents the view
    // but stores no score.
    const struct {
        const char* mode;
        std::vector<std::string> signIn;
        bool leaderboard;
        size_t scores;
    } cases[] = {
        {"signed-in", {"authenticated player=G:1000001 error="}, true, 1},
        {"fails", {"authenticated player= error=the local player could not be signed in"}, true, 0},
        {"unavailable", {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Without this the row stored by the signed-in case would still be there for the "fails"
        // case, which expects none. The saved state goes with the folder, so it is written again
        // below.
        std::filesystem::remove_all(folder / "data");
        editState(folder / "data", [](VariableBank& bank) { bank.setIsFirstTimeGame(false); });
        const Outcome run = play({"--frames", "120", "--game-center", c.mode},
                                 std::string("10 tap ") + menu::kLeaderboard + "\n60 tap " + menu::kStart + "\n");
        // An ASSERT leaves the whole test, so a failed launch also skips the modes after it; the
        // EXPECTs below let the loop go on.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lines(run, "gamekit", {"authenticated"}), c.signIn);
        // When Game Center is unavailable the game still asks for the view, as the
        // show_leaderboard line below requires, but nothing is presented.
        EXPECT_EQ(run.lines("gamekit", "leaderboard_presented").size(), c.leaderboard ? 1u : 0u);
        EXPECT_EQ(scores().size(), c.scores);
        // The rest of the game goes on as ever: the menu's score and view, the ads, the new game.
        EXPECT_EQ(lines(run, "gamecenter", {"submit_score", "show_leaderboard"}),
                  (std::vector<std::string>{"submit_score score=0", "show_leaderboard"}));
        EXPECT_EQ(run.lines("ads", "init_banner").size(), 1u);
        EXPECT_EQ(run.lines("adclient", "banner_received").size(), 1u);
        EXPECT_EQ(run.lines("game", "scene").size(), 1u) << run.journalText;
        EXPECT_EQ(value(run.line("game", "scene"), "name"), "play");
    }
}

TEST_F(GameCenterProgram, TheLanguageChoosesTheClientTheDrawTheAccountAndTheDeviceTheBannersFrame)
{
    // Both prefixes stop before the unit's number, so they serve to build the expected lines and,
    // at the end, to tell which account a line belongs to.
    const std::string first = "tessera-app-pub-5213947062851347/";
    const std::string second = "tessera-app-pub-7360418259437812/";
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> setUp; // the view controller's lines
        // The mobile client places its banner twice: first with no height, then with the ad's, or
        // again with none when no ad comes. The mediation client places it once at full size. The
        // banner ends at the screen's bottom: on the tablet 934 + 90 = 1024.
        std::vector<std::string> frames;
    } cases[] = {
        {"English phone, first account",
         {"--lang", "en", "--seed", "1"},
         {"init_banner unit=" + first + "9146203758", "init_interstitial unit=" + first + "6031872945"},
         {"banner_frame client=mobile x=0 y=430 width=320 height=0",
          "banner_frame client=mobile x=0 y=430 width=320 height=50"}},
        {"Japanese phone, second account, no ads",
         {"--lang", "ja", "--seed", "6", "--ads", "no-fill"},
         {"init_banner unit=" + second + "2849510634", "init_interstitial unit=" + second + "8093716425"},
         {"banner_frame client=mobile x=0 y=430 width=320 height=0",
          "banner_frame client=mobile x=0 y=430 width=320 height=0"}},
        {"English tablet",
         {"--lang", "en", "--seed", "1", "--device", "tablet", "--size", "768x1024", "--scale", "1"},
         {"init_banner unit=" + first + "9146203758", "init_interstitial unit=" + first + "6031872945"},
         {"banner_frame client=mobile x=0 y=934 width=768 height=0",
          "banner_frame client=mobile x=0 y=934 width=768 height=90"}},
        {"Chinese phone",
         {"--lang", "zh-Hans"},
         {"init_mediation_banner app_key=0c8636370f36eb9913bf7b864d5fd683",
          "init_mediation_interstitial app_key=0c8636370f36eb9913bf7b864d5fd683"},
         {"banner_frame client=mediation frame=0,430,320,50"}},
        {"Chinese tablet",
         {"--lang", "zh", "--device", "tablet", "--size", "768x1024", "--scale", "1"},
         {"init_mediation_banner app_key=3a6d45a880f997e608ead3bd3b9f8c3f",
          "init_mediation_interstitial app_key=3a6d45a880f997e608ead3bd3b9f8c3f"},
         {"banner_frame client=mediation frame=0,934,768,90"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = {"--frames", "3"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const Outcome run = play(options);
        ASSERT_EQ(run.status, 0) << run.err;
        // All four events are asked for in every case, so a set-up by the other client as well
        // would add lines and fail the comparison.
        EXPECT_EQ(
            lines(run, "ads",
                  {"init_banner", "init_interstitial", "init_mediation_banner", "init_mediation_interstitial"}),
            c.setUp);
        EXPECT_EQ(lines(run, "adclient", {"banner_frame"}), c.frames);
        // The mobile-ads account follows the launch's draw: the first above 20.
        const auto draws = run.lines("game", "ad_account");
        // Only a match at the very start counts, which tells the mobile client's "init_banner"
        // from "init_mediation_banner".
        if (c.setUp[0].rfind("init_banner", 0) == 0) {
            // Has to stop the test on failure, since draws[0] is read next.
            ASSERT_EQ(draws.size(), 1u);
            const int draw = std::atoi(value(*draws[0], "draw").c_str());
            // Ties the draw to the account in the expected lines, which were compared with the
            // run's above: a draw of 21 needs the first account, a draw of 20 the second.
            EXPECT_EQ(c.setUp[0].find(draw > 20 ? first : second) != std::string::npos, true) << draw;
        } else {
            // The mediation client has no account to choose, so no draw may be journaled.
            EXPECT_TRUE(draws.empty());
        }
    }
}
