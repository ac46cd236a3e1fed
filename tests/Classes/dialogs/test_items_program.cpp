// The play scene's items (bomb, change of colour, undo) through the game
// program: a fixed board, scripted taps on the item buttons and the stars,
// and what the journal, the saved state and screenshots show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "DialogProgramSupport.h"
#include "LayoutTestSupport.h"

namespace {

using namespace dialogtest;
using tessera_test::GameProgramTest;

using Items = GameProgramTest;

// The item buttons and the picker's yellow button on a 320 x 480 point screen.
const char* const kBomb = "252 462";
const char* const kColor = "220 462";
const char* const kUndo = "188 462";
const char* const kYellowButton = "259 412";
// The no-coins dialog's buy button and the shop's 5000 coins pack.
const char* const kNoCoinBuy = "205 175";
const char* const kShop5000 = "239 390";

// The picker's red button, left of green (the picker open over the item bar).
const char* const kRedButton = "181 412";

// Yellow pairs at the bottom left, middle and right and at the top left (the
// level goes on), every other star alone.
const Colours kYellowPairs = [](int row, int col) {
    return (row == 0 && col != 2 && col != 3 && col != 6 && col != 7) || (row == 9 && col <= 1) ? 0
                                                                                                : lone(row, col);
};

// A yellow star at the bottom of column 5 and a yellow pair in the top right
// corner (the level goes on), every other star alone.
const Colours kOneYellow = [](int row, int col) {
    return (row == 0 && col == 5) || (row == 9 && col >= 8) ? 0 : lone(row, col);
};

std::vector<std::string> arguments(const std::string& board, const std::string& script)
{
    return {"--board", board, "--fixed-dt", "0.0166667", "--seed", "7", "--script", script};
}

/** The items carried out, as "name price coins". */
std::vector<std::string> items(const Outcome& run)
{
    std::vector<std::string> done;
    for (const Journal::Entry* entry : run.lines("game", "item"))
        done.push_back(value(*entry, "name") + " " + value(*entry, "price") + " " + value(*entry, "coins"));
    return done;
}

/**
 * How the board took a tap at `frame` on a star of a yellow pair and a second
 * tap 20 frames later: "selected popped" as it should, else the items carried
 * out ("color 200" when the star was painted) and what was missing.
 */
std::string pairTaps(const Outcome& run, unsigned long frame)
{
    std::string taken;
    for (const Journal::Entry* entry : run.lines("game", "item"))
        if (entry->frame >= frame && entry->frame <= frame + 22)
            taken += value(*entry, "name") + " " + value(*entry, "price") + " ";
    int selects = 0;
    int pops = 0;
    for (const Journal::Entry* entry : run.lines("audio", "effect_play")) {
        const std::string name = value(*entry, "name");
        if (name == "select.mp3" && entry->frame >= frame && entry->frame <= frame + 2)
            ++selects;
        if (name == "clearpop.aac" && entry->frame >= frame + 20 && entry->frame <= frame + 60)
            ++pops;
    }
    taken += selects == 1 ? "selected " : "not selected ";
    taken += pops == 2 ? "popped" : "not popped";
    return taken;
}

/**
 * The pixels (at two a point) that differ clearly between two screenshots
 * within the design rectangle from (left, bottom) to (right, top).
 */
int changedPixels(const Screenshot& a, const Screenshot& b, float left, float bottom, float right, float top)
{
    int changed = 0;
    for (float y = bottom; y < top; y += 0.5f)
        for (float x = left; x < right; x += 0.5f) {
            const std::vector<int> p = a.at(x, y);
            const std::vector<int> q = b.at(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - q[c]) > 48) {
                    ++changed;
                    break;
                }
        }
    return changed;
}

/** The coins-spent figures of a layout line's nodes: the texts of the strip right of the coin count, on no button. */
std::vector<layouttest::Box> spentFigures(const std::vector<layouttest::Box>& all)
{
    std::vector<layouttest::Box> spent;
    for (const layouttest::Box& box : all) {
        const bool onButton = std::any_of(all.begin(), all.end(), [&box](const layouttest::Box& under) {
            return under.kind == 'b' && under.holdsCentreOf(box);
        });
        if (box.kind == 'l' && !onButton && box.left >= 90.0f && (box.bottom + box.top) / 2 > 440.0f)
            spent.push_back(box);
    }
    return spent;
}

