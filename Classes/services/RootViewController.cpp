/*
 * Carries out the platform side of the game's requests: scores and the leaderboard, banner and
 * interstitial ads, analytics hits, the feedback mail screen and a few alerts. Requests come in
 * through the public methods, are mostly noted in the journal first, and are then handed to a
 * service object, whose answers return through the delegate methods implemented here. Start-up
 * calls have to come first: score reports need the manager made by initCustom, and mediation
 * interstitials need the app key kept by initMediationInterstitialAd. Objects that can outlive the
 * controller hold a plain pointer to it as their delegate, so the destructor detaches them and
 * cancels the delayed tasks.
 */
#include "services/RootViewController.h"

#include <algorithm>
#include <cmath>

#include "base/Journal.h"
#include "platform/TSCommon.h"
#include "services/AdmobInterstitialView.h"
#include "services/AdmobView.h"
#include "services/AlertView.h"
#include "services/Analytics.h"
#include "services/Device.h"
#include "services/platformTexts.h"

using AdClients::MediationInterstitialManager;

namespace {

constexpr double kSentAlertSeconds = 1.0;
// Shared by submitScore and showLeaderboard, so that the board the player sees is the one the
// scores are reported to.
const char* const kLeaderboardId = "com.velmor.games.tessaroume.leaderboard.score";

/** A callback of the ad-mediation client: its line in the log, and in the journal. */
void mediationCallback(const char* event, const char* logLine)
{
    // The text is passed as an argument to "%s" and not as the format itself, so a percent sign in
    // it is printed as it stands.
    tessera::tsLog("%s", logLine);
    Journal::sharedJournal()->write("ads", "mediation_callback", {{"event", event}, {"log", logLine}});
}

/** The mediation client's banner along the bottom of the screen: 50 points high on a phone, 90 on a tablet. */
tessera::Rect mediationBannerFrame(bool phone)
{
    // The top edge is the screen height less the banner height: on a 320 x 480 phone screen the
    // band starts at 430 and is 50 high, on a 768 x 1024 tablet screen it starts at 934 and is 90
    // high. The screen is measured at each call, so a later layout follows a resize.
    const tessera::Rect screen = PlatformOverlay::screenBounds();
    const float h = phone ? 50.0f : 90.0f;
    return tessera::Rect(0, screen.size.height - h, screen.size.width, h);
}

// Returns null when there is no default tracker, after noting in the journal which kind of hit is
// lost; `what` serves only that note. Callers must test the result before use.
Analytics::Tracker* defaultTracker(const char* what)
{
    Analytics::Tracker* tracker = Analytics::sharedInstance()->getDefaultTracker();
    if (!tracker)
        Journal::sharedJournal()->write("analytics", "no_tracker", {{"dropped", what}});
    return tracker;
}

} // namespace

RootViewController::~RootViewController()
{
    if (m_gameCenterManager)
        m_gameCenterManager->setDelegate(nullptr);
    if (m_leaderboard)
        m_leaderboard->setLeaderboardDelegate(nullptr);
    // The interstitial belongs to the shared manager, not to this controller, and may live on. It
    // is looked up by the kept key; a null result means there is nothing to detach.
    if (AdClients::MediationInterstitial* ad =
            MediationInterstitialManager::sharedManager()->findInterstitial(m_mediationInterstitialAppKey)) {
        ad->setDelegate(nullptr);
        ad->setBrowserDelegate(nullptr);
    }
    // Each pending task captures `this`, so one left in the queue would run on a destroyed
    // controller.
    for (MainThreadQueue::TaskId task : m_pendingDismissals)
        MainThreadQueue::sharedQueue()->cancel(task);
    // The composer is held by shared pointer, so another holder may keep it alive after this
    // controller has gone.
    if (m_presented)
        m_presented->setMailComposeDelegate(nullptr);
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return orientation == kInterfaceOrientationPortrait || orientation == kInterfaceOrientationPortraitUpsideDown;
}

