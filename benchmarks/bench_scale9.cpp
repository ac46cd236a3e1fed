// Nine-slice benchmark: 200 panels of 120 x 60 points cut from one 30 x 24
// picture, drawn every frame in an 800x600 headless frame closed by a
// one-pixel read-back. Nine-slice sprites at a steady size, and whose size
// changes every frame (laid out again, never cut again); beside them the
// peer, the same nine quads per panel placed by hand in a batch node of
// their own with no nine-slice node around them, left still or with every
// quad moved every frame (as a resize moves them). Reports
// the main thread's CPU time per panel per frame, the median frame time, and
// the heap allocations made on the main thread per frame (malloc, calloc,
// realloc, operator new; the GL driver's own included). A plain program: run
// it once, headless.
//
// Usage: bench_scale9 [frames measured per case, default 300]

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "benchAllocations.h"
#include "benchTiming.h"
#include "benchView.h"
#include "core/TSAutoreleasePool.h"
#include "gui/TSScale9Sprite.h"
#include "scene/TSNode.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteBatchNode.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using tessera::extension::TSScale9Sprite;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPanels = 200;
constexpr float kPanelWidth = 120;
constexpr float kPanelHeight = 60;
const Rect kCapInsets(7, 5, 12, 9);

using bench::median;
using bench::nowNs;
using bench::threadCpuNs;

/** A 30 x 24 picture, every texel of its own colour. */
TSTexture2D* pictureTexture()
{
    const int width = 30;
    const int height = 24;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(8 * x + 4);
            p[1] = static_cast<unsigned char>(10 * y + 5);
            p[2] = 77;
            p[3] = 255;
        }
    }
    TSImage* image = new TSImage();
    image->initWithImageData(pixels.data(), static_cast<long>(pixels.size()), kImageFormatRawData, width, height,
                             8);
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(image, "picture");
    image->release();
    return texture;
}

TSPoint panelPosition(int i)
{
    return TSPoint(10.0f + static_cast<float>((i * 37) % (kWidth - 140)),
                   10.0f + static_cast<float>((i * 53) % (kHeight - 80)));
}

TSScale9Sprite* nineSlice(TSTexture2D* texture, int i)
{
    TSScale9Sprite* panel = TSScale9Sprite::create();
    panel->initWithBatchNode(TSSpriteBatchNode::createWithTexture(texture, 9), RectZero, kCapInsets);
    panel->setAnchorPoint(TSPoint(0, 0));
    panel->setPosition(panelPosition(i));
    panel->setPreferredSize(TSSize(kPanelWidth, kPanelHeight));
    return panel;
}

/** The peer panel: the nine quads a laid-out nine-slice sprite shows, by hand in a batch node. */
TSNode* handPlaced(TSTexture2D* texture, TSScale9Sprite* model, int i)
{
    TSSpriteBatchNode* batch = TSSpriteBatchNode::createWithTexture(texture, 9);
    auto* modelBatch = static_cast<TSSpriteBatchNode*>(model->getChildren()->objectAtIndex(0));
    for (TSObject* object : *modelBatch->getChildren()) {
        auto* slice = static_cast<TSSprite*>(object);
        auto* copy = new TSSprite();
        copy->initWithTexture(texture, slice->getTextureRect(), slice->isTextureRectRotated());
        copy->setAnchorPoint(slice->getAnchorPoint());
        copy->setPosition(slice->getPosition());
        copy->setScaleX(slice->getScaleX());
        copy->setScaleY(slice->getScaleY());
        batch->addChild(copy, slice->getZOrder());
        copy->release();
    }
    batch->setPosition(panelPosition(i));
    return batch;
}

struct Result {
    double frameMs;
    double cpuNsPerPanel;
    double cpuNsPerPanelMin;
    double allocsPerFrame;
};

