// The dialogs that close a level (win, lose, game over) and pause it,
// through the game program: fixed boards, scripted taps on the buttons that
// the dialogs' journal lines name, and what the journal, the saved files
// and the screenshots show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DialogProgramSupport.h"
#include "state/GameTypes.h"

namespace {

using namespace dialogtest;
using tessera_test::GameProgramTest;

using Dialogs = GameProgramTest;

const Colours kYellow = [](int, int) { return 0; };
// One green pair at the bottom left, every other star alone.
const Colours kPair = [](int row, int col) { return row + col == 0 ? 2 : (row + 2 * col) % 5; };
// A yellow group of 18 in the top left corner (1620 points, 1 star), every other star alone.
const Colours kEighteen = [](int row, int col) { return row >= 7 && col <= 5 ? 0 : lone(row, col); };

// Frames of the runs, back to back at 1/60 s: play from frame 400, the
// dialogs open once the stars left have burst and the points are counted.
const int kPlay = 400;
const unsigned long kYellowWin = 1299;   // all yellow popped at 400 and 420
const unsigned long kEighteenWin = 1117; // the 18 popped at 400 and 420
const unsigned long kPairLose = 1069;    // the pair popped at 400 and 420
// A point on the game-over dialog's new-record badge, under the title ribbon.
const struct {
    float x, y;
} kBadge = {250.0f, 370.0f};
// The countdown closes the lose dialog 6 s after it appeared.
const unsigned long kPairOver = kPairLose + 360;

std::vector<std::string> arguments(const std::string& board, const std::string& script)
{
    return {"--board", board, "--fixed-dt", "0.0166667", "--seed", "7", "--script", script};
}

std::vector<std::string> continued(const std::string& script)
{
    return {"--fixed-dt", "0.0166667", "--seed", "7", "--script", script};
}

} // namespace

TEST_F(Dialogs, AWonLevelShowsThreeStarsKeepsItsRecordsAndGoesOnOnceToTheNextLevel)
{
    const std::string board = folder.write("yellow.txt", boardText(kYellow));
    Script first;
    first.pop(kPlay, star(0, 0))
        .at(1400, "screenshot " + (folder / "win.png"))
        .tap(1430, win::kMenu)
        .at(1440, "quit");
    const Outcome won = run(arguments(board, script("first.txt", first.text())));
    ASSERT_EQ(won.status, 0) << won.err;

    // The dialog with its buttons where the script taps them; "star3" once as
    // the first star lands, and the score reported once.
    EXPECT_EQ(onlyFrame(won, "dialog", "win"), kYellowWin);
    const auto shown = dialogLines(won, "dialog_shown", "win");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->frame, kYellowWin);
    EXPECT_EQ(value(*shown[0], "buttons"), win::kButtons);
    const std::vector<std::string> played = effects(won, kYellowWin, 1429);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], std::to_string(kYellowWin + 11) + " star3");
    EXPECT_EQ(submitted(won, 0, 1429), std::vector<std::string>{"52000"});
    EXPECT_EQ(onlyFrame(won, "dialog_closed", "win"), 1431u);

    // All three stars are lit on the panel, in their slots (a point in each
    // star's lower half).
    Screenshot picture(folder / "win.png");
    ASSERT_TRUE(picture.ok());
    EXPECT_TRUE(picture.light(160, 222));
    for (const float x : {84.0f, 160.0f, 236.0f})
        EXPECT_TRUE(picture.golden(x, x == 160.0f ? 355.0f : 345.0f)) << x;

    // The menu button saved the level's end with its records.
    SavedState saved = readSaved(folder / "data");
    EXPECT_EQ(saved.gameState, kGameStateLevelEnd);
    EXPECT_EQ(saved.level, 1);
    EXPECT_EQ(saved.score, 52000);
    EXPECT_EQ(saved.levelScores[1], 52000);
    EXPECT_EQ(saved.levelStars[1], 3);
    EXPECT_EQ(saved.highestScore, 52000);
    EXPECT_TRUE(saved.playing);

    // Continued from the main menu, the dialog is back with its stars at
    // once, silently; Next tapped twice during its slide starts level 2 once,
    // on a board of its own.
    Script second;
    second.tap(10, tessera_test::menu::kContinue)
        .at(120, "screenshot " + (folder / "again.png"))
        .tap(130, win::kNext)
        .tap(134, win::kNext)
        .tap(138, win::kNext)
        .at(600, "quit");
    const Outcome again = run(continued(script("second.txt", second.text())));
    ASSERT_EQ(again.status, 0) << again.err;
    const unsigned long reopened = onlyFrame(again, "dialog_shown", "win");
    ASSERT_GT(reopened, 0u);
    ASSERT_LT(reopened, 120u);
    EXPECT_EQ(value(*dialogLines(again, "dialog_shown", "win")[0], "buttons"), win::kButtons);
    const std::vector<std::string> clicks = {"131 button_click"};
    EXPECT_EQ(effects(again, reopened, 200), clicks);
    // (The main menu reports the highest score as it opens.)
    EXPECT_TRUE(submitted(again, reopened).empty());
    Screenshot shownAgain(folder / "again.png");
    ASSERT_TRUE(shownAgain.ok());
    for (const float x : {84.0f, 160.0f, 236.0f})
        EXPECT_TRUE(shownAgain.golden(x, x == 160.0f ? 355.0f : 345.0f)) << x;

    saved = readSaved(folder / "data");
    EXPECT_EQ(saved.level, 2);
    EXPECT_EQ(saved.targetScore, 3000);
    EXPECT_EQ(saved.gameState, kGameStatePlaying);
    EXPECT_EQ(saved.levelScores[1], 52000);
    EXPECT_EQ(saved.levelStars[1], 3);
    EXPECT_EQ(saved.levelScores[2], 0);
    // The new board fell in whole: a hundred stars.
    size_t stars = 0;
    for (const std::string& line : decodedLines(tessera_test::savedFile(folder / "data", "cell_info_file.plist")))
        stars += line.rfind("cellsprite_", 0) == 0 && line.find(".oriCol = ") != std::string::npos;
    EXPECT_EQ(stars, 100u);
}

