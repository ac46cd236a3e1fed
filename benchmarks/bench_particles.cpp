// Particle benchmark: 10 emitters of 500 particles each (gravity mode,
// spinning, fading, kept full) stepped and drawn every frame in an 800x600
// headless frame closed by a one-pixel read-back, once with every emitter
// drawing itself and once with all of them in one particle batch node.
// Reports the main thread's CPU time per live particle per frame for the
// whole frame and for the step alone (no GL), the median frame time, and
// the heap allocations made on the main thread per steady frame (malloc,
// calloc, realloc, operator new; the GL driver's own included in the frame
// figure). A plain program: run it once, headless.
//
// Usage: bench_particles [frames measured per case, default 300]

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "TSEGLView.h"
#include "benchAllocations.h"
#include "benchTiming.h"
#include "benchView.h"
#include "core/TSAutoreleasePool.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"
#include "particles/TSParticleBatchNode.h"
#include "particles/TSParticleSystemQuad.h"
#include "scene/TSNode.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kEmitters = 10;
constexpr unsigned int kParticles = 500;
constexpr float kStep = 1.0f / 60;

using bench::median;
using bench::nowNs;
using bench::threadCpuNs;

/** A soft white dot, 16x16 pixels. */
TSTexture2D* dotTexture()
{
    std::vector<unsigned char> pixels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const float dx = x - 7.5f, dy = y - 7.5f;
            const float d = std::min(1.0f, (dx * dx + dy * dy) / 64.0f);
            unsigned char* p = &pixels[(y * 16 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(255 * (1 - d));
        }
    }
    TSImage* image = new TSImage();
    image->initWithImageData(pixels.data(), static_cast<long>(pixels.size()), kImageFormatRawData, 16, 16, 8);
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(image, "dot");
    image->release();
    return texture;
}

/** A full, endless emitter at (x, y): every particle spins, fades and shrinks. */
TSParticleSystemQuad* emitter(TSTexture2D* texture, float x, float y)
{
    auto* system = new TSParticleSystemQuad();
    system->initWithTotalParticles(kParticles);
    system->setTexture(texture);
    system->setDuration(kParticleDurationInfinity);
    system->setLife(1.0f);
    system->setLifeVar(0.2f);
    system->setEmissionRate(kParticles / 0.8f);
    system->setPosVar(TSPoint(20, 20));
    system->setAngle(90);
    system->setAngleVar(180);
    system->setSpeed(60);
    system->setSpeedVar(20);
    system->setGravity(TSPoint(0, -30));
    system->setRadialAccel(5);
    system->setRadialAccelVar(2);
    system->setTangentialAccel(10);
    system->setTangentialAccelVar(5);
    system->setStartSize(10);
    system->setStartSizeVar(4);
    system->setEndSize(3);
    system->setStartSpin(0);
    system->setStartSpinVar(90);
    system->setEndSpin(180);
    system->setStartColor(tsColorRGBAF{1, 0.8f, 0.3f, 1});
    system->setStartColorVar(tsColorRGBAF{0, 0.2f, 0.2f, 0});
    system->setEndColor(tsColorRGBAF{1, 0.2f, 0.1f, 0});
    system->setBlendAdditive(true);
    system->setPosition(TSPoint(x, y));
    return system;
}

struct Result {
    double frameMs;
    double frameNsPerParticleMin;
    double stepNsPerParticleMin;
    double frameNsPerParticle;
    double stepNsPerParticle;
    double allocsPerFrame;
    double stepAllocsPerFrame;
    double liveParticles;
};

