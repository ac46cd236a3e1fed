/*
 * Records the result of a finished level, shows it with one to three stars, and offers replay,
 * next level and main menu. The high score is settled in init; the level's best score and stars
 * are settled and saved on the first onEnter, which then builds the panel. Unless the dialog was
 * opened with the level-end type, the stars drop in one after another, each callback starting the
 * next. The buttons share takesButtons, which refuses them before the panel is built, after one
 * has finished the dialog, and while the no-coins dialog is open. Replay and next go through the
 * opener and then slide the layer out.
 */
#include "dialogs/WinLayer.h"

#include <string>

#include "actions/TSActionInterval.h"
#include "base/Journal.h"
#include "board/EffectAnimations.h"
#include "board/VariableCell.h"
#include "dialogs/DialogKit.h"
#include "dialogs/NoCoinLayer.h"
#include "director/TSDirector.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenu.h"
#include "services/PlatformBridge.h"
#include "sprites/TSAnimation.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/GameTypes.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kName[] = "win";
const char* const kSheets[] = {"winscreen", "gameover", "losescreen"};
const float kStarDrop = 0.15f;
const float kStarPause = 0.3f;
const float kStarStartScale = 20.0f;

// The action classes take a selector of a base class, and C++ does not convert a derived class's
// member pointer to that by itself. The result may only be called on a WinLayer, which holds here
// because the target passed along with it is `this`.
CallFuncSelector call(void (WinLayer::*selector)())
{
    return static_cast<CallFuncSelector>(selector);
}

CallFuncNSelector nodeCall(void (WinLayer::*selector)(TSNode*))
{
    return static_cast<CallFuncNSelector>(selector);
}

} // namespace

WinLayer* WinLayer::create(WinEnterType type, DialogOpener* opener)
{
    return DialogKit::make<WinLayer>([type, opener](WinLayer* layer) {
        layer->setFromType(type);
        layer->m_opener.set(opener);
    });
}

WinLayer::~WinLayer()
{
    for (const char* sheet : kSheets)
        DialogKit::forgetSheet(sheet);
}

bool WinLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    VariableBank* bank = VariableBank::sharedVariableBank();
    bank->setGameState(kGameStateLevelEnd);
    // Only a strictly higher score is stored and submitted; equalling the record does neither.
    if (bank->getScore() > bank->getHighestScore()) {
        bank->setHighestScore(bank->getScore());
        PlatformBridge::submitScore(bank->getScore());
    }
    DialogKit::offerInterstitial(30);
    return true;
}

void WinLayer::onEnter()
{
    TSLayerColor::onEnter();
    // A layer can enter more than once, so the scoring, the building and the star reveal are kept
    // to the first time.
    if (m_built)
        return;
    m_built = true;

    VariableBank* bank = VariableBank::sharedVariableBank();
    // The better of the stored score and this one, kept for the "BestScore" row. With 1200 stored
    // and 1500 reached, 1500 is stored and shown; with 900 reached, 1200 stays.
    m_bestScore = bank->getLevelScore(0);
    if (m_bestScore < bank->getScoreLevel()) {
        m_bestScore = bank->getScoreLevel();
        bank->setLevelScore(m_bestScore);
    }
    // One star is certain, and the two conditions each add one independently of the other. A best
    // pop of 25 with 6 remaining gives two stars, and so does a best pop of 10 with 2 remaining.
    m_starCount = 1;
    if (bank->getBestPopLevel() >= 20)
        ++m_starCount;
    if (bank->getRoundyRemain() < 4)
        ++m_starCount;
    // A poorer replay does not lower the stars already stored.
    if (bank->getLevelStar(0) < m_starCount)
        bank->setLevelStar(m_starCount);
    // Saved after the score and stars are stored, and before any drawing or button can intervene.
    VariableBank::saveRunningGame();

    // The sheets are added before build, which asks for sprite frames by name.
    for (const char* sheet : kSheets)
        DialogKit::addSheet(sheet);
    build();

    // With this type the earned stars simply stand there, without animation or sound.
    if (m_fromType == kWinEnterLevelEnd) {
        getChildByTag(2)->setVisible(m_starCount > 1);
        getChildByTag(3)->setVisible(m_starCount > 2);
    } else {
        // Stars 2 and 3 are still hidden from build; they wait at 20 times their size until
        // revealStar shows them and lets them shrink into place.
        getChildByTag(2)->setScale(kStarStartScale);
        getChildByTag(3)->setScale(kStarStartScale);
        TSNode* first = getChildByTag(1);
        first->setScale(kStarStartScale);
        // Each star takes 0.15 seconds to land and 0.3 seconds pass before the next one starts, so
        // the second starts at 0.45 and the third at 0.9 seconds.
        first->runAction(TSSequence::create(
            TSScaleTo::create(kStarDrop, 1.0f), TSCallFunc::create(this, call(&WinLayer::onFirstStarLanded)),
            TSDelayTime::create(kStarPause), TSCallFunc::create(this, call(&WinLayer::showSecondStar))));
    }
    // Needs the menu that build has made.
    DialogKit::journalShown(kName, m_menu);
}

