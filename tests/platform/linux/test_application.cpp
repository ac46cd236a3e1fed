/*
 * Exercises the platform layer without a player: language choice, the single shared application,
 * the clock, the frame timer, the accelerometer and the keypad dispatcher. Frames are driven
 * either by hand through displayRefresh(), which makes their pattern exact, or by runFrames() and
 * run(), which pace themselves. The main loop is one shared object, so tests that use it stop it
 * and clear their callback before leaving; a callback left behind would refer to locals that no
 * longer exist. The keypad tests count references, so they drain an autorelease pool before
 * reading retain counts.
 */
#include <gtest/gtest.h>
#include <sys/time.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "GLTestFixture.h"
#include "ScopedEnv.h"
#include "TSAccelerometer.h"
#include "TSApplication.h"
#include "TSMainLoop.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "input/TSKeypadDispatcher.h"
#include "platform/TSCommon.h"

using namespace tessera;

namespace {

class TestApp : public TSApplication {
public:
    // The value given here is what the launch hook returns, so a test chooses whether run() goes
    // on to start the timer.
    explicit TestApp(bool launch) : m_launch(launch) {}
    bool applicationDidFinishLaunching() override
    {
        // Counted so that a test can tell that run() called the hook exactly once.
        ++launches;
        return m_launch;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    int launches = 0;

private:
    bool m_launch;
};

} // namespace

TEST(Application, LanguageFromLocaleTexts)
{
    // Only the language code in front of a separator such as '_', '-', '@' or ':' decides. It must
    // match whole and in lower case: "zhx" and "FR_fr" both end as English, as do a language
    // without a value of its own ("sv_SE"), an empty text and null.
    struct Case {
        const char* locale;
        LanguageType language;
    } cases[] = {
        {"fr_CA.UTF-8", kLanguageFrench}, {"fr-CA", kLanguageFrench},        {"sv_SE", kLanguageEnglish},
        {"zh-Hans", kLanguageChinese},    {"zh_TW.UTF-8", kLanguageChinese}, {"pt-BR", kLanguagePortuguese},
        {"de_DE@euro", kLanguageGerman},  {"ar", kLanguageArabic},           {"hu_HU", kLanguageHungarian},
        {"ja_JP", kLanguageJapanese},     {"ko", kLanguageKorean},           {"nl_BE", kLanguageDutch},
        {"ru_RU", kLanguageRussian},      {"it:en", kLanguageItalian},       {"es_ES", kLanguageSpanish},
        {"C", kLanguageEnglish},          {"POSIX", kLanguageEnglish},       {"", kLanguageEnglish},
        {"FR_fr", kLanguageEnglish},      {"zhx", kLanguageEnglish},         {nullptr, kLanguageEnglish},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSApplication::languageFromLocale(c.locale), c.language) << (c.locale ? c.locale : "(null)");
}

TEST(Application, CurrentLanguageFollowsTheLocaleVariablesInOrder)
{
    TestApp app(false);
    // All four variables start out unset, otherwise the locale of the machine running the test
    // would decide the first result.
    ScopedEnv language("LANGUAGE", nullptr);
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", nullptr);
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageEnglish); // none set

    // The variables are set from the weakest to the strongest, and none is taken away again. Each
    // new answer therefore shows that the variable just added outranks those before it: LANG,
    // LC_MESSAGES, LC_ALL, then LANGUAGE.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageGerman);
    setenv("LC_MESSAGES", "es_ES.UTF-8", 1);
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageSpanish);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageJapanese);
    setenv("LANGUAGE", "fr_CA:en", 1);
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageFrench);
    setenv("LANGUAGE", "", 1); // empty counts as unset
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageJapanese);

    // A preferred language set by the program wins; empty returns to the environment.
    TSApplication::setPreferredLanguage("pt-BR");
    EXPECT_EQ(app.getCurrentLanguage(), kLanguagePortuguese);
    // A preferred language that is not supported gives English and does not fall through to the
    // environment, which would have answered Japanese here.
    TSApplication::setPreferredLanguage("sv");
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageEnglish);
    // The preference is static and outlives the app object, so clearing it also keeps it from
    // reaching later tests.
    TSApplication::setPreferredLanguage("");
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageJapanese);
}

TEST(Application, SharedApplicationAndTargetPlatform)
{
    {
        // The inner scope destroys this application before the next one is constructed; two alive
        // at once stop the program.
        TestApp app(false);
        EXPECT_EQ(TSApplication::sharedApplication(), &app);
        EXPECT_EQ(app.getTargetPlatform(), kTargetIphone);
        TSApplication::setTabletDevice(true);
        EXPECT_EQ(app.getTargetPlatform(), kTargetIpad);
        // The tablet flag is static too, so it is put back for whatever runs next.
        TSApplication::setTabletDevice(false);
    }
    // The destroyed application may be replaced by a new one.
    TestApp second(false);
    EXPECT_EQ(TSApplication::sharedApplication(), &second);
}

