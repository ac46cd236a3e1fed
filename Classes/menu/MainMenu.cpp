/*
 * Builds the main menu and turns taps on it into scenes and dialogs. A main button's handler
 * bursts the bubble behind it, and onBubbleBurst then carries out the action, found from the
 * bubble's tag: the play scene, a dialog or the leaderboard. Dialogs are added to the scene with
 * the menus' touch off and hand control back through dialogResume, dialogRestart or
 * dialogContinue. The settings button opens a fan of smaller buttons instead, whose handlers act
 * at once. The from type in VariableBank must be set before the play scene is made.
 */
#include "menu/MainMenu.h"

#include <cmath>
#include <string>

#include "actions/TSActionEase.h"
#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Journal.h"
#include "board/EffectAnimations.h"
#include "board/VariableCell.h"
#include "board/pgeRippleSprite.h"
#include "core/TSArray.h"
#include "dialogs/ContinueLayer.h"
#include "dialogs/DialogKit.h"
#include "dialogs/HelpLayer.h"
#include "dialogs/LevelScoreLayer.h"
#include "dialogs/RateLayer.h"
#include "dialogs/ShopLayer.h"
#include "director/TSDirector.h"
#include "files/TSUserDefault.h"
#include "labels/TSLabelAtlas.h"
#include "menus/TSMenu.h"
#include "menus/TSMenuItem.h"
#include "particles/TSParticleSystemQuad.h"
#include "platform/TSCommon.h"
#include "play/GamePlayLayer.h"
#include "scene/TSScene.h"
#include "services/PlatformBridge.h"
#include "services/RecommendIcon.h"
#include "sprites/TSAnimation.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/GameTypes.h"
#include "state/GameUtilities.h"
#include "state/LocalizedStrings.h"
#include "state/VariableBank.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using TesseraAudio::SimpleAudioEngine;

namespace {

const char* const kSheet = "menuscreen";
const char* const kRatingEnteredKey = "IsRatingEntered";

// The settings fan: its radius, and the step between its buttons without
// and with the rate button.
constexpr double kFanRadius = 120.0;
constexpr double kFanStep = 0.523599;         // 30 degrees
constexpr double kFanStepWithRate = 0.436332; // 25 degrees
constexpr float kFanMoveSeconds = 0.3f;
constexpr float kFanEaseRate = 0.3f;
constexpr float kSettingsTurnSeconds = 0.6f;
constexpr float kSettingsTurnDegrees = 50.0f;

constexpr float kBurstFrameSeconds = 0.033f;
constexpr int kBurstFrames = 5;
constexpr float kBurstPauseSeconds = 0.1f;
constexpr float kLeaderboardResetSeconds = 2.0f;
constexpr float kRatePromptDelay = 0.5f;
constexpr int kRippleType = 2; // a travelling wave, strongest at its front
constexpr float kRippleStrength = 1.0f;

/** Journals the dialog the menu opens, before it opens it. */
void askForDialog(const char* name)
{
    Journal::sharedJournal()->write("game", "dialog", {{"name", name}});
}

/** The play scene takes over, entered as the state store's from type says. */
void showPlayScene()
{
    Journal::sharedJournal()->write(
        "game", "scene", {{"name", "play"}, {"from_type", VariableBank::sharedVariableBank()->getFromType()}});
    TSDirector::sharedDirector()->replaceScene(GamePlayLayer::scene());
}

/** A sprite of a cached frame; an empty sprite (and a log line) when the frame is missing. */
TSSprite* frameSprite(const char* name)
{
    // Callers use the result without a check, so a missing frame must still yield a sprite for the
    // layout to go on with.
    if (TSSprite* sprite = TSSprite::createWithSpriteFrameName(name))
        return sprite;
    tsLog("main menu: no sprite frame %s", name);
    return TSSprite::create();
}

/** A button whose normal and selected images are the frame. */
TSMenuItemSprite* frameButton(const char* frame, TSObject* target, MenuHandlerSelector selector)
{
    // Each state gets a sprite of its own rather than sharing one node.
    return TSMenuItemSprite::create(frameSprite(frame), frameSprite(frame), target, selector);
}

// Both images are changed, so that a switch looks the same pressed or not after it is toggled.
void setButtonFrame(TSMenuItemSprite* button, const char* frame)
{
    button->setNormalImage(frameSprite(frame));
    button->setSelectedImage(frameSprite(frame));
}

TSFiniteTimeAction* fanMove(const TSPoint& to)
{
    return TSEaseIn::create(TSMoveTo::create(kFanMoveSeconds, to), kFanEaseRate);
}

// The angle is in radians, counted from the right and upwards. For a centre at (30, 225), 30
// degrees gives about (134, 285), and 90 degrees gives (30, 345), straight above.
TSPoint fanPosition(const TSPoint& centre, double angle)
{
    return TSPoint(centre.x + static_cast<float>(kFanRadius * std::cos(angle)),
                   centre.y + static_cast<float>(kFanRadius * std::sin(angle)));
}

// Kept in the user defaults, apart from the game's saved state; a key that was never stored counts
// as not seen.
bool isRatingEntered()
{
    return UserDefault::sharedUserDefault()->getBoolForKey(kRatingEnteredKey, false);
}

// Turns a MainMenu method into the engine's general selector type, as the two templates below do
// for buttons and node callbacks. The language allows the cast, but the object the selector is
// called on must really be a MainMenu; the uses here pass this menu itself.
template <typename Selector>
ScheduleSelector scheduled(Selector selector)
{
    return static_cast<ScheduleSelector>(selector);
}

template <typename Selector>
MenuHandlerSelector handler(Selector selector)
{
    return static_cast<MenuHandlerSelector>(selector);
}

template <typename Selector>
CallFuncNSelector nodeCall(Selector selector)
{
    return static_cast<CallFuncNSelector>(selector);
}

} // namespace

