// Colour reduction of a photo-like 24-megapixel picture through the indexed image object
// (assign plus draw), as a posterize run does it, for 2, 4, 32 and 256 colours.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "colour/indexed_image.h"
#include "photo_picture.h"
#include "platform/bitmap.h"

namespace {

using kamiro_bench::kHeight;
using kamiro_bench::kWidth;
using kamiro_bench::photo;

// The clone and the target are made once, outside the timing. The image object is new in each
// iteration, so no palette or setting carries over and every round pays for the full assign and
// draw.
void reduce(benchmark::State& state, kamiro::ReductionMode mode, int bits) {
    kamiro::Bitmap source = photo().clone();
    kamiro::Bitmap target(kWidth, kHeight, kamiro::PixelFormat::pf24bit);
    for (auto _ : state) {
        kamiro::IndexedImage image;
        image.setReductionMode(mode);
        image.setReductionBits(bits);
        image.assign(source);
        image.draw(target, 0, 0);
        benchmark::DoNotOptimize(target.pixels());
    }
    // One iteration is 6000 * 4000 / 1e6 = 24 megapixels, and kIsRate divides the total by the
    // measured time: 10 iterations in 2 seconds give 120 MP/s.
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                           benchmark::Counter::kIsRate);
}

void BM_Reduce2(benchmark::State& state) {
    reduce(state, kamiro::ReduceMonochrome, 8);
}
void BM_Reduce4(benchmark::State& state) {
    reduce(state, kamiro::ReduceWindowsGray, 8);
}
// With this mode the bits set the palette size: 5 bits for 2^5 = 32 colours, 8 bits for 256.
void BM_Reduce32(benchmark::State& state) {
    reduce(state, kamiro::ReduceQuantize, 5);
}
void BM_Reduce256(benchmark::State& state) {
    reduce(state, kamiro::ReduceQuantize, 8);
}

}  // namespace

BENCHMARK(BM_Reduce2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Reduce4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Reduce32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Reduce256)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