TEST(Application, KeepsTheCNumericLocale)
{
    // Whatever locale the embedding program chose, numbers keep the C forms.
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C.UTF-8"));
    // Constructing the application is what puts the numeric category back to "C". The setlocale
    // call with a null locale below only asks for the current value and changes nothing.
    TestApp app(false);
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    // The locale belongs to the whole process, so the other categories are restored as well.
    std::setlocale(LC_ALL, "C");
}

TEST(ApplicationDeathTest, SecondApplicationStopsTheProgram)
{
    // In this style the death test starts the test program afresh for the dying statement instead
    // of going on from a bare fork, so threads already running here do not disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestApp first(false);
            TestApp second(false);
        },
        "! sm_pSharedApplication");
}

TEST(Clock, SecondsAreHeldIn64BitsAndMatchTheSystemClock)
{
    static_assert(sizeof(tsTimeValue::seconds) == 8, "seconds must not wrap in 2038");
    // The system's clock read the same way around it (time() reads a coarser
    // clock, which may still show the second before).
    auto systemSeconds = [] {
        struct timeval value;
        gettimeofday(&value, nullptr);
        return value.tv_sec;
    };
    tsTimeValue now{0, 0};
    const std::time_t before = systemSeconds();
    // The reading is taken between two readings of the system clock and compared with both, so a
    // second that ticks over in the middle does not fail the test.
    ASSERT_EQ(tsGetTimeOfDay(&now, nullptr), 0);
    const std::time_t after = systemSeconds();
    EXPECT_GE(now.seconds, static_cast<int64_t>(before));
    EXPECT_LE(now.seconds, static_cast<int64_t>(after));
    EXPECT_GE(now.microseconds, 0);
    EXPECT_LT(now.microseconds, 1000000);
    // Null for both arguments is accepted and still reports success.
    EXPECT_EQ(tsGetTimeOfDay(nullptr, nullptr), 0);

    // A time after January 2038 keeps its value and differences.
    tsTimeValue late{int64_t{1} << 31, 0};
    // 2^31 is the first second that a signed 32-bit counter cannot hold.
    tsTimeValue later{(int64_t{1} << 31) + 2, 500000};
    // The subtraction happens in 64-bit integers before the conversion to float. Near 2^31
    // neighbouring floats lie 256 apart, so converting first would lose the 2 seconds. Here it
    // gives 2 + 500000 / 1000000 = 2.5.
    float delta = static_cast<float>(later.seconds - late.seconds) +
                  static_cast<float>(later.microseconds - late.microseconds) / 1000000.0f;
    EXPECT_GT(late.seconds, 0);
    EXPECT_FLOAT_EQ(delta, 2.5f);
}

