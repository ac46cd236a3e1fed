// The play layer's construction and HUD, its life over the scene and under
// the dialogs, and the items.
#include "play/GamePlayLayer.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "TSEGLView.h"
#include "actions/TSActionEase.h"
#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"
#include "base/Journal.h"
#include "board/CoinSprite.h"
#include "board/ScoreSprite.h"
#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "dialogs/DialogKit.h"
#include "dialogs/GameOverLayer.h"
#include "dialogs/LoseLayer.h"
#include "dialogs/PauseLayer.h"
#include "dialogs/RateLayer.h"
#include "dialogs/ShopLayer.h"
#include "dialogs/WinLayer.h"
#include "director/TSDirector.h"
#include "draw/TSClippingNode.h"
#include "draw/TSDrawNode.h"
#include "input/TSTouchDispatcher.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenu.h"
#include "menus/TSMenuItem.h"
#include "particles/TSParticleBatchNode.h"
#include "particles/TSParticleSystemQuad.h"
#include "platform/TSCommon.h"
#include "scene/TSScene.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/GameUtilities.h"
#include "state/LocalizedStrings.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

// Makes the main menu's scene for the dialogs' way to the menu (setMenuScene).
TSScene* (*s_makeMenuScene)() = nullptr;

// Where the HUD bars start, above their resting place.
const float kSlideHeight = 150.0f;
// Seconds for the slide. slideHudIn gives all the bars and captions the same time, so the end of
// the target bar's slide stands for the end of the whole entrance.
const float kSlideTime = 0.3f;
// The parking place of the target-clear badge between levels.
const TSPoint kBadgeParking(1000.0f, 1000.0f);
// The resting size of the target-clear bubble and text. The light rests at scale 0 instead, as
// restTargetClear sets it.
const float kBadgeScale = 0.3f;
// The coin button's picture: the coin takes its left 25 points, the "+" its
// right 22, and the dark plate between them runs from 3 to 25 points up. The
// count keeps 1.5 points off all of them.
const float kCoinIconWidth = 25.0f;
const float kCoinPlusWidth = 22.0f;
const float kCoinPlateBottom = 3.0f;
const float kCoinPlateTop = 25.0f;
const float kCoinCountMargin = 1.5f;

// Same order as m_colorButtons, the handlers in buildHud and the index the onColor methods pass to
// chooseColor: green, red, blue, yellow, pink. Change the order in one place and a button would
// show or choose another colour.
const char* const kColorButtonFrames[] = {"green.png", "red.png", "blue.png", "yellow.png", "pink.png"};
const char* const kPraiseFrameNames[] = {"praise_good.png", "praise_perfect.png", "praise_excellent.png",
                                         "praise_impossible.png", "praise_ohmygod.png"};

TSSprite* frameSprite(const char* name)
{
    return DialogKit::frameSprite(name);
}

TSMenuItemSprite* button(const char* normal, const char* selected, TSObject* target, MenuHandlerSelector handler)
{
    return DialogKit::button(normal, selected, target, handler);
}

/** A label in the content font; without the font (logged) it shows nothing. */
TSLabelBMFont* contentLabel(const char* text)
{
    // The font's name is itself a localized string, so a language can bring a font with its own
    // glyphs.
    const char* font = VariableCell::sharedVariableCell()->getFntName(getLocalizedString("FontNameContent", ""));
    if (TSLabelBMFont* label = TSLabelBMFont::create(text, font))
        return label;
    // The callers use the result unchecked (position, scale, addChild), so a missing font yields
    // an empty label here rather than null.
    tsLog("play scene: no bitmap font %s", font);
    return TSLabelBMFont::create();
}

/** A number label of the digit image `image` ('.', '/', then the digits, 15 by 18 points each). */
TSLabelAtlas* numberLabel(const char* text, const char* image)
{
    const char* file = VariableCell::sharedVariableCell()->getPngName(image);
    // A character's tile is its code less that of '.': '/' is tile 1, '0' is tile 2 and '7' is
    // tile 9. The image has to keep its tiles in that order.
    TSLabelAtlas* label = TSLabelAtlas::create(text, file, 15, 18, '.');
    if (!label)
        tsLog("play scene: no digit image %s", file);
    // Null is passed on to the caller. buildHud turns it into a failed init, because the later
    // label updates use these labels unchecked.
    return label;
}

/** A number label centred on `bar`, as its child. */
TSLabelAtlas* barLabel(TSNode* bar, const char* text, const char* image)
{
    TSLabelAtlas* label = numberLabel(text, image);
    if (!label)
        return nullptr;
    const TSSize& size = bar->getContentSize();
    label->setPosition(TSPoint(size.width / 2, size.height / 2));
    label->setContentSize(size);
    label->setAnchorPoint(TSPoint(0.5f, 0.5f));
    // As a child the label moves with its bar, which is why slideHudIn and relayout handle the
    // bars but not their labels.
    bar->addChild(label, 0);
    return label;
}

std::string number(int value)
{
    return std::to_string(value);
}

} // namespace

// ---------------------------------------------------------------------------
// The layer in its scene

TSScene* GamePlayLayer::scene()
{
    // The scene is returned even when the layer could not be made. A caller that must know looks
    // for the child tagged kTagGamePlay, as startTestBoardGame does.
    TSScene* scene = ScreenFit::createScene();
    if (GamePlayLayer* layer = GamePlayLayer::create())
        scene->addChild(layer, 0, kTagGamePlay);
    return scene;
}

GamePlayLayer* GamePlayLayer::create()
{
    // Construction and init are separate so that a failure can be reported as null. The layer
    // joins the autorelease pool after init has succeeded, so a failed one is deleted directly.
    auto* layer = new GamePlayLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool GamePlayLayer::startTestBoardGame()
{
    // Set before the scene is made: init runs enterGame, which reads this type to choose between a
    // new game and a saved one.
    VariableBank::sharedVariableBank()->setFromType(kEnterNewGame);
    TSScene* scene = GamePlayLayer::scene();
    if (!scene->getChildByTag(kTagGamePlay))
        return false;
    TSDirector::sharedDirector()->runWithScene(scene);
    return true;
}

GamePlayLayer::GamePlayLayer()
{
    // Room for the largest case, every column and every cell of the board, so that filling these
    // lists in play does not have to allocate.
    m_poppedColumns.reserve(kBoardSize);
    m_groupIndices.reserve(kBoardSize * kBoardSize);
}

GamePlayLayer::~GamePlayLayer()
{
    // Gives back the retains that init took on the four arrays.
    TS_SAFE_RELEASE(m_selection);
    TS_SAFE_RELEASE(m_popOrder);
    TS_SAFE_RELEASE(m_probeGroup);
    TS_SAFE_RELEASE(m_poppedByColumn);
}

void GamePlayLayer::onEnter()
{
    // The base class enters first and leaves last: onExit mirrors this order, taking touches and
    // updates away before the base class shuts the layer down.
    TSLayer::onEnter();
    resumeGame();
}

void GamePlayLayer::onExit()
{
    pauseGame();
    TSLayer::onExit();
}

void GamePlayLayer::resumeGame()
{
    // Gives back exactly what pauseGame takes: the layer's touches, the per-frame update and the
    // HUD menu.
    TSDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 0, false);
    schedule(static_cast<ScheduleSelector>(&GamePlayLayer::update), 0.0f);
    if (auto* menu = dynamic_cast<TSMenu*>(getChildByTag(kTagHudMenu)))
        menu->setTouchEnabled(true);
}