/** The no-coins dialogs asked for, as "needed coins". */
std::vector<std::string> noCoins(const Outcome& run)
{
    std::vector<std::string> asked;
    for (const Journal::Entry* entry : dialogLines(run, "dialog", "nocoin"))
        asked.push_back(value(*entry, "needed") + " " + value(*entry, "coins"));
    return asked;
}

} // namespace

TEST_F(Items, PricesGrowWithUseUndoRestoresTheStarsAndCoinsBoughtForAShortUndoCarryItOut)
{
    runLimit = std::chrono::minutes(4);
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(1000); });
    const std::string board = folder.write("oneyellow.txt", boardText(kOneYellow));
    Script taps;
    taps.tap(400, kBomb)
        .tap(410, star(0, 0)) // the first bomb
        .tap(420, kUndo)      // while it flies: nothing, nothing paid
        .tap(480, kBomb)
        .tap(490, star(0, 5)) // the second bomb, on the yellow star
        .tap(560, kColor)
        .tap(580, kYellowButton)
        .tap(600, star(5, 5)) // pink to yellow
        .at(640, "screenshot " + (folder / "recoloured.png"))
        .tap(660, kUndo) // the colour comes back
        .at(700, "screenshot " + (folder / "undone.png"))
        .tap(720, kUndo) // the second bombed star comes back
        .at(730, "screenshot " + (folder / "growing.png"))
        .at(770, "screenshot " + (folder / "grown.png"))
        .tap(780, kUndo)      // 450 needed, 50 held
        .tap(800, kNoCoinBuy) // the shop over the dialog
        .tap(820, kShop5000)  // closes both and carries out the undo
        .tap(900, kUndo)      // no step left: nothing
        .at(960, "quit");
    const Outcome run = this->run(arguments(board, script("items.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<std::string> expected = {"bomb 100 900", "bomb 400 500", "color 200 300",
                                               "undo 50 250",  "undo 200 50",  "undo 450 4600"};
    EXPECT_EQ(items(run), expected) << run.journalText;
    EXPECT_EQ(noCoins(run), std::vector<std::string>{"450 50"});
    const auto shop = dialogLines(run, "dialog_shown", "shop");
    ASSERT_EQ(shop.size(), 1u);
    EXPECT_EQ(value(*shop[0], "buttons"),
              "btn_close@297,447;btn_buy@239,390;btn_buy#2@239,330;btn_buy#3@239,270;btn_buy#4@239,210");
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "shop"), 821u);
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "nocoin"), 821u);
    const std::vector<std::string> sounds = {"801 button_click", "821 button_click", "821 money_receive"};
    EXPECT_EQ(effects(run, 800, 840), sounds);

    // The recoloured star is yellow until the undo; the bombed yellow star
    // stands again once it has grown in.
    const std::pair<const char*, bool> pictures[][2] = {
        {{"recoloured.png", true}, {"undone.png", false}},
        {{"growing.png", false}, {"grown.png", true}},
    };
    for (int i = 0; i < 2; ++i) {
        // The tile between the arms of its star, off the twinkles.
        const auto [x, y] = i == 0 ? std::pair(167.0f, 235.0f) : std::pair(167.0f, 75.0f);
        for (const auto& [file, yellow] : pictures[i]) {
            Screenshot picture(folder / file);
            ASSERT_TRUE(picture.ok()) << file;
            // A yellow tile: red, and far more green than blue (a light red tile is not).
            const std::vector<int> p = picture.at(x, y);
            EXPECT_EQ(p[0] > 220 && p[1] - p[2] > 40, yellow) << file << " " << p[0] << "," << p[1] << "," << p[2];
        }
    }

    // The figures are saved: coins, the uses, no step left, the price last short.
    tessera_test::readState(folder / "data", [](const VariableBank& bank) {
        EXPECT_EQ(bank.getCoins(), 4600);
        EXPECT_EQ(bank.getBombTimes(), 2);
        EXPECT_EQ(bank.getChangeColorTimes(), 1);
        EXPECT_EQ(bank.getUndoTimes(), 3);
        EXPECT_EQ(bank.getUndoTimesAll(), 3);
        EXPECT_EQ(bank.getSteps(), 0);
        EXPECT_EQ(bank.getNotEnoughCoin(), 450);
        EXPECT_TRUE(bank.getIsToolUsed());
    });
}

