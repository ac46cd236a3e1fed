// List view benchmark: a vertical list view of 1,000 items (each a panel
// holding a button with a title and a text label) filling a 640x960
// headless frame, run by the director with frames back to back: still
// frames beside frames in which a finger drags the list 3 pixels further,
// through the GL view's touch entry points, the touch group and the list's
// own touch handling. Reports the median frame time and main-thread CPU
// time of each, their ratio, and the heap allocations made on the main
// thread per frame (malloc, calloc, realloc, operator new; the GL driver's
// included), with the allocations of the touch move alone and of the
// list's own move handling alone. Before measuring, the list is scrolled
// through once, so that the driver has met every texture. A plain program: run it once, headless.
//
// Usage: bench_list_view [frames measured per case, default 300]

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TSApplication.h"
#include "TSEGLView.h"
#include "benchAllocations.h"
#include "benchTiming.h"
#include "director/TSDirector.h"
#include "gui/UIButton.h"
#include "gui/UILabel.h"
#include "gui/UIListView.h"
#include "gui/UITouchGroup.h"
#include "scene/TSScene.h"

using namespace tessera;
using namespace tessera::ui;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kItems = 1000;
constexpr float kStep = 3.0f; // pixels dragged per frame
constexpr int kRounds = 4;    // still and scrolling alternate, so that a change in the load weighs on both

using bench::median;
using bench::nowNs;
using bench::threadCpuNs;

class BenchApplication : public TSApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

ListView* makeList()
{
    const std::string image = std::string(TESSERA_TEST_DATA_DIR) + "/textures/quadrants_16x16.png";
    ListView* list = ListView::create();
    list->setSize(TSSize(600, 900));
    list->setPosition(TSPoint(20, 30));
    list->setItemsMargin(4);
    list->setGravity(kListViewGravityLeft);
    for (int i = 0; i < kItems; ++i) {
        Layout* item = Layout::create();
        item->setSize(TSSize(560, 60));
        Button* button = Button::create();
        button->loadTextures(image.c_str(), image.c_str(), image.c_str());
        button->setIgnoreSize(false);
        button->setSize(TSSize(120, 48));
        button->setTitleText("Open");
        button->setPosition(TSPoint(70, 30));
        item->addChild(button);
        Label* label = Label::create();
        label->setText("Item " + std::to_string(i));
        label->setFontSize(20);
        label->setPosition(TSPoint(300, 30));
        item->addChild(label);
        list->pushBackCustomItem(item);
    }
    return list;
}

struct Result {
    double frameMs;
    double cpuMs;
    double allocsPerFrame;
    double touchAllocsPerFrame;
};

/** Every frame's wall and CPU time of one case, over all rounds. */
struct Pool {
    std::vector<double> wall;
    std::vector<double> cpu;
};

/**
 * Frames of the director, each after `beforeFrame` (timed with it; its
 * allocations counted apart too), their times also added to `pool`.
 */
