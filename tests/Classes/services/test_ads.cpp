// Ad placement through the root view controller over the ad clients'
// stand-ins: the percent rule and its draws, the banner frames on a phone
// and a tablet, and the interstitials of both clients from offer to
// dismissal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "base/MainThreadQueue.h"
#include "base/ShellOptions.h"
#include "services/AdClients.h"
#include "services/AdmobInterstitialView.h"
#include "services/AdmobView.h"
#include "services/Device.h"
#include "services/PlatformBridge.h"
#include "services/PlatformOverlay.h"
#include "services/PlatformWindow.h"
#include "services/RootViewController.h"

using platformtest::JournalCapture;

namespace {

// Fixture for the tests below. The window shows the controller, so the PlatformBridge calls, which
// name no controller, act on this one: the key given to the bridge is later read back from it.
class AdsTest : public ::testing::Test {
protected:
    // The screen options go in before the window shows, and the journal is cleared last, so that
    // no line written by the set-up counts among those a test expects.
    void SetUp() override
    {
        setScreen(320, 480, false, "fill");
        window.setRootViewController(&controller);
        window.makeKeyAndVisible();
        // A fixed seed makes the draws the same in each run, so the bounds on the number of offers
        // cannot fail by chance from one run to the next.
        AdClients::seedRandom(1);
        journal.clear();
    }

    // The queue, the overlay, the options and the device's settings outlive a test, so each is put
    // back here. This runs before the fixture's members are destroyed, so callbacks still queued
    // are dropped while the controller exists.
    void TearDown() override
    {
        MainThreadQueue::sharedQueue()->clear();
        PlatformOverlay::sharedOverlay()->reset();
        ShellOptions::setCurrent(ShellOptions());
        Device::setTablet(false);
        Device::setSystemVersion("7.0");
    }

    // Starts from default options, so nothing set by an earlier call stays. The tablet flag goes
    // to both the options and Device, which must agree. The fixture's window keeps its 320 by 480
    // rectangle whatever size is given.
    static void setScreen(int width, int height, bool tablet, const char* ads)
    {
        ShellOptions options;
        options.width = width;
        options.height = height;
        options.tablet = tablet;
        options.ads = ads;
        ShellOptions::setCurrent(options);
        Device::setTablet(tablet);
    }

    // One drain of the main thread's queue stands for one frame; no real time passes. The ad
    // clients' answers arrive this way, so a state checked before this call is the one before the
    // answer.
    static void frames(int count = 2)
    {
        for (int i = 0; i < count; ++i)
            MainThreadQueue::sharedQueue()->drain();
    }

    /** The lines of that service whose event is one of `events`. */
    std::vector<std::string> lines(const char* service, std::initializer_list<const char*> events) const
    {
        return journal.lines(service, events);
    }

    JournalCapture journal;
    PlatformWindow window{tessera::Rect(0, 0, 320, 480)};
    RootViewController controller;
};

// Writes a frame as "x,y,width,height" with the journal's own number format, so whole values carry
// no decimals: origin (0, 430) and size 320 by 50 give "0,430,320,50", as the tables spell it.
std::string frameOf(const PlatformView& view)
{
    const tessera::Rect& f = view.getFrame();
    auto n = [](float v) { return Journal::Field("", v).value(); };
    return n(f.origin.x) + "," + n(f.origin.y) + "," + n(f.size.width) + "," + n(f.size.height);
}

} // namespace

