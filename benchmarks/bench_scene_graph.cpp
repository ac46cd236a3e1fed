// Per-frame cost of the scene graph: visiting and transforming a tree of
// 10,000 nodes, and the action manager stepping 10,000 running actions.
// Heap allocations during the measured frames are counted and reported.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "actions/TSActionInterval.h"
#include "actions/TSActionManager.h"
#include "core/TSScheduler.h"
#include "director/TSDirector.h"
#include "math/GL/matrix.h"
#include "scene/TSNode.h"

namespace {
// Counts calls to the replaced global operator new across the whole process, tree building and
// library code included, so a single reading means nothing. Each benchmark takes a reading after
// its warm-up and reports the difference. Direct malloc calls and frees are not counted.
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    // Relaxed order is enough: only the total matters, and no other data is published through it.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be mistaken for exhausted memory here, so an empty
    // request asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    // Forwards to the scalar form, so an array allocation is counted once.
    return operator new(size);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept
{
    // Must stay free, to match the malloc in operator new; the other three forms do the same and
    // ignore any size passed.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace tessera;

namespace {

constexpr int kBranches = 100;
constexpr int kLeavesPerBranch = 99;
constexpr int kNodes = 1 + kBranches + kBranches * kLeavesPerBranch; // 10,000 plus the root

struct Tree {
    TSNode* root = nullptr;
    // Plain pointers, root first, valid only while the tree holds the nodes; they take no
    // reference of their own.
    std::vector<TSNode*> nodes;

    Tree()
    {
        root = new TSNode();
        nodes.push_back(root);
        for (int i = 0; i < kBranches; ++i) {
            TSNode* branch = new TSNode();
            branch->setPosition(float(i), float(i % 7));
            branch->setContentSize(TSSize(10, 10));
            branch->setAnchorPoint(TSPoint(0.5f, 0.5f));
            // Z orders cycle through -1, 0, 1 (the leaves through -2 to 1), so insertion order
            // differs from z order and the children need sorting.
            root->addChild(branch, i % 3 - 1);
            nodes.push_back(branch);
            branch->release();
            for (int j = 0; j < kLeavesPerBranch; ++j) {
                TSNode* leaf = new TSNode();
                leaf->setPosition(float(j), float(j % 5));
                leaf->setRotation(float(j));
                leaf->setScale(1.0f + j * 0.001f);
                branch->addChild(leaf, j % 4 - 2);
                nodes.push_back(leaf);
                leaf->release();
            }
        }
        root->onEnter();
    }
    ~Tree()
    {
        root->onExit();
        root->cleanup();
        // Drops the constructor's reference, so it comes last: the root may be gone afterwards.
        root->release();
    }
};

void reportAllocations(benchmark::State& state, long before)
{
    // Call after the loop, when iterations() is final. For example, 500 allocations over 250
    // iterations give 2.
    state.counters["allocs_per_frame"] = double(g_allocations.load() - before) / double(state.iterations());
}

void BM_VisitStaticTree(benchmark::State& state)
{
    Tree tree;
    mxGLLazyInitialize();
    tree.root->visit(); // first visit sorts and computes every transform
    const long before = g_allocations.load();
    for (auto _ : state) {
        tree.root->visit();
    }
    reportAllocations(state, before);
    // Inverting the rate gives seconds per node: a 1 ms visit over 10,001 nodes shows about 100
    // ns.
    state.counters["time_per_node"] = benchmark::Counter(
        double(kNodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisitStaticTree)->Unit(benchmark::kMicrosecond);

void BM_VisitMovingTree(benchmark::State& state)
{
    Tree tree;
    mxGLLazyInitialize();
    tree.root->visit();
    float offset = 0.0f;
    const long before = g_allocations.load();
    for (auto _ : state) {
        offset += 0.5f;
        for (TSNode* node : tree.nodes) {
            const TSPoint& p = node->getPosition();
            // Every node moves, so no position carries over from the last frame. y rises for 200
            // iterations (offset reaches 100.0), then falls from the 201st on.
            node->setPosition(p.x + 0.001f, p.y + (offset > 100.0f ? -0.001f : 0.001f));
        }
        tree.root->visit();
    }
    reportAllocations(state, before);
    state.counters["time_per_node"] = benchmark::Counter(
        double(kNodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisitMovingTree)->Unit(benchmark::kMicrosecond);

void BM_ActionManagerStep(benchmark::State& state)
{
    Tree tree;
    TSActionManager* manager = TSDirector::sharedDirector()->getActionManager();
    // One long-running interval action per node (10,000 plus the root).
    for (TSNode* node : tree.nodes) {
        // At 0.016 s a step this lasts about 6e10 steps, so no action finishes and the load stays
        // constant.
        node->runAction(TSDelayTime::create(1.0e9f));
    }
    // One step outside the measurement keeps first-step work out of the count.
    manager->update(0.016f);
    const long before = g_allocations.load();
    for (auto _ : state) {
        manager->update(0.016f);
    }
    reportAllocations(state, before);
    state.counters["time_per_action"] = benchmark::Counter(
        double(kNodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ActionManagerStep)->Unit(benchmark::kMicrosecond);

} // namespace