TEST_F(Items, ABombTappedWhileTheFirstFliesIsChargedOnlyWhenTheCoinsCoverIt)
{
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(450); });
    const std::string board = folder.write("oneyellow.txt", boardText(kOneYellow));
    Script taps;
    taps.tap(400, kBomb)
        .tap(410, star(0, 0))
        .tap(414, star(0, 2)) // the first still flies, the bomb still armed: 400 needed, 350 held
        .at(500, "quit");
    const Outcome run = this->run(arguments(board, script("bombs.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(items(run), std::vector<std::string>{"bomb 100 350"}) << run.journalText;
    EXPECT_EQ(noCoins(run), std::vector<std::string>{"400 350"});
    tessera_test::readState(folder / "data", [](const VariableBank& bank) {
        EXPECT_EQ(bank.getCoins(), 350);
        EXPECT_EQ(bank.getBombTimes(), 1);
        EXPECT_EQ(bank.getSteps(), 1);
        EXPECT_FALSE(bank.getIsBomb());
    });
}

TEST_F(Items, AnUndoWaitsForTheBoardAtRestAndTakesBackThePointsAndPraiseCoinsOfThePop)
{
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(50); });
    // A yellow bottom row (ten stars: 500 points and 4 praise coins) and a yellow pair above.
    const std::string board = folder.write("row.txt", boardText([](int row, int col) {
                                               return kOneYellow(row, col) == 0 || row == 0 ? 0 : lone(row, col);
                                           }));
    Script taps;
    taps.pop(400, star(0, 0))
        .tap(440, kUndo) // the stars still burst: nothing, nothing paid
        .tap(900, kUndo)
        .at(960, "quit");
    const Outcome run = this->run(arguments(board, script("undo.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    const auto undone = run.lines("game", "item");
    ASSERT_EQ(undone.size(), 1u) << run.journalText;
    EXPECT_EQ(undone[0]->frame, 901u); // the tap of 900 ends a frame later
    // 50 + 4 earned, 50 paid, the 4 taken back; the 500 points taken back.
    EXPECT_EQ(value(*undone[0], "coins"), "0");
    EXPECT_EQ(value(*undone[0], "score"), "0");
    tessera_test::readState(folder / "data", [](const VariableBank& bank) {
        EXPECT_EQ(bank.getCoins(), 0);
        EXPECT_EQ(bank.getScore(), 0);
        EXPECT_EQ(bank.getSteps(), 0);
    });
}

TEST_F(Items, TheNoCoinsDialogTellsNeededAndHeldAndItsPlayButtonOrTheBackKeyResumesTheGame)
{
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(450); });
    const std::string board = folder.write("oneyellow.txt", boardText(kOneYellow));
    Script taps;
    taps.tap(400, kBomb)
        .tap(410, star(0, 0))
        .tap(414, star(0, 2)) // 400 needed, 350 held
        .tap(460, "115 175")  // play on
        .tap(520, kBomb)      // the game takes taps again: the dialog once more
        .at(560, "key back")
        .at(620, "quit");
    const Outcome run = this->run(arguments(board, script("nocoin.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(noCoins(run), (std::vector<std::string>{"400 350", "400 350"})) << run.journalText;
    const auto shown = dialogLines(run, "dialog_shown", "nocoin");
    ASSERT_EQ(shown.size(), 2u) << run.journalText;
    for (const Journal::Entry* line : shown)
        EXPECT_EQ(value(*line, "buttons"), "btn_bplay@115,175;btn_bbuy@205,175;btn_rate2@268,365");
    const auto closed = dialogLines(run, "dialog_closed", "nocoin");
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0]->frame, 461u);
    EXPECT_EQ(closed[1]->frame, 560u);
    // The play button clicks, the back key is silent; nothing more is bought.
    const std::vector<std::string> clicks = {"461 button_click", "521 button_click"};
    EXPECT_EQ(effects(run, 455, 600), clicks);
    EXPECT_EQ(items(run), std::vector<std::string>{"bomb 100 350"});
    EXPECT_EQ(readSaved(folder / "data").coins, 350);
}

TEST_F(Items, TheShopOverThePlaySceneCreditsAPackStaysOpenAndResumesTheGameWhenClosed)
{
    const char* const kCoinButton = "48 461";
    const char* const kShopClose = "297 447";
    const std::string board = folder.write("oneyellow.txt", boardText(kOneYellow));
    Script taps;
    taps.tap(400, kCoinButton)
        .tap(420, kShop5000)
        .tap(440, kShopClose)
        .tap(460, kBomb) // the game takes taps again, with the coins to bomb
        .tap(470, star(0, 0))
        .at(540, "quit");
    const Outcome run = this->run(arguments(board, script("shop.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(onlyFrame(run, "dialog_shown", "shop"), 401u);
    EXPECT_EQ(onlyFrame(run, "dialog_closed", "shop"), 441u);
    const std::vector<std::string> sounds = {"401 button_click", "421 button_click", "421 money_receive",
                                             "441 button_click"};
    EXPECT_EQ(effects(run, 400, 445), sounds);
    EXPECT_NE(run.journalText.find("BuyCoins5000"), std::string::npos);
    EXPECT_EQ(items(run), std::vector<std::string>{"bomb 100 4900"});
    EXPECT_EQ(readSaved(folder / "data").coins, 4900);

    // The program ends with the shop open: it goes with its scene and hands back nothing.
    Script quit;
    quit.tap(400, kCoinButton).at(420, "quit");
    const Outcome ended = this->run(arguments(board, script("quit.txt", quit.text())));
    ASSERT_EQ(ended.status, 0) << ended.err;
    EXPECT_TRUE(dialogLines(ended, "dialog_closed", "shop").empty());
}

TEST_F(Items, AColourChosenAndPutAwayIsNoLongerArmed)
{
    // Red chosen in the picker, then the picker put away without painting,
    // one way after the other; each time the next taps on a yellow pair
    // select and pop it, and nothing is painted or paid for.
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(10000); });
    const std::string board = folder.write("pairs.txt", boardText(kYellowPairs));
    Script taps;
    taps.tap(400, kColor)
        .tap(410, kRedButton)
        .tap(420, kColor) // the paint button again
        .pop(430, star(0, 0))
        .tap(520, kColor)
        .tap(530, kRedButton)
        .tap(540, kUndo) // undo (of the pop above)
        .pop(550, star(0, 4))
        .tap(640, kColor)
        .tap(650, kRedButton)
        .tap(660, kBomb) // the bomb, thrown at a lone star
        .tap(670, star(5, 5))
        .pop(700, star(0, 8))
        .tap(760, kColor)
        .tap(790, kColor)
        .tap(800, kRedButton) // red tapped as the picker slides away
        .pop(830, star(0, 0))
        .at(880, "quit");
    const Outcome run = this->run(arguments(board, script("picker.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;

    const std::pair<const char*, unsigned long> ways[] = {
        {"the paint button again", 430}, {"undo", 550}, {"the bomb", 700}, {"a tap on red sliding away", 830}};
    for (const auto& [way, frame] : ways)
        EXPECT_EQ(pairTaps(run, frame), "selected popped") << way << "\n" << run.journalText;
    EXPECT_EQ(items(run), (std::vector<std::string>{"undo 50 9950", "bomb 100 9850"}));
    tessera_test::readState(folder / "data", [](const VariableBank& bank) {
        EXPECT_EQ(bank.getColorTag(), kCellNone);
        EXPECT_EQ(bank.getChangeColorTimes(), 0);
    });
}

TEST_F(Items, NeitherANewGameNorAContinuedGameStartsWithAColourChosen)
{
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(10000); });
    const std::string board = folder.write("pairs.txt", boardText(kYellowPairs));
    // Red chosen during the intro, then pause and a new game; later red
    // chosen again and the picker put away, and the program left.
    Script taps;
    taps.tap(30, kColor)
        .tap(40, kRedButton)
        .tap(50, pause::kButton)
        .tap(120, pause::kNewGame)
        .pop(560, star(0, 0))
        .tap(620, kColor)
        .tap(630, kRedButton)
        .tap(640, kColor)
        .at(650, "quit");
    const Outcome run = this->run(arguments(board, script("newgame.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pairTaps(run, 560), "selected popped") << run.journalText;
    EXPECT_EQ(readSaved(folder / "data").level, 1);
    tessera_test::readState(folder / "data", [](const VariableBank& bank) {
        EXPECT_EQ(bank.getColorTag(), kCellNone);
        EXPECT_FALSE(bank.getIsChangeColor());
    });

    // Continued on the next launch, even from a save that holds a colour
    // with the picker put away: the yellow pair in the middle pops.
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setColorTag(kCellRed); });
    Script later;
    later.tap(10, tessera_test::menu::kContinue).pop(60, star(0, 4)).at(110, "quit");
    const Outcome continued =
        this->run({"--fixed-dt", "0.0166667", "--seed", "7", "--script", script("continue.txt", later.text())});
    ASSERT_EQ(continued.status, 0) << continued.err;
    EXPECT_EQ(pairTaps(continued, 60), "selected popped") << continued.journalText;
    EXPECT_TRUE(items(continued).empty());
}

TEST_F(Items, AnUndoTakesTheUndonePopsScoreSelectionLabelAndPraiseOffTheScreen)
{
    // A yellow block of nine in the top left corner (405 points and a
    // praise) and a yellow pair at the bottom right. The block is selected,
    // popped and undone as soon as the board is at rest; once the stars have
    // grown back the board and the strip above it look as they did before
    // the selection (the HUD's top rows, where the coins changed and the
    // item hint left, aside).
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(100); });
    const std::string board =
        folder.write("block.txt", boardText([](int row, int col) {
                         return (row >= 7 && col <= 2) || (row == 0 && col >= 8) ? 0 : lone(row, col);
                     }));
    Script taps;
    taps.at(399, "screenshot " + (folder / "before.png")).tap(400, star(8, 1)).tap(402, star(8, 1));
    for (int frame = 440; frame <= 470; frame += 10)
        taps.tap(frame, kUndo); // refused while the stars still burst
    taps.at(531, "screenshot " + (folder / "after.png")).at(532, "quit");
    const Outcome run = this->run(arguments(board, script("undo.txt", taps.text())));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto undone = run.lines("game", "item");
    ASSERT_EQ(undone.size(), 1u) << run.journalText;
    EXPECT_LE(undone[0]->frame, 471u);
    EXPECT_EQ(items(run), std::vector<std::string>{"undo 50 50"});

    Screenshot before(folder / "before.png");
    Screenshot after(folder / "after.png");
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_LT(changedPixels(before, after, 0.0f, 40.0f, 320.0f, 420.0f), 100);
}

TEST_F(Items, CoinsSpentWhileTheLastFigureShowsAddUpToOneFigureClearOfTheItems)
{
    // A paint (200) and an undo (50) a second apart, whose labels would
    // float at the same place together; later seven bombs in a row (100 to
    // 4900, 14000 in all). Read from the layout lines: the texts of the strip
    // right of the coin count, on no button.
    tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(20000); });
    const std::string board = folder.write("oneyellow.txt", boardText(kOneYellow));
    Script taps;
    taps.tap(400, kColor).tap(420, kYellowButton).tap(440, star(5, 5)).tap(500, kUndo);
    for (int i = 0; i < 7; ++i)
        taps.tap(720 + 30 * i, kBomb).tap(730 + 30 * i, star(3 + i / 4 * 3, 2 * (i % 4) + i / 4));
    const struct {
        int frame;
        int cells; // of the one figure shown; 0 for none
    } looks[] = {
        {399, 0}, {445, 4}, {502, 4}, {620, 4}, {700, 0}, // "-200", then "-250" for three seconds
        {750, 4}, {842, 5}, {932, 6},                     // "-100", "-3000", "-14000"
    };
    for (const auto& look : looks)
        taps.at(look.frame, "layout");
    const Outcome run = this->run(arguments(board, script("spent.txt", taps.at(940, "quit").text())));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> expected = {"color 200 19800", "undo 50 19750",   "bomb 100 19650",
                                               "bomb 400 19250",  "bomb 900 18350",  "bomb 1600 16750",
                                               "bomb 2500 14250", "bomb 3600 10650", "bomb 4900 5750"};
    EXPECT_EQ(items(run), expected) << run.journalText;

    const auto layouts = run.lines("app", "layout");
    ASSERT_EQ(layouts.size(), std::size(looks)) << run.journalText;
    for (size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(looks[i].frame));
        const std::vector<layouttest::Box> all = layouttest::boxes(value(*layouts[i], "nodes"));
        const std::vector<layouttest::Box> spent = spentFigures(all);
        ASSERT_EQ(spent.size(), looks[i].cells ? 1u : 0u) << value(*layouts[i], "nodes");
        if (spent.empty())
            continue;
        EXPECT_EQ(layouttest::digitCells(spent[0]), looks[i].cells) << spent[0].text();
        for (const layouttest::Box& other : all)
            if (other.kind == 'b' || other.frame == "bg_item.png") {
                EXPECT_FALSE(spent[0].overlaps(other)) << spent[0].text() << " on " << other.text();
            }
    }
}

