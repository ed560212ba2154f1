#include "file_colour_choice.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "cielab.h"
#include "colour_histogram.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

// Cells of four bits a channel: few enough to measure against thousands of file colours.
constexpr int kHistogramBits = 4;
constexpr std::int64_t kSamplePixels = 1'000'000;
constexpr int kMaxSwapRounds = 8;

// The weighted difference of every cell (rows) to every colour (columns).
class ErrorTable {
  public:
    ErrorTable(const std::vector<WeightedColour>& cells, const std::vector<RgbValue>& colours)
        : columns_(colours.size()), errors_(cells.size() * colours.size()) {
        std::vector<Lab> labs;
        for (const RgbValue c : colours) {
            labs.push_back(labOf(c));
        }
        forEachRowBand(
            static_cast<int>(cells.size()),
            [&](int first, int end) {
                for (auto i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(end);
                     ++i) {
                    for (std::size_t j = 0; j < columns_; ++j) {
                        errors_[i * columns_ + j] =
                            cells[i].weight * ciede2000(cells[i].lab, labs[j]);
                    }
                }
            },
            256);
    }

    std::size_t cells() const { return columns_ == 0 ? 0 : errors_.size() / columns_; }
    double at(std::size_t cell, std::size_t colour) const {
        return errors_[cell * columns_ + colour];
    }

  private:
    std::size_t columns_;
    std::vector<double> errors_;
};

// For each cell, the chosen colour that serves it best and the error of the second best: what a
// swap of one chosen colour needs to know to count its total without looking at the others.
struct Served {
    std::vector<std::size_t> best;  // position in the chosen list
    std::vector<double> first;
    std::vector<double> second;

    Served(const ErrorTable& table, const std::vector<int>& chosen)
        : best(table.cells(), 0),
          first(table.cells(), std::numeric_limits<double>::infinity()),
          second(table.cells(), std::numeric_limits<double>::infinity()) {
        for (std::size_t i = 0; i < table.cells(); ++i) {
            for (std::size_t k = 0; k < chosen.size(); ++k) {
                const double e = table.at(i, static_cast<std::size_t>(chosen[k]));
                if (e < first[i]) {
                    second[i] = first[i];
                    first[i] = e;
                    best[i] = k;
                } else if (e < second[i]) {
                    second[i] = e;
                }
            }
        }
    }

    double total() const {
        double sum = 0;
        for (const double e : first) {
            sum += e;
        }
        return sum;
    }

    // The total with chosen colour k replaced by colour j.
    double totalWith(const ErrorTable& table, std::size_t k, std::size_t j) const {
        double sum = 0;
        for (std::size_t i = 0; i < first.size(); ++i) {
            sum += std::min(table.at(i, j), best[i] == k ? second[i] : first[i]);
        }
        return sum;
    }
};

std::vector<int> greedyChoice(const ErrorTable& table, std::size_t colours, int count) {
    std::vector<double> served(table.cells(), std::numeric_limits<double>::infinity());
    std::vector<bool> taken(colours, false);
    std::vector<int> chosen;
    while (static_cast<int>(chosen.size()) < count) {
        std::size_t bestColour = 0;
        double bestTotal = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < colours; ++j) {
            if (taken[j]) {
                continue;
            }
            double total = 0;
            for (std::size_t i = 0; i < table.cells(); ++i) {
                total += std::min(served[i], table.at(i, j));
            }
            if (total < bestTotal) {
                bestTotal = total;
                bestColour = j;
            }
        }
        taken[bestColour] = true;
        chosen.push_back(static_cast<int>(bestColour));
        for (std::size_t i = 0; i < table.cells(); ++i) {
            served[i] = std::min(served[i], table.at(i, bestColour));
        }
    }
    return chosen;
}

// Swaps a chosen colour for one left out while that lowers the total, in a fixed order.
void improveBySwaps(const ErrorTable& table, std::size_t colours, std::vector<int>& chosen) {
    std::vector<bool> taken(colours, false);
    for (const int j : chosen) {
        taken[static_cast<std::size_t>(j)] = true;
    }
    for (int round = 0; round < kMaxSwapRounds; ++round) {
        bool swapped = false;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            Served served(table, chosen);
            double total = served.total();
            for (std::size_t j = 0; j < colours; ++j) {
                if (taken[j]) {
                    continue;
                }
                const double trial = served.totalWith(table, k, j);
                // A swap must gain more than rounding could, or the rounds could go on for ever.
                if (trial < total * (1 - 1e-12)) {
                    taken[static_cast<std::size_t>(chosen[k])] = false;
                    taken[j] = true;
                    chosen[k] = static_cast<int>(j);
                    served = Served(table, chosen);
                    total = served.total();
                    swapped = true;
                }
            }
        }
        if (!swapped) {
            break;
        }
    }
}

}  // namespace

std::vector<int> chooseFileColours(const Bitmap& picture, const std::vector<RgbValue>& colours,
                                   int count) {
    std::vector<int> chosen;
    if (count >= static_cast<int>(colours.size())) {
        chosen.resize(colours.size());
        std::iota(chosen.begin(), chosen.end(), 0);
        return chosen;
    }
    const ErrorTable table(colourHistogram(picture, kHistogramBits, kSamplePixels), colours);
    chosen = greedyChoice(table, colours.size(), std::max(count, 1));
    improveBySwaps(table, colours.size(), chosen);
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

}  // namespace kamiro
