// Vector posters of a 24-megapixel poster: the photo's 8-colour poster traced smooth (the usual
// case) and exact, as SVG and PDF, and the worst case, noise in 256 colours where nearly every
// pixel is a face of its own. The files are counted, not kept; bytes_per_pixel is the file's size.

#include <benchmark/benchmark.h>

#include <memory>

#include "colour/indexed_image.h"
#include "io/byte_sink.h"
#include "photo_picture.h"
#include "pipeline/run.h"
#include "vector/vector_poster.h"

namespace {

using namespace kamiro;

class CountingSink final : public ByteSink {
  public:
    // Adds up the chunk lengths and drops the bytes, so neither disk nor a growing buffer enters
    // the timing.
    void write(std::span<const std::uint8_t> bytes) override { size += bytes.size(); }
    std::size_t size = 0;
};

// Takes the route through posterizeIntoView, which works on prepared objects: the reducer image
// and the loaded picture are set first, and the view is made in the picture's size. The result is
// kept for the process.
const Bitmap& photoPoster8() {
    static const Bitmap poster = [] {
        RunObjects objects;
        objects.reducerImage = std::make_unique<IndexedImage>();
        objects.loadedBitmap = kamiro_bench::photo().clone();
        RunSettings settings;
        settings.colors = 8;
        RunObserver quiet;
        Bitmap view(objects.loadedBitmap.width(), objects.loadedBitmap.height());
        posterizeIntoView(objects, view, settings, quiet);
        return view;
    }();
    return poster;
}

// Every pixel one of 256 colours at random: what a run keeping isolated pixels makes of noise.
const Bitmap& noisePoster256() {
    static const Bitmap poster = [] {
        Bitmap b(kamiro_bench::kWidth, kamiro_bench::kHeight);
        // The fixed seed gives the same noise in every process, so figures can be compared. It
        // must not be zero: shifts and exclusive-ors of zero stay zero, and every pixel would get
        // one colour.
        std::uint32_t state = 0x2545F491u;
        auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        std::uint8_t palette[256][3];
        for (auto& c : palette) {
            const std::uint32_t v = next();
            c[0] = static_cast<std::uint8_t>(v);
            c[1] = static_cast<std::uint8_t>(v >> 8);
            c[2] = static_cast<std::uint8_t>(v >> 16);
        }
        for (int y = 0; y < b.height(); ++y) {
            std::uint8_t* row = b.row(y);
            for (int x = 0; x < b.width(); ++x) {
                // The low eight bits pick an entry from 0 to 255, so two neighbours share an entry
                // only about once in 256 times and areas hardly ever grow beyond one pixel.
                const auto& c = palette[next() & 255];
                std::copy(c, c + 3, row + 3 * x);
            }
        }
        return b;
    }();
    return poster;
}

// The poster comes in as an argument, so its first build is over before the timed loop starts.
// Each iteration counts into a new sink starting at 0, and the size reported is that of the last
// one.
void trace(benchmark::State& state, const Bitmap& poster, vector::VectorFormat format,
           vector::TraceMode mode) {
    vector::VectorSettings settings;
    settings.format = format;
    settings.trace = mode;
    std::size_t bytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        vector::writeVector(poster, settings, sink);
        bytes = sink.size;
    }
    const double pixels = static_cast<double>(poster.width()) * poster.height();
    // A file of 48 million bytes for the 24 million pixels would show as 2.
    state.counters["bytes_per_pixel"] = static_cast<double>(bytes) / pixels;
    // The value given is for one iteration; this flag multiplies it by the iteration count before
    // dividing by the time. Three iterations in 6 seconds give 24 * 3 / 6 = 12.
    state.counters["megapixels_per_s"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Photo8SmoothSvg(benchmark::State& state) {
    trace(state, photoPoster8(), vector::VectorFormat::Svg, vector::TraceMode::Smooth);
}
void BM_Photo8ExactSvg(benchmark::State& state) {
    trace(state, photoPoster8(), vector::VectorFormat::Svg, vector::TraceMode::Exact);
}
void BM_Photo8SmoothPdf(benchmark::State& state) {
    trace(state, photoPoster8(), vector::VectorFormat::Pdf, vector::TraceMode::Smooth);
}
void BM_Noise256SmoothSvg(benchmark::State& state) {
    trace(state, noisePoster256(), vector::VectorFormat::Svg, vector::TraceMode::Smooth);
}

// The iteration counts are fixed, which keeps the library from repeating these long runs until its
// minimum time is reached. Those with one iteration report a single sample.
BENCHMARK(BM_Photo8SmoothSvg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Photo8ExactSvg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Photo8SmoothPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Noise256SmoothSvg)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
