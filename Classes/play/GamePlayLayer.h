#ifndef TESSERA_GAME_GAMEPLAYLAYER_H
#define TESSERA_GAME_GAMEPLAYLAYER_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "board/CellSprite.h"
#include "core/TSGeometry.h"
#include "dialogs/DialogOpener.h"
#include "dialogs/NoCoinLayer.h"
#include "dialogs/ScreenFit.h"
#include "dialogs/WinLayer.h"
#include "scene/TSLayer.h"
#include "state/GameTypes.h"
#include "state/SaveFiles.h"
#include "state/SavedGame.h"

namespace tessera {
class TSArray;
class TSClippingNode;
class TSDrawNode;
class TSLabelAtlas;
class TSLabelBMFont;
class TSMenuItemSprite;
class TSScene;
class TSSprite;
class TSSpriteFrame;
} // namespace tessera

/** The direction in which the group search reached a star; it does not look back that way. */
enum GroupSearchDirection {
    kFromNone = -1, // the tapped star: all four neighbours
    kToRight = 0,
    kToLeft = 1,
    kToDown = 2,
    kToUp = 3,
};

/**
 * The play scene: the HUD around the 10 by 10 board, the generation of a
 * level's board, taps that select a group of touching same-coloured stars
 * and pop it, the frame update that drives the intro, the falls and slides,
 * the level's end with its bonus, the count-up of score and coins, and the
 * effects that reward large pops.
 *
 * The layer is the child with tag kTagGamePlay of its scene; its stars are
 * CellSprite objects held in VariableCell's cell array and drawn in the
 * cell layer (its child with tag 11). Every value that survives a save
 * lives in VariableBank. Dialogs go over the layer after pauseGame and hand
 * back through DialogOpener. Main thread only.
 */
class GamePlayLayer : public tessera::TSLayer, public CellSpriteHost, public DialogOpener, public ScreenFit {
public:
    static constexpr int kCellLayerTag = 11;
    static constexpr int kItemHintTag = 50;
    /** The figure of the coins spent last, beside the coin count. */
    static constexpr int kCoinsSpentTag = 51;
    static constexpr int kBombFireTag = 98;
    /** The save files of the board and of the flying scores, in the writable folder. */
    static constexpr const char* kCellInfoFileName = SaveFiles::kBoardFileName;
    static constexpr const char* kScoresInfoFileName = SaveFiles::kFlyingScoresFileName;

    /** A new scene holding a new play layer (tag kTagGamePlay); just the scene when the layer cannot be built. */
    static tessera::TSScene* scene();
    /** Null when init fails. */
    static GamePlayLayer* create();

    /**
     * The test entry of the program: starts a new game at level 1 straight
     * in the play scene, as the start-up does in place of running the main
     * menu when a fixed board is given (--board). False when the scene
     * cannot be built.
     */
    static bool startTestBoardGame();
    /**
     * How the dialogs' way to the main menu makes the menu's scene (the
     * menu stands above the play scene and installs it); without one the
     * game is saved and the play scene stays.
     */
    static void setMenuScene(tessera::TSScene* (*makeMenuScene)());

    GamePlayLayer();
    ~GamePlayLayer() override;
    GamePlayLayer(const GamePlayLayer&) = delete;
    GamePlayLayer& operator=(const GamePlayLayer&) = delete;

    /** The frame step: intro, generation, play or the reopened level end. */
    void update(float dt) override;
    /** Builds the HUD and the empty cell layer, then starts or continues the game by VariableBank's fromType. */
    bool init() override;
    /** The engine's enter, then resumeGame. */
    void onEnter() override;
    /** pauseGame, then the engine's exit. */
    void onExit() override;
    /** The board tap; always claims the touch. */
    bool tsTouchBegan(tessera::TSTouch* touch, tessera::TSEvent* event) override;
    void tsTouchMoved(tessera::TSTouch* touch, tessera::TSEvent* event) override;
    /** Closes the front dialog over the layer, or opens the pause dialog. */
    void keyBackClicked() override;
    void keyMenuClicked() override;

    // Dialogs over the layer.
    /** Board taps, the frame update and the HUD menu on. */
    void resumeGame();
    /** Board taps, the frame update and the HUD menu off. */
    void pauseGame();
    /** The pause button (and the back key, with a null sender). */
    void onPause(tessera::TSObject* sender);
    void showLoseLayer();
    void showWinLayer(WinEnterType type);
    /** The coin button: the coin shop over the game. */
    void onCoinButton(tessera::TSObject* sender);