TEST(MainLoop, RefreshesPerFrameTruncatesTheIntervalTimesSixty)
{
    // The product is cut, not rounded, and never goes below 1: 0.049 * 60 = 2.94 gives 2, 1/120 *
    // 60 = 0.5 gives 0 and is raised to 1, and zero or negative intervals also end at 1.
    struct Case {
        double interval;
        int refreshes;
    } cases[] = {
        {1.0 / 60, 1}, {1.0 / 30, 2}, {0.25, 15}, {0.5, 30}, {1.0 / 120, 1}, {0.0, 1}, {-1.0, 1}, {0.049, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSMainLoop::refreshesPerFrame(c.interval), c.refreshes) << c.interval;
}

TEST(MainLoop, FrameCallbackRunsOnTheFirstRefreshThenEveryNth)
{
    TSMainLoop* loop = TSMainLoop::sharedMainLoop();
    std::string fired;
    loop->setFrameCallback([&] { fired += 'x'; });
    // The loop is shared and may still be running from an earlier test, so it is stopped before
    // the idle case is checked.
    loop->destroy();
    EXPECT_FALSE(loop->displayRefresh()); // not running: nothing
    EXPECT_TRUE(fired.empty());

    // Setting an interval also starts a stopped timer, which the next check relies on.
    loop->setAnimationInterval(1.0 / 30); // every 2nd refresh
    EXPECT_TRUE(loop->isRunning());
    EXPECT_EQ(loop->getFrameInterval(), 2);
    std::string pattern;
    for (int i = 0; i < 6; ++i)
        pattern += loop->displayRefresh() ? 'F' : '.';
    EXPECT_EQ(pattern, "F.F.F.");

    // An interval change from inside the callback restarts the timer.
    loop->setFrameCallback([&] { loop->setAnimationInterval(0.25); });
    // The six refreshes above ended on an idle one, so this seventh is due and runs the callback
    // that changes the interval.
    loop->displayRefresh();
    EXPECT_EQ(loop->getFrameInterval(), 15);
    int calls = 0;
    // The timer restarted with the new interval, so the count begins anew: the very next refresh
    // fires, not the fifteenth.
    loop->setFrameCallback([&] { ++calls; });
    for (int i = 0; i < 30; ++i)
        loop->displayRefresh();
    EXPECT_EQ(calls, 2); // refreshes 1 and 16

    loop->destroy();
    // The callback holds references to locals of this test. Setting the interval afterwards
    // restores the usual rate but starts the timer, hence the second destroy().
    loop->setFrameCallback(nullptr);
    loop->setAnimationInterval(1.0 / 60);
    loop->destroy();
}

TEST(MainLoop, RunFramesIsPacedBySixtyRefreshesASecond)
{
    TSMainLoop* loop = TSMainLoop::sharedMainLoop();
    int frames = 0;
    loop->setFrameCallback([&] { ++frames; });
    loop->setAnimationInterval(1.0 / 30);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(loop->runFrames(6), 6);
    // Ten periods are about 0.167 s; the lower bound of 9.5 periods, about 0.158 s, leaves half a
    // period for timing jitter.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(frames, 6);
    // Six frames on every second refresh: refreshes 1 to 11, the first one
    // at once, so at least 10 refresh periods.
    EXPECT_GE(seconds, 9.5 / 60.0);
    EXPECT_LT(seconds, 2.0);

    loop->destroy();
    EXPECT_EQ(loop->runFrames(3), 0); // a destroyed timer runs nothing
    loop->setFrameCallback(nullptr);
    loop->setAnimationInterval(1.0 / 60);
    loop->destroy();
}

using ApplicationRun = tessera_test::GLTestFixture;

TEST_F(ApplicationRun, LaunchHookFalseReturnsZeroWithoutTimer)
{
    // Stopped beforehand, so that a running timer at the end could only come from run().
    TSMainLoop::sharedMainLoop()->destroy();
    TestApp app(false);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.launches, 1);
    EXPECT_FALSE(TSMainLoop::sharedMainLoop()->isRunning());
}

TEST_F(ApplicationRun, LaunchHookTrueStartsTheTimerAndReturnsForTheLoopToRun)
{
    TestApp app(true);
    TSMainLoop* loop = TSMainLoop::sharedMainLoop();
    int frames = 0;
    // The third frame stops the loop from inside its own callback; this is what lets loop->run()
    // return further down.
    loop->setFrameCallback([&] {
        if (++frames == 3)
            loop->destroy();
    });
    app.setAnimationInterval(1.0 / 60);
    // Setting the interval has just started the timer. It is stopped again so that isRunning()
    // after run() proves that run() started it.
    loop->destroy();
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.launches, 1);
    EXPECT_TRUE(loop->isRunning());
    EXPECT_EQ(frames, 0); // run() draws nothing itself
    EXPECT_EQ(loop->run(), 0);
    EXPECT_EQ(frames, 3);
    loop->setFrameCallback(nullptr);
}

TEST(Accelerometer, KeepsItsDelegateAndDeliversOnlyInjectedSamples)
{
    struct Listener : TSAccelerometerDelegate {
        void didAccelerate(TSAcceleration* sample) override
        {
            ++count;
            // The sample is copied during the call, so the checks do not depend on how long the
            // pointer stays valid.
            last = *sample;
        }
        int count = 0;
        TSAcceleration last;
    } listener;

    Accelerometer accelerometer;
    TSAcceleration sample;
    sample.x = 0.5;
    sample.y = -1.0;
    sample.z = 0.25;
    sample.timestamp = 12.0;
    accelerometer.injectSample(sample); // no delegate: dropped
    accelerometer.setDelegate(&listener);
    accelerometer.setAccelerometerInterval(1.0f / 30);
    EXPECT_EQ(accelerometer.getDelegate(), &listener);
    EXPECT_FLOAT_EQ(accelerometer.getAccelerometerInterval(), 1.0f / 30);
    // Neither setting the delegate nor the interval replays the sample that was dropped earlier.
    EXPECT_EQ(listener.count, 0);

    accelerometer.injectSample(sample);
    EXPECT_EQ(listener.count, 1);
    EXPECT_DOUBLE_EQ(listener.last.y, -1.0);
    EXPECT_DOUBLE_EQ(listener.last.timestamp, 12.0);

    accelerometer.setDelegate(nullptr);
    accelerometer.injectSample(sample);
    EXPECT_EQ(listener.count, 1);
}

