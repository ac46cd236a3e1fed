/*
 * Reports a shortage of coins and sends the player on to play, to the shop or to the rating
 * prompt. The two numbers in the message come from VariableBank and are read afresh whenever the
 * dialog is entered. onBuy and onRate put the dialog to sleep by calling onExit directly and add
 * the next dialog to the same parent; its return arrives through dialogResume, which is onEnter
 * again. Closing runs through onClose and the fly-off to onCloseFinished, which answers the opener
 * before the dialog is removed.
 */
#include "dialogs/NoCoinLayer.h"

#include <algorithm>

#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"
#include "base/Journal.h"
#include "dialogs/DialogKit.h"
#include "dialogs/RateLayer.h"
#include "dialogs/ShopLayer.h"
#include "director/TSDirector.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenu.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/GameTypes.h"
#include "state/LocalizedStrings.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kName[] = "nocoin";
const char kSheet[] = "winscreen";

} // namespace

// The type is kept for the end: coinsSuffice picks the price by it, and onCloseFinished hands it
// back so that the opener knows which action was refused.
NoCoinLayer* NoCoinLayer::create(NoCoinsEnterType type, DialogOpener* opener)
{
    return DialogKit::make<NoCoinLayer>([type, opener](NoCoinLayer* dialog) {
        dialog->setFromType(type);
        dialog->m_opener.set(opener);
    });
}

NoCoinLayer::~NoCoinLayer()
{
    DialogKit::forgetSheet(kSheet);
}

bool NoCoinLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    DialogKit::addSheet(kSheet);
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;

    // The wobble at the end of init runs on this layer, so panel, buttons and caption move
    // together while the dimmed background stays still.
    TSLayer* panelLayer = TSLayer::create();
    addChild(panelLayer, 0, kPanelLayerTag);

    m_panel = DialogKit::frameSprite("pop_bg.png");
    const TSSize panelSize = m_panel->getContentSize();
    const float bw = panelSize.width;
    const float bh = panelSize.height;
    m_panel->setPosition(TSPoint(w / 2, h / 2 + 20.0f));
    panelLayer->addChild(m_panel, 0);

    TSSprite* plate = DialogKit::frameSprite("pop_title.png");
    plate->setPosition(TSPoint(bw / 2, bh + 2.0f));
    m_panel->addChild(plate, 0);
    TSLabelBMFont* title = DialogKit::textLabel("NoCoinTitle", "FontNameTitleGreen");
    m_panel->addChild(title, 1);
    // The rate button sits over the ribbon's right tail, clear of its face.
    DialogKit::fitOnFace(title, plate, DialogKit::kTitleRibbon, 0.9f);

    TSLabelBMFont* message = DialogKit::textLabel("NoCoin", "FontNamePanel");
    message->setAlignment(kTextHAlignmentCenter);
    message->setAnchorPoint(TSPoint(0.5f, 0.5f));
    message->setPosition(TSPoint(bw / 2, bh + 2.0f - 100.0f));
    m_panel->addChild(message, 1, kMessageTag);
    writeMessage();

    // This is 30 points above the panel's lower edge: with h 480 and bh 300 the panel reaches down
    // to 110 and the buttons stand at 140.
    const float buttonY = h / 2 + 20.0f - bh / 2 + 30.0f;
    TSMenuItemSprite* play = DialogKit::button("btn_bplay.png", "btn_bplay_on.png", this,
                                               static_cast<MenuHandlerSelector>(&NoCoinLayer::onClose));
    play->setPosition(TSPoint(w / 2 - 45.0f, buttonY));
    TSMenuItemSprite* buy = DialogKit::button("btn_bbuy.png", "btn_bbuy_on.png", this,
                                              static_cast<MenuHandlerSelector>(&NoCoinLayer::onBuy));
    buy->setPosition(TSPoint(w / 2 + 45.0f, buttonY));
    m_menu = TSMenu::create(play, buy, nullptr);
    if (!VariableBank::sharedVariableBank()->getIsRated()) {
        TSMenuItemSprite* rate = DialogKit::button("btn_rate2.png", "btn_rate2.png", this,
                                                   static_cast<MenuHandlerSelector>(&NoCoinLayer::onRate));
        rate->setPosition(TSPoint(w / 2 + bw / 2 - 10.0f, h / 2 + 20.0f + bh / 2 - 10.0f));
        rate->runAction(TSRepeatForever::create(
            TSSequence::create(TSRotateTo::create(1.0f, 16.0f), TSRotateTo::create(1.0f, -16.0f), nullptr)));
        m_menu->addChild(rate);
        m_rateButton = rate;
        // What the star does, under it (clear of its swing) and inside the panel.
        TSLabelBMFont* caption = DialogKit::textLabel("Ratingyes", "FontNamePanel");
        DialogKit::fitLabel(caption, 64.0f, 0.8f);
        const float captionWidth = caption->getContentSize().width * caption->getScale();
        // Keeps the caption's right edge 12 points inside the panel. With w 320 and bw 280,
        // panelRight is 288 and the button stands at 290; a caption 64 wide is then centred at 256
        // instead of under the button.
        const float panelRight = w / 2 + bw / 2 - 12.0f;
        caption->setPosition(TSPoint(std::min(rate->getPositionX(), panelRight - captionWidth / 2),
                                     rate->getPositionY() - rate->getContentSize().height / 2 - 14.0f));
        panelLayer->addChild(caption, 2);
        m_rateCaption = caption;
    }
    m_menu->setPosition(PointZero);
    panelLayer->addChild(m_menu, 1, kMenuTag);

    panelLayer->runAction(DialogKit::wobble(1.0f, 1.0f));
    return true;
}

