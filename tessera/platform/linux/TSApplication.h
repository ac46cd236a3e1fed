#ifndef TESSERA_PLATFORM_LINUX_TSAPPLICATION_H
#define TESSERA_PLATFORM_LINUX_TSAPPLICATION_H

#include "platform/TSApplicationProtocol.h"

namespace tessera {

/**
 * The application object. The game derives its application delegate from
 * it and constructs one before calling `run`. There is one instance at a
 * time.
 */
class TSApplication : public TSApplicationProtocol {
public:
    TSApplication();
    ~TSApplication() override;
    TSApplication(const TSApplication&) = delete;
    TSApplication& operator=(const TSApplication&) = delete;

    /** The application object; asking before one exists stops the program. */
    static TSApplication* sharedApplication();

    /**
     * Opens the GL window, calls applicationDidFinishLaunching and, when it
     * returns true, starts the frame timer and runs it until it is destroyed
     * (the director's end, or closing the window). Returns 0; returns 1, with
     * a message on stderr, when the GL window or context could not be made
     * (the launch hook is then not called).
     */
    int run();

    /** Forwards to the frame timer: a frame every (int)(interval x 60) display refreshes. */
    void setAnimationInterval(double interval) override;
    /** From LANGUAGE, LC_ALL, LC_MESSAGES or LANG (the first one set). */
    LanguageType getCurrentLanguage() override;
    /** kTargetIphone unless the device was configured as a tablet. */
    TargetPlatform getTargetPlatform() override;

    /** Configures the device family reported by getTargetPlatform. */
    static void setTabletDevice(bool tablet);

    /** The language of a locale text ("fr_CA.UTF-8", "zh-Hant", ...); English when unknown. */
    static LanguageType languageFromLocale(const char* locale);

protected:
    static TSApplication* sm_pSharedApplication;
};

} // namespace tessera

#endif
