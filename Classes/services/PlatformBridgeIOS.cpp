/*
 * Passes the game's requests on to the platform and keeps no state of its own. Most calls look up
 * the view controller of the key window and hand it their arguments as std::string or float; when
 * there is none, the call is journaled and dropped, not queued, so the caller has to ask again
 * later. The shop event, the rating page and the URL calls go straight to their services and work
 * without a window. The feedback mail needs both, a composer to fill in and a controller to
 * present it.
 */
#include "services/PlatformBridgeIOS.h"

#include <string>

#include "base/Journal.h"
#include "services/Analytics.h"
#include "services/BundleInfo.h"
#include "services/Device.h"
#include "services/MailComposer.h"
#include "services/PlatformWindow.h"
#include "services/RootViewController.h"
#include "services/UrlOpener.h"

namespace {

// Building a std::string from a null pointer is undefined behaviour, so the game's texts pass
// through here first.
std::string text(const char* value)
{
    return value ? value : "";
}

/** The view controller of the key window; null (journaled, the call dropped) before there is one. */
RootViewController* viewController(const char* call)
{
    // Looked up anew on each call, because the key window can be destroyed and a controller can be
    // added after the window is made.
    PlatformWindow* window = PlatformWindow::getKeyWindow();
    RootViewController* controller = window ? window->findViewController() : nullptr;
    if (!controller)
        Journal::sharedJournal()->write("app", "no_view_controller", {{"dropped", call}});
    return controller;
}

std::string feedbackMailSubject()
{
    // The short version wins and the bundle version stands in when it is empty. Version 1.2 on
    // system 9.3 gives "kelvanesea-1.2-ios9.3-" and then the model name.
    std::string version = BundleInfo::getString(BundleInfo::kShortVersionKey);
    if (version.empty())
        version = BundleInfo::getString(BundleInfo::kBundleVersionKey);
    return "kelvanesea-" + version + "-ios" + Device::getSystemVersion() + "-" + Device::getModelName();
}

} // namespace

void PlatformBridgeIOS::initBannerAd(const char* adUnitId)
{
    if (RootViewController* controller = viewController("initBannerAd"))
        controller->initBannerAd(text(adUnitId));
}

void PlatformBridgeIOS::initInterstitialAd(const char* adUnitId)
{
    if (RootViewController* controller = viewController("initInterstitialAd"))
        controller->initInterititalAd(text(adUnitId));
}

void PlatformBridgeIOS::initMediationBannerAd(const char* appKey)
{
    if (RootViewController* controller = viewController("initMediationBannerAd"))
        controller->initMediationBannerAd(text(appKey));
}

void PlatformBridgeIOS::initMediationInterstitialAd(const char* appKey)
{
    if (RootViewController* controller = viewController("initMediationInterstitialAd"))
        controller->initMediationInterstitialAd(text(appKey));
}

void PlatformBridgeIOS::showMediationInterstitialAd(int percent)
{
    // The percentage goes on unscaled and unclamped, 25 as 25.0f and not 0.25f; the chance is not
    // drawn here.
    if (RootViewController* controller = viewController("showMediationInterstitialAd"))
        controller->addMediationInterstitialAd(static_cast<float>(percent));
}

void PlatformBridgeIOS::showInterstitialAd(int percent)
{
    if (RootViewController* controller = viewController("showInterstitialAd"))
        controller->addInterititalAd(static_cast<float>(percent));
}

void PlatformBridgeIOS::submitScore(int score)
{
    if (RootViewController* controller = viewController("submitScore"))
        controller->submitScore(score);
}

void PlatformBridgeIOS::showLeaderboard()
{
    if (RootViewController* controller = viewController("showLeaderboard"))
        controller->showLeaderboard();
}

void PlatformBridgeIOS::sendAnalyticsScreen(const char* screenName)
{
    if (RootViewController* controller = viewController("sendAnalyticsScreen"))
        controller->sendScreenGoogleAnalytics(text(screenName));
}