void GamePlayLayer::pauseGame()
{
    // Stops the update, the board's touches and the HUD menu. Actions already running are not
    // stopped here, so a star in mid-move or a HUD slide goes on under a dialog.
    unschedule(static_cast<ScheduleSelector>(&GamePlayLayer::update));
    TSDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
    if (auto* menu = dynamic_cast<TSMenu*>(getChildByTag(kTagHudMenu)))
        menu->setTouchEnabled(false);
}

void GamePlayLayer::onPause(TSObject* sender)
{
    // A null sender marks a call from code, such as the back key, and stays silent. The item
    // handlers follow the same convention.
    if (sender)
        PlatformBridge::playEffect("button_click");
    // The game stops before the dialog goes up, so that no tap reaches the board beneath it.
    // dialogResume starts it again.
    pauseGame();
    openDialog("pause", PauseLayer::create(this), kTagPause);
}

void GamePlayLayer::showLoseLayer()
{
    openDialog("lose", LoseLayer::create(this), kTagLose);
}

void GamePlayLayer::showWinLayer(WinEnterType type)
{
    openDialog("win", WinLayer::create(type, this), kTagWin);
}

void GamePlayLayer::onCoinButton(TSObject*)
{
    PlatformBridge::playEffect("button_click");
    pauseGame();
    // With a null dialog openDialog does no more than write the journal entry. The shop is added
    // separately because it needs z-order 4, above the other dialogs at 3: it can open over the
    // no-coins dialog.
    openDialog("shop", nullptr, kTagShop);
    if (ShopLayer* shop = ShopLayer::create(kShopFromGame, this))
        if (getParent())
            getParent()->addChild(shop, 4, kTagShop);
}

void GamePlayLayer::dialogResume(TSNode*)
{
    resumeGame();
}

void GamePlayLayer::dialogNextLevel()
{
    nextLevel();
}

void GamePlayLayer::dialogReplay()
{
    replayLevel();
}

void GamePlayLayer::dialogRestart()
{
    startNewGame();
}

void GamePlayLayer::setMenuScene(TSScene* (*makeMenuScene)())
{
    // Handed in as a function, so that the play layer does not depend on the menu's class. Until
    // it is set, dialogMainMenu saves but leaves the scene as it is.
    s_makeMenuScene = makeMenuScene;
}

void GamePlayLayer::dialogMainMenu(MenuExit exit)
{
    if (exit == MenuExit::kSaveGame) {
        // Coins still on their way are credited first, so that the saved count includes them.
        creditPendingCoins();
        // The game holds the board and flying scores it saves, whatever the
        // save does (state/SavedGame.h): Continue builds the play scene from
        // them, and the menu's saves write them.
        saveGame();
        // Comes after saveGame, which needs the board. The sprites go first, then the array that
        // lists the cells.
        clearCellLayer();
        VariableCell::sharedVariableCell()->resetArrayCell();
    } else {
        // On the other ways out the bank alone is written, without the board.
        VariableBank::sharedVariableBank()->saveInfoToFile();
    }
    if (s_makeMenuScene)
        TSDirector::sharedDirector()->replaceScene(s_makeMenuScene());
}

void GamePlayLayer::dialogCoinsChanged()
{
    updateCoinsLabel();
}

void GamePlayLayer::dialogCoinsAnswered(NoCoinsEnterType forWhat, bool suffice)
{
    // Resumes before the item is pressed again. That press may find the coins short once more and
    // open a new no-coins dialog, which pauses the game; resuming afterwards would set the game
    // running under it.
    resumeGame();
    updateCoinsLabel();
    if (!suffice)
        return;
    // The item's own handler runs again with a null sender: no click sound, but the same checks,
    // the price included. For the bomb and the colour this arms the item, for the undo it takes
    // the step back.
    switch (forWhat) {
    case kNoCoinsBomb:
        onBombItem(nullptr);
        break;
    case kNoCoinsUndo:
        onUndoItem(nullptr);
        break;
    case kNoCoinsChangeColor:
        onChangeColorItem(nullptr);
        break;
    default: // the lose and win dialogs' offers are theirs
        break;
    }
}

void GamePlayLayer::keyBackClicked()
{
    // The front dialog closes as its own button would, silently: the
    // rating prompt or the shop (over the no-coins dialog or the game), then
    // the no-coins dialog (over the win and lose dialogs). With none open the
    // game pauses.
    TSNode* scene = getParent();
    // Asked from front to back, with a return after each hit, so one press closes one dialog. With
    // the shop over the no-coins dialog over the win dialog, the first press closes the shop, the
    // second the no-coins dialog and the third goes on to the next level. A missing child casts to
    // null and the search goes on.
    if (scene) {
        if (auto* rate = dynamic_cast<RateLayer*>(scene->getChildByTag(kTagRate))) {
            rate->onClose(nullptr);
            return;
        }
        if (auto* shop = dynamic_cast<ShopLayer*>(scene->getChildByTag(kTagShop))) {
            shop->onClose(nullptr);
            return;
        }
        if (auto* noCoin = dynamic_cast<NoCoinLayer*>(scene->getChildByTag(kTagNoCoin))) {
            noCoin->onClose(nullptr);
            return;
        }
        if (auto* pause = dynamic_cast<PauseLayer*>(scene->getChildByTag(kTagPause))) {
            pause->onResume(nullptr);
            return;
        }
        if (auto* win = dynamic_cast<WinLayer*>(scene->getChildByTag(kTagWin))) {
            win->onNext(nullptr);
            return;
        }
        if (auto* lose = dynamic_cast<LoseLayer*>(scene->getChildByTag(kTagLose))) {
            lose->onClose(nullptr);
            return;
        }
        if (auto* over = dynamic_cast<GameOverLayer*>(scene->getChildByTag(kTagGameOver))) {
            over->onMenu(nullptr);
            return;
        }
    }
    // Reached with no dialog open, or with the layer outside a scene, where openDialog adds
    // nothing. The null sender keeps the pause silent.
    onPause(nullptr);
}

void GamePlayLayer::keyMenuClicked() {}

void GamePlayLayer::tsTouchMoved(TSTouch*, TSEvent*) {}

void GamePlayLayer::openDialog(const char* name, TSNode* dialog, int tag)
{
    // Written before the check, so the journal has the entry even when there is no dialog or no
    // scene to add it to.
    Journal::sharedJournal()->write("game", "dialog", {{"name", name}});
    if (dialog && getParent())
        getParent()->addChild(dialog, 3, tag);
}

void GamePlayLayer::recordLevelEnd()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const int left = bank->getRoundyRemain();
    // The bonus the level earned: 2000 less 20 per square of the stars left, nothing from ten on.
    const int bonus = left < 10 ? 2000 - 20 * left * left : 0;
    // With 3 stars left the bonus recorded is 2000 - 20 * 9 = 1820, with 9 it is 2000 - 20 * 81 =
    // 380. At 10 the formula itself reaches 0, so the cut-off there leaves no jump.
    Journal::sharedJournal()->write("game", "level_end",
                                    {{"level", bank->getLevel()},
                                     {"score", bank->getScore()},
                                     {"bonus", bonus},
                                     {"left", left},
                                     {"coins", bank->getCoins()}});
}

// ---------------------------------------------------------------------------
// Construction