void readOnePixel()
{
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

Result measure(TSNode* root, int frames, const std::function<void(int)>& beforeVisit)
{
    // Half a second to settle (shaders compiled, buffers sized).
    for (int i = 0; i < 30; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        beforeVisit(i);
        root->visit();
        readOnePixel();
    }
    std::vector<double> wall, cpu;
    wall.reserve(frames);
    cpu.reserve(frames);
    bench::startCountingAllocations();
    for (int i = 0; i < frames; ++i) {
        const double w0 = nowNs();
        const double c0 = threadCpuNs();
        glClear(GL_COLOR_BUFFER_BIT);
        beforeVisit(i);
        root->visit();
        readOnePixel();
        cpu.push_back(threadCpuNs() - c0);
        wall.push_back(nowNs() - w0);
    }
    Result result{};
    result.allocsPerFrame = static_cast<double>(bench::stopCountingAllocations()) / frames;
    result.frameMs = median(wall) / 1e6;
    result.cpuNsPerPanel = median(cpu) / kPanels;
    result.cpuNsPerPanelMin = *std::min_element(cpu.begin(), cpu.end()) / kPanels;
    return result;
}

enum Case { kSteady, kResizing, kPeer, kPeerMoving, kCases };
const char* const kCaseNames[kCases] = {"nine-slice, steady size", "nine-slice, resized every frame",
                                        "peer: nine quads by hand in a batch node",
                                        "peer: the same, every quad moved every frame"};

Result run(Case which, TSTexture2D* texture, int frames)
{
    TSNode* root = new TSNode();
    root->init();
    std::vector<TSScale9Sprite*> panels;
    std::vector<TSSprite*> peerQuads;
    for (int i = 0; i < kPanels; ++i) {
        TSScale9Sprite* panel = nineSlice(texture, i);
        if (which == kPeer || which == kPeerMoving) {
            panel->visit(); // lays the slices out, to copy them
            TSNode* peer = handPlaced(texture, panel, i);
            root->addChild(peer);
            for (TSObject* quad : *peer->getChildren())
                peerQuads.push_back(static_cast<TSSprite*>(quad));
        } else {
            root->addChild(panel);
            panels.push_back(panel);
        }
    }
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();

    Result result = measure(root, frames, [&](int frame) {
        if (which == kResizing) {
            const float grow = static_cast<float>(frame % 20);
            for (TSScale9Sprite* panel : panels)
                panel->setContentSize(TSSize(kPanelWidth + grow, kPanelHeight + grow / 2));
        } else if (which == kPeerMoving) {
            const float step = frame % 2 ? 1.0f : -1.0f;
            for (TSSprite* quad : peerQuads)
                quad->setPositionX(quad->getPositionX() + step);
        }
    });
    root->release();
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    return result;
}

/** Heap allocations of a frame that draws nothing: the clear and the read-back alone. */
double emptyFrameAllocations(int frames)
{
    TSNode* root = new TSNode();
    root->init();
    const double allocations = measure(root, frames, [](int) {}).allocsPerFrame;
    root->release();
    return allocations;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    if (!bench::openPixelView(kWidth, kHeight, "bench_scale9"))
        return 1;

    TSTexture2D* texture = pictureTexture();
    const double emptyAllocations = emptyFrameAllocations(frames);
    // Each case twice, alternating, so that a change in the machine's load weighs on all alike.
    Result results[2][kCases];
    for (int round = 0; round < 2; ++round)
        for (int which = 0; which < kCases; ++which)
            results[round][which] = run(static_cast<Case>(which), texture, frames);

    char renderer[128];
    std::snprintf(renderer, sizeof(renderer), "%s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    AutoreleasePoolManager::purgePoolManager();
    TSTextureCache::purgeSharedTextureCache();

    std::printf("Nine-slice panels: %d panels of %.0f x %.0f from a 30 x 24 picture, 800x600 headless, %d frames "
                "per case, frame closed by a 1-pixel read-back.\nGL renderer: %s\n\n",
                kPanels, kPanelWidth, kPanelHeight, frames, renderer);
    std::printf("main-thread CPU ns per panel per frame: median (minimum); the frame includes the GL driver's "
                "work on this thread\n\n");
    std::printf("| case | round | frame ms (median) | CPU ns / panel | heap allocations / frame |\n");
    std::printf("|---|---|---|---|---|\n");
    for (int which = 0; which < kCases; ++which) {
        for (int round = 0; round < 2; ++round) {
            const Result& r = results[round][which];
            std::printf("| %s | %d | %.3f | %.0f (%.0f) | %.2f |\n", kCaseNames[which], round + 1, r.frameMs,
                        r.cpuNsPerPanel, r.cpuNsPerPanelMin, r.allocsPerFrame);
        }
    }
    std::printf("\nheap allocations of a frame that only clears and reads back (the GL driver's own): %.2f\n",
                emptyAllocations);
    return 0;
}