    // What the dialogs over the layer hand back.
    /** resumeGame. */
    void dialogResume(tessera::TSNode* dialog) override;
    void dialogNextLevel() override;
    void dialogReplay() override;
    void dialogRestart() override;
    /**
     * kSaveGame: the coins on their way counted, the board, the flying
     * scores and the state saved as one save to be continued (the game
     * holds the board and flying scores in memory whatever the save does:
     * Continue and the menu's saves take them from there), the cell layer
     * emptied and the board's cells let go; kSaveState: the state store
     * alone. Then the main menu's scene replaces the play scene.
     */
    void dialogMainMenu(MenuExit exit) override;
    /** updateCoinsLabel. */
    void dialogCoinsChanged() override;
    /** Play resumes; the refused item is carried out when the coins now pay for it. */
    void dialogCoinsAnswered(NoCoinsEnterType forWhat, bool suffice) override;
    tessera::TSNode* openerNode() override { return this; }

    // Level flow.
    /** Level 0, score 0, item counters 0, an empty board, then the next level (level 1). */
    void startNewGame();
    void nextLevel();
    /** The current level again with the same stars; its points and coins are taken back. */
    void replayLevel();
    /** A continued level whose board cannot be restored starts again on a new board (score as the level began). */
    void restartUnsavedLevel();
    /** One row of the board's fall-in, about 0.1 s after the last. */
    void generateRow(float dt);
    /** Whether a group of two or more static stars of one colour is left; false for no stars. */
    bool hasGroupLeft(int cellCount);
    /**
     * The colour of a new star drawn from `colours` colours beside the
     * colour `reference` of its neighbours: up to level 5 a draw that
     * differs is often drawn again (80 % at level 1, never at level 5); from
     * level 6 a draw that matches is replaced, with the chance `bias`, by one
     * of the other colours.
     */
    CellType pickCellType(int colours, CellType reference, float bias);
    /** All 100 stars are in the array and at rest. */
    bool isBoardSettled();
    void onIntroFinished();

    // HUD.
    void updateLabels();
    /** The coin count on the coin button shows the coins, fitted between its coin and its "+". */
    void updateCoinsLabel();
    /** The coin count's text: up to 99999 in full, then rounded down to 199K, 1.2M, 25M, 2.1B. */
    static std::string coinCountText(int coins);
    /** The running play scene's coin count shows the coins (VariableBank's coins listener). */
    static void showRunningCoins();
    void updateScoreAndCoinsLabels();
    /** Removes every star and flying score from the cell layer. */
    void clearCellLayer();
    void onHudShown();
    void blinkTargetLabel();
    void shrinkTargetClear();
    /** Unselects the stars of the selection and empties it. */
    void clearSelection();
    void resetColorButtons();
    /** No colour chosen: the colour buttons plain again. */
    void unchooseColor();
    /** The bomb disarmed, the picker put away if it shows, no colour chosen. */
    void disarmItems();

    // Items: the buttons and their modes.
    void onChangeColorItem(tessera::TSObject* sender);
    void onBombItem(tessera::TSObject* sender);
    void onUndoItem(tessera::TSObject* sender);
    void onColorGreen(tessera::TSObject* sender);
    void onColorRed(tessera::TSObject* sender);
    void onColorBlue(tessera::TSObject* sender);
    void onColorYellow(tessera::TSObject* sender);
    void onColorPink(tessera::TSObject* sender);
    void cancelBombMode();
    /** The picker slides away and its colour is unchosen. */
    void hideColorPicker();
    void onColorPickerHidden();
    /** The first press of any item button hides the item hint for good. */
    void markToolUsed();
    /** The bomb's flight to a star, which bursts when it lands. */
    void throwBomb(CellSprite* cell);
    void onBombLanded(tessera::TSNode* cell);
    /**
     * Takes back the level's last step, the undo's `price` paid: the stars go
     * back to where and what they were, the step's points and the coins it
     * earned (as far as the coins reach) are taken back, the score never
     * below 0.
     */
    void undoLastStep(int price);
    /** Whether some star's history holds the level's last step, so that an undo has something to take back. */
    bool boardHoldsLastStep() const;
    /** What the next bomb, colour change and undo cost, by how often each was used in this game. */
    static int bombPrice();
    static int changeColorPrice();
    static int undoPrice();
    /** No star bursts, falls, slides or grows. */
    bool areStarsAtRest();
    /**
     * Points and coins still on their way arrive at once: a praise still to
     * come pays its coins, flying coins and scores land, and what still
     * counts up is added.
     */
    void settleRewards();
    /** A praise waiting for its turn pays its coins at once, without its show. */
    void settlePraise();

