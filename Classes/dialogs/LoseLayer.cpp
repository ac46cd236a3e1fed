/*
 * Runs a countdown against two paid offers and lets whichever ends first close the dialog. The
 * count is kept in VariableBank: build sets it, update lowers it, and onEnter goes on from what is
 * left. A tap passes through playBubbleAndBuy and a bubble burst to onBubbleDone, where the coins
 * are either taken or asked for through askForCoins. Once set, m_isClosing bars further buying and
 * closing, and m_waitingForCoins holds both off while the no-coins dialog is open. That dialog's
 * answer arrives in dialogCoinsAnswered, which has to enter this one again before it retries the
 * purchase.
 */
#include "dialogs/LoseLayer.h"

#include <string>

#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"
#include "base/Journal.h"
#include "board/EffectAnimations.h"
#include "dialogs/DialogKit.h"
#include "dialogs/GameOverLayer.h"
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

const char kName[] = "lose";
const char kSheet[] = "losescreen";
// The label shows 5, 4, 3, 2, 1 and 0; the step after 0 brings the count to -1 and closes the
// dialog, so a start of 5 takes six steps.
const int kCountFrom = 5;

CallFuncNSelector nodeCall(void (LoseLayer::*selector)(TSNode*))
{
    return static_cast<CallFuncNSelector>(selector);
}

} // namespace

LoseLayer* LoseLayer::create(DialogOpener* opener)
{
    return DialogKit::make<LoseLayer>([opener](LoseLayer* dialog) { dialog->m_opener.set(opener); });
}

LoseLayer::~LoseLayer()
{
    DialogKit::forgetSheet(kSheet);
}

bool LoseLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    m_buyChoice = kLoseBuyNone;
    DialogKit::addSheet(kSheet);
    build();
    PlatformBridge::playEffect("fail");
    m_isClosing = false;
    return true;
}

void LoseLayer::build()
{
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;

    const DialogKit::TitledPanel parts =
        DialogKit::addTitledPanel(this, "pop_bg.png", "pop_title.png", "Lose", "FontNameTitleGreen");
    const float ph = parts.panel->getContentSize().height;
    const float ty = parts.plate->getPositionY();

    VariableBank::sharedVariableBank()->setCountDown(kCountFrom);
    m_countDownLabel = DialogKit::numberLabel(std::to_string(kCountFrom), "number3", 50, 55);
    if (m_countDownLabel) {
        m_countDownLabel->setAnchorPoint(TSPoint(0.5f, 0.5f));
        m_countDownLabel->setPosition(TSPoint(w / 2, ty - 60.0f));
        addChild(m_countDownLabel, 0);
        journalCountDown();
    }

    // The two offers, each with its price bubble, coin and price below it.
    TSMenuItemSprite* offers[2] = {DialogKit::button("buy_replay.png", "buy_replay.png", this,
                                                     static_cast<MenuHandlerSelector>(&LoseLayer::onReplay)),
                                   DialogKit::button("buy_next.png", "buy_next.png", this,
                                                     static_cast<MenuHandlerSelector>(&LoseLayer::onNextLevel))};
    const int prices[2] = {kReplayPrice, kNextLevelPrice};
    offers[0]->setPosition(TSPoint(w / 2 - 45.0f, h / 2 + 10.0f));
    offers[1]->setPosition(TSPoint(w / 2 + 45.0f, offers[0]->getPositionY()));
    const float rh = offers[0]->getContentSize().height;
    for (int i = 0; i < 2; ++i) {
        const TSPoint at = offers[i]->getPosition();
        TSSprite* bubble = DialogKit::frameSprite("clear_popo.png");
        bubble->setScale(0.7f);
        bubble->setPosition(TSPoint(at.x, offers[0]->getPositionY() - rh / 2 + 8.0f));
        // The tag is the LoseBuyChoice value, by which playBubbleAndBuy and restoreBuyButtons find
        // the bubble again.
        addChild(bubble, 0, i == 0 ? kLoseBuyReplay : kLoseBuyNextLevel);

        TSSprite* coin = DialogKit::frameSprite("ico_coin.png");
        const TSSize coinSize = coin->getContentSize();
        coin->setPosition(TSPoint(at.x - 20.0f, offers[0]->getPositionY() - rh / 2 - coinSize.height / 2));
        addChild(coin, 0);
        if (TSLabelAtlas* price = DialogKit::numberLabel(std::to_string(prices[i]), "number6", 10, 13)) {
            price->setAnchorPoint(TSPoint(0.5f, 0.5f));
            // Half the coin plus half the price makes the two touch: a coin 20 wide at x 100 and a
            // price 30 wide put the price at 125, from 110 to 140.
            price->setPosition(
                TSPoint(coin->getPositionX() + coinSize.width / 2 + price->getContentSize().width / 2,
                        coin->getPositionY()));
            addChild(price, 0);
        }
    }

    TSMenuItemSprite* skip = DialogKit::button("btn_common.png", "btn_common.png", this,
                                               static_cast<MenuHandlerSelector>(&LoseLayer::onClose));
    skip->setScale(0.6f);
    skip->setPosition(TSPoint(w / 2, h / 2 + 20.0f - ph / 2 + 30.0f));

    TSMenu* menu = TSMenu::create(offers[0], offers[1], skip, nullptr);
    menu->setPosition(PointZero);
    addChild(menu, 1, kMenuTag);

    TSLabelBMFont* caption = DialogKit::textLabel("skip", "FontNameBtn");
    addChild(caption, 1);
    DialogKit::fitOnFace(caption, skip, DialogKit::kPillButton, 1.0f);
}