bool GamePlayLayer::init()
{
    if (!TSLayer::init())
        return false;
    // A dialog's credit saves the board with the state while a play scene
    // runs, and shows in the coin count at once.
    VariableBank::setRunningGameSaver(&GamePlayLayer::saveRunningGame);
    VariableBank::setCoinsListener(&GamePlayLayer::showRunningCoins);
    TSDirector* director = TSDirector::sharedDirector();
    const TSPoint origin = director->getVisibleOrigin();
    const TSSize size = director->getVisibleSize();
    m_frameHeight = static_cast<int>(size.height);

    // Everything below works on what buildHud makes: the labels, the bars' positions and the score
    // position in VariableCell. When it fails, create deletes the layer and returns null.
    if (!buildHud(origin, size))
        return false;
    updateLabels();

    // 50 points above the middle of the visible area. It has to be set before buildEffectSprites,
    // which places the praise sprites by it.
    m_centerPoint = TSPoint(origin.x + size.width / 2, origin.y + size.height / 2 + 50.0f);
    // The bars are still above their resting place: this is where the target bar comes to rest.
    m_targetClearPoint = TSPoint(m_targetBar->getPositionX(), m_targetBar->getPositionY() - kSlideHeight);

    // selectionLabelY reads the score position that buildHud has just stored, so this cannot move
    // above buildHud.
    m_selectionLabel->setPosition(TSPoint(origin.x + size.width / 2, selectionLabelY()));

    buildEffectSprites();

    // The arrays come autoreleased. The retain keeps them for the layer's life, and the destructor
    // gives it back.
    m_selection = TSArray::create();
    m_selection->retain();
    m_popOrder = TSArray::create();
    m_popOrder->retain();
    m_probeGroup = TSArray::create();
    m_probeGroup->retain();
    m_poppedByColumn = TSArray::create();
    m_poppedByColumn->retain();
    m_visited.fill(false);
    m_groupIndices.clear();
    // Stays false until onHudShown runs at the end of the bars' slide.
    m_hudReady = false;
    m_touchPoint = PointZero;

    // Each slide takes its goal from where the node stands now, so the bars must already be at
    // their raised places.
    slideHudIn();
    VariableBank::sharedVariableBank()->setIsPlayingGame(true);
    // Runs after the labels, effect sprites and arrays exist, because it may start a level or put
    // the badge and the stars-left label of a saved one back at once.
    enterGame();

    // The back key reaches the layer.
    setKeypadEnabled(true);
    PlatformBridge::sendAnalyticsScreen("GamePlayView");
    return true;
}

