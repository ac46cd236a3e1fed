#ifndef TESSERA_GAME_NOCOINLAYER_H
#define TESSERA_GAME_NOCOINLAYER_H

#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenu;
class TSSprite;
} // namespace tessera

/**
 * The dialog that tells the coins needed (VariableBank's notEnoughCoin) and
 * held, with play on, buy coins and, until the game is rated, rate. When the
 * shop hands back with enough coins it closes by itself; the rating prompt
 * hands back to it as it was, less its rate button once rated. On closing it
 * hands back to the screen that opened it, which carries out the refused
 * action when the coins now cover it.
 */
class NoCoinLayer : public tessera::TSLayerColor, public ScreenFit, public DialogOpener {
public:
    static constexpr int kPanelLayerTag = 1;
    static constexpr int kMenuTag = 10;
    static constexpr int kMessageTag = 112;

    /** Null when the layer cannot be made. */
    static NoCoinLayer* create(NoCoinsEnterType type, DialogOpener* opener = nullptr);

    ~NoCoinLayer() override;

    bool init() override;
    /** Menu on, the message written again; closes by itself when the shop handed back enough coins. */
    void onEnter() override;
    /** Menu off. */
    void onExit() override;
    virtual NoCoinsEnterType getFromType() const { return m_fromType; }
    virtual void setFromType(NoCoinsEnterType type) { m_fromType = type; }

    // Buttons; a null sender (code, the back key) plays no click.
    void onClose(tessera::TSObject* sender);
    void onBuy(tessera::TSObject* sender);
    void onRate(tessera::TSObject* sender);
    void onCloseFinished();

    // The shop and the rating prompt hand back here: the dialog takes taps again.
    void dialogResume(tessera::TSNode*) override { onEnter(); }
    tessera::TSNode* openerNode() override { return this; }

private:
    /** Whether the coins cover what the refused action needs. */
    bool coinsSuffice() const;
    void writeMessage();

    NoCoinsEnterType m_fromType = kNoCoinsBomb;
    OpenerHold m_opener;
    tessera::TSSprite* m_panel = nullptr;
    tessera::TSMenu* m_menu = nullptr;
    tessera::TSNode* m_rateButton = nullptr;  // null once rated
    tessera::TSNode* m_rateCaption = nullptr; // the rate button's caption, gone with it
    bool m_closing = false;
    bool m_shopOpen = false; // the shop stands over the dialog
};

#endif
