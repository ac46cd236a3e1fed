#ifndef TESSERA_GAME_RATELAYER_H
#define TESSERA_GAME_RATELAYER_H

#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenu;
class TSObject;
} // namespace tessera

/** Where the rating prompt was opened from. */
enum RatingEnterType {
    kRatingFromMenu = 0,
    kRatingFromNoCoin = 2,
};

/**
 * The prompt to rate the game in the store, opened from the main menu (at
 * start-up or through its rate button) or from the no-coins dialog, to
 * which it hands back when it goes; from the no-coins dialog its "yes"
 * earns 1000 coins. "Yes" marks the game rated and
 * opens the store's review page. The first opening on any path sets the
 * user default "IsRatingEntered".
 */
class RateLayer : public tessera::TSLayerColor, public ScreenFit {
public:
    static RateLayer* create(RatingEnterType type, DialogOpener* opener = nullptr);
    bool init() override;
    void onEnter() override;
    virtual RatingEnterType getFromType() const { return m_fromType; }
    virtual void setFromType(RatingEnterType type) { m_fromType = type; }

    void onYes(tessera::TSObject* sender);
    /** The close button, and the no button when opened from the menu. */
    void onClose(tessera::TSObject* sender);
    /** The no button when opened from the no-coins dialog; the menu's back key calls it with a null sender (no click). */
    void onNo(tessera::TSObject* sender);

    static constexpr int kMenuTag = 10;

private:
    /** Leaves once, handing back to its opener; false when already gone. The caller removes the dialog. */
    bool leave(bool click);

    RatingEnterType m_fromType = kRatingFromMenu;
    OpenerHold m_opener;
    tessera::TSMenu* m_menu = nullptr;
    bool m_shown = false;
    bool m_left = false;
};

#endif
