// The paged help: its pages, dots and buttons in the test process, and
// through the game program the first game it leads to (its pages turned by
// drags, its reward paid once and saved), the later help that pays nothing,
// and a program that ends with the help open.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DialogProgramSupport.h"
#include "GameSceneTestSupport.h"
#include "GameStateFiles.h"
#include "dialogs/HelpLayer.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILayout.h"
#include "menus/TSMenuItem.h"
#include "scene/TSScene.h"
#include "sprites/TSSprite.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

// ---------------------------------------------------------------------------
// In the test process

using HelpScreen = gametest::GameSceneTest;

/** Whoever opened a dialog, as a node of the scene that writes down what it is handed back. */
class RecordingOpener : public TSNode, public DialogOpener {
public:
    RecordingOpener(std::vector<std::string>* handed, bool* gone) : m_handed(handed), m_gone(gone)
    {
        autorelease();
    }
    ~RecordingOpener() override { *m_gone = true; }
    void dialogResume(TSNode*) override { m_handed->push_back("resume"); }
    void dialogRestart() override { m_handed->push_back("restart"); }
    TSNode* openerNode() override { return this; }

private:
    std::vector<std::string>* m_handed;
    bool* m_gone;
};

/** The help of a first-time player or not, on a scene of its own, opened by `opener` (added to the scene first). */
HelpLayer* openHelp(TSDirector* director, bool firstGame, RecordingOpener* opener = nullptr)
{
    VariableBank::sharedVariableBank()->setIsFirstTimeGame(firstGame);
    TSScene* scene = TSScene::create();
    if (opener)
        scene->addChild(opener);
    HelpLayer* help = HelpLayer::create(opener);
    if (help)
        scene->addChild(help, 4, 16);
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    return help;
}

/** The tops of the rule texts of a page, from the top edge of a 480 point screen. */
std::vector<float> textTops(ui::Layout* page)
{
    std::vector<float> tops;
    for (TSObject* object : *page->getChildren())
        if (auto* label = dynamic_cast<ui::LabelBMFont*>(object))
            tops.push_back(label->getPosition().y);
    return tops;
}

} // namespace

TEST_F(HelpScreen, FivePagesAndDotsForAFirstGameFourLaterEachDotLitOnItsPage)
{
    const struct {
        bool firstGame;
        std::vector<float> dotsX;
    } cases[] = {
        {true, {132.0f, 146.0f, 160.0f, 174.0f, 188.0f}},
        {false, {139.0f, 153.0f, 167.0f, 181.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstGame ? "first game" : "later");
        HelpLayer* help = openHelp(m_director, c.firstGame);
        ASSERT_NE(nullptr, help);
        step(2);
        const int pages = static_cast<int>(c.dotsX.size());
        ASSERT_EQ(help->getPageCount(), pages);
        ASSERT_EQ(static_cast<int>(help->getPageView()->getPages()->count()), pages);
        for (int tag = 1; tag <= pages; ++tag) {
            TSNode* dot = help->getChildByTag(tag);
            ASSERT_NE(nullptr, dot);
            EXPECT_EQ(dot->getPositionX(), c.dotsX[static_cast<size_t>(tag - 1)]);
            EXPECT_EQ(dot->getPositionY(), 60.0f);
        }
        EXPECT_EQ(nullptr, help->getChildByTag(pages + 1));
        auto* fourth = static_cast<ui::Layout*>(help->getPageView()->getPages()->objectAtIndex(3));
        EXPECT_EQ(textTops(fourth), (std::vector<float>{325.0f, 190.0f, 85.0f}));
        EXPECT_EQ(help->litDots(), std::string(1, '1') + std::string(static_cast<size_t>(pages - 1), '0'));
        EXPECT_FALSE(help->getStartButton()->isVisible());

        // Each page lights its own dot; only the start page shows the start button.
        for (int page : {2, pages - 1, 1}) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            help->getPageView()->scrollToPage(page);
            step(20);
            std::string lit(static_cast<size_t>(pages), '0');
            lit[static_cast<size_t>(page)] = '1';
            EXPECT_EQ(help->litDots(), lit);
            EXPECT_EQ(help->getStartButton()->isVisible(), c.firstGame && page == pages - 1);
        }
    }
}