// Lays the HUD out from the pause button in the top right corner: the item bar, the picker, the
// coin button and the bars take their places from it directly or through one another, so moving it
// moves them too. Returns false when one of the four number labels cannot be made.
bool GamePlayLayer::buildHud(const TSPoint& origin, const TSSize& size)
{
    VariableBank* bank = VariableBank::sharedVariableBank();

    TSSprite* background = frameSprite("bg_beijing.png");
    // Anchored at its top left corner, so it hangs from the top edge and what does not fit is cut
    // off at the bottom.
    background->setAnchorPoint(TSPoint(0.0f, 1.0f));
    background->setPosition(TSPoint(0.0f, size.height));
    addChild(background, 0);
    m_background = background;

    // Holds the stars and also the flying scores, which settleRewards looks for among its
    // children. It stands at (0, 0), so a star's position can be used in this layer's coordinates
    // too, as throwBomb does.
    m_cellLayer = TSLayer::create();
    m_cellLayer->setPosition(PointZero);
    addChild(m_cellLayer, 0, kCellLayerTag);

    m_lightSprite = TSSprite::create();
    m_lightSprite->setPosition(TSPoint(size.width - 82.0f, size.height - 151.0f));
    addChild(m_lightSprite, 6);

    m_selectionLabel = contentLabel("");
    addChild(m_selectionLabel, 2);

    TSMenuItemSprite* pause =
        button("btn_pause.png", "btn_pause.png", this, static_cast<MenuHandlerSelector>(&GamePlayLayer::onPause));
    const TSSize pauseSize = pause->getContentSize();
    pause->setPosition(TSPoint(origin.x + size.width - pauseSize.width / 2 - 5.0f,
                               origin.y + size.height - pauseSize.height / 2 - 7.0f));

    TSSprite* itemBar = frameSprite("bg_item.png");
    const TSSize itemBarSize = itemBar->getContentSize();
    // The bar's right edge lies a whole pause-button width left of that button's centre, which
    // leaves a gap of half the button between the two.
    itemBar->setPosition(
        TSPoint(pause->getPositionX() - pauseSize.width - itemBarSize.width / 2, pause->getPositionY()));
    addChild(itemBar, 0);
    m_itemBar = itemBar;

    // The colour picker is drawn where the stencil is not: hidden with the stencil at (0, 0).
    TSClippingNode* picker = TSClippingNode::create();
    picker->setInverted(true);
    picker->setContentSize(TSSize(200.0f, 50.0f));
    picker->setAnchorPoint(PointZero);
    picker->setPosition(TSPoint(itemBar->getPositionX(), pause->getPositionY() - itemBarSize.height - 10.0f));
    m_pickerStencil = TSDrawNode::create();
    // A rectangle 400 points wide around the stencil's position. At x = 0 it covers -200 to 200
    // and hides the picker; at x = 400 it covers 200 to 600 and leaves the picker in sight. The
    // 400-point moves in onChangeColorItem and hideColorPicker depend on this width.
    const TSPoint stencilCorners[] = {TSPoint(-200.0f, -50.0f), TSPoint(200.0f, -50.0f), TSPoint(200.0f, 50.0f),
                                      TSPoint(-200.0f, 50.0f)};
    const tsColorRGBAF white = {1.0f, 1.0f, 1.0f, 1.0f};
    m_pickerStencil->drawPolygon(stencilCorners, 4, white, 1.0f, white);
    m_pickerStencil->setPosition(PointZero);
    picker->setStencil(m_pickerStencil);
    addChild(picker, 7);
    m_picker = picker;
    TSSprite* pickerBackground = frameSprite("bg_color.png");
    pickerBackground->setPosition(PointZero);
    picker->addChild(pickerBackground, 0);

    m_colorItem = button("item_color.png", "item_color.png", this,
                         static_cast<MenuHandlerSelector>(&GamePlayLayer::onChangeColorItem));
    // The colour item stands in the middle of the bar, with the bomb one bomb width to its right
    // and the undo one undo width to its left.
    m_colorItem->setPosition(TSPoint(itemBar->getPositionX(), itemBar->getPositionY() + 4.0f));
    m_bombItem = button("item_boom.png", "item_boom.png", this,
                        static_cast<MenuHandlerSelector>(&GamePlayLayer::onBombItem));
    m_bombItem->setPosition(
        TSPoint(m_colorItem->getPositionX() + m_bombItem->getContentSize().width, m_colorItem->getPositionY()));
    TSMenuItemSprite* undoItem = button("item_redo.png", "item_redo_on.png", this,
                                        static_cast<MenuHandlerSelector>(&GamePlayLayer::onUndoItem));
    undoItem->setPosition(
        TSPoint(m_colorItem->getPositionX() - undoItem->getContentSize().width, m_colorItem->getPositionY()));

    if (!bank->getIsToolUsed()) {
        // The item hint: a spark circling the item bar until an item is first used.
        if (TSParticleSystemQuad* hint = TSParticleSystemQuad::create("tooltail.plist")) {
            // A particle system in a batch node is drawn with the batch's texture, so the batch is
            // made from the hint's own.
            TSParticleBatchNode* batch = TSParticleBatchNode::createWithTexture(hint->getTexture(), 500);
            if (batch) {
                hint->setPosition(TSPoint(m_colorItem->getPositionX() - itemBarSize.width / 2 + 2.0f,
                                          m_colorItem->getPositionY() - itemBarSize.height / 2));
                batch->addChild(hint);
                // The tag is on the batch, not on the hint: markToolUsed removes both with it, and
                // relayout moves both.
                addChild(batch, 6, kItemHintTag);
                hint->runAction(createSwingAction(7.0f, itemBarSize.height, itemBarSize.width - 14.0f, true));
            }
        }
    }

    TSMenuItemSprite* coin = button("screenbtncoin.png", "screenbtncoin.png", this,
                                    static_cast<MenuHandlerSelector>(&GamePlayLayer::onCoinButton));
    const TSSize coinSize = coin->getContentSize();
    coin->setPosition(TSPoint(coinSize.width / 2, pause->getPositionY() + 3.0f));

    // The picker's colour buttons, around green at (0, 0).
    static const MenuHandlerSelector kColorHandlers[] = {
        static_cast<MenuHandlerSelector>(&GamePlayLayer::onColorGreen),
        static_cast<MenuHandlerSelector>(&GamePlayLayer::onColorRed),
        static_cast<MenuHandlerSelector>(&GamePlayLayer::onColorBlue),
        static_cast<MenuHandlerSelector>(&GamePlayLayer::onColorYellow),
        static_cast<MenuHandlerSelector>(&GamePlayLayer::onColorPink)};
    for (size_t i = 0; i < m_colorButtons.size(); ++i)
        m_colorButtons[i] = button(kColorButtonFrames[i], kColorButtonFrames[i], this, kColorHandlers[i]);
    TSMenuItemSprite* green = m_colorButtons[0];
    TSMenuItemSprite* red = m_colorButtons[1];
    TSMenuItemSprite* blue = m_colorButtons[2];
    TSMenuItemSprite* yellow = m_colorButtons[3];
    TSMenuItemSprite* pink = m_colorButtons[4];
    green->setPosition(PointZero);
    // Red and blue go to the left and yellow and pink to the right, so the row reads blue, red,
    // green, yellow, pink, unlike the order in the array.
    red->setPosition(TSPoint(green->getPositionX() - green->getContentSize().width - 7.0f, 0.0f));
    blue->setPosition(TSPoint(red->getPositionX() - red->getContentSize().width - 7.0f, 0.0f));
    yellow->setPosition(TSPoint(green->getPositionX() + yellow->getContentSize().width + 7.0f, 0.0f));
    pink->setPosition(TSPoint(yellow->getPositionX() + pink->getContentSize().width + 7.0f, 0.0f));
    for (TSMenuItemSprite* colorButton : m_colorButtons) {
        colorButton->setScale(0.8f);
        // Hidden until onChangeColorItem opens the picker. onColorPickerHidden hides them again
        // once it has slid shut.
        colorButton->setVisible(false);
    }

    // The argument list ends with nullptr. The tag is how pauseGame and resumeGame find this menu
    // to switch its touches.
    TSMenu* hudMenu = TSMenu::create(pause, coin, m_colorItem, m_bombItem, undoItem, nullptr);
    hudMenu->setPosition(PointZero);
    addChild(hudMenu, 7, kTagHudMenu);
    TSMenu* colorMenu = TSMenu::create(green, red, blue, yellow, pink, nullptr);
    colorMenu->setPosition(PointZero);
    // Inside the clipping node, so the colour buttons appear and vanish with the sliding stencil.
    picker->addChild(colorMenu, 0);

    m_coinsLabel = numberLabel(coinCountText(bank->getCoins()).c_str(), "number1");
    if (!m_coinsLabel)
        return false;
    m_coinsLabel->setAnchorPoint(TSPoint(0.5f, 0.5f));
    // A child of the coin button, which updateCoinsLabel finds through getParent to fit the count
    // onto the plate.
    coin->addChild(m_coinsLabel, 0);

    // The bars start 150 points above their resting place and slide in.
    m_targetBar = frameSprite("screennumbg3.png");
    const TSSize targetBarSize = m_targetBar->getContentSize();
    // The stage and score bars and the captions take their height from this bar, so the added
    // kSlideHeight raises them as well.
    m_targetBar->setPosition(TSPoint(origin.x + size.width - targetBarSize.width / 2 - 3.0f,
                                     pause->getPositionY() - pauseSize.height - 1.0f + kSlideHeight));
    addChild(m_targetBar, 5);
    // The text is a placeholder, as in the other bars: updateLabels writes the real numbers as
    // soon as buildHud returns.
    m_targetLabel = barLabel(m_targetBar, "1000", "number1");

    // A caption stands left of its bar.
    auto caption = [this](const char* key, TSSprite* bar) {
        // The localized string is the name of a picture, not a text to draw, so each language can
        // show its own caption image.
        TSSprite* sprite = frameSprite(getLocalizedString(key, ""));
        sprite->setPosition(TSPoint(bar->getPositionX() - bar->getContentSize().width / 2 -
                                        sprite->getContentSize().width / 2 - 5.0f,
                                    bar->getPositionY()));
        addChild(sprite, 1);
        return sprite;
    };
    m_targetCaption = caption("GameTargetScore", m_targetBar);

    m_stageBar = frameSprite("screennumbg2.png");
    m_stageBar->setPosition(TSPoint(origin.x + size.width / 2 - 50.0f, m_targetBar->getPositionY()));
    addChild(m_stageBar, 0);
    m_stageLabel = barLabel(m_stageBar, "1", "number1");
    m_stageCaption = caption("GameStage", m_stageBar);

    m_scoreBar = frameSprite("screennumbg3.png");
    m_scoreBar->setPosition(TSPoint(origin.x + size.width / 2, m_targetBar->getPositionY() - 25.0f));
    addChild(m_scoreBar, 6);
    m_scoreLabel = barLabel(m_scoreBar, "0", "number2");
    m_scoreCaption = caption("GameScore", m_scoreBar);
    if (!m_targetLabel || !m_stageLabel || !m_scoreLabel)
        return false;

    // Where flying scores and coins head for: the score bar at rest and the coin button.
    VariableCell* board = VariableCell::sharedVariableCell();
    // The bar is still raised at this point, hence the subtraction. The coin button does not
    // slide, so its position on the next line is used as it stands, 10 points in from the button's
    // left edge.
    board->setScorePosition(TSPoint(m_scoreBar->getPositionX(), m_scoreBar->getPositionY() - kSlideHeight));
    board->setCoinPosition(TSPoint(coin->getPositionX() - coinSize.width / 2 + 10.0f, coin->getPositionY()));

    m_bonusLabel = contentLabel("");
    // Between the stars-left label and the dialogs' lower edge: wholly hidden
    // under a dialog, never half.
    m_bonusLabel->setPosition(TSPoint(160.0f, 175.0f));
    m_bonusLabel->setScale(1.2f);
    // Invisible through opacity rather than setVisible. enterGame sets this label and
    // m_remainLabel to 255 when a saved game had already reached the end of its level.
    m_bonusLabel->setOpacity(0);
    addChild(m_bonusLabel, 3);
    m_remainLabel = contentLabel("100");
    m_remainLabel->setPosition(TSPoint(160.0f, 210.0f));
    m_remainLabel->setOpacity(0);
    m_remainLabel->setScale(1.5f);
    addChild(m_remainLabel, 3);

    m_stageBanner = contentLabel("");
    // Parked 160 points beyond the right edge, the same place to which updateLabels sends both
    // banners back.
    m_stageBanner->setPosition(TSPoint(origin.x + size.width + 160.0f, size.height / 2));
    m_stageBanner->setScale(1.6f);
    addChild(m_stageBanner, 0);
    m_targetBanner = contentLabel("");
    m_targetBanner->setPosition(TSPoint(m_stageBanner->getPositionX(), m_stageBanner->getPositionY() - 60.0f));
    m_targetBanner->setScale(1.0f);
    addChild(m_targetBanner, 0);
    return true;
}

