#include "services/AdmobView.h"

#include <cmath>

#include "base/Journal.h"

using namespace tessera;

namespace {

/** The banner band at the bottom of the screen, `height` points high. */
Rect bottomBand(float height)
{
    const Rect screen = PlatformOverlay::screenBounds();
    const float bannerHeight = std::trunc(AdClients::smartBannerPortrait().height);
    return Rect(0, screen.size.height - bannerHeight, screen.size.width, height);
}

} // namespace

AdmobView::AdmobView(const Rect& frame) : PlatformView(frame)
{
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
    // Centred horizontally on this view; its y stays.
    Rect banner = m_adBanner->getFrame();
    banner.origin.x = getCenter().x - banner.size.width / 2;
    m_adBanner->setFrame(banner);
    m_adBanner->loadRequest();
}

void AdmobView::adViewDidReceiveAd(AdClients::BannerView*)
{
    setFrame(bottomBand(std::trunc(AdClients::smartBannerPortrait().height)));
}

void AdmobView::adViewDidFailToReceiveAd(AdClients::BannerView*, const std::string&)
{
    setFrame(bottomBand(0.0f));
}
