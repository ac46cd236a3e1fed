#ifndef TESSERA_GAME_SHOPLAYER_H
#define TESSERA_GAME_SHOPLAYER_H

#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSLabelAtlas;
class TSMenu;
} // namespace tessera

/** Where the coin shop was opened from: what a purchase does. */
enum ShopEnterType {
    kShopFromMenu = 0,
    kShopFromGame = 1,
    kShopFromNoCoin = 2,
};

/**
 * The coin shop: four coin packs, each credited and saved at once when its
 * button is pressed. Opened from the play scene it refreshes the coin label
 * and stays; opened from the no-coins dialog the first credit closes it.
 * A purchase tells its opener that the coins changed. Closing it (its close
 * button, the back key, that credit) hands back to its opener: the main
 * menu's menus and bubbles, the play layer resumed, or the no-coins dialog
 * entered again. Going with its scene (the program's end) hands back
 * nothing.
 */
class ShopLayer : public tessera::TSLayerColor, public ScreenFit {
public:
    /** Null when the layer cannot be made. */
    static ShopLayer* create(ShopEnterType type, DialogOpener* opener = nullptr);

    ~ShopLayer() override;

    bool init() override;
    void onEnter() override;
    virtual ShopEnterType getFromType() const { return m_fromType; }
    virtual void setFromType(ShopEnterType type) { m_fromType = type; }

    // Buttons; a null sender (the back key) plays no click.
    void onClose(tessera::TSObject* sender);
    void onBuy5000(tessera::TSObject* sender);
    void onBuy20000(tessera::TSObject* sender);
    void onBuy50000(tessera::TSObject* sender);
    void onBuy100000(tessera::TSObject* sender);
    void onCoinsReceived();

private:
    void credit(int coins);
    /** Leaves its parent, handing back to its opener first. */
    void close();
    /** The coins the player holds, on the balance line. */
    void showBalance();

    ShopEnterType m_fromType = kShopFromMenu;
    OpenerHold m_opener;
    tessera::TSMenu* m_menu = nullptr;
    tessera::TSLabelAtlas* m_balance = nullptr;
    bool m_closed = false;
};

#endif
