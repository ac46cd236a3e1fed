#ifndef TESSERA_GAME_LOSELAYER_H
#define TESSERA_GAME_LOSELAYER_H

#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSLabelAtlas;
class TSMenu;
} // namespace tessera

/** Which paid way on the last tapped bubble leads to; its value is the bubble's tag. */
enum LoseBuyChoice {
    kLoseBuyNone = 0,
    kLoseBuyReplay = 1,    // this level again, 500 coins
    kLoseBuyNextLevel = 2, // the next level, 5000 coins
};

/**
 * The dialog of a level that ended below its target: a countdown from 5 to
 * 0, a second apart, during which the player may buy a replay of the level
 * or a skip to the next one; when it runs out, or the player skips the
 * offer, the game-over dialog slides in and replaces it.
 *
 * The countdown value lives in the state store. The dialog stands still
 * (countdown stopped, menu off) while the no-coins dialog it asked for is
 * open, until that dialog enters it again (onEnter). A purchase carried out
 * ends the countdown; once the dialog has begun to close, nothing more is
 * bought or closed.
 */
class LoseLayer : public tessera::TSLayerColor, public ScreenFit, public DialogOpener {
public:
    static constexpr int kMenuTag = 10;
    static constexpr int kReplayPrice = 500;
    static constexpr int kNextLevelPrice = 5000;

    /** Null when the layer cannot be made. */
    static LoseLayer* create(DialogOpener* opener = nullptr);

    ~LoseLayer() override;

    /** One countdown step. */
    void update(float dt) override;
    bool init() override;
    /** Menu on, countdown (re)started: six steps a second apart after a second. */
    void onEnter() override;
    /** Countdown stopped, menu off. */
    void onExit() override;

    // Buttons; a null sender is code or the back key.
    void onReplay(tessera::TSObject* sender);
    void onNextLevel(tessera::TSObject* sender);
    void onClose(tessera::TSObject* sender);
    /** Both price bubbles back, when the no-coins dialog closes. */
    void restoreBuyButtons();
    /**
     * The no-coins dialog's answer: the dialog enters again with both price
     * bubbles back and, when the coins now suffice, buys what was refused.
     */
    void dialogCoinsAnswered(NoCoinsEnterType forWhat, bool suffice) override;
    tessera::TSNode* openerNode() override { return this; }

    void playBubbleAndBuy(LoseBuyChoice choice);
    void showCountDown();
    /** The countdown value on screen, in the journal. */
    void journalCountDown();
    void removeSelf();
    void hideNode(tessera::TSNode* node);
    void onBubbleDone(tessera::TSNode* bubble);

    bool isClosing() const { return m_isClosing; }
    LoseBuyChoice getBuyChoice() const { return m_buyChoice; }
    tessera::TSLabelAtlas* getCountDownLabel() const { return m_countDownLabel; }

private:
    void build();
    /** The paid way on, done: the countdown ends and the dialog slides away. */
    void leaveAfterPurchase();
    /** Asks for the no-coins dialog for `needed` coins and stands still. */
    void askForCoins(int needed);

    tessera::TSLabelAtlas* m_countDownLabel = nullptr;
    bool m_isClosing = false;
    bool m_waitingForCoins = false;
    LoseBuyChoice m_buyChoice = kLoseBuyNone;
    OpenerHold m_opener;
};

#endif
