// A small engine sample: a window (or a headless surface), the director and
// a scene of coloured layers moved and recoloured by actions and timers.
//
//   tessera-sample [--frames N] [--screenshot out.png]
//
// --frames N         draws N frames, then exits (otherwise: until the window closes)
// --screenshot PATH  writes the last drawn frame as a PNG file (needs --frames)
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"
#include "director/TSDirector.h"
#include "platform/linux/TSApplication.h"
#include "platform/linux/TSEGLView.h"
#include "platform/linux/TSMainLoop.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"

using namespace tessera;

namespace {

struct Options {
    long frames = 0; // 0: until the window closes
    std::string screenshot;
};

// Outcome of the run, owned by main and filled in through references by the application, the frame
// counter and the screenshot callback; main reads it after the loop to choose the exit code.
struct Results {
    long frames = 0;
    bool saved = false;
    bool ended = false;
    bool launched = false;
};

// Stops at the first bad argument with a message on stderr. An option given last without its value
// fails the i + 1 test and ends in the usage branch.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            // strtol reports overflow through errno and never resets it, so an old value must be
            // cleared first.
            errno = 0;
            const long frames = std::strtol(argv[++i], &end, 10);
            // A nonzero *end means text after the digits, as in "12x"; an empty argument parses as
            // 0 and is caught by the frames <= 0 test.
            if (errno != 0 || !end || *end != '\0' || frames <= 0 || frames > INT_MAX) {
                std::fprintf(stderr, "tessera-sample: --frames needs a positive whole number, not \"%s\"\n",
                             argv[i]);
                return false;
            }
            options.frames = frames;
        } else if (std::strcmp(arg, "--screenshot") == 0 && i + 1 < argc) {
            options.screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: tessera-sample [--frames N] [--screenshot out.png]\n");
            return false;
        }
    }
    // Checked after the loop so that the two options may come in either order; 0 can only mean
    // that --frames was absent.
    if (!options.screenshot.empty() && options.frames == 0) {
        std::fprintf(stderr, "tessera-sample: --screenshot needs --frames N\n");
        return false;
    }
    return true;
}

/**
 * Drawn last in every frame: counts the frames and, at the last one, asks for
 * the finished picture (saved when the frame is presented) and ends the
 * director.
 */
class FrameCounter : public TSNode {
public:
    FrameCounter(const Options& options, Results& results) : m_options(options), m_results(results) {}

    void visit() override
    {
        ++m_results.frames;
        // Equality lets the ending below run once: with --frames 3, visits 1 and 2 return here and
        // visit 3 goes on.
        if (m_options.frames == 0 || m_results.frames != m_options.frames)
            return;
        if (!m_options.screenshot.empty()) {
            // The callback captures main's Results and not this node, so it does not need the node
            // to be alive when it runs.
            Results& results = m_results;
            TSDirector::sharedDirector()->getOpenGLView()->requestScreenshot(
                m_options.screenshot, [&results](const std::string&, const std::string& error) {
                    results.saved = error.empty();
                    if (!error.empty())
                        std::fprintf(stderr, "tessera-sample: %s\n", error.c_str());
                });
        }
        TSDirector::sharedDirector()->end();
        m_results.ended = true;
    }

private:
    const Options& m_options;
    Results& m_results;
};

/** Coloured tiles that drift across the screen and change colour every half second. */
class TilesLayer : public TSLayer {
public:
    bool init() override
    {
        if (!TSLayer::init())
            return false;
        const TSSize size = getContentSize();

        TSLayerGradient* sky = TSLayerGradient::create();
        sky->setStartColor(tsColorRGB8{30, 40, 90});
        sky->setEndColor(tsColorRGB8{10, 10, 25});
        addChild(sky, -1);

        static const tsColorRGB8 kColours[] = {
            {230, 70, 70}, {250, 190, 60}, {80, 200, 120}, {70, 140, 240}, {190, 90, 220},
        };
        for (int i = 0; i < kTiles; ++i) {
            TSLayerColor* tile = TSLayerColor::create();
            const tsColorRGB8& c = kColours[i % 5];
            tile->setColor(c);
            tile->setOpacity(230);
            tile->setContentSize(TSSize(48, 48));
            // Steps of 56 leave gaps of 8 between tiles 48 wide: x is 24, 80, 136, 192 and 248.
            tile->setPosition(TSPoint(24.0f + 56.0f * static_cast<float>(i), size.height / 2));
            addChild(tile, 0, i);
            // Stored without a retain of its own, so a tile must stay a child of this layer while
            // the callbacks use it.
            m_tiles[i] = tile;
        }

        // Every half second the tiles pass their colours on to their neighbours.
        TSFiniteTimeAction* wait = TSDelayTime::create(0.5f);
        TSFiniteTimeAction* shift =
            TSCallFunc::create(this, static_cast<CallFuncSelector>(&TilesLayer::shiftColours));
        runAction(TSRepeatForever::create(TSSequence::create(wait, shift)));

        schedule(static_cast<ScheduleSelector>(&TilesLayer::step));
        return true;
    }

