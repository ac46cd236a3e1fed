#ifndef TESSERA_GAME_DIALOGOPENER_H
#define TESSERA_GAME_DIALOGOPENER_H

namespace tessera {
class TSNode;
} // namespace tessera

/** Why the no-coins dialog opened: the action it carries out once the coins suffice. */
enum NoCoinsEnterType {
    kNoCoinsBomb = 0,
    kNoCoinsUndo = 1,
    kNoCoinsChangeColor = 2,
    kNoCoinsReplayLevel = 3,
    kNoCoinsWinReplay = 4,
    kNoCoinsNextLevel = 5,
};

/**
 * Whoever opened a dialog: the play layer, the main menu, or a dialog that
 * opens another over itself. A dialog hands back through these alone, in the
 * order its button asks, from its own handlers (never from its destructor),
 * so the dialogs know nothing of the screens that open them. Every hand-back
 * does nothing unless the opener overrides it: an opener implements what its
 * dialogs can ask of it.
 */
class DialogOpener {
public:
    /** How the game is left for the main menu. */
    enum class MenuExit {
        kSaveGame,  // the level in progress is saved to be continued (pause, win)
        kSaveState, // only the state store is saved: no level is left to keep (game over)
    };

    /**
     * The dialog `dialog` is done: play goes on, the menus or the dialog
     * underneath take taps again (an opener of several kinds of dialog may
     * give back what each of them took).
     */
    virtual void dialogResume(tessera::TSNode* /*dialog*/) {}
    /** The next level starts; the dialog resumes play itself. */
    virtual void dialogNextLevel() {}
    /** The level starts again; the dialog resumes play itself. */
    virtual void dialogReplay() {}
    /** A new game starts from level 1. */
    virtual void dialogRestart() {}
    /** The saved game goes on. */
    virtual void dialogContinue() {}
    /** The game is left for the main menu. */
    virtual void dialogMainMenu(MenuExit /*exit*/) {}
    /** The coins changed (a purchase, a price paid) while the screen stays. */
    virtual void dialogCoinsChanged() {}
    /** The no-coins dialog has gone: whether the coins now pay for what it was opened for. */
    virtual void dialogCoinsAnswered(NoCoinsEnterType /*forWhat*/, bool /*suffice*/) {}
    /** The opener as a node (every opener is one). */
    virtual tessera::TSNode* openerNode() = 0;

protected:
    ~DialogOpener() = default;
};

/**
 * A dialog's hold on its opener. It keeps the opener's node alive as long as
 * the dialog lives (the opener never holds its dialogs: their scene does),
 * and hands the opener out only while that node stands in a scene: an
 * opener that has left is not called. Main thread only.
 */
class OpenerHold {
public:
    OpenerHold() = default;
    OpenerHold(const OpenerHold&) = delete;
    OpenerHold& operator=(const OpenerHold&) = delete;
    ~OpenerHold();

    /** Holds `opener` (null: none) in place of the one held. */
    void set(DialogOpener* opener);
    /** The opener while its node has a parent; null otherwise or when there is none. */
    DialogOpener* get() const;
    /** The opener held, whether or not it still stands in a scene, to pass on to a dialog opened in turn. */
    DialogOpener* held() const { return m_opener; }

private:
    DialogOpener* m_opener = nullptr;
    tessera::TSNode* m_node = nullptr; // retained
};

#endif
