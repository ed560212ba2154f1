// Each stage of a posterize run on the shared 24-megapixel picture, in megapixels per second:
// JPEG decoding (of bench/work/photo24.jpg, or the file named by KAMIRO_BENCH_JPEG), the
// quantizer, the nearest-colour mapping, drawing indices to colours, greyscale, the pixel passes
// (isolated pixels swept by rows, by column segments and in order, outline, solid background,
// mosaic, antialias),
// PNG encoding and the whole run with default settings, as the command line and as the window
// runs it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "colour/dib.h"
#include "colour/indexed_image.h"
#include "colour/octree_quantizer.h"
#include "colour/reduce_bitmap.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "photo_picture.h"
#include "pipeline/antialias.h"
#include "pipeline/greyscale.h"
#include "pipeline/isolated/isolated_pixels.h"
#include "pipeline/mosaic.h"
#include "pipeline/outline.h"
#include "pipeline/run.h"
#include "pipeline/solid_background.h"
#include "platform/draw.h"

namespace {

using kamiro::Bitmap;
using kamiro_bench::kHeight;
using kamiro_bench::kWidth;
using kamiro_bench::photo;

void countMegapixels(benchmark::State& state) {
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                           benchmark::Counter::kIsRate);
}

// The picture reduced to 32 colours, as the passes receive it.
const Bitmap& posterized() {
    static const Bitmap picture = [] {
        Bitmap source = photo().clone();
        kamiro::IndexedImage image;
        image.setReductionMode(kamiro::ReduceQuantize);
        image.setReductionBits(5);
        image.assign(source);
        Bitmap reduced(kWidth, kHeight);
        image.draw(reduced, 0, 0);
        return reduced;
    }();
    return picture;
}

void BM_JpegDecode(benchmark::State& state) {
    const char* given = std::getenv("KAMIRO_BENCH_JPEG");
    const std::string path = given != nullptr ? given : "bench/work/photo24.jpg";
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        state.SkipWithError(
            "no JPEG: run bench/make_inputs.py bench/work or set KAMIRO_BENCH_JPEG");
        return;
    }
    for (auto _ : state) {
        const Bitmap picture = kamiro::loadPictureFromMemory(bytes, path);
        benchmark::DoNotOptimize(picture.pixels());
    }
    countMegapixels(state);
}

void BM_Quantize32(benchmark::State& state) {
    Bitmap source = photo().clone();
    for (auto _ : state) {
        kamiro::DibReader reader(source, kamiro::PixelFormat::pf24bit);
        benchmark::DoNotOptimize(kamiro::quantizedPalette(reader, 32, 8, false));
    }
    countMegapixels(state);
}

void BM_ReduceToIndices32(benchmark::State& state) {
    Bitmap source = photo().clone();
    for (auto _ : state) {
        const Bitmap indices =
            kamiro::reduceBitmap(source, kamiro::ReduceQuantize, kamiro::DitherNearest, 5);
        benchmark::DoNotOptimize(indices.pixels());
    }
    countMegapixels(state);
}

void BM_DrawIndices(benchmark::State& state) {
    Bitmap source = photo().clone();
    const Bitmap indices =
        kamiro::reduceBitmap(source, kamiro::ReduceQuantize, kamiro::DitherNearest, 5);
    Bitmap target(kWidth, kHeight);
    for (auto _ : state) {
        kamiro::drawBitmap(target, indices, 0, 0);
        benchmark::DoNotOptimize(target.pixels());
    }
    countMegapixels(state);
}

// The old way through the indexed image, beside the run's own pass.
void BM_GreyscaleByReduction(benchmark::State& state) {
    Bitmap work = posterized().clone();
    for (auto _ : state) {
        kamiro::IndexedImage grey;
        grey.setReductionMode(kamiro::ReduceGrayScale);
        grey.assign(work);
        grey.draw(work, 0, 0);
    }
    countMegapixels(state);
}

void BM_Greyscale(benchmark::State& state) {
    Bitmap work = posterized().clone();
    for (auto _ : state) {
        kamiro::turnGrey(work);
    }
    countMegapixels(state);
}

// One form of the isolated-pixel removal on a fresh copy of the posterized picture each time.
template <class Remove>
void isolatedPixels(benchmark::State& state, Remove remove) {
    Bitmap bitmap(kWidth, kHeight);
    for (auto _ : state) {
        state.PauseTiming();
        bitmap.assign(posterized());
        state.ResumeTiming();
        benchmark::DoNotOptimize(remove(bitmap));
    }
    countMegapixels(state);
}

// As the window and the command line run it: both passes swept down the rows.
void BM_IsolatedPixels(benchmark::State& state) {
    isolatedPixels(state, [](Bitmap& bitmap) {
        return kamiro::removeIsolatedPixels(bitmap, kWidth, kHeight);
    });
}

void BM_IsolatedPixelsInOrder(benchmark::State& state) {
    isolatedPixels(state, [](Bitmap& bitmap) {
        return kamiro::removeIsolatedPixelsInOrder(bitmap, kWidth, kHeight, {});
    });
}

void BM_Outline(benchmark::State& state) {
    Bitmap target = posterized().clone();
    for (auto _ : state) {
        kamiro::drawOutline(target, posterized(), kamiro::kBlack);
    }
    countMegapixels(state);
}

void BM_SolidBackground(benchmark::State& state) {
    Bitmap bitmap = posterized().clone();
    for (auto _ : state) {
        kamiro::RgbValue background = kamiro::kWhite;
        kamiro::fillBackground(bitmap, kWidth, kHeight, background, kamiro::kBlack);
    }
    countMegapixels(state);
}

void BM_Mosaic5(benchmark::State& state) {
    Bitmap bitmap = posterized().clone();
    for (auto _ : state) {
        kamiro::mosaicTiles(bitmap, 5);
    }
    countMegapixels(state);
}

void BM_Antialias(benchmark::State& state) {
    Bitmap view(kWidth, kHeight);
    for (auto _ : state) {
        state.PauseTiming();
        view.assign(posterized());
        state.ResumeTiming();
        kamiro::antialias(view, kWidth, kHeight, 30);
    }
    countMegapixels(state);
}

void BM_PngEncode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(kamiro::encodePng(posterized()));
    }
    countMegapixels(state);
}

void BM_RunDefault(benchmark::State& state) {
    for (auto _ : state) {
        kamiro::RunObserver quiet;
        const Bitmap poster =
            kamiro::posterizeRows(photo().clone(), std::nullopt, kamiro::RunSettings{}, quiet)
                .take();
        benchmark::DoNotOptimize(poster.pixels());
    }
    countMegapixels(state);
}

// The window's run: its own view, the objects kept from run to run, a point for pending work
// after every column of the vertical pass.
void BM_RunWindow(benchmark::State& state) {
    kamiro::RunObjects objects;
    objects.reducerImage = std::make_unique<kamiro::IndexedImage>();
    objects.loadedBitmap = photo().clone();
    Bitmap view = photo().clone();
    kamiro::RunObserver quiet;
    for (auto _ : state) {
        kamiro::posterizeIntoView(objects, view, kamiro::RunSettings{}, quiet);
        benchmark::DoNotOptimize(view.pixels());
    }
    countMegapixels(state);
}

}  // namespace

BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Quantize32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReduceToIndices32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawIndices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GreyscaleByReduction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Greyscale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IsolatedPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IsolatedPixelsInOrder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Outline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SolidBackground)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mosaic5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Antialias)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