float GamePlayLayer::selectionLabelY() const
{
    // Halfway between the board's top and the score bar on tall screens.
    const float scoreBarRestY = VariableCell::sharedVariableCell()->getScorePosition().y;
    // The label moves up on frames taller than 960 when more than 60 points are free above 380.
    // With the score bar resting at 460 it stands at (380 + 460) / 2 = 420; at 430 just 50 points
    // are free and it stays at 380.
    if (TSDirector::sharedDirector()->getOpenGLView()->getFrameSize().height > 960.0f &&
        scoreBarRestY - 380.0f > 60.0f)
        return (380.0f + scoreBarRestY) / 2;
    return 380.0f;
}

void GamePlayLayer::relayout(float rise)
{
    // From the top edge. The bars still sliding in go on to their new places.
    for (TSNode* node :
         {static_cast<TSNode*>(m_background), static_cast<TSNode*>(m_lightSprite), static_cast<TSNode*>(m_itemBar),
          static_cast<TSNode*>(m_picker), getChildByTag(kItemHintTag), getChildByTag(kTagHudMenu),
          getChildByTag(kBombFireTag), static_cast<TSNode*>(m_targetBar), static_cast<TSNode*>(m_targetCaption),
          static_cast<TSNode*>(m_stageBar), static_cast<TSNode*>(m_stageCaption), static_cast<TSNode*>(m_scoreBar),
          static_cast<TSNode*>(m_scoreCaption)})
        ScreenFit::raise(node, rise);
    // The stored goals rise with the HUD, or scores and coins would fly to where the bar and the
    // button used to be.
    VariableCell* board = VariableCell::sharedVariableCell();
    board->setScorePosition(board->getScorePosition() + TSPoint(0.0f, rise));
    board->setCoinPosition(board->getCoinPosition() + TSPoint(0.0f, rise));
    m_targetClearPoint.y += rise;
    // A cleared target's badge is set straight to rest at the raised point, as an action under way
    // would still be heading for the old one. Without a cleared target the badge is left where it
    // is.
    if (VariableBank::sharedVariableBank()->getIsTargetCleared())
        restTargetClear();

    // Around the middle.
    m_centerPoint.y += rise / 2;
    m_praiseOrigin.y += rise / 2;
    for (TSNode* node : {m_stageBanner, m_targetBanner})
        ScreenFit::raise(node, rise / 2);
    for (TSNode* node : {m_praiseBubble, m_praiseLight, m_praiseText, m_praiseSprite})
        ScreenFit::raise(node, rise / 2);
    // Must follow the raising of the score position above, from which selectionLabelY works out
    // the height.
    m_selectionLabel->setPositionY(selectionLabelY());
    // New stars fall in from above the top edge.
    m_frameHeight = static_cast<int>(TSDirector::sharedDirector()->getVisibleSize().height);
}

void GamePlayLayer::restTargetClear()
{
    for (TSSprite* sprite : {m_targetClearBubble, m_targetClearLight, m_targetClearText}) {
        // A running action would go on moving or scaling the sprite and undo the values set here.
        sprite->stopAllActions();
        sprite->setPosition(m_targetClearPoint);
        sprite->setScale(sprite == m_targetClearLight ? 0.0f : kBadgeScale);
    }
}

void GamePlayLayer::buildEffectSprites()
{
    const char* const badgeFrames[] = {"clear_popo.png", "clear_lighter.png", "clear_text.png"};
    TSSprite** badge[] = {&m_targetClearBubble, &m_targetClearLight, &m_targetClearText};
    // The two arrays run in parallel: the frame at an index goes into the member whose address
    // stands at the same index. The praise loop below uses the same three frames for its own
    // sprites.
    for (int i = 0; i < 3; ++i) {
        TSSprite* sprite = frameSprite(badgeFrames[i]);
        sprite->setPosition(kBadgeParking);
        sprite->setScale(kBadgeScale);
        addChild(sprite, 4);
        *badge[i] = sprite;
    }

    m_twinkleSprites[0] = TSSprite::create();
    m_twinkleSprites[1] = frameSprite("starlight.png");
    m_twinkleSprites[2] = frameSprite("starlight.png");
    for (size_t i = 0; i < m_twinkleSprites.size(); ++i) {
        m_twinkleSprites[i]->setVisible(false);
        if (i > 0)
            m_twinkleSprites[i]->setScale(2.0f);
        addChild(m_twinkleSprites[i], 4);
    }

    TSSprite** praise[] = {&m_praiseBubble, &m_praiseLight, &m_praiseText};
    for (int i = 0; i < 3; ++i) {
        TSSprite* sprite = frameSprite(badgeFrames[i]);
        // m_centerPoint lies 50 points above the middle of the screen, so taking 50 off puts these
        // in the middle itself.
        sprite->setPosition(TSPoint(m_centerPoint.x, m_centerPoint.y - 50.0f));
        sprite->setVisible(false);
        addChild(sprite, 4);
        *praise[i] = sprite;
    }
    // The praise picture starts 250 points left of the light. The point is kept as a member, so
    // relayout has to raise it along with the sprites.
    m_praiseOrigin = TSPoint(m_praiseLight->getPositionX() - 250.0f, m_praiseLight->getPositionY());
    m_praiseSprite = TSSprite::create();
    m_praiseSprite->setPosition(m_praiseOrigin);
    addChild(m_praiseSprite, 4);

    TSSpriteFrameCache* frames = TSSpriteFrameCache::sharedSpriteFrameCache();
    // Looked up once here, in the order of kPraiseFrameNames, so an index into m_praiseFrames
    // names the same picture as in that list.
    for (size_t i = 0; i < m_praiseFrames.size(); ++i)
        m_praiseFrames[i] = frames->spriteFrameByName(kPraiseFrameNames[i]);
}

void GamePlayLayer::slideHudIn()
{
    auto slide = [](TSNode* node) {
        // The goal is worked out when the action is made: a bar standing at y = 550 gets 550 - 150
        // = 400. Calling this twice for a node would send it lower than its resting place.
        return TSEaseOut::create(
            TSMoveTo::create(kSlideTime, TSPoint(node->getPositionX(), node->getPositionY() - kSlideHeight)),
            1.0f);
    };
    // The callback hangs on this one bar. The other slides start in the same call with the same
    // time, so one signal is enough.
    m_targetBar->runAction(TSSequence::create(
        slide(m_targetBar), TSCallFunc::create(this, static_cast<CallFuncSelector>(&GamePlayLayer::onHudShown))));
    for (TSNode* node : {static_cast<TSNode*>(m_targetCaption), static_cast<TSNode*>(m_scoreBar),
                         static_cast<TSNode*>(m_scoreCaption), static_cast<TSNode*>(m_stageBar),
                         static_cast<TSNode*>(m_stageCaption)})
        node->runAction(slide(node));
}