TEST_F(AdsTest, ThePercentRuleOffersWhenADrawFrom0To100IsBelowThePercentAndLeavesTheGamesRandAlone)
{
    // A draw has 101 possible values, 0 to 100, and 1010 offers are ten times that. At 50 percent
    // the draws 0 to 49 pass, about 500 offers if they fall evenly; at 30 about 300. The bounds
    // leave room around those. At 0 no draw is below the percent; it takes 101 for the draw of 100
    // to pass too, which is why the other tests offer with 101.
    const struct {
        float percent;
        int least; // offers out of 1010
        int most;
    } cases[] = {{0.0f, 0, 0}, {101.0f, 1010, 1010}, {150.0f, 1010, 1010}, {50.0f, 400, 600}, {30.0f, 230, 370}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        // Emptied for each case, so that the 1010 lines counted at its end are this case's alone.
        journal.clear();
        std::srand(7);
        const int before = std::rand();
        int offers = 0;
        for (int i = 0; i < 1010; ++i)
            offers += AdClients::percentRulePasses("mobile", c.percent) ? 1 : 0;
        std::srand(7);
        EXPECT_EQ(std::rand(), before) << "the game's generator was drawn from";
        EXPECT_GE(offers, c.least);
        EXPECT_LE(offers, c.most);
        // Every line names its draw, and the offer follows from it.
        const std::vector<Journal::Entry> entries = [&] {
            std::vector<Journal::Entry> all;
            std::string error;
            Journal::readFile(Journal::sharedJournal()->getPath(), all, &error);
            return all;
        }();
        int checked = 0;
        for (const Journal::Entry& entry : entries) {
            if (entry.event != "percent_rule")
                continue;
            const int draw = std::atoi(entry.find("draw")->c_str());
            ASSERT_GE(draw, 0);
            ASSERT_LE(draw, 100);
            // The comparison is strict: at 30 percent a draw of 29 offers and a draw of 30 does
            // not.
            EXPECT_EQ(*entry.find("offered"), static_cast<float>(draw) < c.percent ? "true" : "false");
            ++checked;
        }
        // Without this count the loop would also pass on a journal that holds no draws at all.
        EXPECT_EQ(checked, 1010);
    }
}

