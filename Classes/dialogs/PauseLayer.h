#ifndef TESSERA_GAME_PAUSELAYER_H
#define TESSERA_GAME_PAUSELAYER_H

#include "actions/TSActionInstant.h"
#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenu;
} // namespace tessera

/**
 * The dialog over the paused play scene: resume, a new game, the main menu
 * (the game saved for Continue), and the music and sound switches, which
 * change the state store at once (the file follows with the next save).
 * Resume and New game close it by flying it up in fading tiles; once one of
 * the three has acted, it takes no further tap or back key.
 */
class PauseLayer : public tessera::TSLayerColor, public ScreenFit {
public:
    /** Null when the layer cannot be made. */
    static PauseLayer* create(DialogOpener* opener = nullptr);

    ~PauseLayer() override;

    bool init() override;
    void onEnter() override;

    // Buttons; a null sender (the back key) plays no click.
    void onResume(tessera::TSObject* sender);
    void onNewGame(tessera::TSObject* sender);
    void onMenu(tessera::TSObject* sender);
    /** The sender must be the switch itself: its images change. */
    void onMusic(tessera::TSObject* sender);
    void onSound(tessera::TSObject* sender);
    void startNewGameAndClose();
    void resumeAndClose();

    tessera::TSMenu* getMenu() const { return m_menu; }

private:
    void build();
    /** False once Resume, New game or Menu has acted. */
    bool takesButtons() const { return !m_finished; }
    void finish();
    void closeThen(tessera::CallFuncSelector next);

    tessera::TSMenu* m_menu = nullptr;
    bool m_finished = false;
    bool m_shown = false;
    OpenerHold m_opener;
};

#endif
