/*
 * Builds the coin shop's panel, its rows of packs and the balance line, and turns a press on a row
 * into coins. Each buy handler passes its amount to credit, which adds it to the bank, saves, and
 * calls onCoinsReceived to refresh the balance and tell the opener. The close button, and the
 * first credit when the shop was opened from the no-coins dialog, end in close, which removes the
 * layer and then resumes the opener. Once m_closed is set, credit and onClose do nothing.
 */
#include "dialogs/ShopLayer.h"

#include <string>

#include "actions/TSActionInterval.h"
#include "dialogs/DialogKit.h"
#include "director/TSDirector.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "labels/TSLabelTTF.h"
#include "menus/TSMenu.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kName[] = "shop";
const char kSheet[] = "store";

struct Pack {
    int coins;
    const char* price;
    MenuHandlerSelector handler;
};

// The rows from top to bottom. `coins` is only the amount drawn on the row; what is credited is
// the number in the handler itself, so the two must be changed together.
const Pack kPacks[] = {
    {5000, "0.99$", static_cast<MenuHandlerSelector>(&ShopLayer::onBuy5000)},
    {20000, "2.99$", static_cast<MenuHandlerSelector>(&ShopLayer::onBuy20000)},
    {50000, "5.99$", static_cast<MenuHandlerSelector>(&ShopLayer::onBuy50000)},
    {100000, "9.99$", static_cast<MenuHandlerSelector>(&ShopLayer::onBuy100000)},
};

} // namespace

ShopLayer* ShopLayer::create(ShopEnterType type, DialogOpener* opener)
{
    return DialogKit::make<ShopLayer>([type, opener](ShopLayer* shop) {
        shop->setFromType(type);
        shop->m_opener.set(opener);
    });
}

ShopLayer::~ShopLayer()
{
    // Pairs with the addSheet in init.
    DialogKit::forgetSheet(kSheet);
}

bool ShopLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    PlatformBridge::sendAnalyticsScreen("ShopView");
    DialogKit::addSheet(kSheet);
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;

    TSSprite* panel = DialogKit::frameSprite("bg_popuplg.png");
    const TSSize panelSize = panel->getContentSize();
    panel->setPosition(TSPoint(w / 2, h / 2 + 20.0f));
    addChild(panel, 0);
    TSSprite* plate = DialogKit::frameSprite("pop_title.png");
    plate->setPosition(TSPoint(w / 2, h / 2 + 20.0f + panelSize.height / 2 + 2.0f));
    addChild(plate, 0);
    TSLabelBMFont* title = DialogKit::textLabel("Store", "FontNameTitleGreen");
    addChild(title, 1);
    DialogKit::fitOnFace(title, plate, DialogKit::kTitleRibbon, 1.0f);

    TSMenuItemSprite* close = DialogKit::button("btn_close.png", "btn_close.png", this,
                                                static_cast<MenuHandlerSelector>(&ShopLayer::onClose));
    close->setPosition(TSPoint(w / 2 + panelSize.width / 2 - 3.0f, h / 2 + 20.0f + panelSize.height / 2 - 3.0f));
    m_menu = TSMenu::create(close, nullptr);

    // The first row's centre lies 40 points below the plate's lower edge, and each further row 60
    // points lower.
    float rowY = plate->getPositionY() - plate->getContentSize().height / 2 - 40.0f;
    for (const Pack& pack : kPacks) {
        TSSprite* row = DialogKit::frameSprite("bg_coin.png");
        const float rw = row->getContentSize().width;
        row->setPosition(TSPoint(w / 2, rowY));
        addChild(row, 0);
        // The coin right of the row's gold edge, the amount right of the coin.
        TSSprite* icon = DialogKit::frameSprite("ico_coin.png");
        const float iw = icon->getContentSize().width;
        icon->setPosition(TSPoint(w / 2 - rw / 2 + iw / 2 + 14.0f, rowY));
        addChild(icon, 0);
        // Without a number label the row goes without its amount but can still be bought.
        if (TSLabelAtlas* amount = DialogKit::numberLabel(std::to_string(pack.coins), "number4", 15, 18)) {
            amount->setAnchorPoint(TSPoint(0.0f, 0.5f));
            amount->setPosition(TSPoint(icon->getPositionX() + iw / 2 + 4.0f, rowY));
            addChild(amount, 0);
        }
        TSMenuItemSprite* buy = DialogKit::button("btn_buy.png", "btn_buy.png", this, pack.handler);
        buy->setPosition(TSPoint(w / 2 + rw / 2 - buy->getContentSize().width / 2 - 6.0f, rowY));
        m_menu->addChild(buy);
        TSLabelTTF* price = TSLabelTTF::create(pack.price, "Arial", 15.0f);
        price->setPosition(buy->getPosition());
        // The tag is the pack's place in the table plus one, 1 to 4 from the top. The loop must
        // take `pack` by reference, since the place is found from its address.
        addChild(price, 10, static_cast<int>(&pack - kPacks) + 1);
        rowY -= 60.0f;
    }
    m_menu->setPosition(PointZero);
    addChild(m_menu, 1);

    // The balance, on the panel's foot: a pack bought shows there at once.
    const float balanceY = h / 2 + 20.0f - panelSize.height / 2 + 36.0f;
    // The "0" is a placeholder that showBalance replaces below. When no label can be made, the
    // coin beside it is left out too, and later uses of m_balance check for null.
    m_balance = DialogKit::numberLabel("0", "number4", 15, 18);
    if (m_balance) {
        TSSprite* coin = DialogKit::frameSprite("ico_coin.png");
        coin->setPosition(TSPoint(w / 2 - 50.0f, balanceY));
        addChild(coin, 0);
        m_balance->setAnchorPoint(TSPoint(0.0f, 0.5f));
        m_balance->setPosition(TSPoint(coin->getPositionX() + coin->getContentSize().width / 2 + 4.0f, balanceY));
        addChild(m_balance, 0);
        showBalance();
    }
    return true;
}

