#ifndef TESSERA_STARS_COMMON_PLATFORMBRIDGE_H
#define TESSERA_STARS_COMMON_PLATFORMBRIDGE_H

/**
 * The game's one door to the platform: ads, Game Center, analytics, the
 * feedback mail, the rating page, URLs and sound, with plain C strings and
 * numbers. Each function hands its arguments to the function of the same
 * name in PlatformBridgeIOS, the platform side, except the two sound
 * functions, which play through the audio facade themselves. A null text is
 * taken as the empty text. Main thread only; every function returns at once.
 */
class PlatformBridge {
public:
    static void initBannerAd(const char* adUnitId);
    static void initInterstitialAd(const char* adUnitId);
    static void initMediationBannerAd(const char* appKey);
    static void initMediationInterstitialAd(const char* appKey);
    /** An interstitial of the ad-mediation client, shown with that chance in percent. */
    static void showMediationInterstitialAd(int percent);
    /** An interstitial of the mobile-ads client, shown with that chance in percent. */
    static void showInterstitialAd(int percent);

    static void submitScore(int score);
    static void showLeaderboard();

    static void sendAnalyticsScreen(const char* screenName);
    static void sendAnalyticsEvent(const char* screen, const char* category, const char* action,
                                   const char* label);
    /** An event of category "Shop" with that action, labelled with the user's language. */
    static void sendShopAnalyticsEvent(const char* action);

    static void sendFeedbackMail();
    /** Tells the player that the game could not be saved (an alert). */
    static void alertSaveFailed();
    static void openRatingPage();
    static void openUrl(const char* url);
    /** Whether the app of that URL name is installed (this app always is). */
    static bool canOpenApp(const char* urlName);

    /** Plays the effect file named "<name>.mp3" once. */
    static void playEffect(const char* name);
    /** Plays "<name>.m4a" as the background music. */
    static void playBackgroundMusic(const char* name, bool loop);
};

#endif