namespace {

// Implements no key handler of its own; it serves only as a reference-counted delegate whose
// retain count can be watched.
class KeypadLayer : public TSObject, public TSKeypadDelegate {};

} // namespace

namespace {

/** Records its keys in a shared trace; may change the registrations from inside a delivery. */
class KeyListener : public TSObject, public TSKeypadDelegate {
public:
    KeyListener(char name, std::string& trace) : m_name(name), m_trace(trace) {}
    void keyBackClicked() override
    {
        m_trace += m_name;
        if (onBack)
            onBack();
    }
    // A menu key is recorded as the capital of the name ('b' gives 'B'), so one trace tells both
    // kinds of key apart.
    void keyMenuClicked() override { m_trace += static_cast<char>(m_name - 'a' + 'A'); }
    std::function<void()> onBack;

private:
    char m_name;
    std::string& m_trace;
};

} // namespace

TEST(KeypadDispatcher, DispatchReachesTheListenersOfItsStartAndAppliesChangesAfterwards)
{
    std::string trace;
    auto* dispatcher = new TSKeypadDispatcher();
    auto* a = new KeyListener('a', trace);
    auto* b = new KeyListener('b', trace);
    auto* c = new KeyListener('c', trace);
    auto* d = new KeyListener('d', trace);
    EXPECT_FALSE(dispatcher->dispatchKeypadMSG(kTypeBackClicked)); // no listener

    // The pool is drained before the retain counts are read, so references it holds until then do
    // not show up in them.
    AutoreleasePoolManager::sharedPoolManager()->push();
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    // During the delivery: b goes, c comes, d comes and goes again, and a
    // nested delivery leaves the list alone.
    a->onBack = [&] {
        dispatcher->removeDelegate(b);
        dispatcher->addDelegate(c);
        dispatcher->addDelegate(d);
        dispatcher->removeDelegate(d);
        a->onBack = [&] { dispatcher->dispatchKeypadMSG(kTypeMenuClicked); };
    };
    EXPECT_TRUE(dispatcher->dispatchKeypadMSG(kTypeBackClicked));
    EXPECT_EQ(trace, "ab"); // b was registered when the delivery began
    // Left are a and c: two were there, b went, c came, and d's removal cancelled its addition.
    EXPECT_EQ(dispatcher->getDelegates()->count(), 2u);

    trace.clear();
    // The back key reaches a ("a"), whose hook sends a nested menu key to a and c ("AC"), and then
    // the outer delivery goes on to c ("c"). Neither b nor d leaves a trace.
    EXPECT_TRUE(dispatcher->dispatchKeypadMSG(kTypeBackClicked));
    EXPECT_EQ(trace, "aACc");
    AutoreleasePoolManager::sharedPoolManager()->pop();

    dispatcher->release();
    // With the dispatcher gone, one reference each must be left, the one from new. A higher count
    // would mean that a registration leaked.
    for (KeyListener* listener : {a, b, c, d}) {
        EXPECT_EQ(listener->retainCount(), 1u);
        listener->release();
    }
}

TEST(KeypadDispatcher, HandlersRetainTheirDelegatesAndDuplicatesAreKept)
{
    auto* layer = new KeypadLayer();
    auto* other = new KeypadLayer();
    auto* dispatcher = new TSKeypadDispatcher();

    AutoreleasePoolManager::sharedPoolManager()->push();
    dispatcher->addDelegate(layer);
    dispatcher->addDelegate(layer);
    dispatcher->addDelegate(nullptr);
    AutoreleasePoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(dispatcher->getDelegates()->count(), 2u);
    // One reference from new and one for each of the two registrations; the null delegate added
    // none.
    EXPECT_EQ(layer->retainCount(), 3u);

    dispatcher->removeDelegate(other); // never added
    dispatcher->removeDelegate(nullptr);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 2u);

    // Removes a single registration even though the same delegate is there twice, so the count
    // falls by one and the retain count from 3 to 2.
    dispatcher->removeDelegate(layer);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 1u);
    EXPECT_EQ(layer->retainCount(), 2u);
    auto* handler = static_cast<TSKeypadHandler*>(dispatcher->getDelegates()->objectAtIndex(0));
    EXPECT_EQ(handler->getDelegate(), static_cast<TSKeypadDelegate*>(layer));

    dispatcher->release(); // releases the remaining handler and its delegate
    EXPECT_EQ(layer->retainCount(), 1u);
    layer->release();
    other->release();
}