    // Rotates the colours by one place: A B C D E becomes E A B C D. The last colour is saved
    // first, and the loop runs downwards so that each tile is read before it is overwritten.
    void shiftColours()
    {
        const tsColorRGB8 last = m_tiles[kTiles - 1]->getColor();
        for (int i = kTiles - 1; i > 0; --i)
            m_tiles[i]->setColor(m_tiles[i - 1]->getColor());
        m_tiles[0]->setColor(last);
    }

    // Computes each height from the total time and not from the previous position, so errors do
    // not add up. For a layer 480 high the middle is 240 - 24 = 216 and the swing 144, so y stays
    // between 72 and 360; the 0.7 per tile turns the row into a wave.
    void step(float dt)
    {
        m_time += dt;
        const TSSize size = getContentSize();
        for (int i = 0; i < kTiles; ++i) {
            const float phase = m_time * 2.0f + static_cast<float>(i) * 0.7f;
            m_tiles[i]->setPositionY(size.height / 2 - 24.0f + std::sin(phase) * size.height * 0.3f);
        }
    }

private:
    static constexpr int kTiles = 5;
    TSLayerColor* m_tiles[kTiles] = {};
    float m_time = 0.0f;
};

class SampleApplication : public TSApplication {
public:
    SampleApplication(const Options& options, Results& results) : m_options(options), m_results(results) {}

    // Builds the scene and hands it to the director. On a false return launched stays false, so
    // main cannot exit with 0.
    bool applicationDidFinishLaunching() override
    {
        TSEGLView* view = TSEGLView::sharedOpenGLView();
        view->setDesignResolutionSize(320, 480, kResolutionShowAll);
        TSDirector* director = TSDirector::sharedDirector();
        director->setOpenGLView(view);

        TSScene* scene = TSScene::create();
        auto* tiles = new TilesLayer();
        if (!tiles->init()) {
            tiles->release();
            std::fprintf(stderr, "tessera-sample: cannot build the scene\n");
            return false;
        }
        scene->addChild(tiles);
        tiles->release();

        auto* counter = new FrameCounter(m_options, m_results);
        // The highest order makes the counter the last child visited, so the other layers are
        // already drawn when it asks for the picture.
        scene->addChild(counter, INT_MAX);
        counter->release();

        director->runWithScene(scene);
        m_results.launched = true;
        return true;
    }
    void applicationDidEnterBackground() override { TSDirector::sharedDirector()->pause(); }
    void applicationWillEnterForeground() override { TSDirector::sharedDirector()->resume(); }

private:
    const Options& m_options;
    Results& m_results;
};

} // namespace

// Exit codes: 2 for bad arguments, the status of app.run() when it is not 0, 1 for a failed launch
// or a missing screenshot, otherwise 0.
int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;

    TSGLWindowOptions window;
    window.title = "Tessera sample";
    TSEGLView::setWindowOptions(window);

    Results results;
    SampleApplication app(options, results);
    const int status = app.run();
    if (status != 0) {
        std::fprintf(stderr, "tessera-sample: no GL window or context could be made\n");
        return status;
    }
    // Until the window closes or the director ends.
    TSMainLoop::sharedMainLoop()->run();
    if (!results.launched)
        return 1;
    if (!results.ended) {
        // The window was closed: shut the engine down in order.
        TSDirector* director = TSDirector::sharedDirector();
        director->end();
        // The main loop has already returned, so one turn is run by hand after end().
        director->mainLoop();
    }
    if (!options.screenshot.empty()) {
        // Also false when the window was closed before frame N, since the picture is requested
        // only there.
        if (!results.saved) {
            std::fprintf(stderr, "tessera-sample: no screenshot was written\n");
            return 1;
        }
        std::printf("tessera-sample: %ld frames drawn, last one saved to %s\n", results.frames,
                    options.screenshot.c_str());
    } else {
        std::printf("tessera-sample: %ld frames drawn\n", results.frames);
    }
    return 0;
}