// The tag is how the rest of the program recognises the menu: the launch looks it up for the
// rating prompt, and the daily bonus opens only over a scene that has it. If the menu cannot be
// made, the scene comes back without it.
TSScene* MainMenu::scene()
{
    TSScene* scene = ScreenFit::createScene();
    if (MainMenu* menu = MainMenu::create())
        scene->addChild(menu, 0, kTagMainMenu);
    return scene;
}

// The result is autoreleased, so the caller must hand it to an owner, as scene() does by adding it
// as a child.
MainMenu* MainMenu::create()
{
    auto* menu = new MainMenu();
    if (!menu->init()) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

MainMenu::~MainMenu()
{
    // Only the record of the loaded sheet goes: its frames stay cached.
    TSSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrameByName(
        VariableCell::sharedVariableCell()->getPlistName(kSheet));
}

// Builds from the back to the front, each position worked out from the window or from a button
// placed before it: the start button gives the places of the other main buttons, and the settings
// button that of the fan. Moving one of these two therefore moves what hangs on it.
bool MainMenu::init()
{
    if (!TSLayer::init())
        return false;
    VariableCell* cell = VariableCell::sharedVariableCell();
    VariableBank* bank = VariableBank::sharedVariableBank();
    // Loaded before any frame is asked for, as frameSprite finds frames by name in the cache.
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(cell->getPlistName(kSheet));
    // Has update called each frame, which is what moves the water.
    scheduleUpdate();
    m_menuAction = 0;

    TSDirector* director = TSDirector::sharedDirector();
    const TSSize visible = director->getVisibleSize();
    const TSPoint origin = director->getVisibleOrigin();
    const float w = visible.width;
    const float h = visible.height;

    // The water: a texture of its own made from the background frame, its top at the top of the window.
    if (TSTexture2D* water = createTextureFromFrame("bg_start.png")) {
        // This sprite serves only to read the picture's height. With the anchor at the bottom
        // left, a picture 568 high in a window 480 high is placed at y -88, so the surplus hangs
        // below the lower edge.
        const float t = TSSprite::createWithTexture(water)->getContentSize().height;
        m_waterBackground = pgeRippleSprite::create(water);
        // Creation can fail, and the menu then goes on without water; update and addRippleAt test
        // the pointer for that reason.
        if (m_waterBackground) {
            m_waterBackground->setAnchorPoint(TSPoint(0.0f, 0.0f));
            m_waterBackground->setPosition(TSPoint(0.0f, h - t));
            addChild(m_waterBackground, 0);
        }
    }

    // The best score at the top right, beside its caption.
    TSSpriteFrame* coinFrame =
        TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("menu_screenbtncoin.png");
    // The coin frame is not shown here, it only lends its height: at 40 high in a window 480 high,
    // the row's centre line is at 460. Without the frame the line falls on the top edge itself.
    const float top = origin.y + h - (coinFrame ? coinFrame->getOriginalSize().height : 0.0f) / 2;
    TSSprite* panel = frameSprite("screennumbg3.png");
    const TSSize panelSize = panel->getContentSize();
    // Leaves 3 points to the right edge: in a window 320 wide a panel 100 wide is centred at 267
    // and ends at 317.
    const TSPoint panelAt(origin.x + w - panelSize.width / 2 - 3, top);
    panel->setPosition(panelAt);
    addChild(panel, 0);
    m_bestScore = panel;
    // The localized text is the name of a sprite frame, not words to draw, so a translation has to
    // name a frame that exists.
    TSSprite* caption = frameSprite(getLocalizedString("MenuBestScore", ""));
    // The caption ends 3 points left of the panel. With the panel's left edge at 217, a caption 60
    // wide is centred at 184 and ends at 214.
    caption->setPosition(TSPoint(panelAt.x - panelSize.width / 2 - caption->getContentSize().width / 2 - 3, top));
    addChild(caption, 0);
    m_bestScoreCaption = caption;
    const std::string best = std::to_string(bank->getHighestScore());
    // The digits come from a picture of cells 15 by 18 whose first character is '.'; '0' is two
    // codes further on, so it takes the third cell.
    if (TSLabelAtlas* score = TSLabelAtlas::create(best.c_str(), cell->getPngName("number1"), 15, 18, '.')) {
        score->setAnchorPoint(TSPoint(0.5f, 0.5f));
        score->setPosition(TSPoint(panelSize.width / 2, panelSize.height / 2));
        panel->addChild(score, 0);
    }

    // The main buttons, each with its bubble.
    const bool playing = bank->getIsPlayingGame();
    TSMenuItemSprite* start = frameButton("btn_start.png", this, handler(&MainMenu::onStart));
    start->setPosition(TSPoint(w / 2, h / 2 - 50));
    const TSPoint s = start->getPosition();
    const TSSize startSize = start->getContentSize();
    addBubble(kMenuActionStart, "popo1.png", s, 2.0f, TSPoint(5, 5));

    // Measured even when no game is in progress: the store and the leaderboard stand by its width.
    TSMenuItemSprite* resume = frameButton("btn_continue.png", this, handler(&MainMenu::onContinue));
    resume->setPosition(TSPoint(w / 2 + startSize.width + 30, s.y + 20));
    const float cw = resume->getContentSize().width;
    // The bubble follows the same condition as the button further down, so that none floats where
    // there is nothing to tap.
    if (playing)
        addBubble(kMenuActionContinue, "popo2.png", resume->getPosition(), 2.0f, TSPoint(-3, -3));

    TSMenuItemSprite* score = frameButton("btn_score.png", this, handler(&MainMenu::onScore));
    score->setPosition(TSPoint(w / 2, s.y - startSize.height - 20));
    addBubble(kMenuActionLevelScore, "popo2.png", score->getPosition(), 2.5f, TSPoint(3, 3));

    TSMenuItemSprite* store = frameButton("btn_store.png", this, handler(&MainMenu::onStore));
    store->setPosition(TSPoint(w / 2 + startSize.width / 2 + cw / 2 + 10, s.y - startSize.height + 10));
    addBubble(kMenuActionStore, "popo2.png", store->getPosition(), 3.0f, TSPoint(3, 1));

    TSMenuItemSprite* leaderboard = frameButton("ico_hscore.png", this, handler(&MainMenu::onGameCenter));
    leaderboard->setPosition(TSPoint(w / 2 - startSize.width / 2 - cw / 2 - 20, s.y - startSize.height + 15));
    addBubble(kMenuActionLeaderboard, "popo2.png", leaderboard->getPosition(), 3.0f, TSPoint(1, 3));

    m_settingsButton = frameButton("btn_setting.png", this, handler(&MainMenu::onSetting));
    m_settingsButton->setPosition(TSPoint(w / 2 - startSize.width - 30, s.y + 35));
    const TSPoint settingsAt = m_settingsButton->getPosition();
    addBubble(kMenuActionSettings, "popo2.png", settingsAt, 2.0f, TSPoint(1, 3));

    // The rate button: below the best score with its tail until the rating
    // dialog has been seen, then folded into the settings fan.
    m_rateInFan = isRatingEntered();
    m_rateButton = frameButton("btn_rate.png", this, handler(&MainMenu::onRate));
    if (m_rateInFan) {
        m_rateButton->setPosition(settingsAt);
        m_rateButton->setVisible(false);
    } else {
        // The button's top edge lies half a panel height under the panel: with a panel 30 high
        // centred at 460, the panel ends at 445 and the button begins at 430.
        const TSSize rateSize = m_rateButton->getContentSize();
        m_rateButton->setPosition(
            TSPoint(w - rateSize.width / 2 - 5, panelAt.y - panelSize.height - rateSize.height / 2));
        // The tag lets dialogResume take the tail away and relayout move it. Particles already
        // sent out keep their place when the emitter is moved.
        if (TSParticleSystemQuad* tail = TSParticleSystemQuad::create("tail.plist")) {
            tail->setPositionType(kParticlePositionTypeFree);
            tail->setAutoRemoveOnFinish(true);
            tail->setPosition(m_rateButton->getPosition());
            addChild(tail, 0, kRateTailTag);
        }
    }

    m_helpButton = frameButton("btn_help.png", this, handler(&MainMenu::onHelp));
    m_soundButton = frameButton(bank->getIsPlaySounds() ? "btn_sound.png" : "btn_sound_off.png", this,
                                handler(&MainMenu::onSound));
    m_musicButton = frameButton(bank->getIsPlayMusic() ? "btn_music.png" : "btn_music_off.png", this,
                                handler(&MainMenu::onMusic));
    // They wait exactly on the settings button. onSetting compares the x positions to tell a
    // closed fan from an open one, so a different resting place would make it read as open.
    for (TSMenuItemSprite* button : {m_helpButton, m_soundButton, m_musicButton}) {
        button->setPosition(settingsAt);
        button->setVisible(false);
    }

    TSMenu* settings = TSMenu::createWithArray(
        TSArray::createWithObjects(m_soundButton, m_musicButton, m_helpButton, m_rateButton, nullptr));
    settings->setPosition(TSPoint(0, 0));
    // One layer below the main menu, so that the fan's buttons slide out from behind the settings
    // button and back under it.
    addChild(settings, 1, kSettingsMenuTag);
    TSArray* mainButtons = TSArray::createWithObjects(start, score, m_settingsButton, leaderboard, store, nullptr);
    // With no game in progress the button joins no menu and is never seen; just its width has been
    // used.
    if (playing)
        mainButtons->addObject(resume);
    TSMenu* main = TSMenu::createWithArray(mainButtons);
    // At (0, 0) the items' positions are the layer's own coordinates, which puts each button right
    // over its bubble.
    main->setPosition(TSPoint(0, 0));
    addChild(main, 2, kMainMenuTag);

    RecommendIcon::sharedRecommendIcon()->showIcon(true, this);
    // The back key closes the dialogs over the menu.
    setKeypadEnabled(true);

    // Starts a chain that goes on by itself: playBubbleRise leads to scheduleBubbleRise, which
    // schedules playBubbleRise again.
    scheduleOnce(scheduled(&MainMenu::playBubbleRise), static_cast<float>(randomInt(1, 5)));
    PlatformBridge::sendAnalyticsScreen("MainMenuView");
    if (bank->getHighestScore() > 0)
        PlatformBridge::submitScore(bank->getHighestScore());
    return true;
}

// Adjusts the built menu to a new window height without building it again. What init placed from
// the top edge moves by the whole rise, what it placed from the middle by half: 88 points more
// height lift the best score by 88 and a point at h / 2 by 44.
void MainMenu::relayout(float rise)
{
    // The icon is a shared object that may hang elsewhere, so it is moved only while this menu is
    // its parent.
    RecommendIcon* icon = RecommendIcon::sharedRecommendIcon();
    for (TSNode* node : {static_cast<TSNode*>(m_waterBackground), m_bestScore, m_bestScoreCaption,
                         icon->getParent() == this ? static_cast<TSNode*>(icon) : nullptr,
                         getChildByTag(kRateTailTag), m_rateInFan ? nullptr : static_cast<TSNode*>(m_rateButton)})
        ScreenFit::raise(node, rise);
    for (int action = kMenuActionContinue; action <= kMenuActionLeaderboard; ++action)
        ScreenFit::raise(getChildByTag(action), rise / 2);
    ScreenFit::raise(getChildByTag(kMainMenuTag), rise / 2);
    for (TSMenuItemSprite* button : {m_helpButton, m_soundButton, m_musicButton})
        ScreenFit::raise(button, rise / 2);
    if (m_rateInFan)
        ScreenFit::raise(m_rateButton, rise / 2);
}

// The action number becomes the bubble's tag. burstBubble finds the bubble by it, and
// onBubbleBurst reads it back to know what to do.
void MainMenu::addBubble(int action, const char* frame, const TSPoint& position, float seconds,
                         const TSPoint& offset)
{
    TSSprite* bubble = frameSprite(frame);
    bubble->setPosition(position);
    addChild(bubble, 0, action);
    // The three moves add up to nothing, so the bubble does not drift away: an offset of 5 goes
    // +5, -10, +5. With 2 seconds a move, one round takes 6 seconds.
    const TSPoint back(-2 * offset.x, -2 * offset.y);
    bubble->runAction(TSRepeatForever::create(TSSequence::create(
        TSMoveBy::create(seconds, offset), TSMoveBy::create(seconds, back), TSMoveBy::create(seconds, offset))));
}

void MainMenu::update(float dt)
{
    if (m_waterBackground)
        m_waterBackground->update(dt);
}

void MainMenu::onEnter()
{
    TSLayer::onEnter();
    // The menu also enters again when a scene pushed over it, such as the daily bonus, is popped;
    // a bubble hidden by a burst is then shown again.
    resetBubbles(0.0f);
}

void MainMenu::addRippleAt(const TSPoint& position)
{
    if (m_waterBackground)
        m_waterBackground->addRipple(position, kRippleType, kRippleStrength);
}

void MainMenu::onStart(TSObject* sender)
{
    // The sender's position is read, so this handler, like the others that make a ripple, needs a
    // real node and cannot be called with null.
    addRippleAt(static_cast<TSNode*>(sender)->getPosition());
    burstBubble(kMenuActionStart);
}

void MainMenu::onContinue(TSObject* sender)
{
    addRippleAt(static_cast<TSNode*>(sender)->getPosition());
    burstBubble(kMenuActionContinue);
}

void MainMenu::onScore(TSObject* sender)
{
    addRippleAt(static_cast<TSNode*>(sender)->getPosition());
    burstBubble(kMenuActionLevelScore);
}

void MainMenu::onStore(TSObject*)
{
    burstBubble(kMenuActionStore);
}

void MainMenu::onGameCenter(TSObject* sender)
{
    addRippleAt(static_cast<TSNode*>(sender)->getPosition());
    PlatformBridge::submitScore(VariableBank::sharedVariableBank()->getHighestScore());
    burstBubble(kMenuActionLeaderboard);
}

// Plays the click and the burst, then lets onBubbleBurst act. Five frames of 0.033 seconds and the
// pause of 0.1 put the action about 0.27 seconds after the tap.
void MainMenu::burstBubble(int action)
{
    PlatformBridge::playEffect("button_click");
    m_menuAction = action;
    TSNode* bubble = getChildByTag(action);
    // Without a bubble there is no animation to wait for, and the action follows at once, taken
    // from m_menuAction as there is no tag to read.
    if (!bubble) {
        onBubbleBurst(nullptr);
        return;
    }
    TSAnimation* burst = createAnimationWithFrameFormat("popoani%04d.png", kBurstFrames, kBurstFrameSeconds);
    bubble->runAction(TSSequence::create(
        TSAnimate::create(burst), TSCallFuncN::create(this, nodeCall(&MainMenu::hideNode)),
        TSDelayTime::create(kBurstPauseSeconds), TSCallFuncN::create(this, nodeCall(&MainMenu::onBubbleBurst))));
}

void MainMenu::hideNode(TSNode* node)
{
    if (node)
        node->setVisible(false);
}

void MainMenu::onBubbleBurst(TSNode* bubble)
{
    // Each bubble carries out its own action (its tag), so that two buttons
    // tapped within one burst each do what they stand for.
    int action = m_menuAction;
    if (bubble) {
        // Also drops the burst that a second tap on the same button has started on this bubble, so
        // the action is carried out once.
        bubble->stopAllActions();
        action = bubble->getTag();
    }
    VariableBank* bank = VariableBank::sharedVariableBank();
    switch (action) {
    case kMenuActionContinue:
        continueGame();
        break;
    case kMenuActionStart:
        // A new game is not begun over one in progress without asking; with none in progress, a
        // first-time player is shown the help instead.
        if (bank->getIsPlayingGame()) {
            setMenusTouchEnabled(false);
            if (TSScene* scene = TSDirector::sharedDirector()->getRunningScene())
                if (ContinueLayer* confirm = ContinueLayer::create(this))
                    scene->addChild(confirm, 1, kTagContinue);
        } else if (bank->getIsFirstTimeGame()) {
            showHelp();
        } else {
            startNewGame();
        }
        break;
    case kMenuActionLevelScore:
        showLevelScores();
        break;
    case kMenuActionStore:
        showShop();
        break;
    case kMenuActionLeaderboard:
        if (bank->getHighestScore() > 0)
            PlatformBridge::submitScore(bank->getHighestScore());
        PlatformBridge::showLeaderboard();
        PlatformBridge::sendAnalyticsEvent("MainMenu", "GameCenter", "Click", "");
        // No dialog of the menu hands back after the leaderboard, so a timer brings the bubble
        // back in place of dialogResume.
        scheduleOnce(scheduled(&MainMenu::resetBubbles), kLeaderboardResetSeconds);
        break;
    default: // the settings fan opened: nothing follows
        break;
    }
}

void MainMenu::continueGame()
{
    // Set before showPlayScene, which journals the value and makes the scene that is entered by
    // it. startNewGame keeps the same order.
    VariableBank::sharedVariableBank()->setFromType(kEnterContinue);
    showPlayScene();
}

void MainMenu::startNewGame()
{
    VariableBank::sharedVariableBank()->setFromType(kEnterNewGame);
    showPlayScene();
}

// Undoes what opening the dialog did, and the two must match: showHelp and showLevelScores went
// through disableMenus, while the shop, the rating dialog and the new-game confirmation turned off
// just the touches. A new dialog has to be put in the branch that fits its opening.
void MainMenu::dialogResume(TSNode* dialog)
{
    if (dynamic_cast<HelpLayer*>(dialog) || dynamic_cast<LevelScoreLayer*>(dialog)) {
        enableMenus(); // they stopped the water as well
    } else {
        setMenusTouchEnabled(true);
        // The rating prompt, once seen, takes the rate button's tail with it.
        if (dynamic_cast<RateLayer*>(dialog))
            if (TSNode* tail = getChildByTag(kRateTailTag))
                tail->removeFromParentAndCleanup(true);
    }
    resetBubbles(0.0f);
}

void MainMenu::dialogRestart()
{
    startNewGame();
}

void MainMenu::dialogContinue()
{
    continueGame();
}

void MainMenu::showHelp()
{
    // Comes before the dialog is made; addDialogOverMenus turns the menus on again if it cannot be
    // shown.
    disableMenus();
    addDialogOverMenus(HelpLayer::create(this), 4, kTagHelp);
}

void MainMenu::showLevelScores()
{
    setTouchEnabled(false);
    disableMenus();
    addDialogOverMenus(LevelScoreLayer::create(this), 1, kTagLevelScore);
}

// Expects the menus to be disabled already. The dialog becomes a child of the scene, not of this
// layer, because closeFrontDialog searches the scene by tag. With no scene or a null dialog
// nothing would ever hand back, so the menus and bubbles are restored here.
void MainMenu::addDialogOverMenus(TSNode* dialog, int zOrder, int tag)
{
    TSScene* scene = TSDirector::sharedDirector()->getRunningScene();
    if (scene && dialog) {
        scene->addChild(dialog, zOrder, tag);
        return;
    }
    enableMenus();
    resetBubbles(0.0f);
}

void MainMenu::showShop()
{
    // The shop gives the menus back and shows the bubbles again when it goes.
    TSNode* scene = getParent();
    ShopLayer* shop = scene ? ShopLayer::create(kShopFromMenu, this) : nullptr;
    if (!shop) {
        resetBubbles(0.0f);
        return;
    }
    // Done only once the shop exists, so the failure above has just the bubbles to restore.
    setMenusTouchEnabled(false);
    askForDialog("shop");
    scene->addChild(shop, 4, kTagShop);
}

void MainMenu::setMenusTouchEnabled(bool enabled)
{
    for (int tag : {kMainMenuTag, kSettingsMenuTag})
        if (auto* menu = dynamic_cast<TSLayer*>(getChildByTag(tag)))
            menu->setTouchEnabled(enabled);
}

// Used as a pair with enableMenus, which dialogResume calls later. The water stays a child of the
// menu; only its exit hook is called here, and its entry hook there.
void MainMenu::disableMenus()
{
    setMenusTouchEnabled(false);
    if (m_waterBackground)
        m_waterBackground->onExit();
}

void MainMenu::enableMenus()
{
    setMenusTouchEnabled(true);
    if (m_waterBackground)
        m_waterBackground->onEnterTransitionFinished();
}

// The argument is there to fit the scheduler's selector, as the leaderboard's timer calls this
// too; its value is not used.
void MainMenu::resetBubbles(float)
{
    TSSpriteFrameCache* cache = TSSpriteFrameCache::sharedSpriteFrameCache();
    for (int tag = kMenuActionStart; tag <= kMenuActionLeaderboard; ++tag) {
        auto* bubble = dynamic_cast<TSSprite*>(getChildByTag(tag));
        if (!bubble)
            continue;
        // A burst bubble needs both steps: it was hidden, and the animation left its last frame on
        // the sprite.
        bubble->setVisible(true);
        if (TSSpriteFrame* frame = cache->spriteFrameByName(tag == kMenuActionStart ? "popo1.png" : "popo2.png"))
            bubble->setDisplayFrame(frame);
    }
}

void MainMenu::onSetting(TSObject*)
{
    const TSPoint p = m_settingsButton->getPosition();
    // A tap during the turn starts nothing new. The turn lasts 0.6 seconds and the fan's moves
    // 0.3, so this one test covers the moves as well.
    if (m_settingsButton->getNumberOfRunningActions() == 0) {
        // The help button suits this test because the open fan puts it far to the side, about 104
        // points at 30 degrees. The music button would not: at 90 degrees it stands straight
        // above, with nearly the same x as when closed.
        if (m_helpButton->getPositionX() == p.x) {
            // Closed: the bubble bursts, the button turns and the fan opens.
            burstBubble(kMenuActionSettings);
            m_settingsButton->runAction(TSRotateBy::create(kSettingsTurnSeconds, kSettingsTurnDegrees));
            // Without the rate button, help, sound and music stand at 30, 60 and 90 degrees; with
            // it, they stand at 25, 50 and 75, and rate at 100.
            const double step = m_rateInFan ? kFanStepWithRate : kFanStep;
            if (m_rateInFan)
                m_rateButton->runAction(fanMove(fanPosition(p, 4 * step)));
            m_helpButton->runAction(fanMove(fanPosition(p, step)));
            m_soundButton->runAction(fanMove(fanPosition(p, 2 * step)));
            m_musicButton->runAction(fanMove(fanPosition(p, 3 * step)));
        } else {
            // The buttons are home after 0.3 seconds but are hidden by closeSettingItems only when
            // the turn ends at 0.6.
            m_settingsButton->runAction(TSSequence::create(
                TSRotateBy::create(kSettingsTurnSeconds, kSettingsTurnDegrees),
                TSCallFunc::create(this, static_cast<CallFuncSelector>(&MainMenu::closeSettingItems))));
            m_helpButton->runAction(fanMove(p));
            m_soundButton->runAction(fanMove(p));
            m_musicButton->runAction(fanMove(p));
            if (m_rateInFan)
                m_rateButton->runAction(fanMove(p));
        }
    }
    // Opening needs this, as the closed fan's buttons are hidden; a rate button standing apart is
    // visible already.
    for (TSMenuItemSprite* button : {m_helpButton, m_soundButton, m_musicButton, m_rateButton})
        button->setVisible(true);
}

// Ends the closing turn, and is also called directly by onHelp and onRate to fold the fan without
// animation. Setting the exact position, not just hiding the buttons, is what lets onSetting see
// the fan as closed the next time.
void MainMenu::closeSettingItems()
{
    const TSPoint p = m_settingsButton->getPosition();
    for (TSMenuItemSprite* button : {m_helpButton, m_soundButton, m_musicButton}) {
        button->setPosition(p);
        button->setVisible(false);
    }
    if (m_rateInFan) {
        m_rateButton->setVisible(false);
        m_rateButton->setPosition(p);
    }
    if (auto* bubble = dynamic_cast<TSSprite*>(getChildByTag(kMenuActionSettings))) {
        if (TSSpriteFrame* frame = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("popo2.png"))
            bubble->setDisplayFrame(frame);
        bubble->setVisible(true);
    }
}

void MainMenu::onHelp(TSObject*)
{
    // A button still sliding in or out takes no tap; the other fan buttons have the same guard.
    if (m_helpButton->getNumberOfRunningActions() > 0)
        return;
    PlatformBridge::playEffect("button_click");
    showHelp();
    closeSettingItems();
}

void MainMenu::onRate(TSObject*)
{
    if (m_rateButton->getNumberOfRunningActions() > 0)
        return;
    // A player who has rated goes straight to the rating page; the others get the dialog first.
    if (VariableBank::sharedVariableBank()->getIsRated()) {
        PlatformBridge::openRatingPage();
    } else {
        showRateDialog();
    }
    closeSettingItems();
}

void MainMenu::onSound(TSObject*)
{
    if (m_soundButton->getNumberOfRunningActions() > 0)
        return;
    // The toggle returns the new state, which picks the picture. The choice is saved at once, so
    // it does not depend on a later save.
    const bool on = DialogKit::toggleSounds();
    setButtonFrame(m_soundButton, on ? "btn_sound.png" : "btn_sound_off.png");
    VariableBank::sharedVariableBank()->saveInfoToFile();
}

void MainMenu::onMusic(TSObject*)
{
    if (m_musicButton->getNumberOfRunningActions() > 0)
        return;
    PlatformBridge::playEffect("button_click");
    const bool on = DialogKit::toggleMusic();
    setButtonFrame(m_musicButton, on ? "btn_music.png" : "btn_music_off.png");
    VariableBank::sharedVariableBank()->saveInfoToFile();
}

void MainMenu::playBubbleRise(float)
{
    if (TSParticleSystemQuad* bubbles = TSParticleSystemQuad::create("tessar.plist")) {
        // If the picture cannot be loaded, the particles keep the texture they were created with.
        if (TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(
                VariableCell::sharedVariableCell()->getPngName("blue_particle")))
            bubbles->setTexture(texture);
        bubbles->setPositionType(kParticlePositionTypeFree);
        // Starts 10 points below the lower edge, so that the bubbles rise into view.
        bubbles->setPosition(TSPoint(static_cast<float>(randomInt(10, 300)), -10.0f));
        bubbles->setAutoRemoveOnFinish(true);
        addChild(bubbles, 2);
    }
    PlatformBridge::playEffect("popsup");
    if (m_waterBackground)
        addRippleAt(TSPoint(static_cast<float>(randomInt(0, 320)), static_cast<float>(randomInt(0, 480))));
    // Keeps the chain going: 1 to 3 seconds here and 1 to 100 in scheduleBubbleRise put the next
    // rise between 2 and 103 seconds away.
    runAction(TSSequence::create(
        TSDelayTime::create(static_cast<float>(randomInt(1, 3))),
        TSCallFunc::create(this, static_cast<CallFuncSelector>(&MainMenu::scheduleBubbleRise))));
}

void MainMenu::scheduleBubbleRise()
{
    scheduleOnce(scheduled(&MainMenu::playBubbleRise), static_cast<float>(randomInt(1, 100)));
}

void MainMenu::checkRatePrompt()
{
    const VariableBank* bank = VariableBank::sharedVariableBank();
    const int launches = bank->getLaunchTimes();
    // Asks at launches 3, 5, 7 and so on until the game is rated; launches 1, 2 and 4 pass
    // quietly. The prompt is delayed because the launch calls this before the scene runs, and
    // showRateDialog needs a running scene to add the dialog to.
    if (!bank->getIsRated() && launches > 2 && launches % 2 == 1)
        scheduleOnce(scheduled(&MainMenu::showRatePrompt), kRatePromptDelay);
}

void MainMenu::showRatePrompt(float)
{
    showRateDialog();
}

void MainMenu::showRateDialog()
{
    TSScene* scene = TSDirector::sharedDirector()->getRunningScene();
    RateLayer* rate = scene ? RateLayer::create(kRatingFromMenu, this) : nullptr;
    // Leaves before the touches are turned off, so the menu stays usable when the dialog cannot be
    // made.
    if (!rate)
        return;
    setMenusTouchEnabled(false);
    scene->addChild(rate, 4, kTagRate);
}

// Closes at most one dialog a call and returns true if it found one; the order of the tests
// decides which goes first when several are open.
bool MainMenu::closeFrontDialog()
{
    // The dialogs over the menu, in the order the back key looks for them:
    // the new-game confirmation, the level scores, the rating dialog, the
    // help and the shop. Each closes through its own close operation with a
    // null sender.
    TSScene* scene = TSDirector::sharedDirector()->getRunningScene();
    if (!scene)
        return false;
    if (auto* confirm = dynamic_cast<ContinueLayer*>(scene->getChildByTag(kTagContinue))) {
        confirm->onClose(nullptr);
        return true;
    }
    if (auto* scores = dynamic_cast<LevelScoreLayer*>(scene->getChildByTag(kTagLevelScore))) {
        // This close operation takes a touch event as well as a sender, so it is given that of a
        // finished tap.
        scores->onClose(nullptr, tessera::ui::kTouchEventEnded);
        return true;
    }
    if (auto* rate = dynamic_cast<RateLayer*>(scene->getChildByTag(kTagRate))) {
        rate->onNo(nullptr);
        return true;
    }
    if (auto* help = dynamic_cast<HelpLayer*>(scene->getChildByTag(kTagHelp))) {
        help->onClose(nullptr);
        return true;
    }
    if (auto* shop = dynamic_cast<ShopLayer*>(scene->getChildByTag(kTagShop))) {
        shop->onClose(nullptr);
        return true;
    }
    return false;
}

void MainMenu::keyBackClicked()
{
    // With no dialog open it does nothing: the program ends only through its
    // own ways of quitting, which save first.
    closeFrontDialog();
}
