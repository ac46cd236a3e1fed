// Sprite drawing benchmark: N moving sprites (one texture, 32x32 or 2x2
// pixels, nearest-texel sampling on every side) in an 800x600 frame, each
// frame closed by a one-pixel read-back. Reports the median frame time and
// the main thread's CPU time per sprite for the engine's self-drawn sprites
// (headless), for the same sprites in one sprite batch node and, in the same
// run, for two peers that draw one call per sprite and one that batches:
// SFML 2.5 (one sf::Sprite and one draw each; the separate program
// peer_sfml_sprites, run under xvfb-run in its own default environment) and
// SDL2's own renderer (SDL_RenderCopy per sprite, and one SDL_RenderGeometry
// call for all), with the ratios. The sides take turns frame by frame, so
// that a change in the machine's load weighs on all of them alike. Heap allocations made on the main thread
// during the measured frames are counted (malloc, calloc, realloc, operator
// new; the GL driver's own included) and reported per frame. A plain program:
// run it once, headless (SDL_VIDEODRIVER=offscreen is set when no driver is
// chosen); scripts/bench-sprites installs the peer's packages, builds and runs
// it.
//
// Usage: bench_sprites [max seconds per case, default 6] [SIZExN ...]
// (e.g. "bench_sprites 3 32x10000 2x10000" runs only those two cases)

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TSEGLView.h"
#include "benchSprites.h"
#include "benchView.h"
#include "core/TSAutoreleasePool.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"
#include "scene/TSNode.h"
#include "shaders/tsGLStateCache.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteBatchNode.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

extern char** environ;

using namespace tessera;
using bench::FrameSample;
using bench::kHeight;
using bench::kMaxFrames;
using bench::kMinFrames;
using bench::kWidth;
using bench::median;
using bench::Movers;
using bench::Result;
using bench::threadCpuNs;

namespace {

/** The batch node's result, with the engine's side of a frame without its GL calls. */
struct BatchResult : Result {
    double engineNsPerSprite = 0;
    double engineAllocsPerFrame = 0;
};

/** A peer's result, or nothing when it could not run. */
struct PeerResult : Result {
    bool ran = false;
};

void readOnePixel()
{
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

/** N sprites of the texture added to `parent` at the movers' places, anchored at their lower-left corner. */
std::vector<TSSprite*> addMovingSprites(TSNode* parent, TSTexture2D* texture, const Movers& movers, int n)
{
    std::vector<TSSprite*> sprites;
    sprites.reserve(n);
    for (int i = 0; i < n; ++i) {
        TSSprite* sprite = TSSprite::createWithTexture(texture);
        sprite->setAnchorPoint(TSPoint(0, 0));
        sprite->setPosition(TSPoint(movers.x[i], movers.y[i]));
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    return sprites;
}

/** Moves every sprite one step. */
void moveAll(const std::vector<TSSprite*>& sprites, Movers& movers, int size)
{
    for (size_t i = 0; i < sprites.size(); ++i) {
        movers.step(static_cast<int>(i), size);
        sprites[i]->setPosition(TSPoint(movers.x[i], movers.y[i]));
    }
}

TSNode* retained(TSNode* node)
{
    node->retain();
    return node;
}

/** The engine's sprites under `root` (a plain node or a batch node), moved and drawn each frame. */
struct EngineScene {
    Movers movers;
    int size;
    TSNode* root;
    std::vector<TSSprite*> sprites;

    /** Takes a reference to `parent` before the sprites are added (which empties the autorelease pool). */
    EngineScene(TSNode* parent, TSTexture2D* texture, int n, int size)
        : movers(n, size), size(size), root(retained(parent)),
          sprites(addMovingSprites(parent, texture, movers, n))
    {
    }
    ~EngineScene() { root->release(); }
    EngineScene(const EngineScene&) = delete;
    EngineScene& operator=(const EngineScene&) = delete;

    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        moveAll(sprites, movers, size);
        root->visit();
        readOnePixel();
    }
};

/**
 * The engine's side of a batch node's frames without the GL calls: the
 * moves, the sort and the quad updates that its draw makes.
 */
void measureBatchEngineSide(EngineScene& batch, BatchResult& result)
{
    auto* node = static_cast<TSSpriteBatchNode*>(batch.root);
    std::vector<double> cpu;
    cpu.reserve(kMaxFrames);
    bench::startCountingAllocations();
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        const double c0 = threadCpuNs();
        moveAll(batch.sprites, batch.movers, batch.size);
        node->sortAllChildren();
        for (TSObject* child : *node->getChildren())
            static_cast<TSNode*>(child)->updateTransform();
        cpu.push_back(threadCpuNs() - c0);
    }
    result.engineAllocsPerFrame = static_cast<double>(bench::stopCountingAllocations()) / kMaxFrames;
    result.engineNsPerSprite = median(cpu) / static_cast<double>(batch.sprites.size());
}

/** One SDL_RenderCopy per sprite. */
void sdlCopyFrame(SDL_Renderer* renderer, SDL_Texture* texture, Movers& movers, int n, int size)
{
    SDL_RenderClear(renderer);
    for (int i = 0; i < n; ++i) {
        movers.step(i, size);
        const SDL_FRect dst = {movers.x[i], movers.y[i], static_cast<float>(size), static_cast<float>(size)};
        SDL_RenderCopyF(renderer, texture, nullptr, &dst);
    }
    SDL_Rect one = {0, 0, 1, 1};
    unsigned char pixel[4];
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ABGR8888, pixel, 4);
}

