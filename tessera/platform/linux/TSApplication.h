#ifndef TESSERA_PLATFORM_LINUX_TSAPPLICATION_H
#define TESSERA_PLATFORM_LINUX_TSAPPLICATION_H

#include <string>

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
     * Opens the GL window when it is not open, calls
     * applicationDidFinishLaunching and, when it returns true, starts the
     * frame timer; then returns 0 at once. The caller runs the loop that
     * drives the timer (TSMainLoop::run). Returns 1, with a message on
     * stderr, when the GL window or context could not be made (the launch
     * hook is then not called).
     */
    int run();

    /** Forwards to the frame timer: a frame every (int)(interval x 60) display refreshes. */
    void setAnimationInterval(double interval) override;
    /**
     * The preferred language when one was set, else from LANGUAGE, LC_ALL,
     * LC_MESSAGES or LANG (the first one set).
     */
    LanguageType getCurrentLanguage() override;
    /** kTargetIphone unless the device was configured as a tablet. */
    TargetPlatform getTargetPlatform() override;

    /** Configures the device family reported by getTargetPlatform. */
    static void setTabletDevice(bool tablet);
    /** The user's preferred language as a locale text ("fr", "pt-BR"); empty: from the environment. */
    static void setPreferredLanguage(const std::string& locale);

    /** The language of a locale text ("fr_CA.UTF-8", "zh-Hant", ...); English when unknown. */
    static LanguageType languageFromLocale(const char* locale);

protected:
    static TSApplication* sm_pSharedApplication;
};

} // namespace tessera

#endif
