#include "shell/AppController.h"

#include <cstdio>

#include "base/Journal.h"
#include "director/TSDirector.h"
#include "menu/AppDelegate.h"
#include "platform/linux/TSApplication.h"
#include "platform/linux/TSEGLView.h"
#include "services/Analytics.h"
#include "services/BundleInfo.h"
#include "services/Device.h"
#include "services/PlatformOverlay.h"

using namespace tessera;

namespace {

// The engine's application object: the game's, made when the program is
// loaded, before the process entry runs.
AppDelegate s_application;

AppController* s_controller = nullptr;

void launchStep(const char* step, std::initializer_list<Journal::Field> fields = {})
{
    // The step's name comes first; its values follow.
    std::vector<Journal::Field> all;
    all.reserve(fields.size() + 1);
    all.emplace_back("step", step);
    all.insert(all.end(), fields.begin(), fields.end());
    Journal::sharedJournal()->write("app", "launch", all.data(), all.size());
}

} // namespace

AppController::AppController()
{
    s_controller = this;
}

AppController::~AppController()
{
    if (s_controller == this)
        s_controller = nullptr;
}

AppController* AppController::sharedController()
{
    return s_controller;
}

bool AppController::failLaunch(const char* step, const std::string& reason)
{
    m_launchError = reason;
    Journal::sharedJournal()->write("app", "launch_failed", {{"step", step}, {"reason", reason}});
    return false;
}

bool AppController::applicationDidFinishLaunching()
{
    // 1.
    m_backgrounded = false;
    launchStep("backgrounded", {{"value", m_backgrounded}});

    // 2. The window over the main screen.
    const Rect screen = PlatformOverlay::screenBounds();
    if (!(screen.size.width >= 1.0f && screen.size.height >= 1.0f))
        return failLaunch("window", "the screen has no area");
    m_window = std::make_unique<PlatformWindow>(screen);
    launchStep("window", {{"width", screen.size.width}, {"height", screen.size.height}});

    // 3. The GL view on the window's bounds: RGB565, 24-bit depth with 8-bit
    //    stencil (0x88F0), no preserved back buffer, no sharing, no
    //    multisampling.
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    if (!view->isOpenGLReady())
        return failLaunch("gl_view",
                          view->getOpenError().empty() ? "the GL window cannot be made" : view->getOpenError());
    const TSSize& frame = view->getFrameSize();
    const TSGLSurfaceFormat format = view->getSurfaceFormat();
    launchStep("gl_view", {{"width", frame.width},
                           {"height", frame.height},
                           {"color_format", "RGB565"},
                           {"depth_format", "0x88F0"},
                           {"preserve_backbuffer", false},
                           {"multisampling", false},
                           {"samples", 0},
                           {"red_bits", format.red},
                           {"green_bits", format.green},
                           {"blue_bits", format.blue},
                           {"depth_bits", format.depth},
                           {"stencil_bits", format.stencil},
                           {"sample_buffers", format.sampleBuffers}});

    // What the platform shows over the game (ads, the leaderboard, alerts) is drawn into the view's frames.
    PlatformOverlay::sharedOverlay()->attach(view);

    // 4.-6. The root view controller, laid out full screen, owning the GL view.
    m_viewController = std::make_unique<RootViewController>();
    launchStep("view_controller");
    m_viewController->setWantsFullScreenLayout(true);
    launchStep("full_screen_layout", {{"value", true}});
    m_viewController->setView(view);
    launchStep("controller_view", {{"view", "gl_view"}});

    // 7. Below 6.0 the controller's view is a subview of the window; from
    //    6.0 the controller is the window's root view controller.
    if (Device::getSystemVersionNumber() < 6.0f) {
        m_window->addSubview(m_viewController->getView(), m_viewController.get());
        launchStep("install_view", {{"system_version", Device::getSystemVersion()}, {"mode", "subview"}});
    } else {
        m_window->setRootViewController(m_viewController.get());
        launchStep("install_view",
                   {{"system_version", Device::getSystemVersion()}, {"mode", "root_view_controller"}});
    }

    // 8.-9.
    m_window->makeKeyAndVisible();
    launchStep("key_and_visible");
    m_statusBarHidden = true;
    launchStep("status_bar_hidden");

    // 10. The version checker learns the bundle identifier.
    launchStep("version_checker",
               {{"bundle_identifier", BundleInfo::getString(BundleInfo::kBundleIdentifierKey)}});

    // 11. The controller's own start-up (Game Center).
    launchStep("init_custom");
    m_viewController->initCustom();

    // 12.
    const std::string version = BundleInfo::getString(BundleInfo::kBundleVersionKey);
    launchStep("app_version", {{"version", version}});

    // 13. The analytics tracker.
    launchStep("analytics_tracker");
    Analytics* analytics = Analytics::sharedInstance();
    analytics->setTrackUncaughtExceptions(true);
    analytics->setLogLevel(2);
    analytics->setDispatchInterval(20.0);
    Analytics::Tracker* tracker =
        analytics->trackerWithTrackingId(BundleInfo::getString(BundleInfo::kTrackingIdentifierKey));
    analytics->setDefaultTracker(tracker);
    tracker->set(Analytics::kFieldAppVersion, version);
    tracker->set(Analytics::kFieldSampleRate, "50.0");

    // 14. The engine's application object takes over.
    launchStep("run_application");
    if (TSApplication::sharedApplication()->run() != 0)
        return failLaunch("run_application",
                          view->getOpenError().empty() ? "the GL window cannot be made" : view->getOpenError());

    // 15.
    launchStep("finished");
    return true;
}

void AppController::applicationScreenSizeChanged()
{
    if (m_window)
        m_window->setFrame(PlatformOverlay::screenBounds());
    if (m_viewController)
        m_viewController->viewWillLayoutSubviews();
    s_application.applicationScreenSizeChanged();
    // The alert on top is centred on the new screen, over the scene laid out again.
    PlatformOverlay::sharedOverlay()->layOutAlert();
}

void AppController::applicationWillResignActive()
{
    Journal* journal = Journal::sharedJournal();
    journal->write("lifecycle", "resign_active");
    m_backgrounded = true;
    journal->write("lifecycle", "enter_background_hook");
    TSApplication::sharedApplication()->applicationDidEnterBackground();
    TSDirector* director = TSDirector::sharedDirector();
    director->pause();
    journal->write("lifecycle", "director_pause", {{"paused", director->isPaused()}});
}

bool AppController::saveAgain()
{
    return s_application.saveGame();
}

void AppController::applicationDidBecomeActive()
{
    Journal* journal = Journal::sharedJournal();
    journal->write("lifecycle", "become_active", {{"backgrounded", m_backgrounded}});
    if (!m_backgrounded)
        return;
    TSDirector* director = TSDirector::sharedDirector();
    director->resume();
    journal->write("lifecycle", "director_resume", {{"paused", director->isPaused()}});
    journal->write("lifecycle", "enter_foreground_hook");
    TSApplication::sharedApplication()->applicationWillEnterForeground();
}