void PlatformBridgeIOS::sendAnalyticsEvent(const char* screen, const char* category, const char* action,
                                           const char* label)
{
    if (RootViewController* controller = viewController("sendAnalyticsEvent"))
        controller->sendDataGoogleAnalytics(text(screen), text(category), text(action), text(label));
}

void PlatformBridgeIOS::sendShopAnalyticsEvent(const char* action)
{
    // Uses the shared tracker and not the controller, so the event does not depend on a key
    // window.
    Analytics::Tracker* tracker = Analytics::sharedInstance()->getDefaultTracker();
    if (!tracker) {
        Journal::sharedJournal()->write("analytics", "no_tracker", {{"dropped", "event"}});
        return;
    }
    tracker->send(Analytics::Hit::event("Shop", text(action), Device::getPreferredLanguageCode()));
    // Set after the send, so it bears on later hits and not on the event above.
    tracker->set(Analytics::kFieldScreenName, "");
}

void PlatformBridgeIOS::sendFeedbackMail()
{
    RootViewController* controller = viewController("sendFeedbackMail");
    if (!controller)
        return;
    std::string reason;
    if (!MailComposer::canSendMail(&reason)) {
        Journal::sharedJournal()->write("mail", "cannot_send", {{"reason", reason}});
        // Calls the controller's own finish handler, so a device that cannot send mail ends on the
        // same path as a failed composer. No composer exists yet, so that handler must accept
        // null.
        controller->mailComposeControllerDidFinish(nullptr, kMailComposeResultFailed, reason);
        return;
    }
    std::shared_ptr<MailComposer> composer = MailComposer::create();
    // The delegate is set before the composer is presented, so that its result has somewhere to
    // go.
    composer->setMailComposeDelegate(controller);
    const std::string mailbox = BundleInfo::getString(BundleInfo::kFeedbackMailboxKey);
    // Without a configured mailbox the list is empty, rather than holding one empty address.
    composer->setToRecipients(mailbox.empty() ? std::vector<std::string>() : std::vector<std::string>{mailbox});
    composer->setCcRecipients({});
    composer->setBccRecipients({});
    composer->setSubject(feedbackMailSubject());
    composer->setMessageBody("", false);
    controller->presentViewController(composer, true);
}

void PlatformBridgeIOS::alertSaveFailed()
{
    // Without a controller the player sees no alert, and the journal entry is the only trace.
    if (RootViewController* controller = viewController("alertSaveFailed"))
        controller->alertSaveFailed();
}

void PlatformBridgeIOS::openRatingPage()
{
    const std::string host = BundleInfo::getString(BundleInfo::kStoreHostKey);
    const std::string app = BundleInfo::getString(BundleInfo::kStoreAppIdentifierKey);
    // Exactly 7.0 already takes the first form; 6.1 takes the second.
    if (Device::getSystemVersionNumber() >= 7.0f)
        UrlOpener::openURL("itms-apps://" + host + "/app/id" + app);
    else
        UrlOpener::openURL("itms-apps://" + host + "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=" + app +
                           "&onlyLatestVersion=true&pageNumber=0&sortOrdering=1&type=Purple+Software");
}

void PlatformBridgeIOS::openUrl(const char* url)
{
    UrlOpener::openURL(text(url));
}

bool PlatformBridgeIOS::canOpenApp(const char* urlName)
{
    const std::string name = text(urlName);
    const std::string own = BundleInfo::getURLName();
    if (!own.empty() && name == own)
        return true;
    return UrlOpener::canOpenURL("corvalent-" + name + "://");
}

bool PlatformBridgeIOS::isIphone()
{
    // Does the lookup itself instead of calling viewController(), as nothing is dropped here:
    // without a controller the device answers, so no journal entry is due.
    PlatformWindow* window = PlatformWindow::getKeyWindow();
    RootViewController* controller = window ? window->findViewController() : nullptr;
    return controller ? controller->isIphone() : !Device::isTablet();
}
