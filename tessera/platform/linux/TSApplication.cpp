/*
 * Holds the single application object and starts it: run opens the GL window if needed, calls the
 * launch hook and enters the main loop only if that hook agrees. One object must exist before
 * sharedApplication is used, and a breach of this aborts the process. The language comes from a
 * preferred locale or else the environment, and the device family from a flag.
 */
#include "platform/linux/TSApplication.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/TSEGLView.h"
#include "platform/linux/TSMainLoop.h"

namespace tessera {

TSApplication* TSApplication::sm_pSharedApplication = nullptr;

namespace {

bool s_tabletDevice = false;

std::string& preferredLanguage()
{
    static std::string* s_language = new std::string(); // lives for the whole process
    return *s_language;
}

[[noreturn]] void fatalAssert(const char* expression, const char* function)
{
    std::fprintf(stderr, "Assertion failed: %s (tessera/platform/linux/TSApplication, %s)\n", expression,
                 function);
    // abort need not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

} // namespace

TSApplication::TSApplication()
{
    if (sm_pSharedApplication)
        fatalAssert("! sm_pSharedApplication", "TSApplication");
    sm_pSharedApplication = this;
    // Numbers in property lists, saves and labels read and print the same
    // whatever locale the user runs under.
    std::setlocale(LC_NUMERIC, "C");
}

TSApplication::~TSApplication()
{
    if (this != sm_pSharedApplication)
        fatalAssert("this == sm_pSharedApplication", "~TSApplication");
    sm_pSharedApplication = nullptr;
}

TSApplication* TSApplication::sharedApplication()
{
    if (!sm_pSharedApplication)
        fatalAssert("sm_pSharedApplication", "sharedApplication");
    return sm_pSharedApplication;
}

int TSApplication::run()
{
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    // Only a missing window gives exit code 1; a launch hook that returns false skips the main
    // loop and still gives 0.
    if (!view->isOpenGLReady() && !view->openWindow()) {
        std::fprintf(stderr, "Tessera: the application cannot start without its GL window\n");
        return 1;
    }
    if (applicationDidFinishLaunching())
        TSMainLoop::sharedMainLoop()->startMainLoop();
    return 0;
}

void TSApplication::setAnimationInterval(double interval)
{
    TSMainLoop::sharedMainLoop()->setAnimationInterval(interval);
}

LanguageType TSApplication::languageFromLocale(const char* locale)
{
    if (!locale)
        return kLanguageEnglish;
    // The language code is the text before the first separator.
    char code[16];
    // "pt_BR.UTF-8" gives "pt". The colon ends the first entry of a list, so "de:fr" counts as
    // "de".
    size_t length = std::strcspn(locale, "_-.@:");
    // The code and its terminator must fit the buffer, so 15 characters is the longest accepted.
    if (length == 0 || length >= sizeof code)
        return kLanguageEnglish;
    std::memcpy(code, locale, length);
    code[length] = '\0';

    static const struct {
        const char* code;
        LanguageType language;
    } kLanguages[] = {
        {"zh", kLanguageChinese},  {"en", kLanguageEnglish},   {"fr", kLanguageFrench},
        {"it", kLanguageItalian},  {"de", kLanguageGerman},    {"es", kLanguageSpanish},
        {"nl", kLanguageDutch},    {"ru", kLanguageRussian},   {"ko", kLanguageKorean},
        {"ja", kLanguageJapanese}, {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese},
        {"ar", kLanguageArabic},
    };
    for (const auto& entry : kLanguages)
        if (std::strcmp(code, entry.code) == 0)
            return entry.language;
    return kLanguageEnglish;
}

LanguageType TSApplication::getCurrentLanguage()
{
    // A preferred locale overrides the environment, even if its language is unknown and comes out
    // as English.
    if (!preferredLanguage().empty())
        return languageFromLocale(preferredLanguage().c_str());
    // The order of precedence of the C library's message catalogues.
    static const char* const kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // The first variable that is set and not empty decides alone: LANGUAGE=sv with LANG=de_DE
    // gives English, not German.
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0')
            return languageFromLocale(value);
    }
    return kLanguageEnglish;
}

TargetPlatform TSApplication::getTargetPlatform()
{
    return s_tabletDevice ? kTargetIpad : kTargetIphone;
}

void TSApplication::setTabletDevice(bool tablet)
{
    s_tabletDevice = tablet;
}

void TSApplication::setPreferredLanguage(const std::string& locale)
{
    preferredLanguage() = locale;
}

} // namespace tessera
