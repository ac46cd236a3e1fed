#include "dialogs/DailyBonusLayer.h"

#include <algorithm>
#include <string>

#include "actions/TSActionEase.h"
#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"
#include "base/Journal.h"
#include "board/CoinSprite.h"
#include "dialogs/DialogKit.h"
#include "director/TSDirector.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenu.h"
#include "scene/TSScene.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/GameTypes.h"
#include "state/GameUtilities.h"
#include "state/LocalizedStrings.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kName[] = "dailybonus";
const char kSheet[] = "dailybonus";
constexpr int kRewards[7] = {50, 100, 100, 150, 200, 250, 300};
// How long the amount won is on screen before the dialog starts to fly off,
// and how far and how fast it rises from the button meanwhile.
constexpr float kAmountShown = 1.0f;
constexpr float kAmountRise = 24.0f;
constexpr float kAmountRiseTime = 0.4f;
// The amount's plate: where its coin turns and the part left to the amount.
constexpr float kAmountCoinX = 18.0f;
constexpr DialogKit::PlateFace kAmountFace = {32.0f, 4.0f, 10.0f, 3.0f};
// How far the plate keeps from the screen's edges.
constexpr float kAmountEdge = 4.0f;

} // namespace

TSScene* DailyBonusLayer::scene()
{
    TSScene* scene = ScreenFit::createScene();
    if (DailyBonusLayer* layer = create())
        scene->addChild(layer, 0, kTagDailyBonus);
    return scene;
}

DailyBonusLayer* DailyBonusLayer::create()
{
    return DialogKit::make<DailyBonusLayer>();
}

DailyBonusLayer::~DailyBonusLayer()
{
    DialogKit::forgetSheet(kSheet);
}

int DailyBonusLayer::reward(int day)
{
    return day >= 1 && day <= 7 ? kRewards[day - 1] : 0;
}

int DailyBonusLayer::dayState(int day) const
{
    const int n = VariableBank::sharedVariableBank()->getDateSavedNum();
    if (day == 7)
        return n >= 7 ? kDayToday : kDayToCome;
    return n == day ? kDayToday : (n > day ? kDayPassed : kDayToCome);
}

