/*
 * Ties a band along the bottom of the screen to a banner it owns. addAd makes the banner and
 * starts the load; the delegate answers then resize the band through setFrame, which updates the
 * view, the overlay's band and the journal together. layOutOnScreen repeats the placement for a
 * new screen size without loading again.
 */
#include "services/AdmobView.h"

#include <cmath>

#include "base/Journal.h"

using namespace tessera;

namespace {

/** The smart banner's height in whole points. */
float bannerHeight()
{
    return std::trunc(AdClients::smartBannerPortrait().height);
}

} // namespace

Rect AdmobView::bottomBand(float height)
{
    const Rect screen = PlatformOverlay::screenBounds();
    // The top edge comes from the full banner height, not from the argument: on a 480-point screen
    // with a 50-point banner, y is 430 for a shown and a zero-height band alike.
    return Rect(0, screen.size.height - bannerHeight(), screen.size.width, height);
}

AdmobView::AdmobView(const Rect& frame) : PlatformView(frame)
{
    // The base constructor cannot reach this class's override, so the call here is what registers
    // the band.
    setFrame(frame);
}

AdmobView::~AdmobView()
{
    if (m_adBanner)
        m_adBanner->setDelegate(nullptr);
    PlatformOverlay::sharedOverlay()->removeBand(this);
}

void AdmobView::setFrame(const Rect& frame)
{
    PlatformView::setFrame(frame);
    PlatformOverlay::sharedOverlay()->setBand(this, frame);
    Journal::sharedJournal()->write("adclient", "banner_frame",
                                    {{"client", "mobile"},
                                     {"x", frame.origin.x},
                                     {"y", frame.origin.y},
                                     {"width", frame.size.width},
                                     {"height", frame.size.height}});
}

void AdmobView::addAd(RootViewController* controller, const std::string& adUnitId)
{
    if (m_adBanner)
        m_adBanner->setDelegate(nullptr);
    m_adBanner = std::make_unique<AdClients::BannerView>(AdClients::smartBannerPortrait());
    m_adBanner->setAdUnitID(adUnitId);
    m_adBanner->setDelegate(this);
    m_adBanner->setRootViewController(controller);
    centreBanner();
    m_adBanner->loadRequest();
}

void AdmobView::centreBanner()
{
    // Centred horizontally on this view; its y stays.
    Rect banner = m_adBanner->getFrame();
    banner.origin.x = getCenter().x - banner.size.width / 2;
    m_adBanner->setFrame(banner);
}

void AdmobView::layOutOnScreen()
{
    const bool shown = m_adBanner && m_adBanner->hasAd();
    // The band moves first because centreBanner reads this view's centre.
    setFrame(bottomBand(shown ? bannerHeight() : 0.0f));
    if (!m_adBanner)
        return;
    Rect banner = m_adBanner->getFrame();
    banner.size = AdClients::smartBannerPortrait();
    m_adBanner->setFrame(banner);
    centreBanner();
}

void AdmobView::adViewDidReceiveAd(AdClients::BannerView*)
{
    setFrame(bottomBand(bannerHeight()));
}

void AdmobView::adViewDidFailToReceiveAd(AdClients::BannerView*, const std::string&)
{
    setFrame(bottomBand(0.0f));
}