void readOnePixel()
{
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

Result run(bool batched, TSTexture2D* texture, int frames)
{
    std::srand(1);
    TSNode* root = new TSNode();
    root->init();
    TSNode* parent = root;
    TSParticleBatchNode* batch = nullptr;
    if (batched) {
        batch = TSParticleBatchNode::createWithTexture(texture, kEmitters * kParticles);
        root->addChild(batch);
        parent = batch;
    }
    std::vector<TSParticleSystemQuad*> systems;
    for (int i = 0; i < kEmitters; ++i) {
        TSParticleSystemQuad* system = emitter(texture, 80.0f + 160.0f * (i % 5), 150.0f + 300.0f * (i / 5));
        parent->addChild(system);
        system->release();
        systems.push_back(system);
    }
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();

    auto step = [&]() {
        for (TSParticleSystemQuad* system : systems)
            system->update(kStep);
    };
    auto live = [&]() {
        unsigned int n = 0;
        for (TSParticleSystemQuad* system : systems)
            n += system->getParticleCount();
        return n;
    };
    // Two seconds to fill up and settle (shaders compiled, buffers sized).
    for (int i = 0; i < 120; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        step();
        root->visit();
        readOnePixel();
    }

    Result result{};
    std::vector<double> wall, cpu;
    wall.reserve(frames);
    cpu.reserve(frames);
    double particles = 0;
    bench::startCountingAllocations();
    for (int i = 0; i < frames; ++i) {
        const double w0 = nowNs();
        const double c0 = threadCpuNs();
        glClear(GL_COLOR_BUFFER_BIT);
        step();
        root->visit();
        readOnePixel();
        cpu.push_back(threadCpuNs() - c0);
        wall.push_back(nowNs() - w0);
        particles += live();
    }
    result.allocsPerFrame = static_cast<double>(bench::stopCountingAllocations()) / frames;
    result.liveParticles = particles / frames;
    result.frameMs = median(wall) / 1e6;
    result.frameNsPerParticle = median(cpu) / result.liveParticles;
    result.frameNsPerParticleMin = *std::min_element(cpu.begin(), cpu.end()) / result.liveParticles;

    // The step alone: emission, motion and the quads, without GL.
    std::vector<double> stepCpu;
    stepCpu.reserve(frames);
    bench::startCountingAllocations();
    for (int i = 0; i < frames; ++i) {
        const double c0 = threadCpuNs();
        step();
        stepCpu.push_back(threadCpuNs() - c0);
    }
    result.stepAllocsPerFrame = static_cast<double>(bench::stopCountingAllocations()) / frames;
    result.stepNsPerParticle = median(stepCpu) / live();
    result.stepNsPerParticleMin = *std::min_element(stepCpu.begin(), stepCpu.end()) / live();

    root->release();
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
    return result;
}

/** Heap allocations of a frame that draws nothing: the clear and the read-back alone. */
double emptyFrameAllocations(int frames)
{
    for (int i = 0; i < 10; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        readOnePixel();
    }
    bench::startCountingAllocations();
    for (int i = 0; i < frames; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        readOnePixel();
    }
    return static_cast<double>(bench::stopCountingAllocations()) / frames;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    if (!bench::openPixelView(kWidth, kHeight, "bench_particles"))
        return 1;

    TSTexture2D* texture = dotTexture();
    const double emptyAllocations = emptyFrameAllocations(frames);
    // Each case twice, alternating, so that a change in the machine's load weighs on both alike.
    Result results[2][2];
    for (int round = 0; round < 2; ++round)
        for (int batched = 0; batched < 2; ++batched)
            results[round][batched] = run(batched == 1, texture, frames);

    char renderer[128];
    std::snprintf(renderer, sizeof(renderer), "%s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    AutoreleasePoolManager::purgePoolManager();
    TSTextureCache::purgeSharedTextureCache();

    std::printf("Particles: %d emitters x %u particles (gravity mode, spinning), 800x600 headless, %d frames "
                "per case, frame closed by a 1-pixel read-back.\nGL renderer: %s\n\n",
                kEmitters, kParticles, frames, renderer);
    std::printf("main-thread CPU ns per live particle per frame: median (minimum); the frame includes the GL "
                "driver's work on this thread\n\n");
    std::printf(
        "| case | round | live particles | frame ms (median) | frame CPU ns / particle | step only: CPU ns / "
        "particle | heap allocations / frame | step only: allocations / frame |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int batched = 0; batched < 2; ++batched) {
        for (int round = 0; round < 2; ++round) {
            const Result& r = results[round][batched];
            std::printf("| %s | %d | %.0f | %.3f | %.1f (%.1f) | %.1f (%.1f) | %.2f | %.2f |\n",
                        batched ? "batch node" : "self-drawn", round + 1, r.liveParticles, r.frameMs,
                        r.frameNsPerParticle, r.frameNsPerParticleMin, r.stepNsPerParticle, r.stepNsPerParticleMin,
                        r.allocsPerFrame, r.stepAllocsPerFrame);
        }
    }
    std::printf("\nheap allocations of a frame that only clears and reads back (the GL driver's own): %.2f\n",
                emptyAllocations);
    return 0;
}
