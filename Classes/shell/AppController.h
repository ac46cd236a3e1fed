#ifndef TESSERA_STARS_COMMON_APPCONTROLLER_H
#define TESSERA_STARS_COMMON_APPCONTROLLER_H

#include <memory>
#include <string>

#include "services/PlatformWindow.h"
#include "services/RootViewController.h"

/**
 * The application's delegate on the platform side. At launch it builds the
 * window, the GL view and the root view controller, starts the platform
 * services (version checker, Game Center sign-in, analytics tracker) and
 * hands over to the engine's application object, whose start-up runs the
 * rest of the game. Afterwards it relays resigning and becoming active to
 * the engine. Every step is written to the journal (service "app", event
 * "launch", and service "lifecycle").
 */
class AppController {
public:
    AppController();
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    /** The controller of the running program (null before one is made). */
    static AppController* sharedController();

    /**
     * The launch sequence. False, with the reason in getLaunchError(), only
     * when the window or its GL view cannot be made: the engine is then not
     * started.
     */
    bool applicationDidFinishLaunching();
    /** Marks the application backgrounded, calls the engine application's enter-background hook, pauses the director. */
    void applicationWillResignActive();
    /** After a resign only: resumes the director, then calls the enter-foreground hook. */
    void applicationDidBecomeActive();
    /** The game saves once more as it stands (AppDelegate::saveGame); whether it was written. */
    bool saveAgain();
    /**
     * The window took a new size, the screen now being as many points as
     * PlatformOverlay::screenBounds gives: the window's frame and the ad
     * banners follow it, the game lays its design and the scene on screen
     * out again (AppDelegate::applicationScreenSizeChanged), and the alert
     * on top is laid out on the new screen.
     */
    void applicationScreenSizeChanged();
    void applicationDidEnterBackground() {}
    void applicationWillEnterForeground() {}
    void applicationWillTerminate() {}
    void applicationDidReceiveMemoryWarning() {}

    PlatformWindow* getWindow() const { return m_window.get(); }
    RootViewController* getViewController() const { return m_viewController.get(); }
    /** False from launch to the first resign, true for good afterwards. */
    bool isBackgrounded() const { return m_backgrounded; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    const std::string& getLaunchError() const { return m_launchError; }

private:
    bool failLaunch(const char* step, const std::string& reason);

    std::unique_ptr<PlatformWindow> m_window;
    std::unique_ptr<RootViewController> m_viewController;
    bool m_backgrounded = false;
    bool m_statusBarHidden = false;
    std::string m_launchError;
};

#endif
