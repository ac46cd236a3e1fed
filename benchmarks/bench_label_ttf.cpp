// TTF label benchmark: what a change of a label's text costs on the frame
// that draws it. One label of 2,000 characters (40 lines of 50 in a
// 600-point box) whose text changes every frame, and 20 counters of a few
// digits, each changed every frame; beside them the baseline, the same
// labels drawn with their text unchanged. Each frame is drawn in an 800x600
// headless frame closed by a one-pixel read-back. Reports the median and the
// minimum main-thread CPU time per frame and the heap allocations made on
// the main thread per frame (the GL driver's own included). Then what hidden
// labels hold: 2,000 hidden labels given 500 characters each, the heap in
// use before and after (glibc's count), at the end of the frame that changed
// them. A plain program: run it once, headless.
//
// Usage: bench_label_ttf [frames measured per case, default 100]
//        bench_label_ttf --hidden-labels   (only the hidden labels, for a
//                                           peak resident size of their own)

#include <GLES2/gl2.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "benchAllocations.h"
#include "benchTiming.h"
#include "benchView.h"
#include "core/TSAutoreleasePool.h"
#include "labels/TSLabelTTF.h"
#include "scene/TSNode.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kLongLines = 40;
constexpr int kLongLineLength = 50;
constexpr int kCounters = 20;
constexpr int kHiddenLabels = 2000;
constexpr int kHiddenLength = 500;

using bench::median;
using bench::nowNs;
using bench::threadCpuNs;

struct Result {
    double frameMs;
    double cpuMs;
    double cpuMsMin;
    double allocsPerFrame;
};

void readOnePixel()
{
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

/** 2,000 characters of words and digits: `frame` changes a few of them. */
std::string longText(int frame)
{
    std::string text;
    for (int line = 0; line < kLongLines; ++line) {
        std::string words = "Stars " + std::to_string(frame * 7 + line) + " popped in row " +
                            std::to_string(line) + " of the board, score ";
        words += std::to_string((frame + 1) * 1000003 + line);
        words.resize(kLongLineLength, '.');
        text += words;
        if (line + 1 < kLongLines)
            text += '\n';
    }
    return text;
}

Result measure(TSNode* root, int frames, const std::function<void(int)>& beforeVisit)
{
    // A few frames to settle (fonts opened, shaders compiled).
    for (int i = 0; i < 5; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        beforeVisit(i);
        root->visit();
        readOnePixel();
    }
    std::vector<double> wall, cpu;
    wall.reserve(static_cast<size_t>(frames)); // the benchmark's own records are not the frame's allocations
    cpu.reserve(static_cast<size_t>(frames));
    bench::startCountingAllocations();
    for (int i = 0; i < frames; ++i) {
        const double w0 = nowNs();
        const double c0 = threadCpuNs();
        glClear(GL_COLOR_BUFFER_BIT);
        beforeVisit(i + 5);
        root->visit();
        readOnePixel();
        cpu.push_back(threadCpuNs() - c0);
        wall.push_back(nowNs() - w0);
        AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    }
    Result result{};
    result.allocsPerFrame = static_cast<double>(bench::stopCountingAllocations()) / frames;
    result.frameMs = median(wall) / 1e6;
    result.cpuMs = median(cpu) / 1e6;
    result.cpuMsMin = *std::min_element(cpu.begin(), cpu.end()) / 1e6;
    return result;
}

enum Case { kLongChanged, kLongSteady, kCountersChanged, kCountersSteady, kCases };
const char* const kCaseNames[kCases] = {
    "one label of 2,000 characters, changed every frame", "baseline: the same label, unchanged",
    "20 counters, each changed every frame", "baseline: the same counters, unchanged"};

Result run(Case which, int frames)
{
    TSNode* root = new TSNode();
    root->init();
    std::vector<TSLabelTTF*> labels;
    if (which == kLongChanged || which == kLongSteady) {
        TSLabelTTF* label = TSLabelTTF::create(longText(0).c_str(), "DejaVu Sans", 12, TSSize(600, 600),
                                               kTextHAlignmentLeft, kTextVAlignmentTop);
        label->setPosition(TSPoint(kWidth / 2, kHeight / 2));
        root->addChild(label);
        labels.push_back(label);
    } else {
        for (int i = 0; i < kCounters; ++i) {
            TSLabelTTF* label = TSLabelTTF::create("0", "DejaVu Sans", 24);
            label->setPosition(TSPoint(60.0f + 160.0f * static_cast<float>(i % 5), 80.0f + 120.0f * (i / 5)));
            root->addChild(label);
            labels.push_back(label);
        }
    }
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();

    Result result = measure(root, frames, [&](int frame) {
        if (which == kLongChanged) {
            labels[0]->setString(longText(frame).c_str());
        } else if (which == kCountersChanged) {
            for (size_t i = 0; i < labels.size(); ++i)
                labels[i]->setString(std::to_string(frame * 37 + static_cast<int>(i) * 1000).c_str());
        }
    });
    root->release();
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    return result;
}

/** Heap bytes in use: glibc's arenas and its mapped blocks. */
double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

struct Held {
    double emptyMb; // the hidden labels, their text empty
    double textMb;  // the same labels, given their text
};

/** 2,000 hidden labels, given 500 characters each once the frame that made them has ended. */
Held hiddenLabels()
{
    TSNode* root = new TSNode();
    root->init();
    std::vector<TSLabelTTF*> labels;
    for (int i = 0; i < kHiddenLabels; ++i) {
        TSLabelTTF* label =
            TSLabelTTF::create("", "DejaVu Sans", 12, TSSize(400, 0), kTextHAlignmentLeft, kTextVAlignmentTop);
        label->setVisible(false);
        root->addChild(label);
        labels.push_back(label);
    }
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    Held held{};
    held.emptyMb = heapMb();
    for (int i = 0; i < kHiddenLabels; ++i) {
        std::string text = longText(i);
        text.resize(kHiddenLength);
        labels[static_cast<size_t>(i)]->setString(text.c_str());
    }
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    held.textMb = heapMb();
    root->release();
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    return held;
}

void printHeld(const Held& held)
{
    std::printf("\n%d hidden labels of %d characters (DejaVu Sans 12, a 400-point box): heap in use\n\n",
                kHiddenLabels, kHiddenLength);
    std::printf("| labels | heap MB | MB over the empty labels | bytes per label |\n|---|---|---|---|\n");
    std::printf("| hidden, text empty | %.1f | - | - |\n", held.emptyMb);
    std::printf("| hidden, given their text | %.1f | %.1f | %.0f |\n", held.textMb, held.textMb - held.emptyMb,
                (held.textMb - held.emptyMb) * 1024.0 * 1024.0 / kHiddenLabels);
}

} // namespace