TEST_F(HelpScreen, AHelpThatGoesWithoutBeingClosedHandsNothingBack)
{
    // Its scene replaced (or the director ending) takes the help away
    // unclosed: no coins, the first-time flag kept, nothing saved.
    VariableBank* bank = VariableBank::sharedVariableBank();
    bank->setCoins(0);
    HelpLayer* help = openHelp(m_director, true);
    ASSERT_NE(nullptr, help);
    step(2);
    m_director->replaceScene(TSScene::create());
    step(2);
    EXPECT_EQ(bank->getCoins(), 0);
    EXPECT_TRUE(bank->getIsFirstTimeGame());
}

TEST_F(HelpScreen, ItsCloseHandsBackOnceToItsOpenerWhileTheOpenerStandsInTheScene)
{
    // A first game starts play; a later help gives the menus back. An opener
    // that left the scene before the close is called for nothing, yet lives
    // as long as the help that holds it.
    const struct {
        bool firstGame;
        bool openerLeaves;
        std::vector<std::string> handed;
    } cases[] = {
        {true, false, {"restart"}},
        {false, false, {"resume"}},
        {false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.firstGame ? "first game" : "later") + (c.openerLeaves ? ", opener gone" : ""));
        std::vector<std::string> handed;
        bool openerGone = false;
        auto* opener = new RecordingOpener(&handed, &openerGone);
        HelpLayer* help = openHelp(m_director, c.firstGame, opener);
        ASSERT_NE(nullptr, help);
        step(2);
        if (c.openerLeaves) {
            opener->removeFromParentAndCleanup(true);
            step(1);
            EXPECT_FALSE(openerGone) << "the help holds its opener";
        }
        help->onClose(nullptr);
        help->onClose(nullptr);
        step(2);
        EXPECT_EQ(handed, c.handed);
        m_director->replaceScene(TSScene::create());
        step(2);
        EXPECT_TRUE(openerGone) << "the help lets its opener go";
    }
}

// ---------------------------------------------------------------------------
// Through the game program

namespace {

using dialogtest::Outcome;
using dialogtest::value;
using tessera_test::GameProgramTest;
namespace menu = tessera_test::menu;

using Help = GameProgramTest;

/** The help's buttons and the start picture of its last page, on a 320 x 480 point screen. */
namespace help {
constexpr const char* kContact = "70 410";
constexpr const char* kClose = "300 460";
constexpr const char* kStart = "160 210";
constexpr const char* kButtons = "btn_contact@70,410;btn_hclose@300,460";
} // namespace help

/** A drag at mid height from x `from` to x `to` over six frames. */
std::string drag(int frame, int from, int to)
{
    const auto at = [](int f, const char* what, int x) {
        return std::to_string(f) + " " + what + " " + std::to_string(x) + " 300\n";
    };
    return at(frame, "down", from) + at(frame + 2, "move", (from + to) / 2) + at(frame + 4, "move", to) +
           at(frame + 6, "up", to);
}

/** The help's pages as they settle, "page dots start", in order. */
std::vector<std::string> pages(const Outcome& run)
{
    std::vector<std::string> shown;
    for (const Journal::Entry* entry : run.lines("game", "help_page"))
        shown.push_back(value(*entry, "page") + " " + value(*entry, "dots") + " " + value(*entry, "start"));
    return shown;
}

/** The journal's help and scene lines, "event name [from_type]". */
std::vector<std::string> helpAndScenes(const Outcome& run)
{
    std::vector<std::string> lines;
    for (const Journal::Entry& entry : run.journal)
        if (entry.service == "game" &&
            (entry.event == "scene" || ((entry.event == "dialog_shown" || entry.event == "dialog_closed") &&
                                        value(entry, "name") == "help")))
            lines.push_back(entry.event + " " + value(entry, "name") +
                            (entry.event == "scene" ? " " + value(entry, "from_type") : ""));
    return lines;
}

/** The saved value of `key` in the state file, as savedump decodes it. */
std::string saved(const std::string& writable, const std::string& key)
{
    for (const auto& [name, text] :
         savedump_test::decoded(tessera_test::savedFile(writable, "variable_info_file.plist")))
        if (name == key)
            return text;
    return "(missing " + key + ")";
}

/** The coins saved (the state file holds them masked). */
int coins(const std::string& writable)
{
    int coins = -1;
    tessera_test::readState(writable, [&coins](const VariableBank& bank) { coins = bank.getCoins(); });
    return coins;
}

} // namespace