unsigned int RootViewController::supportedInterfaceOrientations() const
{
    // Portrait gives 2, landscape right 8 and landscape left 16. The upside-down bit, 4, is left
    // out, although the older question above accepts that orientation.
    return (1u << kInterfaceOrientationPortrait) | (1u << kInterfaceOrientationLandscapeRight) |
           (1u << kInterfaceOrientationLandscapeLeft);
}

void RootViewController::initCustom()
{
    // Returning here leaves m_gameCenterManager null for good unless initCustom is called again;
    // submitScore tests for that case.
    if (!GameCenterManager::isGameCenterAvailable()) {
        Journal::sharedJournal()->write("gamecenter", "unavailable");
        return;
    }
    m_gameCenterManager = std::make_unique<GameCenterManager>();
    // The delegate is set before sign-in starts, so an answer to the sign-in finds it in place.
    m_gameCenterManager->setDelegate(this);
    m_gameCenterManager->authenticateLocalUser();
}

bool RootViewController::isIphone() const
{
    return !Device::isTablet();
}

void RootViewController::submitScore(int score)
{
    // Written before the tests below, so the journal shows the attempt even when the score goes no
    // further.
    Journal::sharedJournal()->write("gamecenter", "submit_score", {{"score", score}});
    if (!GameCenterManager::isGameCenterAvailable())
        return;
    // Without a manager (no Game Center at launch) there is nobody to report to.
    if (!m_gameCenterManager) {
        Journal::sharedJournal()->write("gamecenter", "no_manager", {{"dropped", "submitScore"}});
        return;
    }
    m_gameCenterManager->reportScore(static_cast<long long>(score), kLeaderboardId);
}

void RootViewController::showLeaderboard()
{
    Journal::sharedJournal()->write("gamecenter", "show_leaderboard");
    std::shared_ptr<LeaderboardViewController> leaderboard = LeaderboardViewController::create();
    if (!leaderboard) {
        Journal::sharedJournal()->write("gamecenter", "leaderboard_not_made");
        return;
    }
    leaderboard->setCategory(kLeaderboardId);
    leaderboard->setTimeScope(GameCenterService::kTimeScopeWeek);
    leaderboard->setLeaderboardDelegate(this);
    // The controller is kept only once it is really presented. Otherwise the local pointer is the
    // only one held here, and it is let go on return.
    if (leaderboard->present("root", true))
        m_leaderboard = leaderboard;
}

void RootViewController::leaderboardViewControllerDidFinish(LeaderboardViewController* controller)
{
    // Moving the pointer into a local empties the member at once, yet keeps the leaderboard alive
    // until the function returns, so the raw `controller` can still be used for the dismissal.
    std::shared_ptr<LeaderboardViewController> finished = std::move(m_leaderboard);
    if (controller)
        controller->dismiss(true);
}

void RootViewController::initBannerAd(const std::string& adUnitId)
{
    Journal::sharedJournal()->write("ads", "init_banner", {{"unit", adUnitId}});
    auto view = std::make_unique<AdmobView>(AdmobView::bottomBand(0.0f));
    view->addAd(this, adUnitId);
    m_subviews.push_back(std::move(view));
}

// The list holds views of two kinds, told apart by dynamic_cast. A mobile-ads band works out its
// own place, while a mediation banner gets a new frame from the size class it was created with,
// not from a new device test.
void RootViewController::viewWillLayoutSubviews()
{
    for (const std::unique_ptr<PlatformView>& view : m_subviews) {
        if (auto* band = dynamic_cast<AdmobView*>(view.get()))
            band->layOutOnScreen();
        else if (auto* mediation = dynamic_cast<AdClients::MediationBannerView*>(view.get()))
            mediation->setFrame(mediationBannerFrame(mediation->getAdType() == AdClients::kMediationPhoneBanner));
    }
}

void RootViewController::initInterititalAd(const std::string& adUnitId)
{
    Journal::sharedJournal()->write("ads", "init_interstitial", {{"unit", adUnitId}});
    AdmobInterstitialView::sharedAd()->initAd(adUnitId);
}

