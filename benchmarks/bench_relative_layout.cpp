// Relative layout benchmark: one relative layout of N children (400, 1,600
// and 3,200), each a 10 x 10 widget, laid out again from scratch. Three
// arrangements of the same children:
//   chained reversed  child i sits below child i + 1, the last one at the
//                     layout's top left: every child refers to one listed
//                     after it;
//   chained forward   child i sits below child i - 1, the first one at the
//                     top left: every child refers to one listed before it;
//   unchained         every child at the layout's top left (the peer: the
//                     same children with no names to look up).
// The time is that of Layout::doLayout alone (the layout marked dirty
// before each run). Run in a Release build; the laid-out chain is checked
// once per case so that a wrong placement does not pass for a fast one.
//
// Usage: bench_relative_layout [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/UILayout.h"
#include "gui/UILayoutParameter.h"

using namespace tessera;
using namespace tessera::ui;

namespace {

enum Arrangement { kChainedReversed, kChainedForward, kUnchained };

Layout* makeLayout(int count, Arrangement arrangement)
{
    Layout* layout = Layout::create();
    layout->retain();
    layout->setSize(TSSize(400, 400));
    layout->setLayoutType(kLayoutRelative);
    for (int i = 0; i < count; ++i) {
        Widget* child = Widget::create();
        child->setIgnoreSize(false);
        child->setSize(TSSize(10, 10));
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setRelativeName(("w" + std::to_string(i)).c_str());
        const int next = arrangement == kChainedReversed ? i + 1 : i - 1;
        if (arrangement == kUnchained || next < 0 || next >= count) {
            parameter->setAlign(kRelativeAlignParentTopLeft);
        } else {
            parameter->setAlign(kRelativeLocationBelowLeftAlign);
            parameter->setRelativeToWidgetName(("w" + std::to_string(next)).c_str());
        }
        child->setLayoutParameter(parameter);
        layout->addChild(child);
    }
    return layout;
}

/** The chain's far end lies count - 1 widgets below the top. */
void check(Layout* layout, int count, Arrangement arrangement)
{
    if (arrangement == kUnchained)
        return;
    auto* last = static_cast<Widget*>(layout->getChildren()->objectAtIndex(
        arrangement == kChainedReversed ? 0 : static_cast<unsigned int>(count - 1)));
    const float expected = 400.0f - 10.0f * float(count);
    if (last->getBottomInParent() != expected) {
        std::fprintf(stderr, "misplaced: bottom %g, expected %g\n", last->getBottomInParent(), expected);
        std::exit(1);
    }
}

void layOut(benchmark::State& state, Arrangement arrangement)
{
    const int count = static_cast<int>(state.range(0));
    Layout* layout = makeLayout(count, arrangement);
    for (auto _ : state) {
        state.PauseTiming();
        layout->setLayoutType(kLayoutRelative); // marks it dirty
        state.ResumeTiming();
        layout->doLayout();
    }
    check(layout, count, arrangement);
    state.SetComplexityN(count);
    layout->release();
}

void BM_ChainedReversed(benchmark::State& state)
{
    layOut(state, kChainedReversed);
}
void BM_ChainedForward(benchmark::State& state)
{
    layOut(state, kChainedForward);
}
void BM_Unchained(benchmark::State& state)
{
    layOut(state, kUnchained);
}

} // namespace

// A case that takes longer than half a second runs once (before the layout
// was linear, 3,200 reversed children took minutes).
BENCHMARK(BM_ChainedReversed)->Arg(400)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ChainedForward)->Arg(400)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Unchained)->Arg(400)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond)->MinTime(0.5);
