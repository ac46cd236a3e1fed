#ifndef TESSERA_GAME_APPDELEGATE_H
#define TESSERA_GAME_APPDELEGATE_H

#include <string>
#include <vector>

#include "core/TSObject.h"
#include "network/TSHttpClient.h"
#include "platform/linux/TSApplication.h"

namespace tessera {
class TSEGLView;
}

/**
 * The game's application object. The launch sets the engine up for the
 * device (resource suffix and content scale by frame width, the 320 x 480
 * design, search folders, sprite sheets), restores the saved state, applies
 * the sound switches, counts the launch, sets up the ads, asks the maker's
 * server for today's date when the saved date is not today, and runs the
 * main menu. Going to the background saves everything; coming back restores
 * the state and the sheets. What it does is written to the journal (service
 * "game": "launch", "save", "restore", "daily_date").
 *
 * The one instance is a static object of the application controller's unit.
 * Its object base makes it a target of HTTP response callbacks; it comes
 * first, so that a callback called through that base needs no adjustment
 * of the object's address.
 */
class AppDelegate : public tessera::TSObject, public tessera::TSApplication {
public:
    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    bool applicationDidFinishLaunching() override;
    /** Stops the director and saves the game (saveGame). */
    void applicationDidEnterBackground() override;
    /**
     * Saves the game as it stands, with the board when the play scene runs;
     * the journal tells whether it was written. A quit whose save failed
     * saves again this way.
     */
    bool saveGame();
    /** Reads the state back from the save just made; after a save that failed the state in memory stays. */
    void applicationWillEnterForeground() override;

    /**
     * The window took a new size: the design is laid out on it by the
     * launch's policy (layOutDesign) and the scene on screen, with the
     * dialogs over it, is laid out again for it (ScreenFit), journalled as
     *
     *     game<TAB>relayout<TAB>frame_width=...<TAB>frame_height=...<TAB>design_width=...<TAB>design_height=...<TAB>policy=...
     */
    void applicationScreenSizeChanged();

    /**
     * Lays the 320 x 480 design out on the view's frame: on a frame at least
     * 1.5 times as high as wide it keeps its width and takes the frame's
     * shape (fixed width), on any other it is shown whole. Returns the
     * policy's name, "fixed_width" or "show_all".
     */
    static const char* layOutDesign(tessera::TSEGLView* view);

    /** The reply to the daily-date request. */
    void onDailyConfigResponse(tessera::extension::TSHttpClient* client,
                               tessera::extension::TSHttpResponse* response);

    /** The base names of the sheets loaded at start-up, in load order; the last one by language. */
    static std::vector<std::string> startupSheets(tessera::LanguageType language);
    /**
     * Today's date from the body of the daily-date reply: the body as text
     * (zero bytes dropped) without the white space around it, when that is
     * a real day written as getTodayString writes dates; otherwise empty.
     */
    static std::string dailyDateFromReply(const std::vector<char>& body);
    /**
     * Opens the daily bonus over the main menu, and only over it: a reply
     * that comes while another scene runs opens nothing (the next launch
     * asks again, as the day has not been counted). True when it opened.
     */
    static bool showDailyBonus();
    /** The tag of the running scene's front layer (the highest z-order, the first of equals); 0 without one. */
    static int frontLayerTag();

private:
    void loadStartupSheets();
    void setUpAds(tessera::LanguageType language);
    void requestDailyDate();

    /** Whether the last save (saveGame) wrote every file. */
    bool m_backgroundSaved = true;
};

#endif
