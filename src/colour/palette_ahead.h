#pragma once
// The quantizer's palette made while a picture is being decoded: a thread of its own files each
// row into the octree as soon as the decoder has finished it, so that reading the picture and
// quantizing it overlap. The rows go in from the top, as the reduction would put them in; the
// thread also notes the first colour of every colour cell in walk order, which the mapping needs.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "colour/octree_quantizer.h"
#include "colour/quantized_ahead.h"
#include "platform/palette.h"
#include "platform/row_watcher.h"

namespace kamiro {

class PaletteAhead final : public RowWatcher {
  public:
    // count: the palette's size, as the reduction's quantizer would make it (1..256).
    explicit PaletteAhead(int count);
    ~PaletteAhead() override;
    PaletteAhead(const PaletteAhead&) = delete;
    PaletteAhead& operator=(const PaletteAhead&) = delete;

    void rowsReady(const Bitmap& picture, int endRow) override;
    void pictureEnds(const Bitmap& picture, bool complete) override;

    // What quantizedPalette gives for picture (24 bits, its rows where they were decoded), and
    // its first colours, when the decoder reported this very picture complete and every row went
    // through; nothing otherwise (also when no thread could be started), and the reduction
    // quantizes as usual.
    std::optional<QuantizedAhead> learnedOf(const Bitmap& picture);

  private:
    void work();
    void startOver(const Bitmap& picture);
    void waitUntilIdle(std::unique_lock<std::mutex>& guard);

    const int count_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::unique_ptr<ColorQuantizer> quantizer_;
    std::vector<std::uint32_t> firstColours_;
    const std::uint8_t* firstRow_ = nullptr;  // the picture's block; null: none watched
    std::size_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    int ready_ = 0;      // rows the decoder finished
    int filed_ = 0;      // rows in the quantizer
    bool busy_ = false;  // the thread is reading rows outside the lock
    bool complete_ = false;
    bool failed_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// A picture read by load (which passes the watcher it is given to its decoder) while its rows go
// into a quantizer of count colours as they come (count 0, or passes kept to one thread: none),
// and what was learned when it holds for the picture read.
struct PictureAndPalette {
    Bitmap picture;
    std::optional<QuantizedAhead> learned;
};
PictureAndPalette readQuantizing(const std::function<Bitmap(RowWatcher*)>& load, int count);

}  // namespace kamiro
