/*
 * Answers the platform's questions about screen orientation and device type, and carries out mail,
 * analytics, ad and Game Center requests. The ad and Game Center calls write a journal entry,
 * while the analytics calls set a screen name on the default tracker and then send a hit. At most
 * one mail composer is presented at a time: it is held in m_presented until its result arrives,
 * which shows an alert where one is due and then dismisses it. Timed closings of alerts are listed
 * in m_pendingDismissals, so that the destructor can cancel them.
 */
#include "RootViewController.h"

#include <algorithm>
#include <cstring>

#include "AlertView.h"
#include "Analytics.h"
#include "Device.h"
#include "Journal.h"

namespace {

constexpr double kSentAlertSeconds = 1.0;

/**
 * The texts of the platform's own dialogs, by language (Chinese, Japanese,
 * else English); "" for a key it does not know.
 */
std::string localizedString(const char* key)
{
    static const struct {
        const char* key;
        const char* english;
        const char* chinese;
        const char* japanese;
    } kTexts[] = {
        {"FeedbackMailSent", "Thank you for your feedback!", "感谢你的反馈！", "ご意見ありがとうございます！"},
        {"FeedbackMailDidFinishWithError", "The mail could not be sent.", "邮件发送失败。",
         "メールを送信できませんでした。"},
    };
    // The code is compared as a whole, so only a bare "zh" or "ja" selects those columns;
    // "zh-Hans" would get the English text.
    const std::string language = Device::getPreferredLanguageCode();
    for (const auto& text : kTexts)
        if (std::strcmp(text.key, key) == 0)
            return language == "zh" ? text.chinese : language == "ja" ? text.japanese : text.english;
    return "";
}

// The default tracker, or null when there is none. In that case the journal notes which kind of
// hit was lost, named by `what`, and the caller must return without sending.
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
    // The posted tasks capture `this`, so one that ran after destruction would use a dead
    // controller.
    for (MainThreadQueue::TaskId task : m_pendingDismissals)
        MainThreadQueue::sharedQueue()->cancel(task);
    // The composer is shared and may outlive this controller, so its delegate is cleared here.
    if (m_presented)
        m_presented->setMailComposeDelegate(nullptr);
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return orientation == kInterfaceOrientationPortrait || orientation == kInterfaceOrientationPortraitUpsideDown;
}

unsigned int RootViewController::supportedInterfaceOrientations() const
{
    // Bits 1, 3 and 4: 2 + 8 + 16 = 26. Upside-down portrait, which would add 4, is not in the
    // mask.
    return (1u << kInterfaceOrientationPortrait) | (1u << kInterfaceOrientationLandscapeRight) |
           (1u << kInterfaceOrientationLandscapeLeft);
}

void RootViewController::initCustom()
{
    // Game Center's availability test and sign-in start here once the Game
    // Center services exist on this platform.
}

bool RootViewController::isIphone() const
{
    return !Device::isTablet();
}

void RootViewController::submitScore(int score)
{
    Journal::sharedJournal()->write("gamecenter", "submit_score", {{"score", score}});
}

void RootViewController::showLeaderboard()
{
    Journal::sharedJournal()->write("gamecenter", "show_leaderboard");
}

void RootViewController::initBannerAd(const std::string& adUnitId)
{
    Journal::sharedJournal()->write("ads", "init_banner", {{"unit", adUnitId}});
}

void RootViewController::initInterititalAd(const std::string& adUnitId)
{
    Journal::sharedJournal()->write("ads", "init_interstitial", {{"unit", adUnitId}});
}

void RootViewController::initMediationBannerAd(const std::string& appKey)
{
    Journal::sharedJournal()->write("ads", "init_mediation_banner", {{"app_key", appKey}});
}

void RootViewController::initMediationInterstitialAd(const std::string& appKey)
{
    // The other init methods only journal their id or key; this one also keeps it, and a later
    // call replaces it.
    m_mediationInterstitialAppKey = appKey;
    Journal::sharedJournal()->write("ads", "init_mediation_interstitial", {{"app_key", appKey}});
}

void RootViewController::addMediationInterstitialAd(float percent)
{
    Journal::sharedJournal()->write("ads", "show_mediation_interstitial", {{"percent", percent}});
}

void RootViewController::addInterititalAd(float percent)
{
    Journal::sharedJournal()->write("ads", "show_interstitial", {{"percent", percent}});
}

void RootViewController::sendScreenGoogleAnalytics(const std::string& screenName)
{
    Analytics::Tracker* tracker = defaultTracker("screenview");
    if (!tracker)
        return;
    // The name is a field of the tracker, not of the hit, so it has to be set before the send.
    tracker->set(Analytics::kFieldScreenName, screenName);
    tracker->send(Analytics::Hit::screenView());
}

void RootViewController::sendDataGoogleAnalytics(const std::string& screen, const std::string& category,
                                                 const std::string& action, const std::string& label)
{
    Analytics::Tracker* tracker = defaultTracker("event");
    if (!tracker)
        return;
    tracker->set(Analytics::kFieldScreenName, screen);
    tracker->send(Analytics::Hit::event(category, action, label));
    // The tracker keeps a field until it is set again, so without this line later hits would carry
    // this event's screen.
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
    // Stored before didAppear, so that a composer finishing inside that call is already recognised
    // as the presented one and gets dismissed.
    m_presented = composer;
    Journal::sharedJournal()->write("mail", "present", {{"animated", animated}});
    composer->didAppear();
    return true;
}

void RootViewController::dismissViewController(bool animated)
{
    if (!m_presented)
        return;
    // Must come before the reset, which may drop the last reference; if others still hold the
    // composer, it is left without a delegate.
    m_presented->setMailComposeDelegate(nullptr);
    m_presented.reset();
    Journal::sharedJournal()->write("mail", "dismiss", {{"animated", animated}});
}

// Sent and failed results each show an alert; any other result just closes the composer. The error
// text is not used.
void RootViewController::mailComposeControllerDidFinish(MailComposer* composer, MailComposeResult result,
                                                        const std::string&)
{
    if (result == kMailComposeResultSent) {
        std::shared_ptr<AlertView> alert = AlertView::create("", localizedString("FeedbackMailSent"), "OK", {});
        alert->show();
        // The task's id is known only once it is posted; the task finds it through the shared slot.
        auto id = std::make_shared<MainThreadQueue::TaskId>(0);
        *id = MainThreadQueue::sharedQueue()->postDelayed(kSentAlertSeconds, [this, alert, id] {
            // A task that has run takes its own id off the list, so the list holds only closings
            // still to come.
            m_pendingDismissals.erase(std::remove(m_pendingDismissals.begin(), m_pendingDismissals.end(), *id),
                                      m_pendingDismissals.end());
            disMissAlert(alert.get());
        });
        m_pendingDismissals.push_back(*id);
    } else if (result == kMailComposeResultFailed) {
        // No closing task is posted for this alert, unlike the one for a sent mail.
        AlertView::create("", localizedString("FeedbackMailDidFinishWithError"), std::nullopt, {"OK"})->show();
    }
    // Only the presented composer is dismissed; null or another composer leaves m_presented alone.
    // The dismissal may destroy the composer, so the pointer must not be used after it.
    if (composer && composer == m_presented.get())
        dismissViewController(true);
}

void RootViewController::disMissAlert(AlertView* alert)
{
    if (alert)
        alert->dismissWithClickedButtonIndex(0, true);
}
