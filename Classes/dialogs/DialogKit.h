#ifndef TESSERA_GAME_DIALOGKIT_H
#define TESSERA_GAME_DIALOGKIT_H

#include <string>

#include "core/TSGeometry.h"
#include "menus/TSMenuItem.h"

namespace tessera {
class TSFiniteTimeAction;
class TSLabelAtlas;
class TSLabelBMFont;
class TSMenu;
class TSMenuItemSprite;
class TSObject;
class TSSprite;
} // namespace tessera

/**
 * What the game's dialogs share: sprites and buttons made from sprite
 * frames (each sprite remembers its frame's name), labels in the fonts named
 * by the strings files, number labels of digit images, the sheets a dialog
 * loads, the star burst and the
 * opening wobble and closing fly-off of a panel, and the journal lines of a
 * dialog's life:
 *
 *     game<TAB>dialog_shown<TAB>name=<name><TAB>buttons=<id>@<x>,<y>;...
 *     game<TAB>dialog_closed<TAB>name=<name>
 *
 * The first is written once the dialog's menu is on screen and takes taps:
 * each visible button of the menu, in menu order, named by the frame of its
 * normal image without ".png" ("#2", "#3", ... added for a frame met again)
 * and placed at its centre in design points, y up, rounded to whole points.
 * The second is written when the dialog leaves. Main thread only.
 */
class DialogKit {
public:
    /** A sprite of the cached frame, remembering its name; an empty sprite (logged) when the frame is missing. */
    static tessera::TSSprite* frameSprite(const char* frame);
    /** The frame name a sprite of frameSprite remembers; empty for any other node. */
    static std::string frameNameOf(tessera::TSNode* node);
    /** A button of the frames `normal` and `selected` calling `handler` on `target`. */
    static tessera::TSMenuItemSprite* button(const char* normal, const char* selected, tessera::TSObject* target,
                                             tessera::MenuHandlerSelector handler);
    /** Gives a button new normal and selected images of one frame. */
    static void setButtonFrame(tessera::TSMenuItemSprite* button, const char* frame);
    /** The localised text of `key` in the bitmap font named by the localised `fontKey`; empty (logged) without the font. */
    static tessera::TSLabelBMFont* textLabel(const char* key, const char* fontKey);
    /** A number label of the digit image `image` ('.', '/', then the digits); null (logged) without the image. */
    /** Scales the label to at most `scale`, and less where its text is wider than `width` points. */
    static void fitLabel(tessera::TSNode* label, float width, float scale);
    static tessera::TSLabelAtlas* numberLabel(const std::string& text, const char* image, unsigned int itemWidth,
                                              unsigned int itemHeight);

    /** A dialog of type Dialog made and initialised, autoreleased; null (deleted) when init fails. */
    template <typename Dialog>
    static Dialog* make()
    {
        return make<Dialog>([](Dialog*) {});
    }
    /**
     * As make(), with `prepare(dialog)` run before init: what the dialog is
     * given when it is made (why it opens, whom it hands back to).
     */
    template <typename Dialog, typename Prepare>
    static Dialog* make(Prepare prepare)
    {
        auto* dialog = new Dialog();
        prepare(dialog);
        if (!dialog->init()) {
            delete dialog;
            return nullptr;
        }
        dialog->autorelease();
        return dialog;
    }

    /**
     * The part of a plate that a text on it may use: how far it lies inside
     * each edge of the plate's frame (left, bottom, right, top), in points
     * of the frame.
     */
    struct PlateFace {
        float left, bottom, right, top;
    };
    /** A title ribbon less its tails and rounded ends. */
    static constexpr PlateFace kTitleRibbon = {21.0f, 4.0f, 21.0f, 3.0f};
    /** A pill-shaped button less its rounded ends. */
    static constexpr PlateFace kPillButton = {13.0f, 3.0f, 13.0f, 2.0f};
    /**
     * Places `label` (already added to its parent) in the middle of the face
     * of `plate`, drawn at most at `scale` and smaller where it would come
     * nearer than 1.5 points to the face's edges. The plate's scale and
     * place count, whichever nodes the two hang from.
     */
    static void fitOnFace(tessera::TSNode* label, tessera::TSNode* plate, const PlateFace& face, float scale);

    /** The panel and its title plate, with the title on it. */
    struct TitledPanel {
        tessera::TSSprite* panel;
        tessera::TSSprite* plate;
    };
    /**
     * Adds to `dialog` the panel `panelFrame` centred at (w/2, h/2 + 20) of the
     * visible size, the plate `plateFrame` 2 points above its top edge, and
     * the localised `titleKey` in the font of `fontKey` on the plate's face
     * (z-order 1).
     */
    static TitledPanel addTitledPanel(tessera::TSNode* dialog, const char* panelFrame, const char* plateFrame,
                                      const char* titleKey, const char* fontKey);
    /**
     * Adds to `dialog` a score bar centred at (w/2, y), the localised caption
     * `captionKey` 10 points inside its left end (z-order 1) and `value` in the
     * "number4" digits right-aligned 10 points inside its right end.
     */
    static void addScoreRow(tessera::TSNode* dialog, const char* captionKey, int value, float y);

    /** Loads the sprite sheet `base` (a sheet already loaded is not read again). */
    static void addSheet(const char* base);
    /** Makes the frame cache forget that the sheet's file was loaded; its frames stay. */
    static void forgetSheet(const char* base);

    /** A burst of "winstar.plist" in the "star_win_pr" image at `at`, added to `parent` at z-order 2. */
    static void addStarBurst(tessera::TSNode* parent, const tessera::TSPoint& at);
    /** Shakes the running scene for `duration` by up to 5 points. */
    static void shakeScene(float duration);
    /**
     * The opening wobble of a node built at scale (sx, sy): holds 0.15 s, then
     * dips by 0.05, comes back, dips by 0.02 and comes back, with short waits
     * between (0.66 s in all).
     */
    static tessera::TSFiniteTimeAction* wobble(float scaleX, float scaleY);
    /** The closing of a dialog: its tiles fade out upwards (0.3 s) as it flies up by `height` (0.5 s). */
    static tessera::TSFiniteTimeAction* flyOffUpwards(float height);

    /** An interstitial ad with that chance in percent: the mediation client's in Chinese, else the ads client's. */
    static void offerInterstitial(int percent);

    /**
     * The music and sound switches of the menu and the pause dialog: each
     * turns its setting over in the state store (unsaved) and applies it,
     * the music started or stopped, the effects' volume restored (with a
     * click) or set to 0; each answers the new setting.
     */
    static bool toggleMusic();
    static bool toggleSounds();

    /** The button list of a dialog_shown line for the menu. */
    static std::string buttonList(tessera::TSMenu* menu);
    static void journalShown(const char* name, tessera::TSMenu* menu);
    static void journalClosed(const char* name);
};

#endif
