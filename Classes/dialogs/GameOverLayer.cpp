/*
 * Records the result of a finished game and shows it with the ways on. Making the dialog does the
 * bookkeeping: init() marks play as over and build() updates the records in the bank, lays out the
 * rows that read them back and saves. Being shown is journaled separately, through onSlidIn(),
 * because the dialog may first slide in. New game and Menu share the m_finished latch, so only the
 * first of them acts.
 */
#include "dialogs/GameOverLayer.h"

#include <string>

#include "actions/TSActionInterval.h"
#include "dialogs/DialogKit.h"
#include "director/TSDirector.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenu.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/GameTypes.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kName[] = "gameover";
const char kSheet[] = "gameover";

} // namespace

GameOverLayer* GameOverLayer::create(DialogOpener* opener)
{
    return DialogKit::make<GameOverLayer>([opener](GameOverLayer* dialog) { dialog->m_opener.set(opener); });
}

GameOverLayer::~GameOverLayer()
{
    DialogKit::forgetSheet(kSheet);
}

bool GameOverLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    DialogKit::addSheet(kSheet);
    VariableBank* bank = VariableBank::sharedVariableBank();
    // Cleared before build(), which ends by saving the bank.
    bank->setIsPlayingGame(false);
    build();
    DialogKit::offerInterstitial(30);
    return true;
}

void GameOverLayer::build()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;

    const DialogKit::TitledPanel parts =
        DialogKit::addTitledPanel(this, "bg_panel.png", "bg_title_over.png", "Over", "FontNameTitleGreen");
    // The tags let showNewRecord() find both parts again half a second later.
    parts.panel->setTag(kPanelTag);
    parts.plate->setTag(kTitlePlateTag);
    const float ph = parts.panel->getContentSize().height;
    const float ty = parts.plate->getPositionY();
    const float th = parts.plate->getContentSize().height;

    // The level's record never decreases.
    if (bank->getLevelScore(0) < bank->getScoreLevel())
        bank->setLevelScore(bank->getScoreLevel());
    // An equal score is no record. The new best is stored before the rows below read it: with 5000
    // points against a best of 4200, both Score and BestScore show 5000.
    if (bank->getScore() > bank->getHighestScore()) {
        bank->setHighestScore(bank->getScore());
        PlatformBridge::submitScore(bank->getHighestScore());
        scheduleOnce(static_cast<ScheduleSelector>(&GameOverLayer::showNewRecord), 0.5f);
        PlatformBridge::playEffect("newrecord");
    }

    // Rows hang under the title plate, 50 apart: a plate at 600 that is 80 high puts them at 510,
    // 460 and 410.
    const float y1 = ty - th / 2 - 50.0f;
    DialogKit::addScoreRow(this, "Score", bank->getScore(), y1);
    DialogKit::addScoreRow(this, "BestScore", bank->getHighestScore(), y1 - 50.0f);
    DialogKit::addScoreRow(this, "Level", bank->getLevel(), y1 - 100.0f);

    // Takes the panel as centred 20 above mid-height and sets the buttons 30 above its bottom
    // edge: h 960 and ph 500 give 280.
    const float by = h / 2 + 20.0f - ph / 2 + 30.0f;
    TSMenuItemSprite* newGame = DialogKit::button("btn_newgame.png", "btn_newgame_on.png", this,
                                                  static_cast<MenuHandlerSelector>(&GameOverLayer::onNewGame));
    const float nw = newGame->getContentSize().width;
    newGame->setPosition(TSPoint(w / 2, by));
    TSMenuItemSprite* menuButton = DialogKit::button("btn_menu.png", "btn_menu_on.png", this,
                                                     static_cast<MenuHandlerSelector>(&GameOverLayer::onMenu));
    menuButton->setPosition(TSPoint(w / 2 - nw - 25.0f, by));
    TSMenuItemSprite* leaderboard =
        DialogKit::button("btn_hscore_s.png", "btn_hscore_s.png", this,
                          static_cast<MenuHandlerSelector>(&GameOverLayer::onLeaderboard));
    leaderboard->setPosition(TSPoint(w / 2 + nw + 25.0f, by));

    m_menu = TSMenu::create(newGame, leaderboard, menuButton, nullptr);
    m_menu->setPosition(PointZero);
    addChild(m_menu, 1);

    // Last, so that the records set above are in the bank when it is saved.
    bank->saveInfoToFile();
}

void GameOverLayer::onEnter()
{
    TSLayerColor::onEnter();
    // Placed off its resting place, it is still to slide in.
    if (getPositionX() == 0.0f)
        onSlidIn();
}

void GameOverLayer::onSlidIn()
{
    // Reached from onEnter() or at the end of the slide. The first test keeps a second entry out
    // of the journal, the second keeps "shown" from being written after "closed".
    if (m_shown || m_finished)
        return;
    m_shown = true;
    DialogKit::journalShown(kName, m_menu);
}

void GameOverLayer::showNewRecord(float)
{
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    TSNode* panel = getChildByTag(kPanelTag);
    TSNode* plate = getChildByTag(kTitlePlateTag);
    TSSprite* badge = DialogKit::frameSprite("bg_newrecord.png");
    // A missing panel or plate counts as size zero, so the badge is still placed.
    const float pw = panel ? panel->getContentSize().width : 0.0f;
    const float ty = plate ? plate->getPositionY() : 0.0f;
    const float th = plate ? plate->getContentSize().height : 0.0f;
    // In the panel's top right corner, under the title's ribbon: clear of the
    // title and of the score below it.
    const TSSize badgeSize = badge->getContentSize();
    // With a screen 640 wide, a panel of 500 and a badge of 120, x is 500: the badge's right edge
    // is at 560, 10 inside the panel's.
    badge->setPosition(
        TSPoint(size.width / 2 + pw / 2 - badgeSize.width / 2 - 10.0f, ty - th / 2 - badgeSize.height / 2));
    // Starts at twenty times its size and shrinks to normal in 0.3 seconds, which gives the
    // stamping effect.
    badge->setScale(20.0f);
    addChild(badge, 0);
    badge->runAction(TSScaleTo::create(0.3f, 1.0f));
    DialogKit::addStarBurst(this, badge->getPosition());
    DialogKit::shakeScene(0.4f);
}

void GameOverLayer::finish()
{
    m_finished = true;
    if (m_menu)
        m_menu->setEnabled(false);
    DialogKit::journalClosed(kName);
}

void GameOverLayer::onNewGame(TSObject*)
{
    if (!takesButtons())
        return;
    PlatformBridge::playEffect("button_click");
    finish();
    // Set before dialogRestart(), so the opener starts the new game with this type already in the
    // bank.
    VariableBank::sharedVariableBank()->setFromType(kEnterNewGame);
    if (DialogOpener* opener = m_opener.get()) {
        opener->dialogRestart();
        opener->dialogResume(this);
    }
    // Comes last: removal may drop the final reference to this dialog, and the opener has just
    // been passed it.
    removeFromParentAndCleanup(true);
}

void GameOverLayer::onMenu(TSObject* sender)
{
    if (!takesButtons())
        return;
    if (sender)
        PlatformBridge::playEffect("button_click");
    finish();
    if (DialogOpener* opener = m_opener.get())
        opener->dialogMainMenu(DialogOpener::MenuExit::kSaveState);
}

void GameOverLayer::onLeaderboard(TSObject*)
{
    if (!takesButtons())
        return;
    // No finish() here: the dialog stays open and its buttons keep working after the leaderboard.
    PlatformBridge::playEffect("button_click");
    PlatformBridge::showLeaderboard();
}