// Also called directly, by dialogCoinsAnswered and by the fallback in askForCoins, to wake a
// dialog that stayed in its parent. Clearing m_waitingForCoins lets taps and closing through
// again; a dialog already closing gets neither its menu nor its countdown back.
void LoseLayer::onEnter()
{
    TSLayerColor::onEnter();
    m_waitingForCoins = false;
    if (m_isClosing)
        return;
    auto* menu = dynamic_cast<TSMenu*>(getChildByTag(kMenuTag));
    if (menu)
        menu->setTouchEnabled(true);
    // The count goes on from the bank's value, not from 5: entered again at 2, the steps give 1, 0
    // and -1, and update closes the dialog at the third.
    schedule(static_cast<ScheduleSelector>(&LoseLayer::update), 1.0f, 6, 1.0f);
    DialogKit::journalShown(kName, menu);
}

void LoseLayer::onExit()
{
    unschedule(static_cast<ScheduleSelector>(&LoseLayer::update));
    if (auto* menu = dynamic_cast<TSMenu*>(getChildByTag(kMenuTag)))
        menu->setTouchEnabled(false);
    TSLayerColor::onExit();
}

// Lowers the count first and tests it afterwards, so 0 is still shown and the close comes at -1.
// The null sender keeps that close silent.
void LoseLayer::update(float)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    bank->minusCountDown();
    if (bank->getCountDown() < 0) {
        unschedule(static_cast<ScheduleSelector>(&LoseLayer::update));
        onClose(nullptr);
        return;
    }
    if (!m_countDownLabel)
        return;
    // The number changes while the label is smallest, 0.5 seconds into the step (0.2 + 0.1 + 0.2).
    // showCountDown needs another 0.3 to grow it back, so the animation is over before the next
    // step.
    m_countDownLabel->runAction(
        TSSequence::create(TSDelayTime::create(0.2f), TSScaleTo::create(0.1f, 1.2f), TSScaleTo::create(0.2f, 0.2f),
                           TSCallFunc::create(this, static_cast<CallFuncSelector>(&LoseLayer::showCountDown))));
}

void LoseLayer::showCountDown()
{
    m_countDownLabel->setString(std::to_string(VariableBank::sharedVariableBank()->getCountDown()).c_str());
    m_countDownLabel->runAction(TSSequence::create(TSScaleTo::create(0.2f, 1.2f), TSScaleTo::create(0.1f, 1.0f)));
    journalCountDown();
}

