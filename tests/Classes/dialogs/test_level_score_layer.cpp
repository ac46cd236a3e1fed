// The level-score table in the test process: its grid built from the state
// store, its close through the main menu under it, and what it does with a
// UI file that is missing, damaged or short of a widget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DialogProgramSupport.h"
#include "GameSceneTestSupport.h"
#include "TempFolder.h"
#include "TouchTestHelpers.h"
#include "dialogs/LevelScoreLayer.h"
#include "gui/UIImageView.h"
#include "gui/UILabelAtlas.h"
#include "gui/UIScrollView.h"
#include "menu/MainMenu.h"
#include "scene/TSScene.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/GameTypes.h"
#include "state/VariableBank.h"

using namespace tessera;
using namespace tessera::ui;

namespace {

// Split at the spaces by the damaged-file test, which makes each name a search path and leaves out
// "screen" when the real UI file must not be found.
const char kResourcesFolders[] = "particle fonts animation sound paker screen";

// Each test starts on a running main menu. The table is opened and closed through that menu, and
// looked up by its tag among the scene's children, so a null lookup means that it is closed.
class LevelScoreTest : public gametest::GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the director is used.
        if (HasFatalFailure())
            return;
        m_scene = MainMenu::scene();
        m_director->runWithScene(m_scene);
        step(2);
        m_menu = dynamic_cast<MainMenu*>(m_scene->getChildByTag(kTagMainMenu));
        // When this fails the test body is not run, so the tests use m_menu without checking it.
        ASSERT_NE(nullptr, m_menu);
    }

    /** Levels 1 to `maxLevel` reached, each with `score(L)` points and `stars(L)` stars. */
    static void reach(int maxLevel, int (*score)(int), int (*stars)(int))
    {
        VariableBank* bank = VariableBank::sharedVariableBank();
        // The score and star setters take no level: they write to the bank's current one. The loop
        // therefore moves the current level along, and the old value is put back afterwards.
        const int level = bank->getLevel();
        for (int l = 1; l <= maxLevel; ++l) {
            bank->setLevel(l);
            bank->setLevelScore(score(l));
            bank->setLevelStar(stars(l));
        }
        bank->setLevel(level);
        bank->setMaxLevel(maxLevel);
    }

    /** The table as the menu's score button opens it, a frame later. */
    LevelScoreLayer* open()
    {
        // The lookup by tag gives null when no table came up, so callers check the result before
        // using it.
        m_menu->showLevelScores();
        step();
        return dynamic_cast<LevelScoreLayer*>(m_scene->getChildByTag(kTagLevelScore));
    }

    // True only when both the main and the settings menu are there and take touches; one that is
    // absent or switched off makes it false.
    bool menusTakeTouches() const
    {
        auto* main = dynamic_cast<TSLayer*>(m_menu->getChildByTag(MainMenu::kMainMenuTag));
        auto* settings = dynamic_cast<TSLayer*>(m_menu->getChildByTag(MainMenu::kSettingsMenuTag));
        return main && settings && main->isTouchEnabled() && settings->isTouchEnabled();
    }

    /** A touch at (x, y) design points, and a frame; `endAt` where it is lifted. */
    void touch(const TSPoint& at, const TSPoint& endAt)
    {
        // The view takes two pixels to a design point and counts y from the top, on a screen 480
        // points high: (292, 426) is sent as (584, 108). All three phases go in before the one
        // frame that follows.
        tessera_test::sendTouch(m_view, kTouchPhaseBegan, 1, at.x * 2, (480 - at.y) * 2);
        tessera_test::sendTouch(m_view, kTouchPhaseMoved, 1, endAt.x * 2, (480 - endAt.y) * 2);
        tessera_test::sendTouch(m_view, kTouchPhaseEnded, 1, endAt.x * 2, (480 - endAt.y) * 2);
        step();
    }

    // Counts over the whole list of sounds, not since the last call, so a test compares running
    // totals.
    int clicks() const
    {
        int count = 0;
        for (const std::string& name : soundNames())
            count += name.find("button_click") != std::string::npos;
        return count;
    }

    TSScene* m_scene = nullptr;
    MainMenu* m_menu = nullptr;
};

/** A point as "x,y", for comparisons. */
std::string at(const TSPoint& point)
{
    // %g drops trailing zeros and keeps six significant digits, so -18.0f and -29.0f give
    // "-18,-29" and tiny rounding differences do not show.
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", point.x, point.y);
    return text;
}

