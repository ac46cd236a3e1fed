#ifndef TESSERA_STARS_COMMON_ADCLIENTS_H
#define TESSERA_STARS_COMMON_ADCLIENTS_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "services/PlatformOverlay.h"

class RootViewController;

/**
 * The two ad clients of this platform, a mobile-ads client configured by
 * ad-unit identifiers and an ad-mediation client configured by app keys.
 * Whether the networks have ads is --ads (fill, no-fill); every request
 * completes on the next frame. Every call and answer is written to the
 * journal (service "adclient"; the percent rule's draws under "ads"). With
 * a display a banner that has an ad shows as a grey band at its frame and a
 * shown interstitial as a full-screen placeholder until the user taps it;
 * without one the interstitial is closed by the user at once, on the next
 * frame. Main thread only.
 */
namespace AdClients {

/** The platform's 32-bit random number: a generator of its own, seeded from --seed when given. */
uint32_t random32();
/** Starts the generator afresh from `seed` (tests). */
void seedRandom(uint32_t seed);
/**
 * The interstitials' percent rule: a draw of random32() % 101 offers the ad
 * when it is below `percent`. Journals the draw for that client.
 */
bool percentRulePasses(const char* client, float percent);
/** Whether the networks answer with ads now. */
bool networksFill();

// ---------------------------------------------------------------------------
// The mobile-ads client

/** The portrait smart banner: the screen's width, 32, 50 or 90 points high by the screen's height. */
tessera::TSSize smartBannerPortrait();

class BannerView;
class BannerViewDelegate {
public:
    virtual ~BannerViewDelegate() = default;
    virtual void adViewDidReceiveAd(BannerView* view) = 0;
    virtual void adViewDidFailToReceiveAd(BannerView* view, const std::string& error) = 0;
};

/** The mobile-ads client's banner. */
class BannerView : public PlatformView {
public:
    explicit BannerView(const tessera::TSSize& size);
    ~BannerView() override;

    void setAdUnitID(const std::string& unit) { m_adUnitId = unit; }
    const std::string& getAdUnitID() const { return m_adUnitId; }
    /** Not owned. */
    void setDelegate(BannerViewDelegate* delegate) { m_delegate = delegate; }
    BannerViewDelegate* getDelegate() const { return m_delegate; }
    void setRootViewController(RootViewController* controller) { m_rootViewController = controller; }
    RootViewController* getRootViewController() const { return m_rootViewController; }
    /** Loads an ad for a new, default request; the answer comes on the next frame. */
    void loadRequest();
    bool hasAd() const { return m_hasAd; }

private:
    std::string m_adUnitId;
    BannerViewDelegate* m_delegate = nullptr;
    RootViewController* m_rootViewController = nullptr;
    bool m_hasAd = false;
    std::shared_ptr<BannerView*> m_self;
};

class Interstitial;
class InterstitialDelegate {
public:
    virtual ~InterstitialDelegate() = default;
    virtual void interstitialDidReceiveAd(Interstitial* ad) { (void)ad; }
    virtual void interstitialDidFailToReceiveAd(Interstitial* ad, const std::string& error)
    {
        (void)ad;
        (void)error;
    }
    virtual void interstitialDidDismissScreen(Interstitial* ad) { (void)ad; }
};

/** The mobile-ads client's interstitial: loaded once, shown once. */
class Interstitial {
public:
    Interstitial();
    ~Interstitial();
    Interstitial(const Interstitial&) = delete;
    Interstitial& operator=(const Interstitial&) = delete;

