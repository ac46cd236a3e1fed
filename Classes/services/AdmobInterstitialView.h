#ifndef TESSERA_STARS_COMMON_ADMOBINTERSTITIALVIEW_H
#define TESSERA_STARS_COMMON_ADMOBINTERSTITIALVIEW_H

#include <memory>
#include <string>

#include "services/AdClients.h"

/**
 * Holds the mobile-ads client's interstitial (one shared instance, never
 * shown itself) and offers it by the percent rule.
 */
class AdmobInterstitialView : public AdClients::InterstitialDelegate {
public:
    /** The one instance, made on first use and kept. */
    static AdmobInterstitialView* sharedAd();

    AdmobInterstitialView() = default;
    ~AdmobInterstitialView() override;
    AdmobInterstitialView(const AdmobInterstitialView&) = delete;
    AdmobInterstitialView& operator=(const AdmobInterstitialView&) = delete;

    /** A new interstitial for the unit, loading an ad. */
    void initAd(const std::string& adUnitId);
    /**
     * When the percent rule passes: shows the ready ad from `controller`,
     * or, when none is ready, loads one for a later offer. Nothing before
     * initAd.
     */
    void addAd(RootViewController* controller, float percent);
    AdClients::Interstitial* getInterstitial() const { return m_interstitial.get(); }

private:
    std::unique_ptr<AdClients::Interstitial> m_interstitial;
};

#endif