/** All sprites in one SDL_RenderGeometry call. */
struct SdlGeometry {
    Movers movers;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    SdlGeometry(int n, int size)
        : movers(n, size), vertices(static_cast<size_t>(n) * 4), indices(static_cast<size_t>(n) * 6)
    {
        for (int i = 0; i < n; ++i) {
            const int v = i * 4;
            int* idx = &indices[static_cast<size_t>(i) * 6];
            idx[0] = v;
            idx[1] = v + 1;
            idx[2] = v + 2;
            idx[3] = v + 2;
            idx[4] = v + 1;
            idx[5] = v + 3;
        }
    }

    void frame(SDL_Renderer* renderer, SDL_Texture* texture, int n, int size)
    {
        const SDL_Color white = {255, 255, 255, 255};
        SDL_RenderClear(renderer);
        for (int i = 0; i < n; ++i) {
            movers.step(i, size);
            const float x = movers.x[i], y = movers.y[i], s = static_cast<float>(size);
            SDL_Vertex* q = &vertices[static_cast<size_t>(i) * 4];
            q[0] = {{x, y}, white, {0, 0}};
            q[1] = {{x, y + s}, white, {0, 1}};
            q[2] = {{x + s, y}, white, {1, 0}};
            q[3] = {{x + s, y + s}, white, {1, 1}};
        }
        SDL_RenderGeometry(renderer, texture, vertices.data(), n * 4, indices.data(), n * 6);
        SDL_Rect one = {0, 0, 1, 1};
        unsigned char pixel[4];
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ABGR8888, pixel, 4);
    }
};

/**
 * The SFML peer for one case: a child process under xvfb-run (its own X
 * server, the default environment) that draws one frame per request and
 * measures it itself. Not ready when the peer was not built or did not start.
 */
