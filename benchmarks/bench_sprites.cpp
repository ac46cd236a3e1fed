// Sprite drawing benchmark: N moving sprites (one texture, 32x32 or 2x2
// pixels, nearest-texel sampling on both sides) in an 800x600 headless
// frame, each frame closed by a one-pixel read-back. Reports the median frame time and the main thread's CPU time
// per sprite, for the engine's self-drawn sprites, for the same sprites in
// one sprite batch node and, in the same run, for SDL2's own renderer
// (SDL_RenderCopy per sprite, and one SDL_RenderGeometry call for all), with
// the ratios. Heap allocations made on the main thread during the measured
// frames are counted (malloc, calloc, realloc, operator new; the GL driver's
// own included) and reported per frame. A plain program: run it once,
// headless (SDL_VIDEODRIVER=offscreen is set when no driver is chosen).
//
// Usage: bench_sprites [max seconds per case, default 6]

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "TSEGLView.h"
#include "benchAllocations.h"
#include "benchTiming.h"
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

using namespace tessera;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kMinFrames = 5;
constexpr int kMaxFrames = 40;

using bench::median;
using bench::nowNs;
using bench::threadCpuNs;

/** A checkerboard of `size` x `size` opaque pixels. */
std::vector<unsigned char> checkerPixels(int size)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            const bool light = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = light ? 240 : 40;
            p[1] = light ? 200 : 80;
            p[2] = light ? 60 : 160;
            p[3] = 255;
        }
    }
    return pixels;
}

/** Positions and velocities of the moving sprites, identical for every renderer. */
struct Movers {
    std::vector<float> x, y, vx, vy;

    Movers(int n, int size)
    {
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> px(0, kWidth - size), py(0, kHeight - size), v(-3, 3);
        for (int i = 0; i < n; ++i) {
            x.push_back(px(random));
            y.push_back(py(random));
            vx.push_back(v(random));
            vy.push_back(v(random));
        }
    }

    void step(int i, int size)
    {
        x[i] += vx[i];
        y[i] += vy[i];
        if (x[i] < 0 || x[i] > kWidth - size)
            vx[i] = -vx[i];
        if (y[i] < 0 || y[i] > kHeight - size)
            vy[i] = -vy[i];
    }
};

struct Result {
    double frameMs;
    double cpuNsPerSprite;
    int frames;
    double allocsPerFrame;
    /** Batch node only: the engine's side of a frame without its GL calls. */
    double engineNsPerSprite = 0;
    double engineAllocsPerFrame = 0;
};

/** Runs frames until kMaxFrames or the time budget; `frame` draws and closes one frame. */
template <typename Frame>
Result measure(int n, double budgetSeconds, Frame frame)
{
    frame(); // warm-up (shader compilation, first uploads)
    frame();
    std::vector<double> wall, cpu;
    wall.reserve(kMaxFrames);
    cpu.reserve(kMaxFrames);
    const double start = nowNs();
    bench::startCountingAllocations();
    while (static_cast<int>(wall.size()) < kMaxFrames &&
           (static_cast<int>(wall.size()) < kMinFrames || nowNs() - start < budgetSeconds * 1e9)) {
        const double w0 = nowNs();
        const double c0 = threadCpuNs();
        frame();
        cpu.push_back(threadCpuNs() - c0);
        wall.push_back(nowNs() - w0);
    }
    const double allocations = static_cast<double>(bench::stopCountingAllocations());
    const double frames = static_cast<double>(wall.size());
    return Result{median(wall) / 1e6, median(cpu) / n, static_cast<int>(wall.size()), allocations / frames};
}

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

/** Frames that move every sprite, then draw `root`. */
Result measureMoving(TSNode* root, const std::vector<TSSprite*>& sprites, Movers& movers, int size, double budget)
{
    return measure(static_cast<int>(sprites.size()), budget, [&]() {
        glClear(GL_COLOR_BUFFER_BIT);
        moveAll(sprites, movers, size);
        root->visit();
        readOnePixel();
    });
}