void RootViewController::initMediationBannerAd(const std::string& appKey)
{
    Journal::sharedJournal()->write("ads", "init_mediation_banner", {{"app_key", appKey}});
    // Asked once and used for both the ad type and the frame, so the two always agree;
    // viewWillLayoutSubviews later reads the type back to choose the same height.
    const bool phone = isIphone();
    auto banner = std::make_unique<AdClients::MediationBannerView>(
        appKey, phone ? AdClients::kMediationPhoneBanner : AdClients::kMediationTabletBanner, this,
        mediationBannerFrame(phone));
    banner->setBrowserDelegate(this);
    m_subviews.push_back(std::move(banner));
    if (Device::getSystemVersionNumber() >= 7.0f)
        m_adjustsScrollViewInsets = false;
}

void RootViewController::initMediationInterstitialAd(const std::string& appKey)
{
    // The key is kept because showing, refreshing after a dismissal and the destructor's detaching
    // all find the interstitial by it.
    m_mediationInterstitialAppKey = appKey;
    Journal::sharedJournal()->write("ads", "init_mediation_interstitial", {{"app_key", appKey}});
    AdClients::MediationInterstitial* ad =
        MediationInterstitialManager::sharedManager()->interstitialForAppKey(appKey, true);
    ad->setDelegate(this);
    ad->setBrowserDelegate(this);
}

void RootViewController::addMediationInterstitialAd(float percent)
{
    Journal::sharedJournal()->write("ads", "show_mediation_interstitial", {{"percent", percent}});
    // The percent rule is applied before the key is looked at, so a call it turns down leaves no
    // "interstitial_missing" line.
    if (!AdClients::percentRulePasses("mediation", percent))
        return;
    if (m_mediationInterstitialAppKey.empty()) {
        Journal::sharedJournal()->write("ads", "interstitial_missing", {{"client", "mediation"}});
        return;
    }
    MediationInterstitialManager::sharedManager()
        ->interstitialForAppKey(m_mediationInterstitialAppKey, true)
        ->show(true);
}

void RootViewController::addInterititalAd(float percent)
{
    Journal::sharedJournal()->write("ads", "show_interstitial", {{"percent", percent}});
    // The percentage is passed on without being tested here, unlike in addMediationInterstitialAd.
    AdmobInterstitialView::sharedAd()->addAd(this, percent);
}

void RootViewController::bannerRequestStarted(AdClients::MediationBannerView*)
{
    mediationCallback("banner_request_started", "广告开始请求回调");
}

void RootViewController::bannerReceived(AdClients::MediationBannerView*)
{
    mediationCallback("banner_received", "广告接收成功回调");
}

void RootViewController::bannerFailed(AdClients::MediationBannerView*, const std::string&)
{
    mediationCallback("banner_failed", "广告接收失败回调");
}

void RootViewController::bannerClicked(AdClients::MediationBannerView*)
{
    mediationCallback("banner_clicked", "点击广告回调");
}

void RootViewController::bannerClosed(AdClients::MediationBannerView*)
{
    mediationCallback("banner_closed", "广告关闭回调");
}

void RootViewController::browserWillAppear()
{
    mediationCallback("browser_will_appear", "浏览器将要展示");
}

void RootViewController::browserDidAppear()
{
    mediationCallback("browser_did_appear", "浏览器已经展示");
}

void RootViewController::browserWillClose()
{
    mediationCallback("browser_will_close", "浏览器将要关闭");
}

void RootViewController::browserDidClose()
{
    mediationCallback("browser_did_close", "浏览器已经关闭");
}

void RootViewController::interstitialFinishedInitialising(AdClients::MediationInterstitial*)
{
    mediationCallback("interstitial_ready", "mediation interstitial finished initialising");
}

void RootViewController::interstitialAllSourcesFailed(AdClients::MediationInterstitial*)
{
    mediationCallback("interstitial_failed", "mediation interstitial: every manually refreshed source failed");
}

void RootViewController::interstitialDismissed(AdClients::MediationInterstitial*)
{
    mediationCallback("interstitial_dismissed", "mediation interstitial dismissed");
    MediationInterstitialManager* manager = MediationInterstitialManager::sharedManager();
    // The shown ad is cancelled before the refresh, so that the load that follows is for the next
    // showing.
    manager->cancelInterstitial();
    manager->interstitialForAppKey(m_mediationInterstitialAppKey, true)->refresh();
}