void LoseLayer::journalCountDown()
{
    Journal::sharedJournal()->write("game", "countdown",
                                    {{"value", VariableBank::sharedVariableBank()->getCountDown()}});
}

// ---------------------------------------------------------------------------
// Buying

void LoseLayer::onReplay(TSObject*)
{
    playBubbleAndBuy(kLoseBuyReplay);
}

void LoseLayer::onNextLevel(TSObject*)
{
    playBubbleAndBuy(kLoseBuyNextLevel);
}

// Nothing is paid here: the choice is noted and onBubbleDone buys when the burst is over. The
// countdown runs on meanwhile; if it ends first, onClose sets m_isClosing and nothing is bought.
void LoseLayer::playBubbleAndBuy(LoseBuyChoice choice)
{
    // Nothing is bought once the dialog has begun to close, nor while the
    // no-coins dialog is open.
    if (m_isClosing || m_waitingForCoins)
        return;
    PlatformBridge::playEffect("button_click");
    m_buyChoice = choice;
    TSNode* bubble = getChildByTag(choice);
    if (!bubble)
        return;
    // A second tap on the same offer during the burst stops the first sequence before its
    // onBubbleDone, so the two taps buy once. If both offers are tapped, m_buyChoice holds the
    // later one, and the first burst to end acts on that.
    bubble->stopAllActions();
    TSAnimation* burst = createAnimationWithFrameFormat("popoani%04d.png", 5, 0.033f);
    bubble->runAction(TSSequence::create(
        TSAnimate::create(burst), TSCallFuncN::create(this, nodeCall(&LoseLayer::hideNode)),
        TSDelayTime::create(0.1f), TSCallFuncN::create(this, nodeCall(&LoseLayer::onBubbleDone))));
}

void LoseLayer::hideNode(TSNode* node)
{
    if (node)
        node->setVisible(false);
}

void LoseLayer::onBubbleDone(TSNode* bubble)
{
    if (bubble)
        bubble->stopAllActions();
    // Asked again because, while this burst played, the countdown may have closed the dialog or
    // the other bubble may have opened the no-coins dialog.
    if (m_isClosing || m_waitingForCoins || m_buyChoice == kLoseBuyNone)
        return;
    VariableBank* bank = VariableBank::sharedVariableBank();
    const bool replay = m_buyChoice == kLoseBuyReplay;
    PlatformBridge::sendAnalyticsEvent("LoseView", "Lose", "retry", replay ? "ThisLevel500" : "NextLevel5000");
    const int price = replay ? kReplayPrice : kNextLevelPrice;
    // An exact amount is enough: 5000 coins pay for the next level, while 4999 lead to
    // askForCoins(5000).
    if (bank->getCoins() < price) {
        askForCoins(price);
        return;
    }
    DialogOpener* opener = m_opener.get();
    if (!opener)
        return;
    // Closing is marked before the opener is called, so a tap or an onClose that comes in during
    // those calls is turned away.
    leaveAfterPurchase();
    bank->changeCoins(-price, replay ? "lose_replay" : "lose_skip");
    if (replay) {
        opener->dialogReplay();
        opener->dialogResume(this);
        opener->dialogCoinsChanged();
    } else {
        opener->dialogResume(this);
        opener->dialogNextLevel();
        opener->dialogCoinsChanged();
        bank->setFromType(kEnterNewGame);
    }
    const float w = TSDirector::sharedDirector()->getVisibleSize().width;
    runAction(TSSequence::create(TSMoveTo::create(0.2f, TSPoint(getPositionX() - w, getPositionY())),
                                 TSCallFunc::create(this, static_cast<CallFuncSelector>(&LoseLayer::removeSelf))));
}

void LoseLayer::leaveAfterPurchase()
{
    m_isClosing = true;
    unschedule(static_cast<ScheduleSelector>(&LoseLayer::update));
    if (auto* menu = dynamic_cast<TSMenu*>(getChildByTag(kMenuTag)))
        menu->setEnabled(false);
    DialogKit::journalClosed(kName);
}