void ShopLayer::showBalance()
{
    if (m_balance)
        m_balance->setString(std::to_string(VariableBank::sharedVariableBank()->getCoins()).c_str());
}

void ShopLayer::onEnter()
{
    TSLayerColor::onEnter();
    DialogKit::journalShown(kName, m_menu);
}

void ShopLayer::onClose(TSObject* sender)
{
    if (m_closed)
        return;
    if (sender)
        PlatformBridge::playEffect("button_click");
    close();
}

void ShopLayer::onBuy5000(TSObject*)
{
    credit(5000);
}

void ShopLayer::onBuy20000(TSObject*)
{
    credit(20000);
}

void ShopLayer::onBuy50000(TSObject*)
{
    credit(50000);
}

void ShopLayer::onBuy100000(TSObject*)
{
    credit(100000);
}

void ShopLayer::credit(int coins)
{
    // A tap that arrives after the shop has closed must not credit again.
    if (m_closed)
        return;
    PlatformBridge::playEffect("button_click");
    VariableBank* bank = VariableBank::sharedVariableBank();
    // The coins are added first, so that the save includes them and the balance drawn by
    // onCoinsReceived is the new one.
    bank->receiveCoins(coins, "shop");
    VariableBank::saveRunningGame();
    PlatformBridge::sendShopAnalyticsEvent(("BuyCoins" + std::to_string(coins)).c_str());
    onCoinsReceived();
}

void ShopLayer::onCoinsReceived()
{
    PlatformBridge::playEffect("money_receive");
    showBalance();
    // The balance swells to 1.3 times its size and back within a quarter of a second. It ends at
    // an absolute scale of 1, so the label does not stay enlarged after repeated purchases.
    if (m_balance)
        m_balance->runAction(TSSequence::create(TSScaleTo::create(0.1f, 1.3f), TSScaleTo::create(0.15f, 1.0f)));
    // The opener hears of the coins before close can resume it, so a no-coins dialog learns of the
    // change first and is handed control second.
    if (DialogOpener* opener = m_opener.get())
        opener->dialogCoinsChanged();
    if (m_fromType == kShopFromNoCoin)
        close();
}

void ShopLayer::close()
{
    // Set before anything else, so that a tap or back key arriving during the steps below is
    // ignored by onClose and credit.
    m_closed = true;
    m_menu->setEnabled(false);
    DialogKit::journalClosed(kName);
    // Keep the shop alive until it has left and handed back.
    retain();
    // The shop leaves the scene before the opener is resumed, so the opener takes over with the
    // shop already detached from its parent.
    removeFromParentAndCleanup(true);
    if (DialogOpener* opener = m_opener.get())
        opener->dialogResume(this);
    // This may destroy the shop, so nothing after it may touch a member.
    release();
}
