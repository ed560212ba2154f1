// The passes of the poster look alone on the 24-megapixel photo: the smoothing, the smallest
// area on its 8-colour poster, and wide outlines drawn on that poster.
#include <benchmark/benchmark.h>

#include "photo_picture.h"
#include "pipeline/run.h"
#include "pipeline/smallest_area.h"
#include "pipeline/smoothing.h"
#include "pipeline/view_finisher.h"
#include "platform/draw.h"
#include "platform/row_bands.h"

namespace {

using namespace kamiro;

// Built on the first call and kept for the process, so the reduction to 8 colours runs once. The
// photo is shared and const, so it is drawn into a bitmap of its own, which posterizeRows then
// takes over by move. Callers get a const reference and go through copyOf before a pass that
// writes.
const Bitmap& poster8() {
    static const Bitmap poster = [] {
        Bitmap picture(kamiro_bench::kWidth, kamiro_bench::kHeight);
        drawBitmap(picture, kamiro_bench::photo(), 0, 0);
        RunSettings s;
        s.colors = 8;
        s.noOutline = true;
        RunObserver quiet;
        return posterizeRows(std::move(picture), std::nullopt, s, quiet).take();
    }();
    return poster;
}

Bitmap copyOf(const Bitmap& b) {
    // The fill can be skipped because the draw at 0, 0 covers the whole bitmap, which has the
    // source's size.
    Bitmap copy = Bitmap::unfilled(b.width(), b.height());
    drawBitmap(copy, b, 0, 0);
    return copy;
}

// The second argument, if any, is the number of workers (0: every core).
struct Workers {
    // Reads the second argument, so a benchmark that makes a Workers must be registered with Args
    // of two values. The setting is global: the destructor puts it back to 0, or a one-worker run
    // would slow those after it.
    explicit Workers(const benchmark::State& state) {
        setRowBandWorkers(static_cast<int>(state.range(1)));
    }
    ~Workers() { setRowBandWorkers(0); }
};

void BM_Smooth(benchmark::State& state) {
    const Workers workers(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            smoothPicture(kamiro_bench::photo(), static_cast<int>(state.range(0))));
    }
}

void BM_MinArea(benchmark::State& state) {
    const Workers workers(state);
    for (auto _ : state) {
        // The merge works on the poster it is given, so each iteration needs a fresh copy; a
        // second pass over a merged poster would find little left to do. The copy stays outside
        // the timing.
        state.PauseTiming();
        Bitmap poster = copyOf(poster8());
        state.ResumeTiming();
        benchmark::DoNotOptimize(mergeSmallAreas(poster, static_cast<int>(state.range(0))));
    }
}

void BM_Outline(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap poster = copyOf(poster8());
        state.ResumeTiming();
        FinishingSteps steps;
        steps.outline = kBlack;
        steps.outlineWidth = static_cast<int>(state.range(0));
        steps.frame = kBlack;
        steps.frameWidth = steps.outlineWidth;
        ViewFinisher(poster, steps).finishAll();
    }
}

}  // namespace

// Wall time is measured because the work may be spread over threads that the main thread's CPU
// time leaves out.
BENCHMARK(BM_Smooth)->Args({3, 0})->Args({3, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinArea)
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({400, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Outline)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
