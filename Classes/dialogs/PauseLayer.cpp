/*
 * Offers five buttons over the halted game and passes the player's decision to the opener. Resume
 * and new game go through finish, which switches the menu off, then closeThen, whose fly-off ends
 * in a callback that tells the opener and removes the dialog. The way to the main menu calls the
 * opener at once, without the fly-off. The music and sound switches change their setting and
 * picture in place and leave the dialog open.
 */
#include "dialogs/PauseLayer.h"

#include "actions/TSActionInterval.h"
#include "audio/SimpleAudioEngine.h"
#include "board/VariableCell.h"
#include "dialogs/DialogKit.h"
#include "director/TSDirector.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenu.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/GameTypes.h"
#include "state/VariableBank.h"

using namespace tessera;
using TesseraAudio::SimpleAudioEngine;

namespace {

const char kName[] = "pause";
const char kSheet[] = "pausescreen";

// build and onMusic both take the picture from here, so the switch looks the same when first shown
// as after a toggle.
const char* musicFrame(bool on)
{
    return on ? "btn_pmusic.png" : "btn_pmusic_off.png";
}

const char* soundFrame(bool on)
{
    return on ? "btn_psound.png" : "btn_psound_off.png";
}

} // namespace

PauseLayer* PauseLayer::create(DialogOpener* opener)
{
    return DialogKit::make<PauseLayer>([opener](PauseLayer* dialog) { dialog->m_opener.set(opener); });
}

PauseLayer::~PauseLayer()
{
    DialogKit::forgetSheet(kSheet);
}

bool PauseLayer::init()
{
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    VariableBank* bank = VariableBank::sharedVariableBank();
    // A record counts from the moment of pausing, even if the player then starts a new game: a
    // score of 1200 against a best of 1000 stores 1200.
    if (bank->getScore() > bank->getHighestScore())
        bank->setHighestScore(bank->getScore());
    DialogKit::addSheet(kSheet);
    build();
    DialogKit::offerInterstitial(100);
    return true;
}

void PauseLayer::build()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;

    TSSprite* panel = DialogKit::frameSprite("pop_bg.png");
    const TSSize panelSize = panel->getContentSize();
    panel->setPosition(TSPoint(w / 2, h / 2 + 30.0f));
    panel->setScaleX(1.0f);
    panel->setScaleY(0.8f);
    addChild(panel, 0);

    TSSprite* plate = DialogKit::frameSprite("pop_title.png");
    plate->setPosition(TSPoint(panelSize.width / 2, panelSize.height + 2.0f));
    // The plate is a child of the panel and shrinks with it; 1.3 times the panel's 0.8 gives 1.04,
    // so the ribbon keeps nearly its own height.
    plate->setScaleX(1.0f);
    plate->setScaleY(1.3f);
    panel->addChild(plate, 0);

    TSLabelBMFont* title = DialogKit::textLabel("Pause", "FontNameTitleGreen");
    plate->addChild(title, 0);
    DialogKit::fitOnFace(title, plate, DialogKit::kTitleRibbon, 1.0f);

    const float ny = h / 2 + 65.0f;
    TSMenuItemSprite* newGame = DialogKit::button("btn_newgame.png", "btn_newgame_on.png", this,
                                                  static_cast<MenuHandlerSelector>(&PauseLayer::onNewGame));
    const float nw = newGame->getContentSize().width;
    newGame->setPosition(TSPoint(w / 2, ny));
    TSMenuItemSprite* play = DialogKit::button("btn_play.png", "btn_play_on.png", this,
                                               static_cast<MenuHandlerSelector>(&PauseLayer::onResume));
    // The upper row is spaced by a button's width plus 20: with w 320 and nw 60 the centres are
    // 80, 160 and 240. The two switches below stand one width from the middle, at 100 and 220.
    play->setPosition(TSPoint(w / 2 - nw - 20.0f, ny));
    TSMenuItemSprite* menuButton = DialogKit::button("btn_menu.png", "btn_menu_on.png", this,
                                                     static_cast<MenuHandlerSelector>(&PauseLayer::onMenu));
    menuButton->setPosition(TSPoint(w / 2 + nw + 20.0f, ny));
    const char* music = musicFrame(bank->getIsPlayMusic());
    TSMenuItemSprite* musicSwitch =
        DialogKit::button(music, music, this, static_cast<MenuHandlerSelector>(&PauseLayer::onMusic));
    musicSwitch->setPosition(TSPoint(w / 2 - nw, ny - 75.0f));
    const char* sound = soundFrame(bank->getIsPlaySounds());
    TSMenuItemSprite* soundSwitch =
        DialogKit::button(sound, sound, this, static_cast<MenuHandlerSelector>(&PauseLayer::onSound));
    soundSwitch->setPosition(TSPoint(w / 2 + nw, ny - 75.0f));

    m_menu = TSMenu::create(newGame, play, menuButton, musicSwitch, soundSwitch, nullptr);
    m_menu->setPosition(PointZero);
    m_menu->setScale(1.0f);
    addChild(m_menu, 1);

    panel->runAction(DialogKit::wobble(1.0f, 0.8f));
    m_menu->runAction(DialogKit::wobble(1.0f, 1.0f));
}