    // Effects.
    void pulseBonusLabel() override;
    void onPraiseFinished();
    /** A praise under way ends at once, off the screen. */
    void stopPraise();
    /** What the last step put on screen goes (its count and points, big score, praise, twinkles): an undo. */
    void clearStepShow();
    void emitPraiseParticles(float dt);
    /** `count` coins of `coinsEach` fly from the middle of the board to the coin button. */
    void flyCoins(int count, int coinsEach);
    void onCoinArrived(tessera::TSNode* coin);
    /** "-amount" floats beside the coin count; spent again while it still shows plainly, the figure adds up. */
    void showCoinsSpent(int amount);
    void removeNode(tessera::TSNode* node);
    void showTwinkles(tessera::TSPoint at);
    void hideTwinkles();

    // The game in progress, saved beside the state store (GamePlayLayerSave.cpp).
    /**
     * The save of the game in progress: the coins still flying become coins
     * still to add, then the board, the flying scores and the state store
     * are written as one save (state/SavedGame.h), switched in whole or not
     * at all. Returns whether it was written.
     */
    bool saveGame();
    /** The play layer of the running scene; null when the play scene does not run. */
    static GamePlayLayer* running();
    /**
     * The save a dialog asks for after it changed the state
     * (VariableBank::saveRunningGame, whose saver this is): while the play
     * scene runs the whole game (saveGame), else the state store alone.
     */
    static bool saveRunningGame();
    /**
     * Saves the game with the board as it is now (state/SavedGame.h): every
     * star of the board's cell array, in array order, as kCellInfoFileName,
     * "cellsprite_<i>" its state and "steps_<i>" its undo history, each
     * enciphered, and under "save" the save's number and game; the flying
     * scores the game holds go with it. False when it was not written.
     */
    bool saveCellsInfo();
    /**
     * Saves the game with the flying scores as they are now: those among the
     * cell layer's children, in child order, as kScoresInfoFileName,
     * "score_<n>" each, enciphered, and the stamp as above; no "score_" entry
     * when none flies. The board the game holds goes with them.
     */
    bool saveScoresInfo();
    /**
     * Rebuilds the board the game holds (state/SavedGame.h) for a continued
     * game: the cell array replaced by its stars, in their order, with their
     * histories; the visible ones of the places generated so far go on the
     * cell layer unless the level's end was reached. The board must be of
     * the state's game, holding the stars 0 to n - 1 with nothing after them,
     * n being 100, or while the board falls in ten per generated row (or
     * 100, the array of a replayed level), star i made on place i, every
     * value in its form and range. False, changing nothing, when it is not
     * so.
     */
    bool resetCellsInfo();
    /**
     * Puts the flying scores the game holds back on the cell layer, flying
     * on. With none the state store's bonus-added flag is cleared. False,
     * changing nothing, when they are other than sound flying scores of the
     * state's game.
     */
    bool resetScoresInfo();
    /**
     * The board and the flying scores of a continued game, from what the
     * game holds (state/SavedGame.h): those of the save the launch went on
     * from, or those the play scene left with; false when it holds none of
     * the state's game, or they do not read (journaled as recovered from the
     * defaults).
     */
    bool restoreSavedGame();
    /**
     * The board and flying scores of a save as restoreSavedGame reads them,
     * each set read into hands of its own and dropped: every judgement of a
     * save reads them so (SavedGame::setJudgedParts). The star sheets must
     * be loaded.
     */
    static std::vector<SavedGame::Part> judgedParts();
    // The files of a save as the play layer writes them, and the reading of
    // them on any cell layer, without the rest of the play layer.
    static tessera::TSDictionary* cellsInfo();
    static tessera::TSDictionary* scoresInfo(tessera::TSNode* cellLayer);
    // With `damaged` given, a file the game holds that holds what cannot be
    // restored is told of there instead of journaled.
    static bool readCellsInfo(tessera::TSNode* cellLayer, bool* damaged = nullptr);
    static bool readScoresInfo(tessera::TSNode* cellLayer, bool* damaged = nullptr);
    /** The coins flying to the coin button land at once, as coins still to add. */
    void landFlyingCoins();
    /** The coins flying and still to add are added to the coins at once (the level's end hands off). */
    void creditPendingCoins();