// The y of a frame counts from the top: 480 - 50 = 430 on the phone, 568 - 50 = 518 on the tall
// one, 1024 - 90 = 934 on the tablet. The mobile band takes that place at once but with height 0,
// and grows only when an ad arrives; the mediation banner has its full height even when no ad
// comes.
TEST_F(AdsTest, BannersSitAtTheBottomAtTheirHeightForPhoneAndTablet)
{
    const struct {
        const char* name;
        int width;
        int height;
        bool tablet;
        const char* ads;
        const char* before; // the mobile-ads band, then after its answer
        const char* after;
        const char* mediation; // the mediation banner's frame and ad type
        int adType;
    } cases[] = {
        {"phone", 320, 480, false, "fill", "0,430,320,0", "0,430,320,50", "0,430,320,50", 1},
        {"phone, no ad", 320, 480, false, "no-fill", "0,430,320,0", "0,430,320,0", "0,430,320,50", 1},
        {"tablet", 768, 1024, true, "fill", "0,934,768,0", "0,934,768,90", "0,934,768,90", 2},
        {"tall phone", 320, 568, false, "fill", "0,518,320,0", "0,518,320,50", "0,518,320,50", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setScreen(c.width, c.height, c.tablet, c.ads);
        // A controller of the case's own, made after the screen is set, starts without subviews.
        // The mobile band is added first and the mediation banner second, which the indexes 0 and
        // 1 below rely on.
        RootViewController root;
        journal.clear();
        root.initBannerAd("pub/banner");
        root.initMediationBannerAd("key");
        ASSERT_EQ(root.getSubviews().size(), 2u);
        const auto* band = dynamic_cast<const AdmobView*>(root.getSubviews()[0].get());
        const auto* mediation = dynamic_cast<const AdClients::MediationBannerView*>(root.getSubviews()[1].get());
        ASSERT_TRUE(band && mediation);
        // Checked before any frame has run, while the client's answer still waits in the queue.
        EXPECT_EQ(frameOf(*band), c.before);
        // The banner spans the band and is centred on it.
        EXPECT_EQ(band->getAdBanner()->getFrame().origin.x, 0.0f);
        EXPECT_EQ(band->getAdBanner()->getFrame().size.width, static_cast<float>(c.width));
        EXPECT_EQ(band->getAdBanner()->getAdUnitID(), "pub/banner");
        frames();
        EXPECT_EQ(frameOf(*band), c.after);
        EXPECT_EQ(frameOf(*mediation), c.mediation);
        EXPECT_EQ(mediation->getAdType(), c.adType);
        EXPECT_EQ(mediation->getBrowserDelegate(), &root);
        const bool filled = std::string(c.ads) == "fill";
        EXPECT_EQ(
            lines("ads", {"mediation_callback"}),
            (std::vector<std::string>{"mediation_callback event=banner_request_started log=广告开始请求回调",
                                      filled ? "mediation_callback event=banner_received log=广告接收成功回调"
                                             : "mediation_callback event=banner_failed log=广告接收失败回调"}));
    }
}

TEST_F(AdsTest, FromSystem7TheMediationBannerStopsTheScrollInsetsAdjusting)
{
    const struct {
        const char* version;
        bool adjusts;
    } cases[] = {{"6.1", true}, {"7.0", false}, {"7.0.4", false}};
    for (const auto& c : cases) {
        Device::setSystemVersion(c.version);
        // A new controller for each version, since a flag turned off by one case would otherwise
        // carry over to the next.
        RootViewController root;
        root.initMediationBannerAd("key");
        EXPECT_EQ(root.automaticallyAdjustsScrollViewInsets(), c.adjusts) << c.version;
    }
}

TEST_F(AdsTest, TheMobileInterstitialShowsOnceWhenReadyAndAnOfferThatFindsNoneLoadsTheNext)
{
    // Before it is set up an offer finds nothing to show.
    AdmobInterstitialView unset;
    // 101 passes on any draw, so the missing line comes from the lack of an ad and not from the
    // percent rule.
    unset.addAd(&controller, 101.0f);
    EXPECT_EQ(lines("ads", {"interstitial_missing"}),
              std::vector<std::string>{"interstitial_missing client=mobile"});

    // The frames let the first load finish, and the clearing drops its request and answer, so the
    // lines compared below begin with the first showing.
    PlatformBridge::initInterstitialAd("pub/interstitial");
    frames();
    journal.clear();
    PlatformBridge::showInterstitialAd(101);
    EXPECT_TRUE(PlatformOverlay::sharedOverlay()->hasModal());
    frames(); // nobody sees it: closed at once
    EXPECT_FALSE(PlatformOverlay::sharedOverlay()->hasModal());
    PlatformBridge::showInterstitialAd(101); // shown already: a new load, nothing shown
    EXPECT_FALSE(PlatformOverlay::sharedOverlay()->hasModal());
    frames();
    // The ad loaded by the offer before is ready here, so only the rule can hold it back; the next
    // offer then shows that same ad.
    PlatformBridge::showInterstitialAd(0); // the rule says no
    PlatformBridge::showInterstitialAd(101);
    frames();
    // There is one request among the six lines, from the offer that found the ad used. The second
    // dismissal is followed by frames but by no request: for this client a dismissal alone loads
    // nothing, unlike the mediation client.
    EXPECT_EQ(lines("adclient", {"interstitial_shown", "interstitial_dismissed", "interstitial_request",
                                 "interstitial_received"}),
              (std::vector<std::string>{
                  "interstitial_shown client=mobile unit=pub/interstitial",
                  "interstitial_dismissed client=mobile unit=pub/interstitial by=auto",
                  "interstitial_request client=mobile unit=pub/interstitial",
                  "interstitial_received client=mobile unit=pub/interstitial",
                  "interstitial_shown client=mobile unit=pub/interstitial",
                  "interstitial_dismissed client=mobile unit=pub/interstitial by=auto",
              }));

    // With no ads to fill them the offers only load again.
    setScreen(320, 480, false, "no-fill");
    // Set up after the options turned to "no-fill", so this first load fails too. Its lines are
    // cleared, and those compared below come from the offer alone.
    PlatformBridge::initInterstitialAd("pub/empty");
    frames();
    journal.clear();
    PlatformBridge::showInterstitialAd(101);
    frames();
    EXPECT_EQ(lines("adclient", {"interstitial_shown", "interstitial_request", "interstitial_failed"}),
              (std::vector<std::string>{"interstitial_request client=mobile unit=pub/empty",
                                        "interstitial_failed client=mobile unit=pub/empty error=no ad to show"}));
}

TEST_F(AdsTest, TheMediationInterstitialIsShownByTheRuleAndLoadsAgainAfterEachDismissal)
{
    // An offer before the set-up has no key to show.
    PlatformBridge::showMediationInterstitialAd(101);
    EXPECT_EQ(lines("ads", {"interstitial_missing"}),
              std::vector<std::string>{"interstitial_missing client=mediation"});

    PlatformBridge::initMediationInterstitialAd("mediation-key");
    EXPECT_EQ(controller.getMediationInterstitialAppKey(), "mediation-key");
    frames();
    // The second round has no set-up of its own: it can show an ad only because the dismissal in
    // the first round loaded one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        journal.clear();
        PlatformBridge::showMediationInterstitialAd(101);
        EXPECT_TRUE(PlatformOverlay::sharedOverlay()->hasModal());
        // Enough frames for the automatic closing, the new request and its ready callback, which
        // the next round needs before it offers.
        frames(3);
        EXPECT_FALSE(PlatformOverlay::sharedOverlay()->hasModal());
        EXPECT_EQ(
            lines("ads", {"mediation_callback"}),
            (std::vector<std::string>{"mediation_callback event=interstitial_dismissed log=mediation "
                                      "interstitial dismissed",
                                      "mediation_callback event=interstitial_ready log=mediation interstitial "
                                      "finished initialising"}));
        // The client's lines and the controller's callbacks belong to two services and are
        // compared apart, so the order is checked within each but not between them.
        EXPECT_EQ(
            lines("adclient", {"interstitial_shown", "interstitial_dismissed", "interstitial_cancelled",
                               "interstitial_request"}),
            (std::vector<std::string>{"interstitial_shown client=mediation app_key=mediation-key animated=true",
                                      "interstitial_dismissed client=mediation app_key=mediation-key by=auto",
                                      "interstitial_cancelled client=mediation app_key=mediation-key",
                                      "interstitial_request client=mediation app_key=mediation-key"}));
    }
    journal.clear();
    PlatformBridge::showMediationInterstitialAd(0);
    EXPECT_FALSE(PlatformOverlay::sharedOverlay()->hasModal());
    // The refused offer still writes its draw, which shows that the rule was asked and said no.
    EXPECT_EQ(lines("ads", {"percent_rule"}).size(), 1u);
}

