#ifndef TESSERA_STARS_COMMON_ROOTVIEWCONTROLLER_H
#define TESSERA_STARS_COMMON_ROOTVIEWCONTROLLER_H

#include <memory>
#include <string>
#include <vector>

#include "base/MainThreadQueue.h"
#include "services/AdClients.h"
#include "services/GameCenterManager.h"
#include "services/LeaderboardViewController.h"
#include "services/MailComposer.h"

namespace tessera {
class TSEGLView;
}

class AlertView;

/** The screen orientations, numbered as the platform numbers them. */
enum InterfaceOrientation {
    kInterfaceOrientationPortrait = 1,
    kInterfaceOrientationPortraitUpsideDown = 2,
    kInterfaceOrientationLandscapeRight = 3,
    kInterfaceOrientationLandscapeLeft = 4,
};

/**
 * The platform view controller that owns the GL view. It answers the
 * orientation questions and carries the platform-side entry points that the
 * platform bridge messages (Game Center, ads, analytics, the mail result);
 * the other services reach it as the root view controller of the key window.
 * It owns the Game Center manager (and is its delegate, taking none of its
 * calls), presents the leaderboard and holds the ad views; it answers the
 * ad-mediation client's callbacks, each with a line in the log.
 */
class RootViewController : public MailComposeDelegate,
                           public GameCenterManagerDelegate,
                           public LeaderboardViewControllerDelegate,
                           public AdClients::MediationDelegate,
                           public AdClients::MediationInterstitialDelegate {
public:
    /** Made without an interface file and without a bundle. */
    RootViewController() = default;
    ~RootViewController();
    RootViewController(const RootViewController&) = delete;
    RootViewController& operator=(const RootViewController&) = delete;

    /** Lays out under the status bar too. */
    void setWantsFullScreenLayout(bool wants) { m_wantsFullScreenLayout = wants; }
    bool wantsFullScreenLayout() const { return m_wantsFullScreenLayout; }

    /** The controller's view: the GL view (not owned). */
    void setView(tessera::TSEGLView* view) { m_view = view; }
    tessera::TSEGLView* getView() const { return m_view; }

    /** Asked by systems below 6.0: the two portrait orientations only. */
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    /** Asked from 6.0 on. */
    bool shouldAutorotate() const { return true; }
    /** Asked from 6.0 on: the bits (1 << orientation) of portrait, landscape right and landscape left, 26. */
    unsigned int supportedInterfaceOrientations() const;
    bool prefersStatusBarHidden() const { return true; }

    /** Does nothing. */
    void rateUsIos7() {}
    /** The controller's own start-up: Game Center's availability test and sign-in. */
    void initCustom();
    /** True on a phone, false on a tablet. */
    bool isIphone() const;

    // Game Center.
    /** The manager, made by initCustom when Game Center is available; null otherwise. */
    GameCenterManager* getGameCenterManager() const { return m_gameCenterManager.get(); }
    /** Reports the score to the game's leaderboard when Game Center is available (tested at each call). */
    void submitScore(int score);
    /** Presents the game's leaderboard of this week. */
    void showLeaderboard();
    /** Dismisses and releases the leaderboard. */
    void leaderboardViewControllerDidFinish(LeaderboardViewController* controller) override;
    LeaderboardViewController* getLeaderboard() const { return m_leaderboard.get(); }

    // Ads: the mobile-ads client's banner and interstitial, and the ad-mediation client's.
    void initBannerAd(const std::string& adUnitId);
    void initInterititalAd(const std::string& adUnitId);
    void initMediationBannerAd(const std::string& appKey);
    /** Also keeps the key for the mediation interstitials. */
    void initMediationInterstitialAd(const std::string& appKey);
    void addMediationInterstitialAd(float percent);
    void addInterititalAd(float percent);
    const std::string& getMediationInterstitialAppKey() const { return m_mediationInterstitialAppKey; }
    /**
     * The controller's view changed size (the window was resized): the ad
     * banners are laid out on the new screen as when they were set up, each
     * band keeping whether it shows an ad.
     */
    void viewWillLayoutSubviews();
    /** The views on the controller's view (the ad banners), in the order added. */
    const std::vector<std::unique_ptr<PlatformView>>& getSubviews() const { return m_subviews; }
    /** False once a mediation banner was set up on system 7.0 or later. */
    bool automaticallyAdjustsScrollViewInsets() const { return m_adjustsScrollViewInsets; }

    // The ad-mediation client's callbacks.
    RootViewController* viewControllerForPresentingModalView() override { return this; }
    bool shouldShowTestView() override { return false; }
    void bannerRequestStarted(AdClients::MediationBannerView* view) override;
    void bannerReceived(AdClients::MediationBannerView* view) override;
    void bannerFailed(AdClients::MediationBannerView* view, const std::string& error) override;
    void bannerClicked(AdClients::MediationBannerView* view) override;
    void bannerClosed(AdClients::MediationBannerView* view) override;
    void browserWillAppear() override;
    void browserDidAppear() override;
    void browserWillClose() override;
    void browserDidClose() override;
    void browserShare(const std::string&) override {}
    void interstitialFinishedInitialising(AdClients::MediationInterstitial* ad) override;
    void interstitialAllSourcesFailed(AdClients::MediationInterstitial* ad) override;
    /** Drops the shown ad and loads the next one. */
    void interstitialDismissed(AdClients::MediationInterstitial* ad) override;

    // Analytics, through the default tracker.
    /** Sets the tracker's screen name (it stays set) and sends a screen view. */
    void sendScreenGoogleAnalytics(const std::string& screenName);
    /** Sends an event under that screen name, then clears the screen name. */
    void sendDataGoogleAnalytics(const std::string& screen, const std::string& category, const std::string& action,
                                 const std::string& label);

    /** Shows the composer modally over the game; false while another one is presented. */
    bool presentViewController(const std::shared_ptr<MailComposer>& composer, bool animated);
    /** Takes the presented composer down. */
    void dismissViewController(bool animated);
    MailComposer* getPresentedViewController() const { return m_presented.get(); }

    /**
     * The feedback mail's result: sent shows a thank-you alert that goes
     * away after a second, failed an alert that stays until answered; the
     * composer (when one is presented) is then dismissed.
     */
    void mailComposeControllerDidFinish(MailComposer* composer, MailComposeResult result,
                                        const std::string& error) override;
    /** Takes the alert down as if its first button had been chosen. */
    void disMissAlert(AlertView* alert);
    /**
     * Tells the player that the game could not be saved: an alert that
     * stays until answered, one at a time (while one shows, it is the
     * one). Returns it.
     */
    std::shared_ptr<AlertView> alertSaveFailed();

private:
    tessera::TSEGLView* m_view = nullptr;
    bool m_wantsFullScreenLayout = false;
    std::weak_ptr<AlertView> m_saveFailedAlert;
    std::string m_mediationInterstitialAppKey;
    std::unique_ptr<GameCenterManager> m_gameCenterManager;
    std::shared_ptr<LeaderboardViewController> m_leaderboard;
    std::vector<std::unique_ptr<PlatformView>> m_subviews;
    bool m_adjustsScrollViewInsets = true;
    std::shared_ptr<MailComposer> m_presented;
    std::vector<MainThreadQueue::TaskId> m_pendingDismissals;
};

#endif