void WinLayer::build()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;

    const DialogKit::TitledPanel parts =
        DialogKit::addTitledPanel(this, "bg_panel.png", "bg_title_win.png", "Win", "FontNameTitleRed");
    const float ph = parts.panel->getContentSize().height;
    const float ty = parts.plate->getPositionY();

    // Three slots, each with its star above it; the middle one stands higher.
    TSSprite* leftSlot = DialogKit::frameSprite("star1_off.png");
    const float sw = leftSlot->getContentSize().width;
    // On a visible width of 320 with a slot 60 wide, the centres are at 80, 160 and 240. The
    // middle slot stands 10 points higher than the others.
    const TSPoint slots[] = {TSPoint(w / 2 - sw - 20.0f, ty - 55.0f), TSPoint(w / 2, ty - 45.0f),
                             TSPoint(w / 2 + sw + 20.0f, ty - 55.0f)};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        TSSprite* slot = i == 0 ? leftSlot : DialogKit::frameSprite(("star" + n + "_off.png").c_str());
        slot->setPosition(slots[i]);
        addChild(slot, 0);
        TSSprite* star = DialogKit::frameSprite(("star" + n + ".png").c_str());
        star->setPosition(slots[i]);
        star->setVisible(i == 0);
        // The tags 1 to 3 are how onEnter and the reveal methods find the stars again. Only the
        // first starts visible.
        addChild(star, 1, i + 1);
    }
    const float sy = slots[0].y;

    // The level's score and its best, each on a bar.
    DialogKit::addScoreRow(this, "ScoreLevel", bank->getScoreLevel(), sy - 50.0f);
    DialogKit::addScoreRow(this, "BestScore", m_bestScore, sy - 100.0f);

    TSMenuItemSprite* replay = DialogKit::button("buy_replay.png", "buy_replay.png", this,
                                                 static_cast<MenuHandlerSelector>(&WinLayer::onReplay));
    const TSSize replaySize = replay->getContentSize();
    replay->setPosition(TSPoint(w / 2, h / 2 + 20.0f - ph / 2 + 55.0f));
    const TSPoint r = replay->getPosition();

    TSSprite* bubble = DialogKit::frameSprite("clear_popo.png");
    bubble->setScale(0.7f);
    bubble->setPosition(TSPoint(r.x, r.y - replaySize.height / 2 + 8.0f));
    // Tagged because onReplay bursts this bubble and restoreReplayButton brings it back.
    addChild(bubble, 0, kPriceBubbleTag);

    TSSprite* coin = DialogKit::frameSprite("ico_coin.png");
    const TSSize coinSize = coin->getContentSize();
    coin->setPosition(TSPoint(r.x - 20.0f, r.y - replaySize.height / 2 - coinSize.height / 2));
    addChild(coin, 0);
    if (TSLabelAtlas* price = DialogKit::numberLabel(std::to_string(kReplayPrice), "number6", 10, 13)) {
        price->setAnchorPoint(TSPoint(0.5f, 0.5f));
        // The label is centred on its anchor, so adding half of both widths puts its left edge
        // against the coin's right edge.
        price->setPosition(TSPoint(coin->getPositionX() + coinSize.width / 2 + price->getContentSize().width / 2,
                                   coin->getPositionY()));
        addChild(price, 0);
    }

    const float buttonsY = h / 2 + 20.0f - ph / 2 + 45.0f;
    TSMenuItemSprite* menuButton = DialogKit::button("btn_menu.png", "btn_menu_on.png", this,
                                                     static_cast<MenuHandlerSelector>(&WinLayer::onMenu));
    menuButton->setPosition(TSPoint(w / 2 - replaySize.width - 35.0f, buttonsY));
    TSMenuItemSprite* next = DialogKit::button("btn_next.png", "btn_next_on.png", this,
                                               static_cast<MenuHandlerSelector>(&WinLayer::onNext));
    next->setPosition(TSPoint(w / 2 + replaySize.width + 35.0f, buttonsY));

    m_menu = TSMenu::create(replay, next, menuButton, nullptr);
    m_menu->setPosition(PointZero);
    addChild(m_menu, 1);
}