// The journal line is written on the first entry only, so entering the same dialog again does not
// report it twice.
void PauseLayer::onEnter()
{
    TSLayerColor::onEnter();
    if (m_shown)
        return;
    m_shown = true;
    DialogKit::journalShown(kName, m_menu);
}

// Called before the fly-off or the opener, so that further taps on the menu do nothing while the
// choice is carried out.
void PauseLayer::finish()
{
    m_finished = true;
    m_menu->setEnabled(false);
    DialogKit::journalClosed(kName);
}

// Runs the given method on this dialog once it has flown off. That method has to remove the
// dialog, since nothing here does.
void PauseLayer::closeThen(CallFuncSelector next)
{
    const float h = TSDirector::sharedDirector()->getVisibleSize().height;
    runAction(TSSequence::create(DialogKit::flyOffUpwards(h), TSCallFunc::create(this, next)));
}

void PauseLayer::onResume(TSObject* sender)
{
    if (!takesButtons())
        return;
    if (sender)
        PlatformBridge::playEffect("button_click");
    finish();
    closeThen(static_cast<CallFuncSelector>(&PauseLayer::resumeAndClose));
}

// The entry type is stored before the opener is told, so it is already in place when dialogResume
// runs. Without an opener the dialog still goes.
void PauseLayer::resumeAndClose()
{
    VariableBank::sharedVariableBank()->setFromType(kEnterResume);
    if (DialogOpener* opener = m_opener.get())
        opener->dialogResume(this);
    removeFromParentAndCleanup(true);
}

void PauseLayer::onNewGame(TSObject*)
{
    if (!takesButtons())
        return;
    PlatformBridge::playEffect("button_click");
    finish();
    closeThen(static_cast<CallFuncSelector>(&PauseLayer::startNewGameAndClose));
}

void PauseLayer::startNewGameAndClose()
{
    VariableBank::sharedVariableBank()->setFromType(kEnterRestart);
    if (DialogOpener* opener = m_opener.get()) {
        // The restart comes before the resume, so the opener has begun the new game by the time it
        // is told to go on.
        opener->dialogRestart();
        opener->dialogResume(this);
    }
    removeFromParentAndCleanup(true);
}

void PauseLayer::onMenu(TSObject*)
{
    if (!takesButtons())
        return;
    PlatformBridge::playEffect("button_click");
    finish();
    if (DialogOpener* opener = m_opener.get())
        opener->dialogMainMenu(DialogOpener::MenuExit::kSaveGame);
}

void PauseLayer::onMusic(TSObject* sender)
{
    if (!takesButtons())
        return;
    PlatformBridge::playEffect("button_click");
    const bool on = DialogKit::toggleMusic();
    // The setting has already changed by now; a null sender, or one that is not a sprite item,
    // just leaves the picture as it was.
    if (auto* button = dynamic_cast<TSMenuItemSprite*>(sender))
        DialogKit::setButtonFrame(button, musicFrame(on));
}

void PauseLayer::onSound(TSObject* sender)
{
    if (!takesButtons())
        return;
    const bool on = DialogKit::toggleSounds();
    if (auto* button = dynamic_cast<TSMenuItemSprite*>(sender))
        DialogKit::setButtonFrame(button, soundFrame(on));
}