void RootViewController::sendScreenGoogleAnalytics(const std::string& screenName)
{
    Analytics::Tracker* tracker = defaultTracker("screenview");
    if (!tracker)
        return;
    tracker->set(Analytics::kFieldScreenName, screenName);
    tracker->send(Analytics::Hit::screenView());
}

void RootViewController::sendDataGoogleAnalytics(const std::string& screen, const std::string& category,
                                                 const std::string& action, const std::string& label)
{
    Analytics::Tracker* tracker = defaultTracker("event");
    if (!tracker)
        return;
    // The screen name is a field of the tracker, not of the event, so it has to be set before the
    // hit is sent.
    tracker->set(Analytics::kFieldScreenName, screen);
    tracker->send(Analytics::Hit::event(category, action, label));
    tracker->set(Analytics::kFieldScreenName, "");
}

bool RootViewController::presentViewController(const std::shared_ptr<MailComposer>& composer, bool animated)
{
    if (!composer)
        return false;
    if (m_presented) {
        Journal::sharedJournal()->write("mail", "present_refused", {{"reason", "another composer is presented"}});
        return false;
    }
    // Stored before didAppear, so a result reported from within that call would already match the
    // presented composer.
    m_presented = composer;
    Journal::sharedJournal()->write("mail", "present", {{"animated", animated}});
    composer->didAppear();
    return true;
}

void RootViewController::dismissViewController(bool animated)
{
    if (!m_presented)
        return;
    // Detached before the reference is dropped, since the composer may live on with another holder
    // and must not report here any more.
    m_presented->setMailComposeDelegate(nullptr);
    m_presented.reset();
    Journal::sharedJournal()->write("mail", "dismiss", {{"animated", animated}});
}

// Results other than sent and failed show no alert, but the composer is still dismissed.
void RootViewController::mailComposeControllerDidFinish(MailComposer* composer, MailComposeResult result,
                                                        const std::string&)
{
    if (result == kMailComposeResultSent) {
        std::shared_ptr<AlertView> alert = AlertView::create("", platformText("FeedbackMailSent"), "OK", {});
        alert->show();
        // The task's id is known only once it is posted; the task finds it through the shared slot.
        auto id = std::make_shared<MainThreadQueue::TaskId>(0);
        *id = MainThreadQueue::sharedQueue()->postDelayed(kSentAlertSeconds, [this, alert, id] {
            // The task takes its own id off the list when it runs, so the destructor cancels only
            // tasks still waiting. Capturing `alert` by value keeps the alert alive until then.
            m_pendingDismissals.erase(std::remove(m_pendingDismissals.begin(), m_pendingDismissals.end(), *id),
                                      m_pendingDismissals.end());
            disMissAlert(alert.get());
        });
        m_pendingDismissals.push_back(*id);
    } else if (result == kMailComposeResultFailed) {
        AlertView::create("", platformText("FeedbackMailDidFinishWithError"), std::nullopt, {"OK"})->show();
    }
    // Only the composer presented now is taken down; a late result from another one leaves the
    // screen alone. This comes last because dismissing gives up the controller's reference to the
    // composer.
    if (composer && composer == m_presented.get())
        dismissViewController(true);
}

std::shared_ptr<AlertView> RootViewController::alertSaveFailed()
{
    // The member is a weak pointer, so it doesn't keep an alert alive. A new one is made when the
    // old one is destroyed, or still exists but is no longer visible; repeated failures while one
    // shows return that same alert.
    if (std::shared_ptr<AlertView> showing = m_saveFailedAlert.lock(); showing && showing->isVisible())
        return showing;
    std::shared_ptr<AlertView> alert = AlertView::create("", platformText("SaveFailed"), std::nullopt, {"OK"});
    m_saveFailedAlert = alert;
    alert->show();
    return alert;
}

void RootViewController::disMissAlert(AlertView* alert)
{
    if (alert)
        alert->dismissWithClickedButtonIndex(0, true);
}
