#ifndef TESSERA_GAME_MAINMENU_H
#define TESSERA_GAME_MAINMENU_H

#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenuItemSprite;
class TSNode;
class TSScene;
} // namespace tessera

class pgeRippleSprite;

/** What a main button does once its bubble has burst; also the bubble's tag. */
enum MenuAction {
    kMenuActionContinue = 1,
    kMenuActionStart = 2,
    kMenuActionLevelScore = 3,
    kMenuActionStore = 4,
    kMenuActionSettings = 5,
    kMenuActionLeaderboard = 6,
};

/**
 * The title screen, from which every game starts: a rippling water
 * background, the best score, the main buttons (start, continue while a
 * game is in progress, level scores, store, leaderboard, settings), each in
 * a floating bubble that bursts before its button acts, and the settings fan
 * (sound, music, help, and rate once the rating dialog has been seen) that
 * opens around the settings button. Bubbles rise from the bottom edge now
 * and then.
 *
 * The dialogs it opens are added to its scene and hand back to it through
 * DialogOpener: the menus (and the water, which the help and the level
 * scores stop) take taps again and the bubbles show again when a dialog
 * goes; the new-game question and a first game's help start or continue
 * the game.
 */
class MainMenu : public tessera::TSLayer, public DialogOpener, public ScreenFit {
public:
    static constexpr int kSettingsMenuTag = 102;
    static constexpr int kMainMenuTag = 101;
    /** The particle tail beside the rate button. */
    static constexpr int kRateTailTag = 17;

    /** A new scene holding a new menu at z-order 0, tagged kTagMainMenu. */
    static tessera::TSScene* scene();
    /** A new autoreleased menu; null when it cannot be made. */
    static MainMenu* create();

    ~MainMenu() override;

    /** Drives the water background. */
    void update(float dt) override;
    bool init() override;
    /** Shows the bubbles of the buttons again. */
    void onEnter() override;
    /** Closes the front dialog over the menu, silently, as its close button would; with none, nothing. */
    void keyBackClicked() override;
    void keyMenuClicked() override {}

    // Button callbacks; the sender is the button.
    void onStart(tessera::TSObject* sender);
    void onContinue(tessera::TSObject* sender);
    void onScore(tessera::TSObject* sender);
    void onStore(tessera::TSObject* sender);
    void onGameCenter(tessera::TSObject* sender);
    void onSetting(tessera::TSObject* sender);
    void onRate(tessera::TSObject* sender);
    void onHelp(tessera::TSObject* sender);
    void onSound(tessera::TSObject* sender);
    void onMusic(tessera::TSObject* sender);

    /** Clicks, then bursts the bubble tagged `action`; the action follows the burst. */
    void burstBubble(int action);
    void hideNode(tessera::TSNode* node);
    /** Stops the bubble for good and carries out its action. */
    void onBubbleBurst(tessera::TSNode* bubble);

    // What the dialogs over the menu hand back.
    /** The menus take taps again (with the water after the help or the level scores) and the bubbles show again. */
    void dialogResume(tessera::TSNode* dialog) override;
    /** startNewGame. */
    void dialogRestart() override;
    /** continueGame. */
    void dialogContinue() override;
    tessera::TSNode* openerNode() override { return this; }

    /** Shows the bubbles of start, level scores, store, settings and leaderboard with their own frames. */
    void resetBubbles(float);
    /** Touches on for both menus and the water. */
    void enableMenus();
    void disableMenus();
    void startNewGame();
    void continueGame();

    void showHelp();
    /** The level-score table over the menu, the menu's touches and water off. */
    void showLevelScores();
    void showShop();
    /** Folds the settings fan away. */
    void closeSettingItems();
    /** Lets a bubble rise, then waits a while for the next one. */
    void playBubbleRise(float);
    void scheduleBubbleRise();

    /** On odd launches from the third, until rated, the rating dialog opens 0.5 s after the menu starts. */
    void checkRatePrompt();
    void showRatePrompt(float);

    /** The action of the bubble burst last; 0 before any. */
    int getMenuAction() const { return m_menuAction; }

private:
    MainMenu() = default;

    /** Touches of the main menu and the settings menu; the water keeps its own. */
    void setMenusTouchEnabled(bool enabled);
    /** Adds the bubble of the button at `position`, floating by `offset` and back every `seconds`. */
    void addBubble(int action, const char* frame, const tessera::TSPoint& position, float seconds,
                   const tessera::TSPoint& offset);
    void addRippleAt(const tessera::TSPoint& position);
    /** Closes the front dialog over the menu; false when none is open. */
    bool closeFrontDialog();
    /** Adds a dialog over the menu, whose menus are off; without a dialog or a scene they are given back. */
    void addDialogOverMenus(tessera::TSNode* dialog, int zOrder, int tag);
    /** The rating prompt over the menu, the menus' touches off. */
    void showRateDialog();
    /**
     * The water, the best score, the promoted app's icon and the rate button
     * beside them hang from the top edge; the buttons, their bubbles and the
     * settings fan stand around the middle; bubbles rise from the bottom.
     */
    void relayout(float rise) override;

    int m_menuAction = 0;
    pgeRippleSprite* m_waterBackground = nullptr;
    tessera::TSNode* m_bestScore = nullptr;
    tessera::TSNode* m_bestScoreCaption = nullptr;
    tessera::TSMenuItemSprite* m_settingsButton = nullptr;
    tessera::TSMenuItemSprite* m_helpButton = nullptr;
    tessera::TSMenuItemSprite* m_rateButton = nullptr;
    tessera::TSMenuItemSprite* m_soundButton = nullptr;
    tessera::TSMenuItemSprite* m_musicButton = nullptr;
    /** The rate button sits in the settings fan (the rating dialog has been seen). */
    bool m_rateInFan = false;
};

#endif