int main(int argc, char** argv)
{
    const bool hiddenOnly = argc > 1 && std::strcmp(argv[1], "--hidden-labels") == 0;
    const int frames = argc > 1 && !hiddenOnly ? std::max(10, std::atoi(argv[1])) : 100;
    if (!bench::openPixelView(kWidth, kHeight, "bench_label_ttf"))
        return 1;
    if (hiddenOnly) {
        printHeld(hiddenLabels());
        return 0;
    }

    // Each case twice, alternating, so that a change in the machine's load weighs on all alike.
    Result results[2][kCases];
    for (int round = 0; round < 2; ++round)
        for (int which = 0; which < kCases; ++which)
            results[round][which] = run(static_cast<Case>(which), frames);
    const Held held = hiddenLabels();

    char renderer[128];
    std::snprintf(renderer, sizeof(renderer), "%s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    AutoreleasePoolManager::purgePoolManager();
    TSTextureCache::purgeSharedTextureCache();

    std::printf("TTF labels: 800x600 headless, %d frames per case, frame closed by a 1-pixel read-back.\n"
                "GL renderer: %s\n\n",
                frames, renderer);
    std::printf("| case | round | frame ms (median) | main-thread CPU ms / frame, median (minimum) | heap "
                "allocations / frame |\n");
    std::printf("|---|---|---|---|---|\n");
    for (int which = 0; which < kCases; ++which) {
        for (int round = 0; round < 2; ++round) {
            const Result& r = results[round][which];
            std::printf("| %s | %d | %.3f | %.3f (%.3f) | %.1f |\n", kCaseNames[which], round + 1, r.frameMs,
                        r.cpuMs, r.cpuMsMin, r.allocsPerFrame);
        }
    }
    printHeld(held);
    return 0;
}