template <class Before>
Result measure(TSDirector* director, int frames, Pool& pool, Before beforeFrame)
{
    std::vector<double> wall, cpu;
    wall.reserve(frames);
    cpu.reserve(frames);
    unsigned long allocations = 0;
    unsigned long touchAllocations = 0;
    for (int i = 0; i < frames; ++i) {
        const double w0 = nowNs();
        const double c0 = threadCpuNs();
        bench::startCountingAllocations();
        beforeFrame(i);
        touchAllocations += bench::stopCountingAllocations();
        bench::startCountingAllocations();
        director->mainLoop();
        glFinish();
        allocations += bench::stopCountingAllocations();
        cpu.push_back(threadCpuNs() - c0);
        wall.push_back(nowNs() - w0);
    }
    pool.wall.insert(pool.wall.end(), wall.begin(), wall.end());
    pool.cpu.insert(pool.cpu.end(), cpu.begin(), cpu.end());
    Result result{};
    result.frameMs = median(wall) / 1e6;
    result.cpuMs = median(cpu) / 1e6;
    result.allocsPerFrame = static_cast<double>(allocations + touchAllocations) / frames;
    result.touchAllocsPerFrame = static_cast<double>(touchAllocations) / frames;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    BenchApplication app;
    TSGLWindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.title = "bench_list_view";
    options.headless = true;
    TSEGLView::setWindowOptions(options);
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    if (!view->isOpenGLReady() || !view->makeCurrent()) {
        std::fprintf(stderr, "no OpenGL ES 2.0 context\n");
        return 1;
    }
    view->setDesignResolutionSize(kWidth, kHeight, kResolutionShowAll);
    TSDirector* director = TSDirector::sharedDirector();
    director->setOpenGLView(view);
    TSScene* scene = TSScene::create();
    director->runWithScene(scene);
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    const double buildStart = nowNs();
    ListView* list = makeList();
    group->addWidget(list);
    const double buildMs = (nowNs() - buildStart) / 1e6;
    // Settle: laid out, shaders compiled, buffers sized, and every item
    // drawn on screen once (the driver prepares a texture when it is first
    // sampled).
    for (int i = 0; i < 30; ++i)
        director->mainLoop();
    for (int percent = 0; percent <= 100; ++percent) {
        list->scrollToPercentVertical(static_cast<float>(percent), 0);
        director->mainLoop();
    }
    list->scrollToTop(0);
    for (int i = 0; i < 30; ++i)
        director->mainLoop();

    // The finger, in frame pixels (y down), on the list's middle.
    int id = 1;
    float x = 320;
    float y = 600;
    auto touch = [&](int phase) {
        if (phase == 0)
            view->handleTouchesBegin(1, &id, &x, &y);
        else if (phase == 1)
            view->handleTouchesMove(1, &id, &x, &y);
        else
            view->handleTouchesEnd(1, &id, &x, &y);
    };

    // One drag unmeasured, so that the first measured one is as steady as the rest.
    touch(0);
    for (int i = 0; i < 60; ++i) {
        y -= kStep;
        touch(1);
        director->mainLoop();
    }
    touch(2);
    list->scrollToTop(0);
    y = 600;
    for (int i = 0; i < 5; ++i)
        director->mainLoop();

    Result still[kRounds], scrolling[kRounds];
    Pool stillPool, scrollingPool;
    float startTop = 0;
    for (int round = 0; round < kRounds; ++round) {
        still[round] = measure(director, frames, stillPool, [](int) {});
        touch(0);
        touch(1);
        y -= 6; // past the 5 points that a drag must go before it scrolls
        touch(1);
        director->mainLoop();
        if (round == 0)
            startTop = list->getInnerContainer()->getTopInParent();
        scrolling[round] = measure(director, frames, scrollingPool, [&](int) {
            y -= kStep;
            touch(1);
        });
        touch(2);
        // Glide to rest before the next still frames.
        list->setInertiaScrollEnabled(false);
        for (int i = 0; i < 5; ++i)
            director->mainLoop();
        list->setInertiaScrollEnabled(true);
        y = 600;
    }
    const float scrolled = list->getInnerContainer()->getTopInParent() - startTop;

    // The list's own move handling, alone.
    TSPoint point(320, 360);
    list->handlePressLogic(point);
    bench::startCountingAllocations();
    for (int i = 0; i < frames; ++i) {
        point.y += 1;
        list->handleMoveLogic(point);
    }
    const double moveAllocations = static_cast<double>(bench::stopCountingAllocations()) / frames;
    list->handleReleaseLogic(point);

    char renderer[128];
    std::snprintf(renderer, sizeof(renderer), "%s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    director->end();
    director->mainLoop();

    std::printf("List view: %d items (a panel with a button and a text label each), 640x960 headless, "
                "%d frames per case, back to back; built in %.0f ms.\nGL renderer: %s\n"
                "dragged %.0f pixels over the scrolling frames, %.0f per frame\n\n",
                kItems, frames, buildMs, renderer, scrolled, kStep);
    std::printf("| case | round | frame ms (median) | main-thread CPU ms (median) | heap allocations / frame | of "
                "them in the touch move |\n|---|---|---|---|---|---|\n");
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& row :
             {std::make_pair("still", still[round]), std::make_pair("scrolling", scrolling[round])})
            std::printf("| %s | %d | %.3f | %.3f | %.2f | %.2f |\n", row.first, round + 1, row.second.frameMs,
                        row.second.cpuMs, row.second.allocsPerFrame, row.second.touchAllocsPerFrame);
    }
    for (int round = 0; round < kRounds; ++round)
        std::printf("\nround %d: scrolling / still frame time %.3f, CPU %.3f", round + 1,
                    scrolling[round].frameMs / still[round].frameMs, scrolling[round].cpuMs / still[round].cpuMs);
    std::printf("\nall rounds: scrolling / still frame time %.3f, CPU %.3f (medians of every frame)",
                median(scrollingPool.wall) / median(stillPool.wall),
                median(scrollingPool.cpu) / median(stillPool.cpu));
    std::printf("\nheap allocations of the list's own move handling, per move: %.2f\n", moveAllocations);
    return 0;
}