// ---------------------------------------------------------------------------
// The star reveal

void WinLayer::revealStar(int tag, CallFuncSelector landed, CallFuncSelector next)
{
    // Starts from the large scale that onEnter gave the star. A null `next` ends the chain after
    // the landing.
    TSNode* star = getChildByTag(tag);
    star->setVisible(true);
    if (next)
        star->runAction(TSSequence::create(TSScaleTo::create(kStarDrop, 1.0f), TSCallFunc::create(this, landed),
                                           TSDelayTime::create(kStarPause), TSCallFunc::create(this, next)));
    else
        star->runAction(TSSequence::create(TSScaleTo::create(kStarDrop, 1.0f), TSCallFunc::create(this, landed)));
}

void WinLayer::onFirstStarLanded()
{
    // The one star sound of the reveal is chosen by the total earned, "star1" to "star3", and
    // played as the first star lands; the later stars land without one.
    PlatformBridge::playEffect(("star" + std::to_string(m_starCount)).c_str());
    DialogKit::addStarBurst(this, getChildByTag(1)->getPosition());
    shakeScene();
}

void WinLayer::showSecondStar()
{
    // With a single star the chain stops here, and the second and third stay hidden.
    if (m_starCount < 2)
        return;
    revealStar(2, call(&WinLayer::onSecondStarLanded), call(&WinLayer::showThirdStar));
}

void WinLayer::onSecondStarLanded()
{
    DialogKit::addStarBurst(this, getChildByTag(2)->getPosition());
    shakeScene();
}

void WinLayer::showThirdStar()
{
    if (m_starCount < 3)
        return;
    revealStar(3, call(&WinLayer::onThirdStarLanded), nullptr);
}

void WinLayer::onThirdStarLanded()
{
    shakeScene();
    DialogKit::addStarBurst(this, getChildByTag(3)->getPosition());
}

void WinLayer::shakeScene()
{
    DialogKit::shakeScene(0.28f);
}

// ---------------------------------------------------------------------------
// The ways on

bool WinLayer::takesButtons() const
{
    // The three conditions cover the time before the panel exists, after a choice is made, and
    // while the no-coins dialog is up.
    return m_built && !m_finished && !m_waitingForCoins;
}

void WinLayer::finish()
{
    // The flag stops handlers that are called directly or from a running action; disabling the
    // menu stops its taps.
    m_finished = true;
    if (m_menu)
        m_menu->setEnabled(false);
    DialogKit::journalClosed(kName);
}

void WinLayer::onReplay(TSObject*)
{
    if (!takesButtons())
        return;
    PlatformBridge::playEffect("button_click");
    TSNode* bubble = getChildByTag(kPriceBubbleTag);
    // Actions on the bubble mean an earlier replay tap is still playing out, so a second tap must
    // not start another burst or pay twice.
    if (!bubble || bubble->getNumberOfRunningActions() > 0)
        return;
    TSAnimation* burst = createAnimationWithFrameFormat("popoani%04d.png", 5, 0.033f);
    // The price is settled only after the burst and a pause, 5 frames of 0.033 seconds plus 0.3,
    // or about 0.47 seconds. Next and menu still work in that time.
    bubble->runAction(TSSequence::create(
        TSAnimate::create(burst), TSCallFuncN::create(this, nodeCall(&WinLayer::hideNode)),
        TSDelayTime::create(0.3f), TSCallFuncN::create(this, nodeCall(&WinLayer::onReplayBubbleDone))));
}

void WinLayer::hideNode(TSNode* node)
{
    if (node)
        node->setVisible(false);
}