    // What the HUD shows.
    tessera::TSLayer* getCellLayer() const { return m_cellLayer; }
    tessera::TSArray* getSelection() const { return m_selection; }
    tessera::TSLabelBMFont* getSelectionLabel() const { return m_selectionLabel; }
    tessera::TSLabelBMFont* getBonusLabel() const { return m_bonusLabel; }
    tessera::TSLabelBMFont* getRemainLabel() const { return m_remainLabel; }
    tessera::TSLabelBMFont* getStageBanner() const { return m_stageBanner; }
    tessera::TSLabelBMFont* getTargetBanner() const { return m_targetBanner; }
    tessera::TSLabelAtlas* getScoreLabel() const { return m_scoreLabel; }
    tessera::TSLabelAtlas* getCoinsLabel() const { return m_coinsLabel; }
    tessera::TSLabelAtlas* getStageLabel() const { return m_stageLabel; }
    tessera::TSLabelAtlas* getTargetLabel() const { return m_targetLabel; }
    tessera::TSSprite* getTargetClearBubble() const { return m_targetClearBubble; }
    tessera::TSSprite* getPraiseBubble() const { return m_praiseBubble; }
    tessera::TSSprite* getPraiseText() const { return m_praiseText; }
    tessera::TSPoint getCenterPoint() const { return m_centerPoint; }
    tessera::TSPoint getTargetClearPoint() const { return m_targetClearPoint; }
    bool isHudReady() const { return m_hudReady; }

private:
    /** What a tap on the board did. */
    enum TapResult { kTapNothing, kTapSelected, kTapPopped };

    // Construction.
    bool buildHud(const tessera::TSPoint& origin, const tessera::TSSize& size);
    void buildEffectSprites();
    void slideHudIn();
    void enterGame();
    /** Where the selection's count shows: 380 points up, on a tall frame halfway up to the score bar at rest. */
    float selectionLabelY() const;
    /**
     * The backdrop, the HUD and the points that flying scores, coins and
     * the target badge head for hang from the top edge; the intro's banners,
     * the praise and the badge's show stand around the middle (a badge
     * shown then rests at once beside the target); the board, its stars and
     * what is said about them stand on the bottom.
     */
    void relayout(float rise) override;
    /** The target badge as its show leaves it: small beside the target, its light shrunk away. */
    void restTargetClear();

    // The board.
    void placeNewCell(CellSprite* cell, int row, int col);
    CellType chooseCellType(int row, int col, int colours);
    int probeGroups();
    bool floodFill(CellSprite* cell, int from, bool probeOnly);
    bool visitNeighbour(CellSprite* neighbour, CellType type, int direction, bool probeOnly);
    /** The first static star of the array under the touch point. */
    CellSprite* findTouchedCell() const;
    /** Makes the touched star the whole selection; false on a miss. */
    bool pickTouchedCell();
    TapResult selectOrPop();
    /** Pops the selection of `count` stars; false when it is no group. */
    bool popSelection(int count);
    void showGroupScore(int total, int count);
    void settleBoard();
    void recordStep();
    bool bombTap();
    void changeColorTap();
    void resetLevelState();
    void parkLevelEndMarks();

    // The frame.
    void updateIntro();
    void updateGenerate(float dt);
    void updatePlaying(float dt);
    void updateLevelEnd();
    bool startFalls();
    void showTargetClear();
    void detectLevelEnd(int remaining, bool moving);
    void clearRemainingCells();
    /** The bonus label shows `bonus`. */
    void showBonus(int bonus);
    /** The bonus and the hand-off to the dialog; false when the rest of the frame waits. */
    bool finishLevel(int remaining, float dt);
    void countScore();
    void countCoins();
    /** Adds coins that were on their way; what the ceiling keeps out is journaled and not counted to the level. */
    void creditCoins(int coins);

    // Effects.
    void startPraise(EffectType type);