void GamePlayLayer::enterGame()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    switch (bank->getFromType()) {
    case kEnterNewGame:
        startNewGame();
        break;
    case kEnterContinue:
        // A game saved during a level's intro needs no board, so restoring is tried in the other
        // states alone. If it fails the level starts over, and the steps below, which show a
        // restored game, are skipped.
        if (bank->getGameState() != kGameStateIntro && !restoreSavedGame()) {
            restartUnsavedLevel();
            break;
        }
        if (bank->getGameState() == kGameStateIntro) {
            // The level's intro and board generation run again.
            bank->setIsLevelInited(false);
            clearCellLayer();
            break;
        }
        // The level had already been cleared when the game was saved, so the bonus and stars-left
        // labels are visible again, with the count written anew.
        if (bank->getIsHandledClear()) {
            m_bonusLabel->setOpacity(255);
            m_remainLabel->setOpacity(255);
            m_remainLabel->setString(formatLocalizedString("Remain", {bank->getRoundyRemain()}).c_str());
        }
        if (bank->isTargetScoreReached()) {
            // The badge as it rests after a target clear.
            m_targetClearBubble->setPosition(m_targetClearPoint);
            m_targetClearBubble->setScale(kBadgeScale);
            m_targetClearText->setPosition(m_targetClearPoint);
            m_targetClearText->setScale(kBadgeScale);
        }
        break;
    default:
        break;
    }
    // A saved game never resumes with an item armed, nor with a colour
    // chosen (saves of a picker put away used to keep it).
    disarmItems();
}

// ---------------------------------------------------------------------------
// HUD

void GamePlayLayer::updateLabels()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    m_stageLabel->setString(number(bank->getLevel()).c_str());
    m_targetLabel->setString(number(bank->getLevelTargetScore()).c_str());
    m_scoreLabel->setString(number(bank->getScore()).c_str());
    updateCoinsLabel();
    m_stageBanner->setString(formatLocalizedString("Stage", {bank->getLevel()}).c_str());
    m_targetBanner->setString(formatLocalizedString("Target", {bank->getLevelTargetScore()}).c_str());
    // The banners wait off-screen to the right for the intro.
    TSDirector* director = TSDirector::sharedDirector();
    // Matches the parking place in buildHud, but is worked out anew because the visible size may
    // have changed since then.
    const float parkedX = director->getVisibleOrigin().x + director->getVisibleSize().width + 160.0f;
    for (TSLabelBMFont* banner : {m_stageBanner, m_targetBanner}) {
        // A banner still in its intro would otherwise be carried on from the parking place.
        banner->stopAllActions();
        banner->setPositionX(parkedX);
    }
}

std::string GamePlayLayer::coinCountText(int coins)
{
    // Up to 99999 the count is written in full, and a negative count shows as 0.
    if (coins < 100000)
        return number(std::max(coins, 0));
    // Rounded down, never showing more than there is: 199K, 1.2M, 25M, 2.1B.
    struct Unit {
        long long size;
        char mark;
    };
    static const Unit kUnits[] = {{1000000000LL, 'B'}, {1000000LL, 'M'}, {1000LL, 'K'}};
    // Largest unit first, so the first one that fits is the right one: 25,900,000 is too small for
    // B and becomes 25M.
    for (const Unit& unit : kUnits) {
        if (coins < unit.size)
            continue;
        const long long whole = coins / unit.size;
        if (whole >= 10 || unit.mark == 'K')
            return std::to_string(whole) + unit.mark;
        // One decimal, cut rather than rounded: 1,250,000 leaves 250,000, and 250,000 * 10 /
        // 1,000,000 gives 2, so it reads 1.2M. The unit's long long size makes the product long
        // long too, which the remainder of a billion times ten needs.
        return std::to_string(whole) + "." + std::to_string(coins % unit.size * 10 / unit.size) + unit.mark;
    }
    return number(coins);
}

void GamePlayLayer::updateCoinsLabel()
{
    const std::string text = coinCountText(VariableBank::sharedVariableBank()->getCoins());
    // The text is set again when it has changed, but the fitting below runs on each call.
    if (text != m_coinsLabel->getString())
        m_coinsLabel->setString(text.c_str());
    // Between the coin and the "+" on the button's plate, drawn smaller the longer it is.
    TSNode* button = m_coinsLabel->getParent();
    if (!button)
        return;
    const TSSize size = button->getContentSize();
    // What the coin, the "+" and both margins leave: on a button 110 wide, 110 - 25 - 22 - 3 = 60.
    // A count 75 wide is then drawn at 60 / 75 = 0.8, and a narrower one than the room keeps scale
    // 1.
    const float room = size.width - kCoinIconWidth - kCoinPlusWidth - 2.0f * kCoinCountMargin;
    const float width = m_coinsLabel->getContentSize().width;
    m_coinsLabel->setScale(width > room ? room / width : 1.0f);
    // The middle of the plate, not of the button: with a width of 110 that is x = (25 + 110 - 22)
    // / 2 = 56.5 and y = (3 + 25) / 2 = 14. The label is anchored at its centre, so its scale does
    // not shift it.
    m_coinsLabel->setPosition(
        TSPoint((kCoinIconWidth + size.width - kCoinPlusWidth) / 2, (kCoinPlateBottom + kCoinPlateTop) / 2));
}

void GamePlayLayer::showRunningCoins()
{
    // Registered as the bank's listener, which has no layer to call, so the running one is looked
    // up; with none there is nothing to refresh.
    if (GamePlayLayer* play = running())
        play->updateCoinsLabel();
}

void GamePlayLayer::updateScoreAndCoinsLabels()
{
    m_scoreLabel->setString(number(VariableBank::sharedVariableBank()->getScore()).c_str());
    updateCoinsLabel();
}

void GamePlayLayer::clearCellLayer()
{
    // Takes the flying scores away along with the stars, so scores that should still count have to
    // be saved or settled before this is called.
    m_cellLayer->removeAllChildrenWithCleanup(true);
}

void GamePlayLayer::onHudShown()
{
    m_hudReady = true;
}

void GamePlayLayer::startNewGame()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    bank->setLevel(0);
    bank->setScore(0);
    // The prices follow these three counts, so clearing them brings the items back to 100, 200 and
    // 50 coins.
    bank->setBombTimes(0);
    bank->setChangeColorTimes(0);
    bank->setUndoTimes(0);
    // The new game's saves are known from any other game's.
    bank->drawGameIdentity();
    clearCellLayer();
    bank->setIsPlayingGame(true);
    nextLevel();
}

void GamePlayLayer::resetColorButtons()
{
    // Puts the unlit picture on all five buttons, so a caller need not know which one was lit.
    for (size_t i = 0; i < m_colorButtons.size(); ++i)
        m_colorButtons[i]->setNormalImage(frameSprite(kColorButtonFrames[i]));
}

void GamePlayLayer::unchooseColor()
{
    VariableBank::sharedVariableBank()->setColorTag(kCellNone);
    resetColorButtons();
}

void GamePlayLayer::disarmItems()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (bank->getIsBomb())
        cancelBombMode();
    // hideColorPicker also drops the chosen colour. The other branch covers a colour that is set
    // while the picker is not open.
    if (bank->getIsChangeColor())
        hideColorPicker();
    else
        unchooseColor();
}

// ---------------------------------------------------------------------------
// Items: each costs more the more often it was used in this game; too few
// coins open the no-coins dialog, which presses the button again once they
// suffice.

namespace {

/** `base` times the square of the uses so far plus one, saturated at the int range. */
int itemPrice(int base, int uses)
{
    // With base 100 the prices run 100, 400, 900. The sum is done in long long so that a price
    // beyond int can be capped: after 4999 uses 5000 * 5000 * 100 is 2.5 billion and becomes
    // INT_MAX. A negative count is taken as 0.
    const long long next = static_cast<long long>(std::max(uses, 0)) + 1;
    const long long price = next * next * base;
    return price > INT_MAX ? INT_MAX : static_cast<int>(price);
}

/** The last entry of a step list, removed; 0 for an empty list (a damaged save). */
int takeLastStep(std::vector<int>& steps)
{
    if (steps.empty())
        return 0;
    const int last = steps.back();
    steps.pop_back();
    return last;
}

} // namespace

int GamePlayLayer::bombPrice()
{
    return itemPrice(100, VariableBank::sharedVariableBank()->getBombTimes());
}

