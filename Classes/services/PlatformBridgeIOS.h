#ifndef TESSERA_STARS_COMMON_PLATFORMBRIDGEIOS_H
#define TESSERA_STARS_COMMON_PLATFORMBRIDGEIOS_H

/**
 * The platform side of PlatformBridge. It turns the game's C strings into
 * the platform's texts (a null text is the empty one) and either messages
 * the view controller of the key window (ads, Game Center, analytics
 * screens and events, the mail's presentation) or uses a platform service
 * itself (the shop event, the mail composer, the store page, URLs). Main
 * thread only.
 */
class PlatformBridgeIOS {
public:
    static void initBannerAd(const char* adUnitId);
    static void initInterstitialAd(const char* adUnitId);
    static void initMediationBannerAd(const char* appKey);
    static void initMediationInterstitialAd(const char* appKey);
    static void showMediationInterstitialAd(int percent);
    static void showInterstitialAd(int percent);

    static void submitScore(int score);
    static void showLeaderboard();

    static void sendAnalyticsScreen(const char* screenName);
    static void sendAnalyticsEvent(const char* screen, const char* category, const char* action,
                                   const char* label);
    /** Category "Shop", the action, and as label the language part of the user's first preferred language. */
    static void sendShopAnalyticsEvent(const char* action);

    /**
     * Opens the mail composer for the feedback mail: to the configured
     * mailbox, subject "kelvanesea-<version>-ios<system version>-<model>",
     * an empty plain-text body. When mail cannot be sent no composer opens
     * and the mail's failed result follows at once (its alert).
     */
    static void sendFeedbackMail();
    /** The view controller's alert that the game could not be saved. */
    static void alertSaveFailed();
    /** The store's page of this app from system 7.0, its review listing before. */
    static void openRatingPage();
    static void openUrl(const char* url);
    /** True for this app's own URL name; otherwise whether something opens "corvalent-<name>://". */
    static bool canOpenApp(const char* urlName);

    /** True on a phone, false on a tablet. */
    static bool isIphone();
};

#endif