TEST_F(Items, ACoinsSpentFigureAlmostFadedShowsOnlyTheNewChargeAtFullStrength)
{
    // A bomb (100), then the level's first paint (200) 2.8 s later, when the
    // bomb's figure has almost faded; beside it the same paint alone. Read a
    // tenth of a second after the paint, the figure is the same: the same box
    // in the layout line, the same pixels in the screenshots ("-300" at full
    // strength would tell the paint's price as 300).
    const std::string board = folder.write("oneyellow.txt", boardText(kOneYellow));
    const struct {
        const char* name;
        bool bomb;
        std::vector<std::string> items;
    } runs[] = {
        {"alone", false, {"color 200 19800"}},
        {"late", true, {"bomb 100 19900", "color 200 19700"}},
    };
    std::vector<layouttest::Box> figures;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(folder / "data");
        tessera_test::editState(folder / "data", [](VariableBank& bank) { bank.setCoins(20000); });
        Script taps;
        if (r.bomb)
            taps.tap(700, kBomb).tap(710, star(2, 0));
        taps.tap(838, kColor).tap(858, kYellowButton).tap(878, star(6, 7)); // 168 frames after the bomb
        taps.at(884, "layout").at(884, "screenshot " + (folder / (std::string(r.name) + ".png"))).at(885, "quit");
        const Outcome run = this->run(arguments(board, script("spent.txt", taps.text())));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(items(run), r.items) << run.journalText;
        EXPECT_EQ(run.lines("game", "item").back()->frame, 878u);
        const std::string nodes = value(run.line("app", "layout"), "nodes");
        const std::vector<layouttest::Box> spent = spentFigures(layouttest::boxes(nodes));
        ASSERT_EQ(spent.size(), 1u) << nodes;
        EXPECT_EQ(layouttest::digitCells(spent[0]), 4) << spent[0].text();
        figures.push_back(spent[0]);
    }
    const layouttest::Box& alone = figures[0];
    EXPECT_TRUE(figures[1].contains(alone, 0.5f) && alone.contains(figures[1], 0.5f))
        << figures[1].text() << " against " << alone.text();
    Screenshot first(folder / "alone.png");
    Screenshot second(folder / "late.png");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(changedPixels(first, second, alone.left - 2, alone.bottom - 2, alone.right + 2, alone.top + 2), 0);
}