Result engineSprites(TSTexture2D* texture, int n, int size, double budget)
{
    Movers movers(n, size);
    TSNode* scene = new TSNode();
    scene->init();
    const std::vector<TSSprite*> sprites = addMovingSprites(scene, texture, movers, n);
    const Result result = measureMoving(scene, sprites, movers, size, budget);
    scene->release();
    return result;
}

Result engineBatch(TSTexture2D* texture, int n, int size, double budget)
{
    Movers movers(n, size);
    TSSpriteBatchNode* batch = TSSpriteBatchNode::createWithTexture(texture, static_cast<unsigned int>(n));
    batch->retain();
    const std::vector<TSSprite*> sprites = addMovingSprites(batch, texture, movers, n);
    Result result = measureMoving(batch, sprites, movers, size, budget);

    // The engine's side of the same frames, without the GL calls: the moves,
    // the sort and the quad updates that the batch node's draw makes.
    std::vector<double> cpu;
    cpu.reserve(kMaxFrames);
    bench::startCountingAllocations();
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        const double c0 = threadCpuNs();
        moveAll(sprites, movers, size);
        batch->sortAllChildren();
        for (TSObject* child : *batch->getChildren())
            static_cast<TSNode*>(child)->updateTransform();
        cpu.push_back(threadCpuNs() - c0);
    }
    result.engineAllocsPerFrame = static_cast<double>(bench::stopCountingAllocations()) / kMaxFrames;
    result.engineNsPerSprite = median(cpu) / n;
    batch->release();
    return result;
}

Result sdlRenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, int n, int size, double budget)
{
    Movers movers(n, size);
    const Result result = measure(n, budget, [&]() {
        SDL_RenderClear(renderer);
        for (int i = 0; i < n; ++i) {
            movers.step(i, size);
            const SDL_FRect dst = {movers.x[i], movers.y[i], static_cast<float>(size), static_cast<float>(size)};
            SDL_RenderCopyF(renderer, texture, nullptr, &dst);
        }
        SDL_Rect one = {0, 0, 1, 1};
        unsigned char pixel[4];
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ABGR8888, pixel, 4);
    });
    return result;
}