TEST_F(AdsTest, EachMediationCallbackWritesItsLineAndTheClientsQuestionsAreAnswered)
{
    // The lambdas capture nothing, so they convert to the plain function pointers this table
    // holds.
    const struct {
        void (*call)(RootViewController&);
        const char* line;
    } cases[] = {
        {[](RootViewController& c) { c.bannerRequestStarted(nullptr); }, "广告开始请求回调"},
        {[](RootViewController& c) { c.bannerReceived(nullptr); }, "广告接收成功回调"},
        {[](RootViewController& c) { c.bannerFailed(nullptr, "timeout"); }, "广告接收失败回调"},
        {[](RootViewController& c) { c.bannerClicked(nullptr); }, "点击广告回调"},
        {[](RootViewController& c) { c.bannerClosed(nullptr); }, "广告关闭回调"},
        {[](RootViewController& c) { c.browserWillAppear(); }, "浏览器将要展示"},
        {[](RootViewController& c) { c.browserDidAppear(); }, "浏览器已经展示"},
        {[](RootViewController& c) { c.browserWillClose(); }, "浏览器将要关闭"},
        {[](RootViewController& c) { c.browserDidClose(); }, "浏览器已经关闭"},
    };
    for (const auto& c : cases) {
        journal.clear();
        c.call(controller);
        const std::vector<std::string> found = journal.lines("ads");
        ASSERT_EQ(found.size(), 1u);
        // Only the text after "log=" is looked for, because the line also carries other fields,
        // such as the event's name.
        EXPECT_NE(found[0].find(std::string("log=") + c.line), std::string::npos) << found[0];
    }
    EXPECT_EQ(controller.viewControllerForPresentingModalView(), &controller);
    EXPECT_FALSE(controller.shouldShowTestView());
}

TEST_F(AdsTest, AModalScreenIsClosedByTheUserAndOnlyOneIsUpAtATime)
{
    PlatformOverlay* overlay = PlatformOverlay::sharedOverlay();
    std::vector<std::string> closed;
    PlatformOverlay::Modal first;
    // The owner serves as an identity: the address of any object that lives long enough will do,
    // and the same one is given to dismissModal below. The second modal uses another address so
    // that the two differ.
    first.owner = &closed;
    first.closedByUser = [&closed](const char* how) { closed.push_back(how); };
    ASSERT_TRUE(overlay->presentModal(first));
    PlatformOverlay::Modal second;
    second.owner = &overlay;
    EXPECT_FALSE(overlay->presentModal(second));
    EXPECT_TRUE(overlay->closeTopModal("tap"));
    // False also shows that the refused second modal was not kept waiting to come up after the
    // first.
    EXPECT_FALSE(overlay->closeTopModal("tap"));
    frames(); // the next frame's closing finds nothing left to close
    EXPECT_EQ(closed, std::vector<std::string>{"tap"});
    // Taken down by its owner, it is not closed by the user.
    ASSERT_TRUE(overlay->presentModal(first));
    // The owner's way down skips closedByUser, so the list still holds only the one "tap" from
    // before, even after more frames.
    EXPECT_TRUE(overlay->dismissModal(&closed));
    frames();
    EXPECT_EQ(closed, std::vector<std::string>{"tap"});
}