void LoseLayer::askForCoins(int needed)
{
    onExit();
    m_waitingForCoins = true;
    // NoCoinLayer writes this number into its message while it is being initialised, so it has to
    // be stored before that dialog is created.
    VariableBank::sharedVariableBank()->setNotEnoughCoin(needed);
    Journal::sharedJournal()->write("game", "dialog", {{"name", "nocoin"}});
    // The no-coins dialog stands over this one and enters it again when it
    // goes; without it the dialog goes on at once rather than stand still.
    TSNode* parent = getParent();
    NoCoinLayer* noCoin =
        parent ? NoCoinLayer::create(m_buyChoice == kLoseBuyReplay ? kNoCoinsReplayLevel : kNoCoinsNextLevel, this)
               : nullptr;
    if (!noCoin) {
        onEnter();
        restoreBuyButtons();
        return;
    }
    parent->addChild(noCoin, 4, kTagNoCoin);
}

// A burst leaves its bubble hidden and on another picture, so the frame is set back as well as the
// visibility. Both tags are handled, since both offers may have been tapped.
void LoseLayer::restoreBuyButtons()
{
    for (int tag : {kLoseBuyReplay, kLoseBuyNextLevel}) {
        auto* bubble = dynamic_cast<TSSprite*>(getChildByTag(tag));
        if (!bubble)
            continue;
        bubble->setVisible(true);
        if (TSSpriteFrame* frame =
                TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("clear_popo.png"))
            bubble->setDisplayFrame(frame);
    }
}

void LoseLayer::dialogCoinsAnswered(NoCoinsEnterType forWhat, bool suffice)
{
    // onEnter comes first because it clears m_waitingForCoins; with the flag still set,
    // playBubbleAndBuy would return at once and the retry would be lost.
    onEnter();
    restoreBuyButtons();
    if (!suffice)
        return;
    // The retry goes the whole way of a tap, burst included, so onBubbleDone counts the coins
    // again before it takes them.
    if (forWhat == kNoCoinsReplayLevel)
        onReplay(nullptr);
    else if (forWhat == kNoCoinsNextLevel)
        onNextLevel(nullptr);
}

// ---------------------------------------------------------------------------
// Closing into the game-over dialog

void LoseLayer::onClose(TSObject* sender)
{
    // While the no-coins dialog is open the dialog stands still; it closes
    // only once, however many taps, steps or back keys ask.
    if (m_isClosing || m_waitingForCoins)
        return;
    m_isClosing = true;
    if (sender)
        PlatformBridge::playEffect("button_click");
    unschedule(static_cast<ScheduleSelector>(&LoseLayer::update));
    if (auto* menu = dynamic_cast<TSMenu*>(getChildByTag(kMenuTag)))
        menu->setEnabled(false);
    DialogKit::journalClosed(kName);

    TSNode* parent = getParent();
    // The game-over dialog hands back to the play layer, as this one would.
    GameOverLayer* over = GameOverLayer::create(m_opener.held());
    // Both dialogs move in the same 0.2 seconds and stay edge to edge: with w 320 and this one at
    // x 0, it goes from 0 to -320 while the other comes from 320 to 0.
    const float w = TSDirector::sharedDirector()->getVisibleSize().width;
    const TSPoint at = getPosition();
    // This dialog leaves by its own slide, whatever becomes of the other.
    runAction(TSSequence::create(TSMoveTo::create(0.2f, TSPoint(at.x - w, at.y)),
                                 TSCallFunc::create(this, static_cast<CallFuncSelector>(&LoseLayer::removeSelf))));
    if (!parent || !over)
        return;
    // Placed before it enters, so that it knows it is still sliding in.
    over->setPosition(TSPoint(at.x + w, at.y));
    parent->addChild(over, 3, kTagGameOver);
    over->runAction(
        TSSequence::create(TSMoveTo::create(0.2f, TSPoint(0.0f, at.y)),
                           TSCallFunc::create(over, static_cast<CallFuncSelector>(&GameOverLayer::onSlidIn))));
}

void LoseLayer::removeSelf()
{
    removeFromParentAndCleanup(true);
}