class SfmlPeer {
public:
    SfmlPeer(int size, int n)
    {
#ifdef TESSERA_PEER_SFML
        int toPeer[2], fromPeer[2];
        if (pipe2(toPeer, O_CLOEXEC) != 0)
            return;
        if (pipe2(fromPeer, O_CLOEXEC) != 0) {
            close(toPeer[0]);
            close(toPeer[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string sizeText = std::to_string(size), countText = std::to_string(n);
        std::string program = TESSERA_PEER_SFML;
        char xvfbRun[] = "xvfb-run", autoNumber[] = "-a", serverArgs[] = "-s", screen[] = "-screen 0 1024x768x24";
        char* argv[] = {xvfbRun,     autoNumber,   serverArgs,    screen,
                        &program[0], &sizeText[0], &countText[0], nullptr};
        const bool spawned = posix_spawnp(&m_pid, "xvfb-run", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(toPeer[0]);
        close(fromPeer[1]);
        m_to = fdopen(toPeer[1], "w");
        m_from = fdopen(fromPeer[0], "r");
        if (!spawned) {
            m_pid = -1;
            return;
        }
        char line[512];
        if (m_to && m_from && std::fgets(line, sizeof(line), m_from) && std::strncmp(line, "ready ", 6) == 0) {
            m_renderer = line + 6;
            if (!m_renderer.empty() && m_renderer.back() == '\n')
                m_renderer.pop_back();
            m_ready = true;
        }
#else
        (void)size;
        (void)n;
#endif
    }

    ~SfmlPeer()
    {
        if (m_to)
            std::fclose(m_to); // the end of its input ends the peer
        if (m_from)
            std::fclose(m_from);
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    SfmlPeer(const SfmlPeer&) = delete;
    SfmlPeer& operator=(const SfmlPeer&) = delete;

    bool ready() const
    {
        return m_ready;
    }
    const std::string& renderer() const
    {
        return m_renderer;
    }

    /** One frame, measured by the peer; false (and no longer ready) when it does not answer. */
    bool frame(FrameSample* sample)
    {
        char line[256];
        if (!m_ready || std::fputs("frame\n", m_to) < 0 || std::fflush(m_to) != 0 ||
            !std::fgets(line, sizeof(line), m_from) ||
            std::sscanf(line, "sample %lf %lf %lf %lf", &sample->wallNs, &sample->cpuNs, &sample->allocations,
                        &sample->faults) != 4) {
            m_ready = false;
            return false;
        }
        return true;
    }

private:
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
    bool m_ready = false;
    std::string m_renderer;
};

/** "12.34 (567)": frame ms and CPU ns per sprite, or "n/a". */
std::string cell(const Result& r, bool ran = true)
{
    char text[64];
    if (!ran)
        return "n/a";
    std::snprintf(text, sizeof(text), "%.2f (%.0f)", r.frameMs, r.cpuNsPerSprite);
    return text;
}

/** "10090 / 312": heap allocations and page faults per frame, or "n/a". */
std::string churn(const Result& r, bool ran = true)
{
    char text[64];
    if (!ran)
        return "n/a";
    std::snprintf(text, sizeof(text), "%.0f / %.0f", r.allocsPerFrame, r.faultsPerFrame);
    return text;
}

std::string ratio(double a, double b, bool ran = true)
{
    char text[32];
    if (!ran || b <= 0)
        return "n/a";
    std::snprintf(text, sizeof(text), "%.2f", a / b);
    return text;
}

struct Case {
    int size;
    int count;
    Result engine;
    BatchResult batched;
    PeerResult sfml;
    Result copy;
    Result geometry;
};

/** The cases named on the command line ("32x10000"), or all of them. */
std::vector<Case> chooseCases(int argc, char** argv)
{
    std::vector<Case> cases;
    for (int i = 2; i < argc; ++i) {
        Case c{};
        if (std::sscanf(argv[i], "%dx%d", &c.size, &c.count) != 2 || c.size <= 0 || c.size > 256 || c.count <= 0) {
            std::fprintf(stderr, "bad case \"%s\" (SIZExN, e.g. 32x10000)\n", argv[i]);
            std::exit(2);
        }
        cases.push_back(c);
    }
    if (cases.empty()) {
        for (int size : {32, 2})
            for (int count : {1000, 10000, 50000})
                cases.push_back(Case{size, count, {}, {}, {}, {}, {}});
    }
    return cases;
}

/** One side of a case: draws and measures one frame, false when it cannot. */
struct Side {
    std::function<bool(FrameSample*)> frame;
    std::vector<FrameSample> samples;
};

/**
 * Frames of every side in turn, one frame each per round, until every side
 * has kMaxFrames or the case has used `budget` seconds per side (at least
 * kMinFrames rounds).
 */
void runInTurn(std::vector<Side*> sides, double budget)
{
    const double start = bench::nowNs();
    const double limit = budget * 1e9 * static_cast<double>(sides.size());
    for (int round = 0; round < kMaxFrames; ++round) {
        if (round >= kMinFrames && bench::nowNs() - start > limit)
            break;
        for (Side* side : sides) {
            FrameSample sample;
            if (side->frame(&sample))
                side->samples.push_back(sample);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const double budget = argc > 1 ? std::atof(argv[1]) : 6.0;
    std::vector<Case> cases = chooseCases(argc, argv);
    std::signal(SIGPIPE, SIG_IGN); // a peer that dies is reported, not fatal
    if (!bench::openPixelView(kWidth, kHeight, "bench_sprites"))
        return 1;
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    char glRenderer[192];
    GLint bits[6] = {0, 0, 0, 0, 0, 0};
    const GLenum bitNames[6] = {GL_RED_BITS,   GL_GREEN_BITS, GL_BLUE_BITS,
                                GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        glGetIntegerv(bitNames[i], &bits[i]);
    std::snprintf(glRenderer, sizeof(glRenderer), "%s, framebuffer RGBA %d%d%d%d depth %d stencil %d",
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)), bits[0], bits[1], bits[2], bits[3],
                  bits[4], bits[5]);

    // SDL2's renderer on its own window and context.
    SDL_Window* window = SDL_CreateWindow("bench_sprites_sdl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          kWidth, kHeight, SDL_WINDOW_HIDDEN);
    // The same API as the engine (OpenGL ES 2.0), with SDL's command batching on.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer && window) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!renderer) {
        std::fprintf(stderr, "no SDL renderer: %s\n", SDL_GetError());
        return 1;
    }
    const SDL_GLContext sdlContext = SDL_GL_GetCurrentContext();
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);

    std::string sfmlRenderer;
    for (Case& c : cases) {
        const int size = c.size;
        const int n = c.count;
        const std::vector<unsigned char> pixels = bench::checkerPixels(size);
        view->makeCurrent();
        TSImage* image = new TSImage();
        image->initWithImageData(pixels.data(), static_cast<long>(pixels.size()), kImageFormatRawData, size, size,
                                 8);
        const std::string key = "checker" + std::to_string(size);
        TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(image, key.c_str());
        image->release();
        // Every side samples the same way: nearest texel (SDL's and SFML's default).
        texture->setAliasTexParameters();
        TSNode* plainRoot = new TSNode();
        plainRoot->init();
        EngineScene plain(plainRoot, texture, n, size);
        plainRoot->release();
        EngineScene batch(TSSpriteBatchNode::createWithTexture(texture, static_cast<unsigned int>(n)), texture, n,
                          size);

        SDL_GL_MakeCurrent(window, sdlContext);
        SDL_Texture* sdlTexture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, size, size);
        SDL_UpdateTexture(sdlTexture, nullptr, pixels.data(), size * 4);
        SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(sdlTexture, SDL_ScaleModeNearest);
        Movers copyMovers(n, size);
        SdlGeometry geometry(n, size);
        SfmlPeer peer(size, n);
        if (peer.ready())
            sfmlRenderer = peer.renderer();

        auto engineSide = [&](EngineScene& scene) {
            return [&scene, view](FrameSample* sample) {
                view->makeCurrent();
                *sample = bench::sampleFrame([&scene]() { scene.frame(); });
                return true;
            };
        };
        auto sdlSide = [&](std::function<void()> frame) {
            return [frame, window, sdlContext](FrameSample* sample) {
                SDL_GL_MakeCurrent(window, sdlContext);
                *sample = bench::sampleFrame(frame);
                return true;
            };
        };
        Side engineSprites{engineSide(plain), {}};
        Side engineBatch{engineSide(batch), {}};
        Side sfml{[&peer](FrameSample* sample) { return peer.frame(sample); }, {}};
        Side sdlCopy{sdlSide([&]() { sdlCopyFrame(renderer, sdlTexture, copyMovers, n, size); }), {}};
        Side sdlGeometry{sdlSide([&]() { geometry.frame(renderer, sdlTexture, n, size); }), {}};
        // Warm-up (shader compilation, first uploads; the peer warms up on its own).
        for (Side* side : {&engineSprites, &engineBatch, &sdlCopy, &sdlGeometry}) {
            FrameSample ignored;
            side->frame(&ignored);
            side->frame(&ignored);
        }
        runInTurn({&engineSprites, &engineBatch, &sfml, &sdlCopy, &sdlGeometry}, budget);

        c.engine = bench::summarize(engineSprites.samples, n);
        static_cast<Result&>(c.batched) = bench::summarize(engineBatch.samples, n);
        static_cast<Result&>(c.sfml) = bench::summarize(sfml.samples, n);
        c.sfml.ran = !sfml.samples.empty() && peer.ready();
        c.copy = bench::summarize(sdlCopy.samples, n);
        c.geometry = bench::summarize(sdlGeometry.samples, n);
        view->makeCurrent();
        measureBatchEngineSide(batch, c.batched);
        SDL_DestroyTexture(sdlTexture);

        char sfmlMs[32] = "n/a";
        if (c.sfml.ran)
            std::snprintf(sfmlMs, sizeof(sfmlMs), "%.3f", c.sfml.frameMs);
        std::fprintf(
            stderr,
            "%dx%d N=%d: sprites %.3f ms, batch node %.3f ms, SFML %s ms, Copy %.3f ms, Geometry %.3f ms\n", size,
            size, n, c.engine.frameMs, c.batched.frameMs, sfmlMs, c.copy.frameMs, c.geometry.frameMs);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    view->makeCurrent();
    AutoreleasePoolManager::purgePoolManager();
    TSTextureCache::purgeSharedTextureCache();

    std::printf(
        "Sprites, 800x600, one texture sampled nearest, frame closed by a 1-pixel read-back; the sides take "
        "turns frame by frame.\n");
    std::printf("engine: %s (headless); SDL renderer: %s; SFML: %s\n", glRenderer, info.name,
#ifdef TESSERA_PEER_SFML
                sfmlRenderer.empty() ? "did not run (is xvfb-run installed?)" : (sfmlRenderer + " (Xvfb)").c_str()
#else
                "not built (libsfml-dev missing)"
#endif
    );
    std::printf("median frame time in ms (main-thread CPU ns per sprite); ratio = engine / peer\n\n");
    std::printf(
        "| size | N | engine sprites | batch node | SFML sf::Sprite | SDL_RenderCopy | SDL_RenderGeometry | "
        "sprites vs SFML | sprites vs Copy | batch vs Geometry: frame | batch vs Geometry: CPU |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        std::printf("| %dx%d | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", c.size, c.size, c.count,
                    cell(c.engine).c_str(), cell(c.batched).c_str(), cell(c.sfml, c.sfml.ran).c_str(),
                    cell(c.copy).c_str(), cell(c.geometry).c_str(),
                    ratio(c.engine.frameMs, c.sfml.frameMs, c.sfml.ran).c_str(),
                    ratio(c.engine.frameMs, c.copy.frameMs).c_str(),
                    ratio(c.batched.frameMs, c.geometry.frameMs).c_str(),
                    ratio(c.batched.cpuNsPerSprite, c.geometry.cpuNsPerSprite).c_str());
    }
    std::printf("\nper measured frame: heap allocations on the main thread (GL driver included) / minor page "
                "faults of the whole process (driver threads included)\n\n");
    std::printf(
        "| size | N | engine sprites | batch node | SFML sf::Sprite | SDL_RenderCopy | SDL_RenderGeometry |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        std::printf("| %dx%d | %d | %s | %s | %s | %s | %s |\n", c.size, c.size, c.count, churn(c.engine).c_str(),
                    churn(c.batched).c_str(), churn(c.sfml, c.sfml.ran).c_str(), churn(c.copy).c_str(),
                    churn(c.geometry).c_str());
    }
    std::printf("\nbatch node, the engine's side alone (moves, sort, quad updates; no GL calls)\n\n");
    std::printf("| size | N | CPU ns per sprite | heap allocations per frame |\n");
    std::printf("|---|---|---|---|\n");
    for (const Case& c : cases) {
        std::printf("| %dx%d | %d | %.1f | %.1f |\n", c.size, c.size, c.count, c.batched.engineNsPerSprite,
                    c.batched.engineAllocsPerFrame);
    }
    view->end();
    return 0;
}