int GamePlayLayer::changeColorPrice()
{
    return itemPrice(200, VariableBank::sharedVariableBank()->getChangeColorTimes());
}

int GamePlayLayer::undoPrice()
{
    // The lowest base of the three: the first undo costs 50, the second 200, the third 450.
    // Undoing a step does not lower the count, so the price goes on rising.
    return itemPrice(50, VariableBank::sharedVariableBank()->getUndoTimes());
}

void GamePlayLayer::openNoCoinDialog(NoCoinsEnterType type, int price)
{
    pauseGame();
    // The whole price, not the part that is missing, set before the dialog is made. The game stays
    // paused until the dialog answers through dialogCoinsAnswered or dialogResume.
    VariableBank::sharedVariableBank()->setNotEnoughCoin(price);
    Journal::sharedJournal()->write(
        "game", "dialog",
        {{"name", "nocoin"}, {"needed", price}, {"coins", VariableBank::sharedVariableBank()->getCoins()}});
    if (NoCoinLayer* dialog = NoCoinLayer::create(type, this))
        if (getParent())
            getParent()->addChild(dialog, 3, kTagNoCoin);
}

void GamePlayLayer::recordItem(const char* name, int price)
{
    // Coins and score are read at the moment of the call. undoLastStep calls this last, so its
    // entry shows them after the price and the step's earnings have been taken.
    VariableBank* bank = VariableBank::sharedVariableBank();
    Journal::sharedJournal()->write(
        "game", "item",
        {{"name", name}, {"price", price}, {"coins", bank->getCoins()}, {"score", bank->getScore()}});
}

void GamePlayLayer::markToolUsed()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (bank->getIsToolUsed())
        return;
    // Set at the first press of an item, even one that then fails for lack of coins. buildHud
    // reads the flag and leaves the hint out from then on.
    bank->setIsToolUsed(true);
    if (getChildByTag(kItemHintTag))
        removeChildByTag(kItemHintTag, true);
}

bool GamePlayLayer::armItem(TSObject* sender, bool armed, void (GamePlayLayer::*disarm)(), int price,
                            NoCoinsEnterType shortOfCoins)
{
    // Returns true when the caller should arm its item. `disarm` serves twice: it switches the
    // item off, and comparing it tells which item was pressed, so the other one can be put away.
    // No coins are taken here; the price is just compared with the coins at hand.
    if (sender)
        PlatformBridge::playEffect("button_click");
    markToolUsed();
    VariableBank* bank = VariableBank::sharedVariableBank();
    // Arming one item disarms the other.
    if (disarm != &GamePlayLayer::hideColorPicker && bank->getIsChangeColor())
        hideColorPicker();
    if (disarm != &GamePlayLayer::cancelBombMode && bank->getIsBomb())
        cancelBombMode();
    // Once the level's end is being handled no item can be armed, though one that was armed has
    // been put away above.
    if (bank->getIsHandledClear())
        return false;
    // A second press switches the item off again. This comes before the price check, so putting an
    // item away does not depend on the coins and opens no dialog.
    if (armed) {
        (this->*disarm)();
        return false;
    }
    if (bank->getCoins() < price) {
        openNoCoinDialog(shortOfCoins, price);
        return false;
    }
    return true;
}

void GamePlayLayer::onBombItem(TSObject* sender)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (!armItem(sender, bank->getIsBomb(), &GamePlayLayer::cancelBombMode, bombPrice(), kNoCoinsBomb))
        return;
    bank->setIsBomb(true);
    m_bombItem->setNormalImage(frameSprite("item_boom_on.png"));
    if (TSParticleSystemQuad* fire = TSParticleSystemQuad::create("bombfire.plist")) {
        // Free particles stay where they were emitted, so the flame leaves a trail when throwBomb
        // moves it.
        fire->setPositionType(kParticlePositionTypeFree);
        fire->setAutoRemoveOnFinish(true);
        fire->setPosition(m_bombItem->getPosition());
        fire->setRotation(180.0f);
        // The tag lets throwBomb send the flame off, cancelBombMode remove it and relayout raise
        // it. Z-order 8 puts it in front of the HUD menu at 7.
        addChild(fire, 8, kBombFireTag);
    }
}

void GamePlayLayer::onChangeColorItem(TSObject* sender)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (!armItem(sender, bank->getIsChangeColor(), &GamePlayLayer::hideColorPicker, changeColorPrice(),
                 kNoCoinsChangeColor))
        return;
    m_colorItem->setNormalImage(frameSprite("item_color_on.png"));
    bank->setIsChangeColor(true);
    for (TSMenuItemSprite* colorButton : m_colorButtons)
        colorButton->setVisible(true);
    // Also drops a closing slide still under way together with its callback, onColorPickerHidden,
    // which would otherwise hide the buttons just made visible.
    m_pickerStencil->stopAllActions();
    m_pickerStencil->setPosition(PointZero);
    // The stencil moves right, so the picker comes into view from its left end within a second.
    m_pickerStencil->runAction(TSMoveBy::create(1.0f, TSPoint(400.0f, 0.0f)));
}

void GamePlayLayer::onUndoItem(TSObject* sender)
{
    if (sender)
        PlatformBridge::playEffect("button_click");
    markToolUsed();
    VariableBank* bank = VariableBank::sharedVariableBank();
    // Both items are put away even if the undo itself is then refused, so an undo press ends any
    // armed item.
    if (bank->getIsBomb())
        cancelBombMode();
    if (bank->getIsChangeColor())
        hideColorPicker();
    // While stars still burst or move the last step is not whole yet: the
    // undo waits for them. What the step earns and is still on its way
    // arrives at once, to be taken back exactly.
    if (bank->getSteps() <= 0 || bank->getIsHandledClear() || bank->getGameState() != kGameStatePlaying ||
        !areStarsAtRest() || !boardHoldsLastStep())
        return;
    // Before the coins are compared with the price, so coins still on their way count towards it.
    settleRewards();
    const int price = undoPrice();
    if (bank->getCoins() < price)
        openNoCoinDialog(kNoCoinsUndo, price);
    else
        undoLastStep(price);
}

void GamePlayLayer::chooseColor(CellType colour, size_t index)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    // The buttons stay in sight while the picker slides away: put away, it chooses nothing.
    if (!bank->getIsChangeColor())
        return;
    PlatformBridge::playEffect("button_click");
    // Clears the lit picture of an earlier choice, so at most one button is lit.
    resetColorButtons();
    // Tapping the chosen colour again takes the choice back, with the picker still open.
    if (bank->getColorTag() == colour) {
        bank->setColorTag(kCellNone);
        return;
    }
    bank->setColorTag(colour);
    static const char* const kChosenFrames[] = {"green_on.png", "red_on.png", "blue_on.png", "yellow_on.png",
                                                "pink_on.png"};
    // `index` must be the button's place in m_colorButtons, as kChosenFrames runs in the same
    // order.
    m_colorButtons[index]->setNormalImage(frameSprite(kChosenFrames[index]));
}

void GamePlayLayer::onColorGreen(TSObject*)
{
    chooseColor(kCellGreen, 0);
}

void GamePlayLayer::onColorRed(TSObject*)
{
    chooseColor(kCellRed, 1);
}

void GamePlayLayer::onColorBlue(TSObject*)
{
    chooseColor(kCellBlue, 2);
}

void GamePlayLayer::onColorYellow(TSObject*)
{
    chooseColor(kCellYellow, 3);
}

void GamePlayLayer::onColorPink(TSObject*)
{
    chooseColor(kCellPink, 4);
}

