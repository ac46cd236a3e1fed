#include "dialogs/RateLayer.h"

#include "board/VariableCell.h"
#include "dialogs/DialogKit.h"
#include "director/TSDirector.h"
#include "files/TSUserDefault.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenu.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kName[] = "rate";
const char kRatingEnteredKey[] = "IsRatingEntered";
constexpr float kPanelScale = 1.35f;

} // namespace

RateLayer* RateLayer::create(RatingEnterType type, DialogOpener* opener)
{
    return DialogKit::make<RateLayer>([type, opener](RateLayer* dialog) {
        dialog->setFromType(type);
        dialog->m_opener.set(opener);
    });
}

bool RateLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    UserDefault* defaults = UserDefault::sharedUserDefault();
    if (!defaults->getBoolForKey(kRatingEnteredKey, false)) {
        defaults->setBoolForKey(kRatingEnteredKey, true);
        defaults->flush();
    }
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;

    TSSprite* panel = DialogKit::frameSprite("pop_bg.png");
    const float bw = panel->getContentSize().width * kPanelScale;
    const float bh = panel->getContentSize().height * kPanelScale;
    panel->setScale(kPanelScale);
    panel->setPosition(TSPoint(w / 2, h / 2 + 20.0f));
    addChild(panel, 0);

    TSSprite* plate = DialogKit::frameSprite("pop_title.png");
    plate->setPosition(TSPoint(w / 2, h / 2 + 20.0f + bh / 2 + 2.0f));
    addChild(plate, 0);
    TSLabelBMFont* title = DialogKit::textLabel("Rating", "FontNameTitleGreen");
    addChild(title, 1);
    DialogKit::fitOnFace(title, plate, DialogKit::kTitleRibbon, 1.0f);

    TSLabelBMFont* message = DialogKit::textLabel(
        m_fromType == kRatingFromMenu ? "RatingMessage" : "RatingMessagePop", "FontNamePanel");
    // Each line in the middle of the dialog, not only the longest.
    message->setAlignment(kTextHAlignmentCenter);
    message->setAnchorPoint(TSPoint(0.5f, 1.0f));
    message->setPosition(TSPoint(w / 2, plate->getPositionY() - 30.0f));
    if (VariableCell::sharedVariableCell()->getCurrentLanguage() == kLanguageJapanese)
        message->setScale(0.85f);
    addChild(message, 1);

    // The captions belong to the dialog, not to their buttons.
    const auto captioned = [this](MenuHandlerSelector handler, const char* key, const TSPoint& at) {
        TSMenuItemSprite* button = DialogKit::button("btn_common.png", "btn_common.png", this, handler);
        button->setPosition(at);
        button->setScale(0.7f);
        TSLabelBMFont* caption = DialogKit::textLabel(key, "FontNameBtn");
        addChild(caption, 2);
        DialogKit::fitOnFace(caption, button, DialogKit::kPillButton, 0.8f);
        return button;
    };
    const TSPoint yesAt(w / 2, h / 2 - 30.0f);
    TSMenuItemSprite* yes = captioned(static_cast<MenuHandlerSelector>(&RateLayer::onYes), "Ratingyes", yesAt);
    TSMenuItemSprite* no =
        captioned(m_fromType == kRatingFromMenu ? static_cast<MenuHandlerSelector>(&RateLayer::onClose)
                                                : static_cast<MenuHandlerSelector>(&RateLayer::onNo),
                  "Ratingno", TSPoint(w / 2, yesAt.y - 50.0f));
    TSMenuItemSprite* close = DialogKit::button("btn_close.png", "btn_close.png", this,
                                                static_cast<MenuHandlerSelector>(&RateLayer::onClose));
    // In the panel's top right corner: the panel spans nearly the whole screen.
    const TSSize closeSize = close->getContentSize();
    close->setPosition(TSPoint(w / 2 + bw / 2 - closeSize.width / 2 - 6.0f,
                               h / 2 + 20.0f + bh / 2 - closeSize.height / 2 - 6.0f));

    m_menu = TSMenu::create(yes, no, close, nullptr);
    m_menu->setPosition(PointZero);
    addChild(m_menu, 1, kMenuTag);
    return true;
}

void RateLayer::onEnter()
{
    TSLayerColor::onEnter();
    if (m_shown)
        return;
    m_shown = true;
    DialogKit::journalShown(kName, m_menu);
}

bool RateLayer::leave(bool click)
{
    // One answer: a second tap before the dialog is gone does nothing.
    if (m_left)
        return false;
    m_left = true;
    if (click)
        PlatformBridge::playEffect("button_click");
    m_menu->setTouchEnabled(false);
    DialogKit::journalClosed(kName);
    // Handed back here, while the scene runs, and not from the destructor,
    // which may also run as the program ends.
    // The menu takes taps again; the no-coins dialog under the prompt takes
    // taps again as it was.
    if (DialogOpener* opener = m_opener.get())
        opener->dialogResume(this);
    return true;
}

void RateLayer::onYes(TSObject*)
{
    if (m_left)
        return;
    VariableBank* bank = VariableBank::sharedVariableBank();
    const bool fromMenu = m_fromType == kRatingFromMenu;
    // Credited before the dialog leaves, so that the no-coins dialog under it
    // counts the new coins when it takes taps again.
    if (!fromMenu)
        bank->receiveCoins(1000, "rate");
    bank->setIsRated(true);
    leave(true);
    PlatformBridge::sendAnalyticsEvent("RatingView", "Rating", "rateus", fromMenu ? "menu" : "pop");
    PlatformBridge::openRatingPage();
    VariableBank::saveRunningGame();
    removeFromParentAndCleanup(true);
}

void RateLayer::onClose(TSObject*)
{
    if (leave(true))
        removeFromParentAndCleanup(true);
}

void RateLayer::onNo(TSObject* sender)
{
    if (leave(sender != nullptr))
        removeFromParentAndCleanup(true);
}