TEST_F(Dialogs, AReplayForTwentyCoinsIsPaidOnceAndALowerScoreKeepsTheRecords)
{
    runLimit = std::chrono::minutes(4);
    tessera_test::editState(folder / "data", [](VariableBank& bank) {
        bank.setCoins(1000);
        bank.setLevel(1);
        bank.setLevelScore(60000);
        bank.setLevelStar(3);
        bank.setHighestScore(60000);
    });
    const std::string board = folder.write("eighteen.txt", boardText(kEighteen));
    Script taps;
    taps.pop(kPlay, star(9, 0))
        .tap(1130, win::kReplay)
        .tap(1140, win::kReplay)
        .tap(1165, win::kReplay) // during the slide
        .pop(1600, star(9, 0))
        .at(2400, "quit");
    const Outcome run = this->run(arguments(board, script("replay.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    // Both wins: one star ("star1"), no score reported below the highest.
    const auto wins = dialogLines(run, "dialog_shown", "win");
    ASSERT_EQ(wins.size(), 2u) << run.journalText;
    EXPECT_EQ(wins[0]->frame, kEighteenWin);
    EXPECT_TRUE(submitted(run).empty());
    int stars1 = 0;
    for (const std::string& sound : effects(run, 0))
        stars1 += sound.find(" star1") != std::string::npos;
    EXPECT_EQ(stars1, 2);
    // One replay, one analytics event.
    EXPECT_EQ(dialogLines(run, "dialog_closed", "win").size(), 1u);
    int replays = 0;
    for (const Journal::Entry& entry : run.journal)
        replays += entry.service == "analytics" &&
                   Journal::formatLine(entry.frame, entry.service, entry.event, entry.fields).find("RePlay") !=
                       std::string::npos;
    EXPECT_EQ(replays, 1);

    // 1000 + 16 earned, 20 paid, the replayed level's 16 taken back, 16 earned again.
    const auto ends = run.lines("game", "level_end");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(value(*ends[0], "coins"), "1016");
    EXPECT_EQ(value(*ends[0], "score"), "1620");
    EXPECT_EQ(value(*ends[1], "score"), "1620");
    EXPECT_EQ(value(*ends[1], "coins"), "996");
    SavedState saved = readSaved(folder / "data");
    EXPECT_EQ(saved.levelScores[1], 60000);
    EXPECT_EQ(saved.levelStars[1], 3);
    EXPECT_EQ(saved.highestScore, 60000);
}

TEST_F(Dialogs, TheWinDialogTakesNoTapWhileTheNoCoinsDialogIsAskedFor)
{
    const std::string board = folder.write("eighteen.txt", boardText(kEighteen));
    Script taps;
    taps.pop(kPlay, star(9, 0))
        .at(1150, "screenshot " + (folder / "one.png")) // the star landed, the shake over
        .tap(1130, win::kReplay)
        .tap(1180, win::kNext)
        .tap(1190, win::kMenu)
        .at(1200, "key back") // closes the no-coins dialog, silently
        .at(1260, "quit");
    const Outcome run = this->run(arguments(board, script("nocoins.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    // 16 coins: the no-coins dialog opens once over the win dialog; Next
    // and Menu then do nothing, and the level stays where it ended. The
    // back key closes the no-coins dialog, and the win dialog takes taps again.
    EXPECT_EQ(onlyFrame(run, "dialog", "nocoin"), 1159u);
    EXPECT_EQ(onlyFrame(run, "dialog_shown", "nocoin"), 1159u);
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "nocoin"), 1200u);
    const auto wins = dialogLines(run, "dialog_shown", "win");
    ASSERT_EQ(wins.size(), 2u) << run.journalText;
    EXPECT_GT(wins[1]->frame, 1200u);
    EXPECT_EQ(value(*wins[1], "buttons"), win::kButtons);
    EXPECT_TRUE(dialogLines(run, "dialog_closed", "win").empty());
    const std::vector<std::string> clicks = {"1131 button_click"};
    EXPECT_EQ(effects(run, 1129), clicks);
    SavedState saved = readSaved(folder / "data");
    EXPECT_EQ(saved.level, 1);
    EXPECT_EQ(saved.coins, 16);
    // 18 popped and 82 left: one star, the others' slots stay dark.
    Screenshot picture(folder / "one.png");
    ASSERT_TRUE(picture.ok());
    EXPECT_TRUE(picture.golden(84, 345));
    EXPECT_FALSE(picture.golden(160, 355));
    EXPECT_FALSE(picture.golden(236, 345));
    EXPECT_EQ(saved.gameState, kGameStateLevelEnd);
}

// ---------------------------------------------------------------------------
// The lose dialog and the game over

struct LoseCase {
    const char* name;
    int coins;
    int highestScore;
    int replayTap; // the frame of a tap on the replay offer, 0 for none
    int backKey;   // the frame of a back key, 0 for none
    // What follows.
    bool gameOver;
    std::vector<std::string> countdown;
    int coinsAfter;
};

class LoseDialog : public GameProgramTest, public ::testing::WithParamInterface<LoseCase> {};

TEST_P(LoseDialog, CountsDownToTheGameOverUnlessAReplayIsBought)
{
    const LoseCase& c = GetParam();
    tessera_test::editState(folder / "data", [&c](VariableBank& bank) {
        bank.setCoins(c.coins);
        bank.setHighestScore(c.highestScore);
    });
    const std::string board = folder.write("pair.txt", boardText(kPair));
    Script taps;
    taps.tap(kPlay, star(0, 1)).tap(kPlay + 20, star(0, 0));
    if (c.replayTap)
        taps.tap(c.replayTap, lose::kReplay);
    if (c.backKey)
        taps.at(c.backKey, "key back");
    taps.at(kPairLose + 11, "screenshot " + (folder / "lose.png"))
        .at(kPairOver + 25, "screenshot " + (folder / "over.png"))
        .at(kPairOver + 60, "screenshot " + (folder / "record.png"))
        .at(1600, "quit");
    const Outcome run = this->run(arguments(board, script("lose.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    // Shown once more when the no-coins dialog hands back.
    const auto shownLose = dialogLines(run, "dialog_shown", "lose");
    ASSERT_EQ(shownLose.size(), c.backKey ? 2u : 1u) << run.journalText;
    EXPECT_EQ(shownLose[0]->frame, kPairLose);
    EXPECT_EQ(value(*shownLose[0], "buttons"), lose::kButtons);
    EXPECT_EQ(countdown(run), c.countdown);
    SavedState saved = readSaved(folder / "data");
    EXPECT_EQ(saved.coins, c.coinsAfter);
    Screenshot losing(folder / "lose.png");
    ASSERT_TRUE(losing.ok());
    EXPECT_TRUE(losing.light(60, 230));
    const bool record = c.gameOver && c.highestScore < 20;
    if (c.gameOver) {
        // Replaced 6 s after it appeared, silently; the game is no longer playing.
        EXPECT_EQ(onlyFrame(run, "dialog_closed", "lose"), kPairOver);
        EXPECT_EQ(onlyFrame(run, "dialog_shown", "gameover"), kPairOver + 14);
        EXPECT_EQ(value(*dialogLines(run, "dialog_shown", "gameover")[0], "buttons"), over::kButtons);
        EXPECT_FALSE(saved.playing);
        EXPECT_EQ(saved.highestScore, 20);
        EXPECT_EQ(saved.levelScores[1], 20);
        std::vector<std::string> expected;
        if (c.replayTap)
            expected.push_back(std::to_string(c.replayTap + 1) + " button_click");
        if (record)
            expected.push_back(std::to_string(kPairOver) + " newrecord");
        EXPECT_EQ(effects(run, kPairLose + 1), expected);
        EXPECT_EQ(submitted(run), record ? std::vector<std::string>{"20"} : std::vector<std::string>{});
        // The new-record badge stamps in half a second later, at the panel's top right.
        Screenshot before(folder / "over.png");
        Screenshot after(folder / "record.png");
        ASSERT_TRUE(before.ok() && after.ok());
        EXPECT_TRUE(before.light(160, 190));
        auto red = [](const std::vector<int>& p) { return p[0] > 180 && p[1] < 120 && p[2] < 120; };
        EXPECT_FALSE(red(before.at(kBadge.x, kBadge.y)));
        EXPECT_EQ(red(after.at(kBadge.x, kBadge.y)), record);
    } else {
        EXPECT_TRUE(dialogLines(run, "dialog_shown", "gameover").empty());
        EXPECT_TRUE(saved.playing);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoseDialog,
    ::testing::Values(
        // Untouched: 5 (shown first) to 0, then the game over with a new highest score.
        LoseCase{"CountdownRunsOut", 0, 0, 0, 0, true, {"5", "4", "3", "2", "1", "0"}, 0},
        // 500 coins replay the level: the countdown stops, the coins are spent.
        LoseCase{"ReplayFor500", 500, 0, 1100, 0, false, {"5"}, 0},
        // 499: the no-coins dialog opens and the dialog stands still.
        LoseCase{"TooFewCoins", 499, 0, 1100, 0, false, {"5"}, 499},
        // The back key closes the no-coins dialog; the countdown goes on
        // from where it stopped, a second after.
        LoseCase{"TooFewCoinsThenBack", 499, 0, 1100, 1250, false, {"5", "4", "3", "2", "1"}, 499},
        // Tapped as the countdown closes: nothing is bought; a total equal to
        // the highest score is no record.
        LoseCase{"TooLate", 500, 20, 1419, 0, true, {"5", "4", "3", "2", "1", "0"}, 500}),
    [](const ::testing::TestParamInfo<LoseCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A paid replay short of coins, carried out once the shop has credited a pack

struct ShortReplayCase {
    const char* name;
    const char* dialog;
    const Colours* colours;
    int coins;          // at the start of the level
    const char* replay; // the dialog's replay offer
    int replayTap;      // the frame of the tap on it
    std::string group;  // a star of the group popped at the start and again after the replay
    int price;
    int coinsAfter; // at the end of the replayed level
    int score;      // the replayed level's, counted from the level's start
};

class ShortReplay : public GameProgramTest, public ::testing::WithParamInterface<ShortReplayCase> {};

TEST_P(ShortReplay, OpensTheNoCoinsDialogAndIsCarriedOutOnceAPackIsBought)
{
    runLimit = std::chrono::minutes(4);
    const ShortReplayCase& c = GetParam();
    const char* const kNoCoinBuy = "205 175";
    const char* const kShop5000 = "239 390";
    tessera_test::editState(folder / "data", [&c](VariableBank& bank) { bank.setCoins(c.coins); });
    const std::string board = folder.write("board.txt", boardText(*c.colours));
    Script taps;
    taps.pop(kPlay, c.group)
        .tap(c.replayTap, c.replay)
        .tap(c.replayTap + 60, kNoCoinBuy)
        .tap(c.replayTap + 80, kShop5000)
        .pop(c.replayTap + 500, c.group)
        .at(c.replayTap + 1300, "quit");
    const Outcome run = this->run(arguments(board, script("short.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    // The no-coins dialog over the outcome dialog, the shop over both; the
    // pack closes them and the outcome dialog carries out the replay.
    const unsigned long asked = onlyFrame(run, "dialog", "nocoin");
    EXPECT_EQ(onlyFrame(run, "dialog_shown", "nocoin"), asked);
    EXPECT_EQ(value(*dialogLines(run, "dialog_shown", "nocoin")[0], "buttons"),
              "btn_bplay@115,175;btn_bbuy@205,175;btn_rate2@268,365");
    EXPECT_EQ(onlyFrame(run, "dialog_shown", "shop"), static_cast<unsigned long>(c.replayTap + 61));
    const unsigned long bought = c.replayTap + 81;
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "shop"), bought);
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "nocoin"), bought);
    const auto closed = dialogLines(run, "dialog_closed", c.dialog);
    ASSERT_EQ(closed.size(), 1u) << run.journalText;
    EXPECT_GT(closed[0]->frame, bought);
    const std::vector<std::string> sounds = {std::to_string(bought) + " button_click",
                                             std::to_string(bought) + " money_receive"};
    EXPECT_EQ(effects(run, bought - 1, bought + 1), sounds);

    // The same board from the level's start: the same group pops again and
    // the level ends with the same score; the coins bought pay the replay.
    const auto ends = run.lines("game", "level_end");
    ASSERT_EQ(ends.size(), 2u) << run.journalText;
    EXPECT_EQ(value(*ends[1], "score"), std::to_string(c.score));
    EXPECT_EQ(value(*ends[1], "coins"), std::to_string(c.coinsAfter));
    EXPECT_EQ(dialogLines(run, "dialog", c.dialog).size(), 2u);
    tessera_test::readState(folder / "data", [&c](const VariableBank& bank) {
        EXPECT_EQ(bank.getCoins(), c.coinsAfter);
        EXPECT_EQ(bank.getScore(), c.score);
        EXPECT_EQ(bank.getNotEnoughCoin(), c.price);
        EXPECT_EQ(bank.getLevel(), 1);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortReplay,
    ::testing::Values(
        // 499 coins for a replay of 500: 499 + 5000 - 500.
        ShortReplayCase{"Lose", "lose", &kPair, 499, lose::kReplay, 1100, star(0, 0), 500, 4999, 20},
        // 16 earned for a replay of 20: 16 + 5000 - 20, the level's 16
        // taken back and earned again.
        ShortReplayCase{"Win", "win", &kEighteen, 0, win::kReplay, 1130, star(9, 0), 20, 4996, 1620}),
    [](const ::testing::TestParamInfo<ShortReplayCase>& info) { return std::string(info.param.name); });

TEST_F(Dialogs, ANewGameTappedWhileTheGameOverSlidesInLeavesNoLoseDialogBehind)
{
    const std::string board = folder.write("pair.txt", boardText(kPair));
    Script taps;
    // Skipped: the game over slides in over 0.2 s; its new-game button passes
    // x = 200 two frames before it rests.
    taps.tap(kPlay, star(0, 1))
        .tap(kPlay + 20, star(0, 0))
        .tap(kPairLose + 11, lose::kSkip)
        .tap(kPairLose + 23, "200 140")
        .at(1150, "screenshot " + (folder / "new.png"))
        .at(1160, "quit");
    const Outcome run = this->run(arguments(board, script("slide.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "lose"), kPairLose + 12);
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "gameover"), kPairLose + 24);
    EXPECT_EQ(readSaved(folder / "data").gameState, kGameStateIntro);
    // The new game's intro, with no panel left over it.
    Screenshot picture(folder / "new.png");
    ASSERT_TRUE(picture.ok());
    EXPECT_FALSE(picture.light(60, 230));
    EXPECT_FALSE(picture.light(250, 330));
}

// ---------------------------------------------------------------------------
// Pause

TEST_F(Dialogs, PauseSwitchesMusicAndSoundAndItsMenuLeavesAGameThatContinuesOnTheSameBoard)
{
    const std::string board = folder.write("pair.txt", boardText(kPair));
    Script taps;
    taps.at(kPlay - 2, "screenshot " + (folder / "before.png"))
        .tap(kPlay, pause::kButton)
        .at(kPlay + 50, "screenshot " + (folder / "pause.png"))
        .tap(460, pause::kMusic)
        .tap(480, pause::kMusic)
        .tap(500, pause::kSound)
        .tap(520, pause::kSound)
        .tap(540, pause::kMusic)
        .tap(560, pause::kSound)
        .tap(580, pause::kMenu)
        .at(620, "quit");
    const Outcome paused = run(arguments(board, script("pause.txt", taps.text())));
    ASSERT_EQ(paused.status, 0) << paused.err;
    EXPECT_EQ(onlyFrame(paused, "dialog_shown", "pause"), 401u);
    EXPECT_EQ(value(*dialogLines(paused, "dialog_shown", "pause")[0], "buttons"),
              "btn_newgame@160,305;btn_play@80,305;btn_menu@240,305;btn_pmusic@100,230;btn_psound@220,230");
    EXPECT_EQ(onlyFrame(paused, "dialog_closed", "pause"), 581u);

    // Music stops and starts again from its beginning; sounds go silent (no
    // click on that tap) and come back with a click.
    std::vector<std::string> audio;
    for (const Journal::Entry& entry : paused.journal)
        if (entry.service == "audio" && entry.frame > 450 && entry.frame < 600)
            audio.push_back(
                std::to_string(entry.frame) + " " + entry.event +
                (entry.find("name") ? " " + value(entry, "name") : "") +
                (entry.find("volume") ? " " + value(entry, "volume") : "") +
                (entry.find("path") ? " " + std::filesystem::path(value(entry, "path")).filename().string() : ""));
    const std::vector<std::string> expected = {"461 effect_play button_click.mp3",
                                               "461 music_stop",
                                               "481 effect_play button_click.mp3",
                                               "481 music_play background.m4a",
                                               "501 effects_volume 0",
                                               "521 effects_volume 1",
                                               "521 effect_play button_click.mp3",
                                               "541 effect_play button_click.mp3",
                                               "541 music_stop",
                                               "561 effects_volume 0",
                                               "581 effect_play button_click.mp3"};
    EXPECT_EQ(audio, expected);
    SavedState saved = readSaved(folder / "data");
    EXPECT_FALSE(saved.music);
    EXPECT_FALSE(saved.sounds);
    EXPECT_TRUE(saved.playing);
    EXPECT_EQ(saved.gameState, kGameStatePlaying);
    const std::vector<std::string> left =
        boardLines(tessera_test::savedFile(folder / "data", "cell_info_file.plist"));
    ASSERT_FALSE(left.empty());
    Screenshot dialog(folder / "pause.png");
    ASSERT_TRUE(dialog.ok());
    EXPECT_TRUE(dialog.light(160, 250));

    // Continued, the board is the one left, star for star, and in the picture.
    const Outcome again = run(
        continued(script("continue.txt", std::string("10 tap ") + tessera_test::menu::kContinue +
                                             "\n300 screenshot " + (folder / "continued.png") + "\n302 quit\n")));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(boardLines(tessera_test::savedFile(folder / "data", "cell_info_file.plist")), left);
    Screenshot before(folder / "before.png");
    Screenshot after(folder / "continued.png");
    ASSERT_TRUE(before.ok() && after.ok());
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(after.at(32 * col + 28, 32 * row + 66), before.at(32 * col + 28, 32 * row + 66))
                << row << "," << col;
}

TEST_F(Dialogs, TheBackKeyPausesAndResumesSilentlyAndPlayGoesOn)
{
    const std::string board = folder.write("pair.txt", boardText(kPair));
    Script taps;
    taps.at(kPlay, "key back")
        .tap(410, star(0, 1)) // on the paused board: nothing
        .at(420, "key back")
        .at(421, "key back") // already closing: nothing
        .tap(470, star(0, 1))
        .at(480, "quit");
    const Outcome run = this->run(arguments(board, script("back.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(onlyFrame(run, "dialog_shown", "pause"), 400u);
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "pause"), 420u);
    const std::vector<std::string> played = {"470 select"};
    EXPECT_EQ(effects(run, kPlay), played);
}

TEST_F(Dialogs, TheMenuOfThePauseDialogCountsTheCoinsStillFlying)
{
    const std::string board = folder.write("yellow.txt", boardText(kYellow));
    Script taps;
    // The praise's coins take off at 1040 and land about 2.5 s later.
    taps.pop(kPlay, star(0, 0)).tap(1060, pause::kButton).tap(1070, pause::kMenu).at(1090, "quit");
    const Outcome run = this->run(arguments(board, script("coins.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "pause"), 1071u);
    EXPECT_EQ(readSaved(folder / "data").coins, 100);
}

// ---------------------------------------------------------------------------
// A whole game

TEST_F(Dialogs, AWholeGameWinsTwoLevelsLosesTheThirdAndEndsWithTheSameFiguresSaved)
{
    runLimit = std::chrono::minutes(4);
    // 1620 points a level: level 1 (target 1000) and 2 (3000) are won, 3 (6000) is lost.
    const std::string board = folder.write("eighteen.txt", boardText(kEighteen));
    Script taps;
    taps.pop(kPlay, star(9, 0))
        .tap(1130, win::kNext)
        .pop(1540, star(9, 0))
        .tap(2270, win::kMenu)
        .tap(2300, tessera_test::menu::kContinue)
        .tap(2420, win::kNext)
        .pop(2830, star(9, 0))
        .at(3950, "quit");
    const Outcome run = this->run(arguments(board, script("game.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::string> ends;
    for (const Journal::Entry* end : run.lines("game", "level_end"))
        ends.push_back(value(*end, "level") + " " + value(*end, "score") + " " + value(*end, "coins"));
    const std::vector<std::string> expected = {"1 1620 16", "2 3240 32", "3 4860 48"};
    ASSERT_EQ(ends, expected) << run.journalText;
    EXPECT_EQ(dialogLines(run, "dialog_shown", "win").size(), 3u);
    EXPECT_EQ(dialogLines(run, "dialog_shown", "lose").size(), 1u);
    EXPECT_EQ(dialogLines(run, "dialog_shown", "gameover").size(), 1u);
    // Each new highest score reported once by its dialog (the main menu
    // reports the highest as it opens).
    const std::vector<std::string> scores = {"1620", "3240", "3240", "4860"};
    EXPECT_EQ(submitted(run), scores);
    EXPECT_EQ(submitted(run, onlyFrame(run, "dialog_shown", "lose")), std::vector<std::string>{"4860"});

    SavedState saved = readSaved(folder / "data");
    EXPECT_EQ(saved.level, 3);
    EXPECT_EQ(saved.score, 4860);
    EXPECT_EQ(saved.coins, 48);
    EXPECT_EQ(saved.highestScore, 4860);
    EXPECT_FALSE(saved.playing);
    for (int level = 1; level <= 3; ++level)
        EXPECT_EQ(saved.levelScores[level], 1620) << level;
    EXPECT_EQ(saved.levelStars[1], 1);
    EXPECT_EQ(saved.levelStars[2], 1);
    EXPECT_EQ(saved.levelStars[3], 0);
}