Result sdlRenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, int n, int size, double budget)
{
    Movers movers(n, size);
    std::vector<SDL_Vertex> vertices(static_cast<size_t>(n) * 4);
    std::vector<int> indices(static_cast<size_t>(n) * 6);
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
    const SDL_Color white = {255, 255, 255, 255};
    const Result result = measure(n, budget, [&]() {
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
    });
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const double budget = argc > 1 ? std::atof(argv[1]) : 6.0;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    TSGLWindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.title = "bench_sprites";
    options.headless = true;
    TSEGLView::setWindowOptions(options);
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    if (!view->isOpenGLReady() || !view->makeCurrent()) {
        std::fprintf(stderr, "no OpenGL ES 2.0 context\n");
        return 1;
    }

    const int counts[] = {1000, 10000, 50000};
    const int sizes[] = {32, 2};
    Result engine[2][3], batched[2][3], copy[2][3], geometry[2][3];

    // The engine's GL state: one unit per pixel, origin bottom-left.
    tsGLInvalidateStateCache();
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    mxGLMatrixMode(MX_GL_PROJECTION);
    mxGLLoadIdentity();
    mxMat4 ortho;
    mxMat4OrthographicProjection(&ortho, 0, kWidth, 0, kHeight, -1024, 1024);
    mxGLMultMatrix(&ortho);
    mxGLMatrixMode(MX_GL_MODELVIEW);
    mxGLLoadIdentity();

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

    // Each case runs on both sides back to back, so that a change in the
    // machine's load weighs on both alike.
    for (int s = 0; s < 2; ++s) {
        const std::vector<unsigned char> pixels = checkerPixels(sizes[s]);
        view->makeCurrent();
        TSImage* image = new TSImage();
        image->initWithImageData(pixels.data(), static_cast<long>(pixels.size()), kImageFormatRawData, sizes[s],
                                 sizes[s], 8);
        TSTexture2D* texture =
            TSTextureCache::sharedTextureCache()->addImage(image, sizes[s] == 32 ? "c32" : "c2");
        image->release();
        // Both sides sample the same way: nearest texel (SDL's default scale mode).
        texture->setAliasTexParameters();
        SDL_GL_MakeCurrent(window, sdlContext);
        SDL_Texture* sdlTexture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, sizes[s], sizes[s]);
        SDL_UpdateTexture(sdlTexture, nullptr, pixels.data(), sizes[s] * 4);
        SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(sdlTexture, SDL_ScaleModeNearest);
        for (int c = 0; c < 3; ++c) {
            view->makeCurrent();
            engine[s][c] = engineSprites(texture, counts[c], sizes[s], budget);
            batched[s][c] = engineBatch(texture, counts[c], sizes[s], budget);
            SDL_GL_MakeCurrent(window, sdlContext);
            copy[s][c] = sdlRenderCopy(renderer, sdlTexture, counts[c], sizes[s], budget);
            geometry[s][c] = sdlRenderGeometry(renderer, sdlTexture, counts[c], sizes[s], budget);
            std::fprintf(stderr,
                         "%dx%d N=%d: sprites %.3f ms, batch node %.3f ms, Copy %.3f ms, Geometry %.3f ms\n",
                         sizes[s], sizes[s], counts[c], engine[s][c].frameMs, batched[s][c].frameMs,
                         copy[s][c].frameMs, geometry[s][c].frameMs);
        }
        SDL_DestroyTexture(sdlTexture);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    view->makeCurrent();
    AutoreleasePoolManager::purgePoolManager();
    TSTextureCache::purgeSharedTextureCache();

    char glRenderer[128];
    std::snprintf(glRenderer, sizeof(glRenderer), "%s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("Sprites, 800x600 headless, one texture sampled nearest, frame closed by a 1-pixel read-back.\n");
    std::printf("GL renderer: %s; SDL renderer: %s\n", glRenderer, info.name);
    std::printf("median frame time in ms (main-thread CPU ns per sprite); ratio = engine / SDL\n\n");
    std::printf(
        "| size | N | engine sprites | batch node | SDL_RenderCopy | SDL_RenderGeometry | sprites vs Copy | "
        "batch vs Geometry: frame | batch vs Geometry: CPU |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (int s = 0; s < 2; ++s) {
        for (int c = 0; c < 3; ++c) {
            const Result& e = engine[s][c];
            const Result& b = batched[s][c];
            const Result& r = copy[s][c];
            const Result& g = geometry[s][c];
            std::printf(
                "| %dx%d | %d | %.2f (%.0f) | %.2f (%.0f) | %.2f (%.0f) | %.2f (%.0f) | %.2f | %.2f | %.2f |\n",
                sizes[s], sizes[s], counts[c], e.frameMs, e.cpuNsPerSprite, b.frameMs, b.cpuNsPerSprite, r.frameMs,
                r.cpuNsPerSprite, g.frameMs, g.cpuNsPerSprite, e.frameMs / r.frameMs, b.frameMs / g.frameMs,
                b.cpuNsPerSprite / g.cpuNsPerSprite);
        }
    }
    std::printf("\nheap allocations per measured frame on the main thread (GL driver included)\n\n");
    std::printf("| size | N | engine sprites | batch node | SDL_RenderCopy | SDL_RenderGeometry |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (int s = 0; s < 2; ++s) {
        for (int c = 0; c < 3; ++c) {
            std::printf("| %dx%d | %d | %.1f | %.1f | %.1f | %.1f |\n", sizes[s], sizes[s], counts[c],
                        engine[s][c].allocsPerFrame, batched[s][c].allocsPerFrame, copy[s][c].allocsPerFrame,
                        geometry[s][c].allocsPerFrame);
        }
    }
    std::printf("\nbatch node, the engine's side alone (moves, sort, quad updates; no GL calls)\n\n");
    std::printf("| size | N | CPU ns per sprite | heap allocations per frame |\n");
    std::printf("|---|---|---|---|\n");
    for (int s = 0; s < 2; ++s) {
        for (int c = 0; c < 3; ++c) {
            std::printf("| %dx%d | %d | %.1f | %.1f |\n", sizes[s], sizes[s], counts[c],
                        batched[s][c].engineNsPerSprite, batched[s][c].engineAllocsPerFrame);
        }
    }
    view->end();
    return 0;
}
