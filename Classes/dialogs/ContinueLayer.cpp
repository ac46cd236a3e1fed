/*
 * Builds the dialog that asks whether to start a new game or continue, and passes the choice to
 * its opener. init lays out the panel, the buttons and their captions, and onEnter journals the
 * first showing. The three button handlers all go through answer, which lets only the first tap
 * count. Closing also removes the dialog, while the other two handlers only notify the opener.
 */
#include "dialogs/ContinueLayer.h"

#include "actions/TSActionInterval.h"
#include "dialogs/DialogKit.h"
#include "director/TSDirector.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenu.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kName[] = "continue";

} // namespace

ContinueLayer* ContinueLayer::create(DialogOpener* opener)
{
    return DialogKit::make<ContinueLayer>([opener](ContinueLayer* dialog) { dialog->m_opener.set(opener); });
}

bool ContinueLayer::init()
{
    // Black at alpha 100 of 255 leaves what is behind at about 61 percent of its brightness.
    if (!TSLayerColor::initWithColor(tsColorRGBA8{0, 0, 0, 100}))
        return false;
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;

    TSSprite* panel = DialogKit::frameSprite("bg_rateandcontinue.png");
    const TSSize panelSize = panel->getContentSize();
    const float bw = panelSize.width;
    const float bh = panelSize.height;
    panel->setPosition(TSPoint(w / 2, h / 2 + 20.0f));
    addChild(panel, 0);
    TSLabelBMFont* question = DialogKit::textLabel("NewGameConfirm", "FontNamePanel");
    question->setAlignment(kTextHAlignmentCenter);
    question->setPosition(TSPoint(bw / 2, bh / 2 + 50.0f));
    panel->addChild(question, 0);

    TSMenuItemSprite* close = DialogKit::button("btn_close.png", "btn_close.png", this,
                                                static_cast<MenuHandlerSelector>(&ContinueLayer::onClose));
    // The button belongs to the menu and not to the panel, so the panel's top right corner is
    // worked out in layer coordinates, then moved in by 3 points.
    close->setPosition(TSPoint(w / 2 + bw / 2 - 3.0f, h / 2 + 20.0f + bh / 2 - 3.0f));

    // The captions belong to the dialog, so they stay still while the buttons wobble.
    const auto captioned = [this](MenuHandlerSelector handler, const char* key, const TSPoint& at) {
        TSMenuItemSprite* button = DialogKit::button("btn_common.png", "btn_common.png", this, handler);
        button->setPosition(at);
        button->setScale(0.6f);
        TSLabelBMFont* caption = DialogKit::textLabel(key, "FontNameBtn");
        // Order 1 draws the caption above its button, whose menu is added later at order 0.
        addChild(caption, 1);
        DialogKit::fitOnFace(caption, button, DialogKit::kPillButton, 0.8f);
        return button;
    };
    // With h = 480 the panel's centre is at y = 260, this button at 250 and the one below it at
    // 205.
    const TSPoint newGameAt(w / 2, h / 2 + 20.0f - 10.0f);
    TSMenuItemSprite* newGame =
        captioned(static_cast<MenuHandlerSelector>(&ContinueLayer::onNewGame), "NewGame", newGameAt);
    TSMenuItemSprite* resume = captioned(static_cast<MenuHandlerSelector>(&ContinueLayer::onContinue),
                                         "ContinueGame", TSPoint(w / 2, newGameAt.y - 45.0f));

    m_menu = TSMenu::create(close, newGame, resume, nullptr);
    // With the menu at the origin, the item positions computed above count as layer coordinates.
    m_menu->setPosition(PointZero);
    addChild(m_menu, 0);

    panel->runAction(DialogKit::wobble(1.0f, 1.0f));
    m_menu->runAction(DialogKit::wobble(1.0f, 1.0f));
    return true;
}

void ContinueLayer::onEnter()
{
    TSLayerColor::onEnter();
    // A node can enter the stage more than once; the flag keeps the journal to one entry per
    // dialog.
    if (m_shown)
        return;
    m_shown = true;
    DialogKit::journalShown(kName, m_menu);
}

bool ContinueLayer::answer()
{
    // One answer: a second tap before the dialog is gone does nothing.
    if (m_answered)
        return false;
    m_answered = true;
    m_menu->setTouchEnabled(false);
    DialogKit::journalClosed(kName);
    return true;
}

// A null sender closes the dialog without the click sound.
void ContinueLayer::onClose(TSObject* sender)
{
    if (!answer())
        return;
    // The music switch, not the sounds switch, decides the close button's click.
    if (sender && VariableBank::sharedVariableBank()->getIsPlayMusic())
        PlatformBridge::playEffect("button_click");
    if (DialogOpener* opener = m_opener.get())
        opener->dialogResume(this);
    // This comes last because removal may release the final reference to the dialog, after which
    // no member may be used.
    removeFromParentAndCleanup(true);
}

void ContinueLayer::onNewGame(TSObject*)
{
    if (!answer())
        return;
    PlatformBridge::playEffect("button_click");
    // The dialog stays in place here with its menu disabled by answer, so the buttons remain dead
    // unless the opener takes it away.
    if (DialogOpener* opener = m_opener.get())
        opener->dialogRestart();
}

void ContinueLayer::onContinue(TSObject*)
{
    if (!answer())
        return;
    PlatformBridge::playEffect("button_click");
    if (DialogOpener* opener = m_opener.get())
        opener->dialogContinue();
}
