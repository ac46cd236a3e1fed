// Frame cost and start-up of the engine beside a bare SDL2 + EGL context, in
// the same run. The engine draws an empty scene through the director's main
// loop (delta time, scheduler, clear, visit, present); the bare context clears
// and presents. Both render headless on the offscreen driver unless a display
// is available and TESSERA_BENCH_WINDOW is set.
// Report: engine / bare per frame and at start-up.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>

#include "TSApplication.h"
#include "TSEGLView.h"
#include "director/TSDirector.h"
#include "scene/TSScene.h"

using namespace tessera;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;

bool headless()
{
    return std::getenv("TESSERA_BENCH_WINDOW") == nullptr;
}

/** The bare half: an SDL2 window with an ES 2.0 context through EGL, as little as possible. */
struct BareContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    bool open()
    {
        if (headless())
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Uint32 flags = SDL_WINDOW_OPENGL | (headless() ? SDL_WINDOW_HIDDEN : 0);
        window = SDL_CreateWindow("bare", 0, 0, kWidth, kHeight, flags);
        if (!window)
            return false;
        context = SDL_GL_CreateContext(window);
        if (!context)
            return false;
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    }

    void close()
    {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void useEngineOptions()
{
    TSGLWindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.title = "bench";
    options.headless = headless();
    TSEGLView::setWindowOptions(options);
}

class BenchApplication : public TSApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

/** The engine's start-up as a game does it: view, design size, director, an empty scene. */
TSDirector* startEngine(TSEGLView* view)
{
    view->setDesignResolutionSize(320, 480, kResolutionShowAll);
    TSDirector* director = TSDirector::sharedDirector();
    director->setOpenGLView(view);
    director->runWithScene(TSScene::create());
    return director;
}

void stopEngine(TSDirector* director)
{
    director->end();
    director->mainLoop(); // the purge also ends the view
}

// Start-up: window and context made, first frame presented, all torn down.
void BM_StartupBare(benchmark::State& state)
{
    for (auto _ : state) {
        BareContext bare;
        if (!bare.open()) {
            state.SkipWithError("no GL context");
            bare.close();
            break;
        }
        bare.frame();
        glFinish();
        state.PauseTiming();
        bare.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupBare)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartupEngine(benchmark::State& state)
{
    BenchApplication app;
    useEngineOptions();
    for (auto _ : state) {
        TSEGLView* view = TSEGLView::sharedOpenGLView();
        if (!view->isOpenGLReady()) {
            state.SkipWithError("no GL context");
            break;
        }
        TSDirector* director = startEngine(view);
        director->mainLoop();
        glFinish();
        state.PauseTiming();
        stopEngine(director);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupEngine)->Unit(benchmark::kMillisecond)->Iterations(10);

// Steady frames: clear and present.
void BM_FrameBare(benchmark::State& state)
{
    BareContext bare;
    if (!bare.open()) {
        state.SkipWithError("no GL context");
        bare.close();
        return;
    }
    for (auto _ : state) {
        bare.frame();
        glFinish();
    }
    bare.close();
}
BENCHMARK(BM_FrameBare)->Unit(benchmark::kMicrosecond);

void BM_FrameEngine(benchmark::State& state)
{
    BenchApplication app;
    useEngineOptions();
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    if (!view->isOpenGLReady() || !view->makeCurrent()) {
        state.SkipWithError("no GL context");
        return;
    }
    TSDirector* director = startEngine(view);
    for (auto _ : state) {
        director->mainLoop();
        glFinish();
    }
    stopEngine(director);
}
BENCHMARK(BM_FrameEngine)->Unit(benchmark::kMicrosecond);

} // namespace