    void setAdUnitID(const std::string& unit) { m_adUnitId = unit; }
    const std::string& getAdUnitID() const { return m_adUnitId; }
    void setDelegate(InterstitialDelegate* delegate) { m_delegate = delegate; }
    /** Loads an ad for a new, default request; the answer comes on the next frame. */
    void loadRequest();
    /** An ad is loaded and has not been shown. */
    bool isReady() const { return m_ready; }
    /** Shows the ready ad over the game; false when none is ready or another screen is up. */
    bool presentFromRootViewController(RootViewController* controller);

private:
    std::string m_adUnitId;
    InterstitialDelegate* m_delegate = nullptr;
    bool m_ready = false;
    bool m_shown = false;
    std::shared_ptr<Interstitial*> m_self;
};

// ---------------------------------------------------------------------------
// The ad-mediation client

/** The mediation banner's ad types: 1 the phone banner (50 points high), 2 the tablet banner (90). */
enum MediationAdType { kMediationPhoneBanner = 1, kMediationTabletBanner = 2 };

class MediationBannerView;
/** Told of the mediation client's banner and in-app browser; every operation has a default. */
class MediationDelegate {
public:
    virtual ~MediationDelegate() = default;
    virtual RootViewController* viewControllerForPresentingModalView() { return nullptr; }
    virtual bool shouldShowTestView() { return false; }
    virtual void bannerRequestStarted(MediationBannerView* view) { (void)view; }
    virtual void bannerReceived(MediationBannerView* view) { (void)view; }
    virtual void bannerFailed(MediationBannerView* view, const std::string& error)
    {
        (void)view;
        (void)error;
    }
    virtual void bannerClicked(MediationBannerView* view) { (void)view; }
    virtual void bannerClosed(MediationBannerView* view) { (void)view; }
    virtual void browserWillAppear() {}
    virtual void browserDidAppear() {}
    virtual void browserWillClose() {}
    virtual void browserDidClose() {}
    virtual void browserShare(const std::string& url) { (void)url; }
};

/** The mediation client's banner: requests an ad when it is made and shows it at its frame. */
class MediationBannerView : public PlatformView {
public:
    MediationBannerView(const std::string& appKey, MediationAdType type, MediationDelegate* delegate,
                        const tessera::Rect& frame);
    ~MediationBannerView() override;

    const std::string& getAppKey() const { return m_appKey; }
    MediationAdType getAdType() const { return m_type; }
    void setBrowserDelegate(MediationDelegate* delegate) { m_browserDelegate = delegate; }
    MediationDelegate* getBrowserDelegate() const { return m_browserDelegate; }
    void setFrame(const tessera::Rect& frame) override;
    bool hasAd() const { return m_hasAd; }

private:
    void showBand();

    std::string m_appKey;
    MediationAdType m_type;
    MediationDelegate* m_delegate;
    MediationDelegate* m_browserDelegate = nullptr;
    bool m_hasAd = false;
    std::shared_ptr<MediationBannerView*> m_self;
};

class MediationInterstitial;
class MediationInterstitialDelegate {
public:
    virtual ~MediationInterstitialDelegate() = default;
    virtual void interstitialFinishedInitialising(MediationInterstitial* ad) { (void)ad; }
    virtual void interstitialAllSourcesFailed(MediationInterstitial* ad) { (void)ad; }
    virtual void interstitialDismissed(MediationInterstitial* ad) { (void)ad; }
};

/** The mediation client's interstitial of one app key. */
class MediationInterstitial {
public:
    MediationInterstitial(const std::string& appKey, bool manualRefresh);
    ~MediationInterstitial();
    MediationInterstitial(const MediationInterstitial&) = delete;
    MediationInterstitial& operator=(const MediationInterstitial&) = delete;

    const std::string& getAppKey() const { return m_appKey; }
    bool isManualRefresh() const { return m_manualRefresh; }
    void setDelegate(MediationInterstitialDelegate* delegate) { m_delegate = delegate; }
    void setBrowserDelegate(MediationDelegate* delegate) { m_browserDelegate = delegate; }
    /** Loads a new ad; the answer comes on the next frame. */
    void refresh();
    /** Drops the ad it has (shown or not); the delegates stay. */
    void cancel();
    bool isLoaded() const { return m_loaded; }
    /** Shows the loaded ad over the game; false when none is loaded or another screen is up. */
    bool show(bool animated);

private:
    std::string m_appKey;
    bool m_manualRefresh;
    MediationInterstitialDelegate* m_delegate = nullptr;
    MediationDelegate* m_browserDelegate = nullptr;
    bool m_loaded = false;
    bool m_shown = false;
    unsigned m_load = 0; // counts loads, so that a cancelled one's answer is dropped
    std::shared_ptr<MediationInterstitial*> m_self;
};

/** The mediation client's one interstitial manager. */
class MediationInterstitialManager {
public:
    static MediationInterstitialManager* sharedManager();
    /** The interstitial of that key, made (and loading its first ad) on the first request and kept. */
    MediationInterstitial* interstitialForAppKey(const std::string& appKey, bool manualRefresh);
    /** The interstitial of that key when one was made; null otherwise. */
    MediationInterstitial* findInterstitial(const std::string& appKey) const;
    /** Drops the ad of every interstitial. */
    void cancelInterstitial();
    /** Forgets every interstitial (tests). */
    void reset();

private:
    std::map<std::string, std::unique_ptr<MediationInterstitial>> m_interstitials;
};

} // namespace AdClients

#endif