bool GamePlayLayer::areStarsAtRest()
{
    if (TSArray* all = cells()) {
        for (TSObject* object : *all) {
            auto* cell = static_cast<CellSprite*>(object);
            // A popped or bombed star off the board waits only for an undo.
            const bool gone = cell->getIsDispearing() && !cell->getParent();
            // A star is at rest when it is marked static and has no action running. Both are
            // asked, since a thrown bomb, for one, puts an action on its target star before
            // anything else about it changes.
            if (!gone && (!cell->getIsStatic() || cell->getNumberOfRunningActions() > 0))
                return false;
        }
    }
    return true;
}

void GamePlayLayer::settleRewards()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    settlePraise();
    creditPendingCoins();
    // Collected first and removed afterwards, because removing a child while walking the child
    // list would change the list under the loop.
    std::vector<ScoreSprite*> flying;
    if (TSArray* children = m_cellLayer->getChildren())
        for (TSObject* child : *children)
            if (auto* score = dynamic_cast<ScoreSprite*>(child))
                flying.push_back(score);
    for (ScoreSprite* score : flying) {
        bank->addScoreWillAdd(score->getScore());
        score->removeFromParentAndCleanup(true);
    }
    // Points already waiting and those of the removed scores go in together: 30 waiting and two
    // flying scores of 20 and 50 add 100. Setting the waiting sum to 0 afterwards keeps it from
    // being added a second time.
    bank->addScore(bank->getScoreWillAdd());
    bank->setScoreWillAdd(0);
    updateScoreAndCoinsLabels();
}

void GamePlayLayer::undoLastStep(int price)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    PlatformBridge::playEffect("undo");
    // The selection and the group indices describe the board as it is before the stars go back, so
    // they are dropped first.
    clearSelection();
    m_groupIndices.clear();
    clearStepShow();
    // Each star reads the history of the current step, so the count drops after.
    if (TSArray* all = cells())
        for (TSObject* object : *all)
            static_cast<CellSprite*>(object)->restoreStep();
    // Makes the next undo dearer. This one still costs `price`, which onUndoItem worked out
    // beforehand.
    bank->addUndoTimes();
    bank->addUndoTimesAll();
    bank->setSteps(bank->getSteps() - 1);

    // Never below 0: the undo's price, then what the step earned as far as it reaches.
    const int paid = -bank->changeCoins(-std::min(price, std::max(bank->getCoins(), 0)), "undo");
    // What the level counted of the step's coins (less at the ceiling) goes back with them.
    const int earned = std::min(std::max(takeLastStep(bank->coinsStepsLevel()), 0), bank->getCoinsLevel());
    // With 60 coins, a price of 50 and a step that earned 30, the price takes 50 and just the
    // remaining 10 of the 30 are taken back. The level's count then drops by those 10, the amount
    // really taken.
    const int takenBack = -bank->changeCoins(-std::min(earned, std::max(bank->getCoins(), 0)), "undo_step");
    bank->setCoinsLevel(bank->getCoinsLevel() - takenBack);
    // The price and the coins taken back are shown as one sum.
    if (paid + takenBack > 0)
        showCoinsSpent(paid + takenBack);

    // Never below 0, whatever the saved step lists say.
    const int points = std::clamp(takeLastStep(bank->scoreStepsLevel()), 0, std::max(bank->getScore(), 0));
    bank->addScore(-points);
    // The level's score loses the same points as the total and is held at 0 separately, since the
    // clamp above looks at the total alone.
    bank->setScoreLevel(std::max(bank->getScoreLevel() - points, 0));
    updateScoreAndCoinsLabels();
    recordItem("undo", price);

    // The undo can take the score back under the target. The cleared mark and the badge then go,
    // so that they match the score again.
    if (bank->getScore() < bank->getLevelTargetScore()) {
        bank->setIsTargetCleared(false);
        parkTargetClear();
    }
}

bool GamePlayLayer::boardHoldsLastStep() const
{
    // Files that disagree (a board saved with another state) may count a
    // step that no star's history holds: undoing it would change nothing.
    const int step = VariableBank::sharedVariableBank()->getSteps();
    // One star that holds the step is enough. The step asked for is the current count, so this has
    // to run before undoLastStep lowers it.
    if (TSArray* all = cells())
        for (TSObject* object : *all)
            if (static_cast<CellSprite*>(object)->holdsStep(step))
                return true;
    return false;
}

void GamePlayLayer::cancelBombMode()
{
    // Switches the flag, the button picture and the flame together. It serves both a bomb put away
    // unused and one that has landed.
    VariableBank::sharedVariableBank()->setIsBomb(false);
    m_bombItem->setNormalImage(frameSprite("item_boom.png"));
    if (getChildByTag(kBombFireTag))
        removeChildByTag(kBombFireTag, true);
}

void GamePlayLayer::hideColorPicker()
{
    m_colorItem->setNormalImage(frameSprite("item_color.png"));
    VariableBank::sharedVariableBank()->setIsChangeColor(false);
    // Whichever way the picker is put away, its colour goes with it: nothing
    // stays armed out of sight to be charged at the next tap.
    unchooseColor();
    // Ends an opening slide, which would otherwise pull the stencil the other way at the same
    // time.
    m_pickerStencil->stopAllActions();
    m_pickerStencil->setPosition(TSPoint(400.0f, 0.0f));
    // From 400 back to 0 the stencil covers the picker again. The buttons stay visible until the
    // callback, so that they slide out of sight with the picker instead of vanishing at once.
    m_pickerStencil->runAction(TSSequence::create(
        TSMoveBy::create(1.0f, TSPoint(-400.0f, 0.0f)),
        TSCallFunc::create(this, static_cast<CallFuncSelector>(&GamePlayLayer::onColorPickerHidden))));
}

void GamePlayLayer::onColorPickerHidden()
{
    for (TSMenuItemSprite* colorButton : m_colorButtons)
        colorButton->setVisible(false);
}

void GamePlayLayer::throwBomb(CellSprite* cell)
{
    const TSPoint target = cell->getPosition();
    if (TSNode* fire = getChildByTag(kBombFireTag)) {
        float angle = getAngleBetweenPoints(m_bombItem->getPosition(), target);
        // Angles beyond 200 are cut to 200 before the flame is turned; its flight to the target is
        // not affected.
        if (angle > 200.0f)
            angle = 200.0f;
        fire->setRotation(angle);
        fire->runAction(TSMoveTo::create(0.3f, target));
    }
    // Waits the same 0.3 s as the flame's flight, so the blast comes as it arrives. The action
    // runs on the star itself, which hands it to onBombLanded as the node and makes areStarsAtRest
    // false, so an undo is refused in the meantime.
    cell->runAction(TSSequence::create(
        TSDelayTime::create(0.3f),
        TSCallFuncN::create(this, static_cast<CallFuncNSelector>(&GamePlayLayer::onBombLanded))));
}

void GamePlayLayer::onBombLanded(TSNode* node)
{
    // The cast holds because throwBomb runs this callback on a CellSprite.
    auto* cell = static_cast<CellSprite*>(node);
    cancelBombMode();
    PlatformBridge::playEffect("bomb");
    cell->playPopEffect();
    if (TSParticleSystemQuad* smoke = TSParticleSystemQuad::create("bombedfire.plist")) {
        smoke->setPositionType(kParticlePositionTypeFree);
        smoke->setAutoRemoveOnFinish(true);
        smoke->setPosition(cell->getPosition());
        // Added to the play layer rather than to the star, so the smoke can burn out after the
        // star has left the board. It removes itself when finished.
        addChild(smoke, 8);
    }
}