/** Whether the image view shows the sprite frame of that name. */
bool shows(Widget* widget, const char* frame)
{
    // A null widget, a renderer that is no sprite and a frame absent from the cache all give
    // false, so the caller's expectation fails rather than the process.
    auto* sprite = widget ? dynamic_cast<TSSprite*>(widget->getRendererNode()) : nullptr;
    TSSpriteFrame* wanted = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame);
    return sprite && wanted && sprite->isFrameDisplayed(wanted);
}

// Keeps the order of the children, which the grid test relies on to find cells and their parts by
// index. Children that are not widgets are left out, and a parent without a child array gives an
// empty list.
std::vector<Widget*> widgetChildren(Widget* parent)
{
    std::vector<Widget*> children;
    if (TSArray* array = parent->getChildren())
        for (TSObject* object : *array)
            if (auto* widget = dynamic_cast<Widget*>(object))
                children.push_back(widget);
    return children;
}

} // namespace

TEST_F(LevelScoreTest, TheGridHasOneCellPerLevelReachedWithItsNumberScoreAndStars)
{
    // Scores and stars are stored once for all 100 levels; each case then changes only the highest
    // level reached. The remainder by 4 gives every count from 0 to 3 stars.
    reach(
        100, [](int level) { return level * 100; }, [](int level) { return level % 4; });
    // Three cells to a row and 90 points a row, but never less than 260: 4 levels need 2 rows,
    // 180, and get 260; 10 need 4 rows, 360; 100 need 34 rows, 3060.
    const struct {
        int maxLevel;
        float height;
    } cases[] = {{1, 260.0f}, {3, 260.0f}, {4, 260.0f}, {10, 360.0f}, {100, 3060.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("max level " + std::to_string(c.maxLevel));
        VariableBank::sharedVariableBank()->setMaxLevel(c.maxLevel);
        LevelScoreLayer* table = open();
        ASSERT_NE(nullptr, table);
        ScrollView* grid = table->getGrid();
        ASSERT_NE(nullptr, grid);
        EXPECT_EQ(grid->getInnerContainer()->getSize().width, 260.0f);
        EXPECT_EQ(grid->getInnerContainer()->getSize().height, c.height);
        const std::vector<Widget*> cells = widgetChildren(grid->getInnerContainer());
        ASSERT_EQ(cells.size(), static_cast<size_t>(c.maxLevel));

        for (int level = 1; level <= c.maxLevel; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            Widget* cell = cells[static_cast<size_t>(level - 1)];
            const int column = (level - 1) % 3;
            const int row = (level - 1) / 3;
            EXPECT_TRUE(shows(cell, "bg_score_stage.png"));
            EXPECT_EQ(cell->getPosition().x, 46.0f + 84.0f * static_cast<float>(column));
            // Rows are counted from the top while y grows upwards, and a cell is placed by the
            // middle of its row: level 10 is in row 3 of a container 360 high, so 360 - 90 * 3.5 =
            // 45.
            EXPECT_EQ(cell->getPosition().y, std::trunc(c.height - 90.0f * (static_cast<float>(row) + 0.5f)));
            // The number, three empty stars, the score, then the stars earned.
            const std::vector<Widget*> parts = widgetChildren(cell);
            const size_t earned = static_cast<size_t>(level % 4);
            // Level 7 earned 3 stars and so has 8 parts. The fixed indexes below are valid only
            // once this holds.
            ASSERT_EQ(parts.size(), 5u + earned);
            auto* number = dynamic_cast<LabelAtlas*>(parts[0]);
            auto* score = dynamic_cast<LabelAtlas*>(parts[4]);
            ASSERT_NE(nullptr, number);
            ASSERT_NE(nullptr, score);
            EXPECT_EQ(number->getStringValue(), std::to_string(level));
            // The more digits, the smaller the number is drawn: 9 at 0.9, 10 at 0.6 and 100 at
            // 0.4.
            EXPECT_FLOAT_EQ(number->getScale(), level < 10 ? 0.9f : level < 100 ? 0.6f : 0.4f);
            EXPECT_EQ(at(number->getPosition()), "0,13");
            EXPECT_EQ(score->getStringValue(), std::to_string(level * 100));
            EXPECT_FLOAT_EQ(score->getScale(), 0.7f);
            for (size_t star = 0; star < 3; ++star) {
                EXPECT_TRUE(shows(parts[1 + star], "ico_score_star_off.png"));
                EXPECT_EQ(at(parts[1 + star]->getPosition()),
                          at(TSPoint(-18.0f + 18.0f * static_cast<float>(star), -29.0f)));
            }
            for (size_t star = 0; star < earned; ++star) {
                EXPECT_TRUE(shows(parts[5 + star], "ico_score_star_on.png"));
                // Earned stars lie over the empty ones from the left: with two, those at x -18 and
                // 0 are covered and the one at 18 stays bare.
                EXPECT_EQ(at(parts[5 + star]->getPosition()), at(parts[1 + star]->getPosition()));
            }
        }
        // Calls the close handler directly, without a touch. The table has to be gone before the
        // next case, which looks its own up by the same tag.
        table->onClose(nullptr, kTouchEventEnded);
        step();
    }
}

TEST_F(LevelScoreTest, OnlyATouchEndedOnTheCloseButtonClosesAndTheBackKeyClosesSilently)
{
    reach(
        2, [](int) { return 0; }, [](int) { return 0; });
    LevelScoreLayer* table = open();
    ASSERT_NE(nullptr, table);
    EXPECT_FALSE(menusTakeTouches());
    const TSPoint close = table->getCloseButtonCentre();
    // The touches below aim at this point, so the test stops here if it is the origin.
    ASSERT_NE(at(close), "0,0");

    // Lifted off the button, or anywhere else: the table stays and nothing
    // under it gets the touch.
    touch(close, TSPoint(160.0f, 240.0f));
    touch(TSPoint(160.0f, 240.0f), TSPoint(160.0f, 240.0f));
    EXPECT_EQ(table, m_scene->getChildByTag(kTagLevelScore));
    EXPECT_EQ(clicks(), 0);

    // Begun and ended on the button, this is the one touch that closes the table, and the one that
    // clicks.
    touch(close, close);
    EXPECT_EQ(nullptr, m_scene->getChildByTag(kTagLevelScore));
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(menusTakeTouches());

    // Opening it again also shows that the first close left the menu able to do so. The total of
    // clicks then has to stay at 1 after the back key.
    ASSERT_NE(nullptr, open());
    m_menu->keyBackClicked();
    step();
    EXPECT_EQ(nullptr, m_scene->getChildByTag(kTagLevelScore));
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(menusTakeTouches());
}

TEST_F(LevelScoreTest, AMissingOrDamagedUIFileStillOpensTheTableAndItCanBeClosed)
{
    std::ifstream in(std::string(TESSERA_GAME_RESOURCE_DIR) + "/screen/levelscorescreen.ExportJson");
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also stops the test if the file could not be read: its text would be empty, and the
    // replacement below throws when the name is not found.
    ASSERT_NE(file.find("\"btnClose\""), std::string::npos);
    // Works on a copy and changes the first match only. The quotes are part of the match, so a
    // longer name that merely contains this one is left alone.
    const auto renamed = [&file](const std::string& from, const std::string& to) {
        std::string text = file;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The last two columns say what the table should get from the file. Without a close button
    // from there it is expected to have one of its own; without a grid, getGrid() is null.
    const struct {
        const char* name;
        bool inScreenFolder; // the real file (and its sheet) can be found
        std::string damaged; // put in front of it; empty for none
        bool hasCloseButton;
        bool hasGrid;
    } cases[] = {
        {"no file at all", false, "", false, false},
        {"not JSON", true, "\x01\x02 not a UI file {", false, false},
        {"cut short", true, file.substr(0, file.size() / 2), false, false},
        {"no close button", true, renamed("\"btnClose\"", "\"btnShut\""), false, true},
        {"no grid", true, renamed("\"svContainer\"", "\"svOther\""), true, false},
    };
    reach(
        4, [](int level) { return level; }, [](int) { return 1; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (!c.damaged.empty())
            folder.write("levelscorescreen.ExportJson", c.damaged);
        // The temporary folder comes first so that a damaged copy in it is found before the real
        // file in "screen".
        std::vector<std::string> paths = {folder.path()};
        std::string folders = kResourcesFolders;
        for (size_t start = 0; start < folders.size();) {
            // After the last name find gives npos, which min turns into the length of the list;
            // start then lies past the end and the loop stops.
            const size_t end = std::min(folders.find(' ', start), folders.size());
            const std::string name = folders.substr(start, end - start);
            if (name != "screen" || c.inScreenFolder)
                paths.push_back(name);
            start = end + 1;
        }
        paths.push_back("");
        TSFileUtils::sharedFileUtils()->setSearchPaths(paths);
        // A path looked up in the previous case must not be used again under the new search paths.
        TSFileUtils::sharedFileUtils()->purgeCachedEntries();

        LevelScoreLayer* table = open();
        ASSERT_NE(nullptr, table);
        EXPECT_EQ(table->getGrid() != nullptr, c.hasGrid);
        if (c.hasGrid) {
            // One cell for each of the 4 levels reached: a file that lacks only its close button
            // still gives a full grid.
            EXPECT_EQ(widgetChildren(table->getGrid()->getInnerContainer()).size(), 4u);
        }
        const TSPoint close = table->getCloseButtonCentre();
        ASSERT_NE(at(close), "0,0");
        if (!c.hasCloseButton) { // the table's own, at the top right
            EXPECT_GT(close.x, 240.0f);
        }
        // Whichever button the table has, a touch on it must close the table, which also leaves
        // the menu ready for the next case.
        touch(close, close);
        EXPECT_EQ(nullptr, m_scene->getChildByTag(kTagLevelScore));
        EXPECT_TRUE(menusTakeTouches());
    }
}

// ---------------------------------------------------------------------------
// Through the game program

namespace {

using dialogtest::Outcome;
using dialogtest::value;
using tessera_test::GameProgramTest;
using LevelScores = GameProgramTest;

} // namespace

// The saved state is written before the program starts, and the result is read from its journal
// and a screenshot taken while the table is open.
TEST_F(LevelScores, TenLevelsPlayedShowTheirStarsOnScreenAndTheCloseButtonGivesTheMenuBack)
{
    // Level L scored 1000 L with L mod 4 stars.
    tessera_test::editState(folder / "data", [](VariableBank& bank) {
        bank.setIsFirstTimeGame(false);
        for (int level = 1; level <= 10; ++level) {
            bank.setLevel(level);
            bank.setLevelScore(1000 * level);
            bank.setLevelStar(level % 4);
        }
        bank.setLevel(10);
        bank.setMaxLevel(10);
    });
    const std::string shot = folder / "scores.png";
    // Each line is a frame and a command: open at 10, screenshot at 60, close at 70, open again at
    // 120. The second opening works only if the menu takes taps again.
    const std::string text = std::string("10 tap ") + tessera_test::menu::kLevelScore + "\n60 screenshot " + shot +
                             "\n70 tap 292 426\n120 tap " + tessera_test::menu::kLevelScore + "\n200 quit\n";
    // The fixed time step and seed make the run repeatable. Without this-> the name would mean the
    // variable being declared, not the fixture's method.
    const Outcome run = this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--script", script("s.txt", text)});
    ASSERT_EQ(run.status, 0) << run.err;

    // Opened twice: the close button gave the menu its taps back.
    const auto shown = dialogtest::dialogLines(run, "dialog_shown", "levelscore");
    ASSERT_EQ(shown.size(), 2u) << run.journalText;
    EXPECT_EQ(value(*shown[0], "buttons"), "btnClose@292,426");
    // The tap sent at frame 70 takes effect in frame 71, the same frame as its click.
    EXPECT_EQ(dialogtest::onlyFrame(run, "dialog_closed", "levelscore"), 71u);
    EXPECT_EQ(dialogtest::effects(run, 70, 72), (std::vector<std::string>{"71 button_click"}));

    // The top two rows in full: under each cell's number and score, its
    // earned stars gold and the others the empty stars' blue.
    dialogtest::Screenshot screen(shot);
    ASSERT_TRUE(screen.ok());
    for (int level = 1; level <= 6; ++level) {
        // Screen position of a cell's star row: columns are 84 points apart, rows 90, and the
        // stars lie 29 below the cell's middle. Level 5 is in column 1 of row 1: x is 159 and y is
        // 325 - 90 - 29 = 206.
        const float x = 75.0f + 84.0f * static_cast<float>((level - 1) % 3);
        const float y = 325.0f - 90.0f * static_cast<float>((level - 1) / 3) - 29.0f;
        for (int star = 0; star < 3; ++star) {
            SCOPED_TRACE("level " + std::to_string(level) + " star " + std::to_string(star + 1));
            const float sx = x - 18.0f + 18.0f * static_cast<float>(star);
            const std::vector<int> p = screen.at(sx, y);
            // Level 6 has 6 % 4 = 2 stars, so its first two must be gold and the third blue; level
            // 4 has none and shows three blue. The colours are tested by wide margins between
            // channels, not by exact values.
            if (star < level % 4) {
                EXPECT_TRUE(p[0] > 200 && p[1] > 150 && p[0] > p[2] + 80) << p[0] << " " << p[1] << " " << p[2];
            } else {
                EXPECT_TRUE(p[2] > 160 && p[2] > p[0] + 40) << p[0] << " " << p[1] << " " << p[2];
            }
        }
    }
}
