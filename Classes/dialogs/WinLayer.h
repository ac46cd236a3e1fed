#ifndef TESSERA_GAME_WINLAYER_H
#define TESSERA_GAME_WINLAYER_H

#include "actions/TSActionInstant.h"
#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenu;
} // namespace tessera

/** Why the win dialog opened. */
enum WinEnterType {
    kWinEnterRoundEnd = 0, // the level's play has just ended
    kWinEnterLevelEnd = 1, // reopened for a level that had already ended
};

/**
 * The dialog that closes a level whose score reached the target: one to
 * three stars, the level's score and best score, and the ways on: the next
 * level, a replay of the level for 20 coins, or the main menu.
 *
 * The play scene adds it over the paused play layer (tag kTagWin). It
 * stores the level-end phase and raises and reports the highest score when
 * made; when it enters the stage it keeps the level's records, saves the
 * game and builds itself, revealing the stars one by one with sound, bursts
 * and shakes (at once and quietly when reopened with kWinEnterLevelEnd).
 *
 * Once Next, Replay or Menu has acted, the dialog takes no further tap or
 * back key; while the no-coins dialog asked for by a replay is open, its
 * menu is off until that dialog hands back (restoreReplayButton).
 */
class WinLayer : public tessera::TSLayerColor, public ScreenFit, public DialogOpener {
public:
    static constexpr int kPriceBubbleTag = 4;
    static constexpr int kReplayPrice = 20;

    /** Null when the layer cannot be made. */
    static WinLayer* create(WinEnterType type, DialogOpener* opener = nullptr);

    ~WinLayer() override;

    bool init() override;
    /** Keeps the records, saves, builds the dialog and starts the star reveal (once). */
    void onEnter() override;
    virtual WinEnterType getFromType() const { return m_fromType; }
    virtual void setFromType(WinEnterType type) { m_fromType = type; }

    // Buttons; a null sender (code, the back key) plays no click.
    void onReplay(tessera::TSObject* sender);
    void onNext(tessera::TSObject* sender);
    void onMenu(tessera::TSObject* sender);
    /** The paid replay: 20 coins, the level again, the dialog slides away. */
    void replayForCoins();
    /** The price bubble back, and the menu on again, when the no-coins dialog closes. */
    void restoreReplayButton();
    /** The no-coins dialog's answer: the paid replay when the coins now suffice, then restoreReplayButton. */
    void dialogCoinsAnswered(NoCoinsEnterType forWhat, bool suffice) override;
    tessera::TSNode* openerNode() override { return this; }

    // Steps of the star reveal and of leaving.
    void onFirstStarLanded();
    void showSecondStar();
    void onSecondStarLanded();
    void showThirdStar();
    void onThirdStarLanded();
    void shakeScene();
    void slideOut();
    void removeSelf();
    void hideNode(tessera::TSNode* node);
    void onReplayBubbleDone(tessera::TSNode* bubble);

    int getStarCount() const { return m_starCount; }
    tessera::TSMenu* getMenu() const { return m_menu; }

private:
    void build();
    void revealStar(int tag, tessera::CallFuncSelector landed, tessera::CallFuncSelector next);
    /** False when a button has acted already or the no-coins dialog is open. */
    bool takesButtons() const;
    /** No more taps: a way on has been taken. */
    void finish();

    WinEnterType m_fromType = kWinEnterRoundEnd;
    int m_starCount = 1;
    int m_bestScore = 0;
    bool m_built = false;
    bool m_finished = false;
    bool m_waitingForCoins = false;
    tessera::TSMenu* m_menu = nullptr;
    OpenerHold m_opener;
};

#endif