bool DailyBonusLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    DialogKit::addSheet(kSheet);
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;

    TSSprite* background = DialogKit::frameSprite("bg_beijing.png");
    background->setAnchorPoint(TSPoint(0.0f, 1.0f));
    background->setPosition(TSPoint(0.0f, h));
    addChild(background, 0);
    m_background = background;
    TSSprite* window = DialogKit::frameSprite("bg_window.png");
    window->setPosition(TSPoint(w / 2, h / 2 + 20.0f));
    addChild(window, 0);
    const float ww = window->getContentSize().width;
    const float wh = window->getContentSize().height;
    const float wy = window->getPositionY();
    TSSprite* plate = DialogKit::frameSprite("bg_title.png");
    plate->setPosition(TSPoint(w / 2, h / 2 + 20.0f + wh / 2 + 2.0f));
    addChild(plate, 0);
    TSLabelBMFont* title = DialogKit::textLabel("DailyBonus", "FontNameBtn");
    addChild(title, 1);
    DialogKit::fitOnFace(title, plate, DialogKit::kTitleRibbon, 1.0f);

    // The day is counted once per showing, whether or not its reward is taken,
    // and saved at once. A day already counted is never counted again (the
    // start-up does not show the dialog for it).
    VariableBank* bank = VariableBank::sharedVariableBank();
    const std::string today = bank->getDateToday();
    if (bank->getDateSaved() == getDateStringAfterDays(-1))
        bank->setDateSavedNum(bank->getDateSavedNum() + 1);
    else
        bank->setDateSavedNum(1);
    bank->setDateSaved(today);
    bank->saveInfoToFile();
    const int n = bank->getDateSavedNum();

    const MenuHandlerSelector handlers[7] = {static_cast<MenuHandlerSelector>(&DailyBonusLayer::onDay1),
                                             static_cast<MenuHandlerSelector>(&DailyBonusLayer::onDay2),
                                             static_cast<MenuHandlerSelector>(&DailyBonusLayer::onDay3),
                                             static_cast<MenuHandlerSelector>(&DailyBonusLayer::onDay4),
                                             static_cast<MenuHandlerSelector>(&DailyBonusLayer::onDay5),
                                             static_cast<MenuHandlerSelector>(&DailyBonusLayer::onDay6),
                                             static_cast<MenuHandlerSelector>(&DailyBonusLayer::onDay7)};
    TSMenuItemSprite* buttons[7] = {};
    const TSSize tagSize = TSSprite::createWithSpriteFrameName("tag_days.png")
                               ? TSSprite::createWithSpriteFrameName("tag_days.png")->getContentSize()
                               : TSSize(32.0f, 32.0f);
    TSPoint at[7];
    float bw = 0.0f;
    float bh = 0.0f;
    for (int day : {1, 2, 3, 4, 6, 5, 7}) {
        const int i = day - 1;
        const bool today = dayState(day) == kDayToday;
        buttons[i] = DialogKit::button(today ? "btn_today.png" : "btn_other.png",
                                       today ? "btn_today.png" : "btn_other.png", this, handlers[i]);
        bw = buttons[i]->getContentSize().width;
        bh = buttons[i]->getContentSize().height;
        if (day == 1)
            at[i] = TSPoint(w / 2 - ww / 2 + bw / 2 + 9.0f, wy + wh / 2 - bh / 2 - 40.0f);
        else if (day <= 4)
            at[i] = TSPoint(at[i - 1].x + bw + 4.0f, at[0].y);
        else if (day == 6)
            at[i] = TSPoint(w / 2, at[0].y - bh - 10.0f);
        else if (day == 5)
            at[i] = TSPoint(at[5].x - bw - 4.0f, at[5].y);
        else
            at[i] = TSPoint(at[5].x + bw + 4.0f, at[5].y);
        buttons[i]->setPosition(at[i]);
        m_dayButtons[i] = buttons[i];

        if (TSLabelAtlas* coins = DialogKit::numberLabel(std::to_string(reward(day)), "number4", 15, 18)) {
            coins->setAnchorPoint(TSPoint(0.5f, 0.5f));
            coins->setPosition(TSPoint(at[i].x, at[i].y - bh / 2 + 15.0f));
            addChild(coins, 1);
        }
        const bool passed = dayState(day) == kDayPassed;
        TSSprite* tag = DialogKit::frameSprite(passed ? "tag_over.png" : "tag_days.png");
        tag->setPosition(TSPoint(at[i].x + (bw - tagSize.width) / 2, at[i].y + (bh - tagSize.height) / 2));
        addChild(tag, 1);
        std::string text;
        if (passed)
            text = getLocalizedString("BonusGetted", "");
        else if (day == 7)
            // The seventh card stands for day 7 and every day after it.
            text = formatLocalizedString("BonusGetDay7", {std::max(n, 7)});
        else
            text = getLocalizedString(("BonusGetDay" + std::to_string(day)).c_str(), "");
        TSLabelBMFont* tagText = DialogKit::textLabel("BonusGetted", "FontNameBonus");
        tagText->setString(text.c_str());
        // Along the corner tag's band, 4 points towards its corner, and with a
        // margin of 1.5 points within the tag whatever the text's length: the
        // text turned by 45 degrees spans (w + h) / sqrt(2) each way.
        const TSSize textSize = tagText->getContentSize();
        constexpr float kTowardsCorner = 4.0f;
        const float room = (tagSize.width - 2.0f * (kTowardsCorner + 1.5f)) * 1.41421356f;
        const float across = textSize.width + textSize.height;
        tagText->setScale(across > room ? room / across : 1.0f);
        tagText->setRotation(45.0f);
        tagText->setPosition(TSPoint(tag->getPositionX() + kTowardsCorner, tag->getPositionY() + kTowardsCorner));
        addChild(tagText, 1);
    }
    TSMenuItemSprite* close = DialogKit::button("btn_close.png", "btn_close.png", this,
                                                static_cast<MenuHandlerSelector>(&DailyBonusLayer::onClose));
    // In the window's top right corner, wholly on the screen.
    const TSSize closeSize = close->getContentSize();
    close->setPosition(
        TSPoint(w / 2 + ww / 2 - closeSize.width / 2 - 4.0f, wy + wh / 2 - closeSize.height / 2 - 4.0f));

    m_menu = TSMenu::create(buttons[0], buttons[1], buttons[2], buttons[3], buttons[4], buttons[5], buttons[6],
                            close, nullptr);
    m_menu->setPosition(PointZero);
    addChild(m_menu, 0);
    setKeypadEnabled(true);
    return true;
}

