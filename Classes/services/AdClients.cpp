/*
 * Answers ad requests inside the app itself: a request is journaled, waits one frame, and is then
 * filled or refused by a single shell option. The outcome is stored in the ad object first and
 * reported to its delegate second, so a delegate sees up-to-date state. Interstitials appear as a
 * modal placeholder and mediation banners as a band, both held by the platform overlay under the
 * ad object's address, which is why destructors take them down. An interstitial has to be loaded
 * before it can be shown, and one load serves one showing. The manager owns mediation
 * interstitials, one per app key.
 */
#include "services/AdClients.h"

#include <random>

#include "base/Journal.h"
#include "base/MainThreadQueue.h"
#include "base/ShellOptions.h"

using namespace tessera;

namespace AdClients {

namespace {

const char* const kNoFill = "no ad to show";

// One engine serves the whole process; `seeded` tells whether the first draw must still choose a
// seed.
struct Generator {
    bool seeded = false;
    std::mt19937 engine;
};

Generator& generator()
{
    static Generator s_generator;
    return s_generator;
}

void journal(const char* event, std::initializer_list<Journal::Field> fields)
{
    Journal::sharedJournal()->write("adclient", event, fields);
}

/** Runs `task` on the next frame unless the object behind `self` is gone by then. */
template <typename T, typename Task>
void nextFrame(const std::shared_ptr<T*>& self, Task task)
{
    // The queued task holds only a weak reference to the cell, not to the object. A destructor
    // sets the cell to null and then releases it, so a task still waiting finds either nothing to
    // lock or a null pointer, and does nothing.
    std::weak_ptr<T*> weak = self;
    MainThreadQueue::sharedQueue()->post([weak, task] {
        const std::shared_ptr<T*> alive = weak.lock();
        if (alive && *alive)
            task(**alive);
    });
}

std::string frameText(const Rect& frame)
{
    // The number is formatted by a nameless journal field, so coordinates read like other numbers
    // in the journal. The result is "x,y,width,height".
    auto number = [](float value) { return Journal::Field("", value).value(); };
    return number(frame.origin.x) + "," + number(frame.origin.y) + "," + number(frame.size.width) + "," +
           number(frame.size.height);
}

/** The networks' answer to a load of a "banner" or an "interstitial", journaled; true when it brings an ad. */
bool answerLoad(const char* kind, const char* client, const Journal::Field& ad)
{
    // Asked once, so that the event name and the returned verdict agree: "banner" becomes
    // "banner_received" or "banner_failed".
    const bool filled = networksFill();
    const std::string event = std::string(kind) + (filled ? "_received" : "_failed");
    if (filled)
        journal(event.c_str(), {{"client", client}, ad});
    else
        journal(event.c_str(), {{"client", client}, ad, {"error", kNoFill}});
    return filled;
}

/**
 * Puts an interstitial's placeholder over the game; when the user closes
 * it, the dismissal is journaled and `closed` runs. False (journaled) while
 * another screen is up.
 */
bool showPlaceholder(const void* owner, const char* client, const Journal::Field& ad, std::function<void()> closed)
{
    PlatformOverlay::Modal modal;
    // The owner is the key by which the ad later calls dismissModal.
    modal.owner = owner;
    // This runs long after the function has returned, so `ad` and `closed` are captured by value.
    // `client` is copied as a bare pointer and must outlive the modal; the callers pass string
    // literals.
    modal.closedByUser = [client, ad, closed](const char* how) {
        journal("interstitial_dismissed", {{"client", client}, ad, {"by", how}});
        closed();
    };
    if (PlatformOverlay::sharedOverlay()->presentModal(std::move(modal)))
        return true;
    journal("interstitial_refused", {{"client", client}, {"reason", "another screen is presented"}});
    return false;
}

} // namespace

uint32_t random32()
{
    Generator& g = generator();
    // Seeding waits for the first draw. A seed from the shell options makes the run repeatable;
    // otherwise the system's random device supplies one.
    if (!g.seeded) {
        const ShellOptions& options = ShellOptions::current();
        g.engine.seed(options.seeded ? options.seed : std::random_device()());
        g.seeded = true;
    }
    return static_cast<uint32_t>(g.engine());
}

// Restarts the sequence. Marking it seeded keeps the next draw from replacing this seed with the
// one from the options.
void seedRandom(uint32_t seed)
{
    generator().engine.seed(seed);
    generator().seeded = true;
}

bool percentRulePasses(const char* client, float percent)
{
    // The draw is 0 to 100 and the comparison is strict: 0 percent lets nothing through, 30
    // percent lets through the draws 0 to 29. Each call uses up one draw, so an added call shifts
    // what later ones get under a fixed seed.
    const uint32_t draw = random32() % 101;
    const bool offered = static_cast<float>(draw) < percent;
    Journal::sharedJournal()->write(
        "ads", "percent_rule", {{"client", client}, {"percent", percent}, {"draw", draw}, {"offered", offered}});
    return offered;
}

bool networksFill()
{
    // Only the exact text "no-fill" refuses; other values fill.
    return ShellOptions::current().ads != "no-fill";
}

TSSize smartBannerPortrait()
{
    const Rect screen = PlatformOverlay::screenBounds();
    const float h = screen.size.height;
    // The height goes by the screen's height, limits included in the lower step: 400 gives 32, 480
    // and 720 give 50, 1024 gives 90.
    return TSSize(screen.size.width, h <= 400.0f ? 32.0f : h <= 720.0f ? 50.0f : 90.0f);
}

// ---------------------------------------------------------------------------
// BannerView

BannerView::BannerView(const TSSize& size)
    : PlatformView(Rect(0, 0, size.width, size.height)), m_self(std::make_shared<BannerView*>(this))
{
}

BannerView::~BannerView()
{
    *m_self = nullptr;
}

void BannerView::loadRequest()
{
    journal("banner_request", {{"client", "mobile"}, {"unit", m_adUnitId}});
    nextFrame(m_self, [](BannerView& view) {
        view.m_hasAd = answerLoad("banner", "mobile", {"unit", view.m_adUnitId});
        if (view.m_delegate && view.m_hasAd)
            view.m_delegate->adViewDidReceiveAd(&view);
        else if (view.m_delegate)
            view.m_delegate->adViewDidFailToReceiveAd(&view, kNoFill);
    });
}

// ---------------------------------------------------------------------------
// Interstitial

Interstitial::Interstitial() : m_self(std::make_shared<Interstitial*>(this)) {}

Interstitial::~Interstitial()
{
    *m_self = nullptr;
    // The modal's close callback holds a bare `this`, so a placeholder still up has to go with its
    // ad.
    if (m_shown)
        PlatformOverlay::sharedOverlay()->dismissModal(this);
}

void Interstitial::loadRequest()
{
    // A new request gives up an ad already loaded; presenting fails until the answer arrives.
    m_ready = false;
    journal("interstitial_request", {{"client", "mobile"}, {"unit", m_adUnitId}});
    nextFrame(m_self, [](Interstitial& ad) {
        ad.m_ready = answerLoad("interstitial", "mobile", {"unit", ad.m_adUnitId});
        if (ad.m_delegate && ad.m_ready)
            ad.m_delegate->interstitialDidReceiveAd(&ad);
        else if (ad.m_delegate)
            ad.m_delegate->interstitialDidFailToReceiveAd(&ad, kNoFill);
    });
}

bool Interstitial::presentFromRootViewController(RootViewController*)
{
    if (!m_ready)
        return false;
    const bool shown = showPlaceholder(this, "mobile", {"unit", m_adUnitId}, [this] {
        m_shown = false;
        if (m_delegate)
            m_delegate->interstitialDidDismissScreen(this);
    });
    // A refusal leaves m_ready set, so the same ad can be presented later without another load.
    if (!shown)
        return false;
    m_ready = false; // an ad is shown once
    m_shown = true;
    journal("interstitial_shown", {{"client", "mobile"}, {"unit", m_adUnitId}});
    return true;
}

// ---------------------------------------------------------------------------
// MediationBannerView

MediationBannerView::MediationBannerView(const std::string& appKey, MediationAdType type,
                                         MediationDelegate* delegate, const Rect& frame)
    : PlatformView(frame), m_appKey(appKey), m_type(type), m_delegate(delegate),
      m_self(std::make_shared<MediationBannerView*>(this))
{
    journal("banner_request", {{"client", "mediation"}, {"app_key", appKey}, {"ad_type", static_cast<int>(type)}});
    nextFrame(m_self, [](MediationBannerView& view) {
        // The delegate is read when the answer comes, not at construction. It hears of the start
        // first, then of the result, with the band already placed in between.
        MediationDelegate* delegate = view.m_delegate;
        if (delegate) {
            journal("test_view", {{"shown", delegate->shouldShowTestView()}});
            delegate->bannerRequestStarted(&view);
        }
        view.m_hasAd = answerLoad("banner", "mediation", {"app_key", view.m_appKey});
        view.showBand();
        if (delegate && view.m_hasAd)
            delegate->bannerReceived(&view);
        else if (delegate)
            delegate->bannerFailed(&view, kNoFill);
    });
}

MediationBannerView::~MediationBannerView()
{
    *m_self = nullptr;
    PlatformOverlay::sharedOverlay()->removeBand(this);
}

void MediationBannerView::setFrame(const Rect& frame)
{
    // The frame is stored first because showBand reads it back.
    PlatformView::setFrame(frame);
    showBand();
}

void MediationBannerView::showBand()
{
    if (m_hasAd)
        PlatformOverlay::sharedOverlay()->setBand(this, getFrame());
    else
        PlatformOverlay::sharedOverlay()->removeBand(this);
    if (m_hasAd)
        journal("banner_frame", {{"client", "mediation"}, {"frame", frameText(getFrame())}});
}

// ---------------------------------------------------------------------------
// MediationInterstitial

MediationInterstitial::MediationInterstitial(const std::string& appKey, bool manualRefresh)
    : m_appKey(appKey), m_manualRefresh(manualRefresh), m_self(std::make_shared<MediationInterstitial*>(this))
{
}

MediationInterstitial::~MediationInterstitial()
{
    *m_self = nullptr;
    if (m_shown)
        PlatformOverlay::sharedOverlay()->dismissModal(this);
}

void MediationInterstitial::refresh()
{
    m_loaded = false;
    // Numbers the load so that a stale answer can be told apart. With m_load at 4, two refreshes
    // in one frame queue answers 5 and 6; the first finds 6 and returns, and only the second
    // reports.
    const unsigned load = ++m_load;
    journal("interstitial_request", {{"client", "mediation"}, {"app_key", m_appKey}});
    nextFrame(m_self, [load](MediationInterstitial& ad) {
        if (load != ad.m_load)
            return; // cancelled, or refreshed again since
        ad.m_loaded = answerLoad("interstitial", "mediation", {"app_key", ad.m_appKey});
        if (ad.m_delegate && ad.m_loaded)
            ad.m_delegate->interstitialFinishedInitialising(&ad);
        else if (ad.m_delegate)
            ad.m_delegate->interstitialAllSourcesFailed(&ad);
    });
}

void MediationInterstitial::cancel()
{
    // Moving the number on makes an answer still queued drop out without calling the delegate.
    ++m_load;
    m_loaded = false;
    if (m_shown)
        PlatformOverlay::sharedOverlay()->dismissModal(this);
    m_shown = false;
    journal("interstitial_cancelled", {{"client", "mediation"}, {"app_key", m_appKey}});
}

// Needs a finished load, and a successful showing uses it up: refresh() must come before the next.
// `animated` is only journaled.
bool MediationInterstitial::show(bool animated)
{
    if (!m_loaded) {
        journal("interstitial_not_loaded", {{"client", "mediation"}, {"app_key", m_appKey}});
        return false;
    }
    const bool shown = showPlaceholder(this, "mediation", {"app_key", m_appKey}, [this] {
        m_shown = false;
        if (m_delegate)
            m_delegate->interstitialDismissed(this);
    });
    if (!shown)
        return false;
    m_loaded = false;
    m_shown = true;
    journal("interstitial_shown", {{"client", "mediation"}, {"app_key", m_appKey}, {"animated", animated}});
    return true;
}

// ---------------------------------------------------------------------------
// MediationInterstitialManager

MediationInterstitialManager* MediationInterstitialManager::sharedManager()
{
    static MediationInterstitialManager* s_manager = new MediationInterstitialManager(); // the whole process
    return s_manager;
}

MediationInterstitial* MediationInterstitialManager::interstitialForAppKey(const std::string& appKey,
                                                                           bool manualRefresh)
{
    // The first call for a key creates the ad and starts its load. Later calls return the same
    // object, and their `manualRefresh` is ignored. The manager keeps ownership.
    std::unique_ptr<MediationInterstitial>& slot = m_interstitials[appKey];
    if (!slot) {
        slot = std::make_unique<MediationInterstitial>(appKey, manualRefresh);
        slot->refresh();
    }
    return slot.get();
}

MediationInterstitial* MediationInterstitialManager::findInterstitial(const std::string& appKey) const
{
    // Unlike interstitialForAppKey, a lookup creates nothing and starts no load.
    auto found = m_interstitials.find(appKey);
    return found == m_interstitials.end() ? nullptr : found->second.get();
}

void MediationInterstitialManager::cancelInterstitial()
{
    // The ads stay in the map, so pointers handed out remain valid; each needs a refresh() before
    // it can show again.
    for (auto& entry : m_interstitials)
        entry.second->cancel();
}

void MediationInterstitialManager::reset()
{
    // Destroys the ads, which dismisses a placeholder still up and silences queued answers.
    // Pointers handed out earlier must not be used afterwards.
    m_interstitials.clear();
}

} // namespace AdClients