    // Dialogs.
    /**
     * Opens the dialog `name` over the game, recorded in the journal: `dialog`
     * (when there is one) goes on the layer's parent at z-order 3 with `tag`.
     */
    void openDialog(const char* name, tessera::TSNode* dialog, int tag);
    void recordLevelEnd();
    /** The game paused and the no-coins dialog opened for `type`, `price` coins needed. */
    void openNoCoinDialog(NoCoinsEnterType type, int price);
    /**
     * The common start of the bomb and colour buttons: the click, the first-use
     * mark, the other item disarmed; an armed item (`armed`) is disarmed by
     * `disarm`, and short coins open the no-coins dialog. True when the item
     * is to be armed.
     */
    bool armItem(tessera::TSObject* sender, bool armed, void (GamePlayLayer::*disarm)(), int price,
                 NoCoinsEnterType shortOfCoins);
    /** The journal's record of an item carried out for `price` coins, with the coins and score after it. */
    static void recordItem(const char* name, int price);
    /** The colour button `index` (kColorButtonFrames' order) pressed: chooses `colour`, or unchooses it. */
    void chooseColor(CellType colour, std::size_t index);
    /** The target-clear badge parked off-screen, ready to show again. */
    void parkTargetClear();

    tessera::TSArray* cells() const;

    int m_frameHeight = 0;
    tessera::TSSprite* m_background = nullptr;
    tessera::TSSprite* m_itemBar = nullptr;
    tessera::TSClippingNode* m_picker = nullptr;
    tessera::TSLayer* m_cellLayer = nullptr;
    tessera::TSSprite* m_lightSprite = nullptr;
    tessera::TSLabelBMFont* m_selectionLabel = nullptr;
    tessera::TSDrawNode* m_pickerStencil = nullptr;
    tessera::TSMenuItemSprite* m_colorItem = nullptr;
    tessera::TSMenuItemSprite* m_bombItem = nullptr;
    std::array<tessera::TSMenuItemSprite*, 5> m_colorButtons{};
    tessera::TSLabelAtlas* m_coinsLabel = nullptr;
    tessera::TSLabelAtlas* m_targetLabel = nullptr;
    tessera::TSLabelAtlas* m_stageLabel = nullptr;
    tessera::TSLabelAtlas* m_scoreLabel = nullptr;
    tessera::TSLabelBMFont* m_bonusLabel = nullptr;
    tessera::TSLabelBMFont* m_remainLabel = nullptr;
    tessera::TSLabelBMFont* m_stageBanner = nullptr;
    tessera::TSLabelBMFont* m_targetBanner = nullptr;
    tessera::TSPoint m_centerPoint;
    tessera::TSPoint m_targetClearPoint;
    tessera::TSPoint m_praiseOrigin;
    tessera::TSSprite* m_targetClearBubble = nullptr;
    tessera::TSSprite* m_targetClearLight = nullptr;
    tessera::TSSprite* m_targetClearText = nullptr;
    std::array<tessera::TSSprite*, 3> m_twinkleSprites{};
    tessera::TSSprite* m_praiseBubble = nullptr;
    tessera::TSSprite* m_praiseLight = nullptr;
    tessera::TSSprite* m_praiseText = nullptr;
    tessera::TSSprite* m_praiseSprite = nullptr;
    std::array<tessera::TSSpriteFrame*, 5> m_praiseFrames{};

    // The HUD nodes that slide in from above.
    tessera::TSSprite* m_targetBar = nullptr;
    tessera::TSSprite* m_targetCaption = nullptr;
    tessera::TSSprite* m_stageBar = nullptr;
    tessera::TSSprite* m_stageCaption = nullptr;
    tessera::TSSprite* m_scoreBar = nullptr;
    tessera::TSSprite* m_scoreCaption = nullptr;

    // The group search and the bookkeeping of a tap.
    tessera::TSArray* m_selection = nullptr;      // the group, the tapped star first
    tessera::TSArray* m_popOrder = nullptr;       // the popped stars in pop order
    tessera::TSArray* m_probeGroup = nullptr;     // the stars of the current probe
    tessera::TSArray* m_poppedByColumn = nullptr; // the popped stars of a tap by end column
    std::array<bool, kBoardSize * kBoardSize> m_visited{};
    std::vector<int> m_poppedColumns;
    std::vector<int> m_groupIndices; // endRow * 10 + endCol of each star added to the group
    tessera::TSPoint m_touchPoint;
    bool m_hudReady = false;
    int m_shownBonus = -1;     // the bonus the bonus label shows
    int m_coinsSpentShown = 0; // the figure of the coins-spent label, while it shows
};

#endif