TEST_F(Help, AFirstGameTurnsFivePagesByDragsAndItsCloseCreditsOnceAndStartsPlay)
{
    const std::string writable = folder / "data";
    std::string text = std::string("10 tap ") + menu::kStart + "\n";
    text += drag(40, 250, 200);  // short: springs back to page 1
    text += drag(80, 250, 40);   // page 2
    text += drag(120, 250, 40);  // page 3
    text += drag(160, 250, 40);  // page 4
    text += drag(200, 250, 40);  // page 5, the start button
    text += drag(240, 100, 150); // short: stays on page 5
    text += drag(280, 60, 250);  // back to page 4
    text += drag(320, 250, 40);  // page 5 again
    text += std::string("360 tap ") + help::kStart + "\n361 tap " + help::kStart + "\n500 quit\n";
    const Outcome run =
        this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--script", script("first.txt", text)});
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(helpAndScenes(run),
              (std::vector<std::string>{"dialog_shown help", "dialog_closed help", "scene play 1"}))
        << run.journalText;
    ASSERT_EQ(dialogtest::dialogLines(run, "dialog_shown", "help").size(), 1u);
    EXPECT_EQ(value(*dialogtest::dialogLines(run, "dialog_shown", "help")[0], "buttons"), help::kButtons);
    EXPECT_EQ(pages(run), (std::vector<std::string>{"1 10000 hidden", "1 10000 hidden", "2 01000 hidden",
                                                    "3 00100 hidden", "4 00010 hidden", "5 00001 shown",
                                                    "5 00001 shown", "4 00010 hidden", "5 00001 shown"}))
        << run.journalText;
    // One click as the first tap is lifted; the second finds the help closing.
    EXPECT_EQ(dialogtest::effects(run, 360, 362), (std::vector<std::string>{"361 button_click"}));

    // 500 coins for a new player, once; the flag cleared.
    EXPECT_EQ(coins(writable), 500);
    EXPECT_EQ(saved(writable, "isFirstTimeGame"), "false");
    EXPECT_EQ(saved(writable, "isPlayingGame"), "true");

    // Later, from the settings fan: four pages, no start button, nothing
    // paid; the contact button opens the mail and the help stays; the menu
    // takes taps again once it is closed, and start now starts play at once.
    std::filesystem::remove(folder / "data/platform/journal.log");
    tessera_test::editState(writable, [](VariableBank& bank) { bank.setIsPlayingGame(false); });
    std::string later = std::string("10 tap ") + menu::kSettings + "\n50 tap " + menu::kHelp + "\n";
    later += std::string("100 tap ") + help::kContact + "\n";
    later += drag(140, 250, 40) + drag(180, 250, 40) + drag(220, 250, 40) + drag(260, 250, 40);
    later += std::string("300 tap ") + help::kClose + "\n340 tap " + menu::kStart + "\n400 quit\n";
    const Outcome again =
        this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--script", script("later.txt", later)});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(helpAndScenes(again),
              (std::vector<std::string>{"dialog_shown help", "dialog_closed help", "scene play 1"}))
        << again.journalText;
    EXPECT_EQ(pages(again),
              (std::vector<std::string>{"1 1000 hidden", "2 0100 hidden", "3 0010 hidden", "4 0001 hidden",
                                        "4 0001 hidden"})) // the last page springs back
        << again.journalText;
    EXPECT_EQ(again.lines("mail", "compose").size(), 1u) << again.journalText;
    EXPECT_EQ(coins(writable), 500);
}

TEST_F(Help, EndingTheProgramWithTheFirstHelpOpenNeitherCreditsNorStartsPlay)
{
    const std::string writable = folder / "data";
    const std::string text = std::string("10 tap ") + menu::kStart + "\n100 quit\n";
    const Outcome run =
        this->run({"--fixed-dt", "0.0166667", "--seed", "1", "--script", script("quit.txt", text)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(helpAndScenes(run), (std::vector<std::string>{"dialog_shown help"})) << run.journalText;
    ASSERT_FALSE(run.lines("game", "save").empty()) << run.journalText;
    EXPECT_EQ(coins(writable), 0);
    EXPECT_EQ(saved(writable, "isFirstTimeGame"), "true");
}