// The order of the values matters to the localized text: coins needed first, coins held second.
void NoCoinLayer::writeMessage()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (auto* message = dynamic_cast<TSLabelBMFont*>(m_panel->getChildByTag(kMessageTag)))
        message->setString(formatLocalizedString("NoCoin", {bank->getNotEnoughCoin(), bank->getCoins()}).c_str());
}

void NoCoinLayer::onEnter()
{
    TSLayerColor::onEnter();
    if (m_closing)
        return;
    m_menu->setTouchEnabled(true);
    writeMessage();
    VariableBank* bank = VariableBank::sharedVariableBank();
    // The flag is read and cleared at once, so a later return from the rating prompt is not taken
    // for one from the shop. With 500 needed, coming back from the shop with 600 closes the
    // dialog, while 300 leaves it open with the new total.
    const bool fromShop = m_shopOpen;
    m_shopOpen = false;
    if (fromShop && bank->getCoins() >= bank->getNotEnoughCoin()) {
        onClose(nullptr);
        return;
    }
    // Rated once, the reward is not offered again.
    if (m_rateButton && bank->getIsRated()) {
        // Button and caption are made together and go together, so testing the button covers both.
        // The pointers are cleared because onEnter can run again after the removal.
        m_rateButton->removeFromParentAndCleanup(true);
        m_rateButton = nullptr;
        m_rateCaption->removeFromParentAndCleanup(true);
        m_rateCaption = nullptr;
    }
    DialogKit::journalShown(kName, m_menu);
}

void NoCoinLayer::onExit()
{
    m_menu->setTouchEnabled(false);
    TSLayerColor::onExit();
}

void NoCoinLayer::onClose(TSObject* sender)
{
    // One close: a second tap during the fly-off would hand back twice.
    if (m_closing)
        return;
    if (sender)
        PlatformBridge::playEffect("button_click");
    m_closing = true;
    DialogKit::journalClosed(kName);
    const float h = TSDirector::sharedDirector()->getVisibleSize().height;
    runAction(TSSequence::create(
        DialogKit::flyOffUpwards(h),
        TSCallFunc::create(this, static_cast<CallFuncSelector>(&NoCoinLayer::onCloseFinished)), nullptr));
}

void NoCoinLayer::onBuy(TSObject* sender)
{
    if (m_closing)
        return;
    if (sender)
        PlatformBridge::playEffect("button_click");
    // The coin shop opens over the dialog and enters it again when it goes.
    TSNode* parent = getParent();
    // The shop is created before this dialog is put to sleep, so if it cannot be made the buttons
    // go on working.
    ShopLayer* shop = parent ? ShopLayer::create(kShopFromNoCoin, this) : nullptr;
    if (!shop)
        return;
    onExit();
    m_shopOpen = true;
    Journal::sharedJournal()->write("game", "dialog", {{"name", "shop"}});
    parent->addChild(shop, 4, kTagShop);
}

void NoCoinLayer::onRate(TSObject*)
{
    if (m_closing)
        return;
    // The rating prompt opens over the dialog and enters it again when it goes.
    TSNode* parent = getParent();
    RateLayer* rate = parent ? RateLayer::create(kRatingFromNoCoin, this) : nullptr;
    if (!rate)
        return;
    onExit();
    Journal::sharedJournal()->write("game", "dialog", {{"name", "rate"}});
    parent->addChild(rate, 4, kTagRate);
}

// The fixed amounts for replay and next level must match kReplayPrice and kNextLevelPrice in
// LoseLayer. If they differed, the answer could be yes while LoseLayer still refused the purchase,
// and the player would be sent straight back here.
bool NoCoinLayer::coinsSuffice() const
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    switch (m_fromType) {
    case kNoCoinsReplayLevel:
        return bank->getCoins() >= 500;
    case kNoCoinsNextLevel:
        return bank->getCoins() >= 5000;
    case kNoCoinsWinReplay:
        return bank->getCoins() >= 20;
    default:
        return bank->getCoins() >= bank->getNotEnoughCoin();
    }
}

// The coins are counted now, after the fly-off, so the answer reflects what was bought in the
// shop. Removal comes last because it may destroy the dialog.
void NoCoinLayer::onCloseFinished()
{
    VariableBank::sharedVariableBank()->setFromType(kEnterResume);
    if (DialogOpener* opener = m_opener.get())
        opener->dialogCoinsAnswered(m_fromType, coinsSuffice());
    removeFromParentAndCleanup(true);
}
