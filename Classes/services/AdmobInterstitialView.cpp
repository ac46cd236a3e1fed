/*
 * Keeps one interstitial at a time: initAd replaces it and starts a load, and a later addAd whose
 * draw passes either presents the ready ad or asks for another, so a draw that finds nothing ready
 * shows no ad by itself.
 */
#include "services/AdmobInterstitialView.h"

#include "base/Journal.h"

AdmobInterstitialView* AdmobInterstitialView::sharedAd()
{
    static AdmobInterstitialView* s_ad = new AdmobInterstitialView(); // kept for the whole process
    return s_ad;
}

AdmobInterstitialView::~AdmobInterstitialView()
{
    if (m_interstitial)
        m_interstitial->setDelegate(nullptr);
}

void AdmobInterstitialView::initAd(const std::string& adUnitId)
{
    // The old ad's delegate is this object, so it is detached before the ad is replaced.
    if (m_interstitial)
        m_interstitial->setDelegate(nullptr);
    m_interstitial = std::make_unique<AdClients::Interstitial>();
    m_interstitial->setAdUnitID(adUnitId);
    m_interstitial->setDelegate(this);
    m_interstitial->loadRequest();
}

void AdmobInterstitialView::addAd(RootViewController* controller, float percent)
{
    if (!AdClients::percentRulePasses("mobile", percent))
        return;
    if (!m_interstitial) {
        Journal::sharedJournal()->write("ads", "interstitial_missing", {{"client", "mobile"}});
        return;
    }
    if (m_interstitial->isReady())
        m_interstitial->presentFromRootViewController(controller);
    else
        m_interstitial->loadRequest();
}
