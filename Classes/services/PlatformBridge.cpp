/*
 * Hands the game's calls for ads, scores, analytics, mail, alerts and links to PlatformBridgeIOS
 * with their arguments unchanged. Sound takes another path: playEffect() and playBackgroundMusic()
 * build a file name from the given name and pass it to the shared SimpleAudioEngine.
 */
#include "services/PlatformBridge.h"

#include <string>

#include "audio/SimpleAudioEngine.h"
#include "services/PlatformBridgeIOS.h"

namespace {

// Building a std::string from a null pointer is undefined behaviour, so null becomes an empty
// string first.
std::string text(const char* value)
{
    return value ? value : "";
}

} // namespace

void PlatformBridge::initBannerAd(const char* adUnitId)
{
    PlatformBridgeIOS::initBannerAd(adUnitId);
}

void PlatformBridge::initInterstitialAd(const char* adUnitId)
{
    PlatformBridgeIOS::initInterstitialAd(adUnitId);
}

void PlatformBridge::initMediationBannerAd(const char* appKey)
{
    PlatformBridgeIOS::initMediationBannerAd(appKey);
}

void PlatformBridge::initMediationInterstitialAd(const char* appKey)
{
    PlatformBridgeIOS::initMediationInterstitialAd(appKey);
}

// The percentage is passed on as given, with no range applied at this level.
void PlatformBridge::showMediationInterstitialAd(int percent)
{
    PlatformBridgeIOS::showMediationInterstitialAd(percent);
}

void PlatformBridge::showInterstitialAd(int percent)
{
    PlatformBridgeIOS::showInterstitialAd(percent);
}

void PlatformBridge::submitScore(int score)
{
    PlatformBridgeIOS::submitScore(score);
}

void PlatformBridge::showLeaderboard()
{
    PlatformBridgeIOS::showLeaderboard();
}

void PlatformBridge::sendAnalyticsScreen(const char* screenName)
{
    PlatformBridgeIOS::sendAnalyticsScreen(screenName);
}

void PlatformBridge::sendAnalyticsEvent(const char* screen, const char* category, const char* action,
                                        const char* label)
{
    PlatformBridgeIOS::sendAnalyticsEvent(screen, category, action, label);
}

void PlatformBridge::sendShopAnalyticsEvent(const char* action)
{
    PlatformBridgeIOS::sendShopAnalyticsEvent(action);
}

void PlatformBridge::sendFeedbackMail()
{
    PlatformBridgeIOS::sendFeedbackMail();
}

void PlatformBridge::alertSaveFailed()
{
    PlatformBridgeIOS::alertSaveFailed();
}

void PlatformBridge::openRatingPage()
{
    PlatformBridgeIOS::openRatingPage();
}

void PlatformBridge::openUrl(const char* url)
{
    PlatformBridgeIOS::openUrl(url);
}

// The one forwarder with an answer, returned to the caller as it comes.
bool PlatformBridge::canOpenApp(const char* urlName)
{
    return PlatformBridgeIOS::canOpenApp(urlName);
}

void PlatformBridge::playEffect(const char* name)
{
    // Callers give the name without its extension: "tap" becomes "tap.mp3". The local string keeps
    // the characters valid for the length of the call.
    const std::string file = text(name) + ".mp3";
    TesseraAudio::SimpleAudioEngine::sharedEngine()->playEffect(file.c_str());
}

void PlatformBridge::playBackgroundMusic(const char* name, bool loop)
{
    // Music takes .m4a where effects take .mp3, so one name leads to a different file in each
    // method: "theme" becomes "theme.m4a" here.
    const std::string file = text(name) + ".m4a";
    TesseraAudio::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(file.c_str(), loop);
}
