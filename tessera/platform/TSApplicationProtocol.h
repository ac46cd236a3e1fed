#ifndef TESSERA_PLATFORM_TSAPPLICATIONPROTOCOL_H
#define TESSERA_PLATFORM_TSAPPLICATIONPROTOCOL_H

namespace tessera {

/** The user's language, as far as the engine tells them apart. */
enum LanguageType {
    kLanguageEnglish = 0,
    kLanguageChinese,
    kLanguageFrench,
    kLanguageItalian,
    kLanguageGerman,
    kLanguageSpanish,
    kLanguageDutch,
    kLanguageRussian,
    kLanguageKorean,
    kLanguageJapanese,
    kLanguageHungarian,
    kLanguagePortuguese,
    kLanguageArabic,
};

/** The device family the game runs on. */
enum TargetPlatform {
    kTargetIphone = 4,
    kTargetIpad = 5,
};

/**
 * What the platform asks of the game's application object (the launch and
 * background hooks) and what the game may ask of the platform.
 */
class TSApplicationProtocol {
public:
    virtual ~TSApplicationProtocol() = default;

    /** The engine is ready: set up the director and run the first scene. False stops the launch. */
    virtual bool applicationDidFinishLaunching() = 0;
    /** The application went to the background. */
    virtual void applicationDidEnterBackground() = 0;
    /** The application is coming back to the foreground. */
    virtual void applicationWillEnterForeground() = 0;

    /** Seconds between frames; passed on to the frame timer. */
    virtual void setAnimationInterval(double interval) = 0;
    virtual LanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
};

} // namespace tessera

#endif