void DailyBonusLayer::onEnter()
{
    TSLayerColor::onEnter();
    if (m_shown)
        return;
    m_shown = true;
    DialogKit::journalShown(kName, m_menu);
}

void DailyBonusLayer::onDay(int day)
{
    // Paid once: the menu still takes taps while the dialog flies off.
    if (m_closing || dayState(day) != kDayToday)
        return;
    PlatformBridge::playEffect("money_receive");
    VariableBank* bank = VariableBank::sharedVariableBank();
    bank->receiveCoins(reward(day), "daily_bonus");
    bank->saveInfoToFile();
    showAmount(day);
    closeAnimated(kAmountShown);
}

void DailyBonusLayer::showAmount(int day)
{
    const std::string text = "+" + std::to_string(reward(day));
    Journal::sharedJournal()->write(
        "game", "daily_bonus",
        {{"day", day}, {"amount", text}, {"coins", VariableBank::sharedVariableBank()->getCoins()}});

    // Its plate rises over the day's button, in a layer of its own over the
    // dialog: a spinning coin in the round left end, the amount on the rest.
    TSLayer* sign = TSLayer::create();
    addChild(sign, 2);
    TSSprite* plate = DialogKit::frameSprite("bg_amount.png");
    const TSSize plateSize = plate->getContentSize();
    // On the button where it stands now, the window's changes of size
    // included. Wider than the button, it keeps within the screen: the first
    // day's button stands near the left edge.
    const TSPoint at = m_dayButtons[day - 1]->getPosition();
    const float w = TSDirector::sharedDirector()->getVisibleSize().width;
    const float half = plateSize.width / 2 + kAmountEdge;
    plate->setPosition(TSPoint(std::max(half, std::min(at.x, w - half)), at.y));
    sign->addChild(plate, 0);
    if (CoinSprite* coin = CoinSprite::create()) {
        coin->setPosition(TSPoint(kAmountCoinX, plateSize.height / 2 - 1.0f));
        plate->addChild(coin, 0);
    }
    TSLabelBMFont* amount = DialogKit::textLabel("DailyBonus", "FontNameBtn");
    amount->setString(text.c_str());
    plate->addChild(amount, 1);
    DialogKit::fitOnFace(amount, plate, kAmountFace, 1.0f);
    plate->runAction(TSEaseSineOut::create(TSMoveBy::create(kAmountRiseTime, TSPoint(0.0f, kAmountRise))));
}

void DailyBonusLayer::onClose(TSObject* sender)
{
    if (m_closing)
        return;
    if (sender && VariableBank::sharedVariableBank()->getIsPlayMusic())
        PlatformBridge::playEffect("button_click");
    closeAnimated(0.0f);
}

void DailyBonusLayer::keyBackClicked()
{
    onClose(nullptr);
}

void DailyBonusLayer::closeAnimated(float delay)
{
    m_closing = true;
    m_menu->setTouchEnabled(false);
    DialogKit::journalClosed(kName);
    const float h = TSDirector::sharedDirector()->getVisibleSize().height;
    runAction(TSSequence::create(
        TSDelayTime::create(delay), DialogKit::flyOffUpwards(h),
        TSCallFunc::create(this, static_cast<CallFuncSelector>(&DailyBonusLayer::onCloseFinished)), nullptr));
}

void DailyBonusLayer::relayout(float rise)
{
    ScreenFit::fitDialog(this, rise, {m_background});
}

void DailyBonusLayer::onCloseFinished()
{
    // Pops only its own scene: the one holding the dialog must be running.
    TSDirector* director = TSDirector::sharedDirector();
    const bool running = getParent() && getParent() == director->getRunningScene();
    VariableBank::sharedVariableBank()->saveInfoToFile();
    removeFromParentAndCleanup(true);
    if (running)
        director->popScene();
}
