#ifndef TESSERA_GAME_GAMEOVERLAYER_H
#define TESSERA_GAME_GAMEOVERLAYER_H

#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenu;
} // namespace tessera

/**
 * The dialog that ends a game: the total score, the highest score and the
 * level reached, a stamped badge for a new highest score (reported to the
 * leaderboard), and the ways on: a new game, the main menu or the
 * leaderboard. Made, it marks the game as no longer playing, keeps the
 * level's score record and saves the state store.
 *
 * The lose dialog slides it in from the right (onSlidIn at the end); added
 * in place, it counts as on screen when it enters.
 */
class GameOverLayer : public tessera::TSLayerColor, public ScreenFit {
public:
    static constexpr int kPanelTag = 1;
    static constexpr int kTitlePlateTag = 2;

    /** Null when the layer cannot be made. */
    static GameOverLayer* create(DialogOpener* opener = nullptr);

    ~GameOverLayer() override;

    bool init() override;
    void onEnter() override;

    // Buttons; a null sender (the back key) plays no click.
    void onNewGame(tessera::TSObject* sender);
    void onMenu(tessera::TSObject* sender);
    void onLeaderboard(tessera::TSObject* sender);
    /** The new-record badge stamps onto the panel, with a burst and a shake. */
    void showNewRecord(float dt);
    /** The slide-in has ended: the menu is where it stays. */
    void onSlidIn();

    tessera::TSMenu* getMenu() const { return m_menu; }

private:
    void build();
    /** False once New game or Menu has acted. */
    bool takesButtons() const { return !m_finished; }
    void finish();

    tessera::TSMenu* m_menu = nullptr;
    bool m_finished = false;
    bool m_shown = false;
    OpenerHold m_opener;
};

#endif
