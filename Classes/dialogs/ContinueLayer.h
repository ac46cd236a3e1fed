#ifndef TESSERA_GAME_CONTINUELAYER_H
#define TESSERA_GAME_CONTINUELAYER_H

#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenu;
class TSObject;
} // namespace tessera

/**
 * The question the main menu's start button asks while a game is in
 * progress: a new game, or the saved one continued. Added by the menu to the
 * running scene (tag kTagContinue) with the menu's two menus' touches off;
 * closing hands them back and shows the menu's bubbles again, the two other
 * buttons replace the scene with the play scene.
 */
class ContinueLayer : public tessera::TSLayerColor, public ScreenFit {
public:
    static ContinueLayer* create(DialogOpener* opener = nullptr);
    bool init() override;
    void onEnter() override;

    /** The close button; the back key calls it with a null sender, which plays no click. */
    void onClose(tessera::TSObject* sender);
    void onNewGame(tessera::TSObject* sender);
    void onContinue(tessera::TSObject* sender);

private:
    /** The dialog leaves; false when it has already been answered. */
    bool answer();

    tessera::TSMenu* m_menu = nullptr;
    bool m_answered = false;
    bool m_shown = false;
    OpenerHold m_opener;
};

#endif