void WinLayer::onReplayBubbleDone(TSNode* bubble)
{
    if (bubble)
        bubble->stopAllActions();
    // Asked again because next or menu may have finished the dialog while the bubble was bursting;
    // without this the player would also pay for a replay.
    if (!takesButtons())
        return;
    VariableBank* bank = VariableBank::sharedVariableBank();
    // Holding exactly the price is enough.
    if (bank->getCoins() >= kReplayPrice) {
        replayForCoins();
        return;
    }
    // The no-coins dialog takes over; this menu waits until it hands back.
    bank->setNotEnoughCoin(kReplayPrice);
    // Set before the dialog is created, because restoreReplayButton turns the menu back on only
    // while this flag is set, and it is also the way back when creation fails.
    m_waitingForCoins = true;
    m_menu->setEnabled(false);
    Journal::sharedJournal()->write("game", "dialog", {{"name", "nocoin"}});
    TSNode* parent = getParent();
    NoCoinLayer* noCoin = parent ? NoCoinLayer::create(kNoCoinsWinReplay, this) : nullptr;
    if (!noCoin) {
        restoreReplayButton();
        return;
    }
    // Added to the parent, not to this layer, so the no-coins dialog is a sibling and does not
    // move or vanish with this one.
    parent->addChild(noCoin, 4, kTagNoCoin);
}

void WinLayer::replayForCoins()
{
    if (m_finished)
        return;
    // Checked before any coin is taken: without an opener nobody could restart the level.
    DialogOpener* opener = m_opener.get();
    if (!opener)
        return;
    m_waitingForCoins = false;
    finish();
    VariableBank* bank = VariableBank::sharedVariableBank();
    // The price is taken before the opener starts the replay, so the opener already finds the
    // reduced balance.
    bank->changeCoins(-kReplayPrice, "replay_price");
    opener->dialogReplay();
    opener->dialogResume(this);
    slideOut();
    PlatformBridge::sendAnalyticsEvent("WinView", "Win", "RePlay", std::to_string(bank->getLevel()).c_str());
}

void WinLayer::restoreReplayButton()
{
    // The bubble was hidden after its burst and may still hold another frame, so both its
    // visibility and its picture are reset. This happens whether or not the menu comes back.
    if (auto* bubble = dynamic_cast<TSSprite*>(getChildByTag(kPriceBubbleTag))) {
        bubble->setVisible(true);
        if (TSSpriteFrame* frame =
                TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("clear_popo.png"))
            bubble->setDisplayFrame(frame);
    }
    // After a paid replay the flag is already cleared and the dialog finished, so the menu stays
    // disabled.
    if (!m_waitingForCoins || m_finished)
        return;
    m_waitingForCoins = false;
    m_menu->setEnabled(true);
    DialogKit::journalShown(kName, m_menu);
}

void WinLayer::dialogCoinsAnswered(NoCoinsEnterType, bool suffice)
{
    // When the coins suffice, the replay is paid and the call below brings back only the bubble.
    // Otherwise, or if the replay could not start for lack of an opener, that call also reopens
    // the menu for another choice.
    if (suffice)
        replayForCoins();
    restoreReplayButton();
}

void WinLayer::onNext(TSObject* sender)
{
    if (!takesButtons())
        return;
    DialogOpener* opener = m_opener.get();
    if (!opener)
        return;
    if (sender)
        PlatformBridge::playEffect("button_click");
    finish();
    // Set before the opener is told, so that the value is in place when dialogNextLevel runs.
    VariableBank::sharedVariableBank()->setFromType(kEnterResume);
    opener->dialogNextLevel();
    opener->dialogResume(this);
    slideOut();
}

void WinLayer::onMenu(TSObject*)
{
    if (!takesButtons())
        return;
    PlatformBridge::playEffect("button_click");
    finish();
    // Unlike the other two ways on, this one neither resumes the opener nor slides out; the move
    // to the main menu is left to the opener.
    if (DialogOpener* opener = m_opener.get())
        opener->dialogMainMenu(DialogOpener::MenuExit::kSaveGame);
}

void WinLayer::slideOut()
{
    const float w = TSDirector::sharedDirector()->getVisibleSize().width;
    // Moves one visible width to the left of where the layer stands. Removal waits for the end of
    // the move, since removing it with cleanup earlier would cut the slide off.
    runAction(TSSequence::create(TSMoveTo::create(0.2f, TSPoint(getPositionX() - w, getPositionY())),
                                 TSCallFunc::create(this, call(&WinLayer::removeSelf))));
}

void WinLayer::removeSelf()
{
    removeFromParentAndCleanup(true);
}
