#ifndef TESSERA_STARS_COMMON_ADMOBVIEW_H
#define TESSERA_STARS_COMMON_ADMOBVIEW_H

#include <memory>
#include <string>

#include "services/AdClients.h"

/**
 * The band at the bottom of the screen that holds the mobile-ads client's
 * banner: zero height until an ad arrives, the banner's height while one
 * shows, zero height again after a failure.
 */
class AdmobView : public PlatformView, public AdClients::BannerViewDelegate {
public:
    explicit AdmobView(const tessera::Rect& frame);
    ~AdmobView() override;

    /** The band along the bottom of the screen, as high as the smart banner, with `height` points of it shown. */
    static tessera::Rect bottomBand(float height);

    void setFrame(const tessera::Rect& frame) override;
    /**
     * The screen changed size: the banner takes the smart-banner size of
     * the new screen, centred on it, and the band its place at the bottom,
     * shown while the banner has an ad.
     */
    void layOutOnScreen();
    /** Makes the banner for the portrait smart-banner size, centred on this view, and loads an ad. */
    void addAd(RootViewController* controller, const std::string& adUnitId);
    AdClients::BannerView* getAdBanner() const { return m_adBanner.get(); }

    void adViewDidReceiveAd(AdClients::BannerView* view) override;
    void adViewDidFailToReceiveAd(AdClients::BannerView* view, const std::string& error) override;

private:
    void centreBanner();

    std::unique_ptr<AdClients::BannerView> m_adBanner;
};

#endif
