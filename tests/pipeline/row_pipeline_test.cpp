// A chain of stages asked for rows in any order makes every row of every stage once, and only
// from rows of the stage before that are made, as each stage states it needs them.

#include "pipeline/row_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace kamiro {
namespace {

constexpr int kHeight = 10;

// A stage that notes the rows it made and checks that the rows it needs of the one before are
// made; its needs: none, a look back and ahead of one row, or every row above and the next one
// after a prologue of the bottom rows.
class NotingStage final : public RowStage {
  public:
    enum class Needs { None, Neighbours, AboveAfterBottom };

    NotingStage(Needs needs, bool fromTheBottom, const NotingStage* before)
        : needs_(needs), fromTheBottom_(fromTheBottom), before_(before) {}

    RowSpan prologue(int height) const override {
        return needs_ == Needs::AboveAfterBottom ? RowSpan{height - 3, height} : RowSpan{};
    }
    void begin() override {
        expectMade(prologue(kHeight));
        begun_ = true;
    }
    RowSpan rowsNeeded(int first, int end) const override {
        switch (needs_) {
            case Needs::None:
                return {};
            case Needs::Neighbours:
                return {std::max(first - 1, 0), std::min(end + 1, kHeight)};
            case Needs::AboveAfterBottom:
                return {0, std::min(end + 1, kHeight)};
        }
        return {};
    }
    int makeRows(int first, int end) override {
        EXPECT_TRUE(begun_);
        expectMade(rowsNeeded(first, end));
        for (int y = first; y < end; ++y) {
            ++made[static_cast<std::size_t>(y)];
        }
        return end;
    }
    bool fromTheBottom() const override { return fromTheBottom_; }

    std::vector<int> made = std::vector<int>(kHeight, 0);

  private:
    void expectMade(RowSpan span) const {
        for (int y = span.first; before_ != nullptr && y < span.end; ++y) {
            EXPECT_EQ(before_->made[static_cast<std::size_t>(y)], 1) << "row " << y << " before";
        }
    }

    Needs needs_;
    bool fromTheBottom_;
    const NotingStage* before_;
    bool begun_ = false;
};

TEST(RowPipeline, EveryRowOfEveryStageIsMadeOnceFromMadeRowsAndReadyWhenAsked) {
    using Asks = std::vector<std::pair<int, int>>;
    using Needs = NotingStage::Needs;
    for (const Asks& asks :
         {Asks{{0, 3}, {0, 10}}, Asks{{7, 10}, {0, 2}, {0, 8}, {0, 10}},  // bottom first
          Asks{{8, 10}, {5, 10}, {0, 1}, {0, 10}},                        // bottom grows up
          Asks{{8, 10}, {0, 2}, {4, 6}, {9, 10}, {0, 10}},                // a gap
          Asks{{0, 10}, {3, 4}, {0, 10}}, Asks{{-2, 0}, {10, 12}, {0, 10}}}) {
        for (const bool lastFromTheBottom : {false, true}) {
            NotingStage first(Needs::None, true, nullptr);
            NotingStage second(Needs::AboveAfterBottom, false, &first);
            NotingStage third(Needs::Neighbours, lastFromTheBottom, &second);
            RowPipeline rows(kHeight);
            for (NotingStage* stage : {&first, &second, &third}) {
                rows.add(*stage);
            }
            for (const auto& [begin, end] : asks) {
                rows.ready(begin, end);
                for (int y = std::max(begin, 0); y < std::min(end, kHeight); ++y) {
                    EXPECT_EQ(third.made[static_cast<std::size_t>(y)], 1) << "row " << y;
                }
            }
            for (const NotingStage* stage : {&first, &second, &third}) {
                EXPECT_EQ(stage->made, std::vector<int>(kHeight, 1));
            }
        }
    }
}

// A stage that makes every row at once when asked for the first is not asked again.
TEST(RowPipeline, RowsMadeBeyondThoseAskedForAreNotAskedForAgain) {
    struct Whole final : RowStage {
        RowSpan rowsNeeded(int /*first*/, int /*end*/) const override { return {}; }
        int makeRows(int first, int end) override {
            asked.emplace_back(first, end);
            return kHeight;
        }
        std::vector<std::pair<int, int>> asked;
    } whole;
    RowPipeline rows(kHeight);
    rows.add(whole);
    rows.ready(0, 2);
    rows.ready(0, 10);
    EXPECT_EQ(whole.asked, (std::vector<std::pair<int, int>>{{0, 2}}));
}

using Asks = std::vector<std::pair<int, int>>;

// A stage whose top rows also need the bottom row of the stage before, as a softening that
// wraps round does.
class WrappingStage final : public RowStage {
  public:
    explicit WrappingStage(const std::vector<int>& before) : before_(before) {}
    RowSpan rowsNeeded(int first, int end) const override {
        return {std::max(first - 1, 0), std::min(end + 1, kHeight)};
    }
    RowSpan bottomRowsNeeded(int first, int /*end*/) const override {
        return first == 0 ? RowSpan{kHeight - 1, kHeight} : RowSpan{};
    }
    int makeRows(int first, int end) override {
        EXPECT_EQ(before_.back(), 1) << "the bottom row before rows " << first << ".." << end;
        return end;
    }

  private:
    const std::vector<int>& before_;
};

// A stage that notes the rows it made, and which of them from the bottom.
class TwoEndedStage final : public RowStage {
  public:
    explicit TwoEndedStage(bool fromTheBottom) : fromTheBottom_(fromTheBottom) {}
    RowSpan rowsNeeded(int /*first*/, int /*end*/) const override { return {}; }
    int makeRows(int first, int end) override {
        for (int y = first; y < end; ++y) {
            ++made[static_cast<std::size_t>(y)];
        }
        return end;
    }
    bool fromTheBottom() const override { return fromTheBottom_; }
    void makeBottomRows(int first, int end) override {
        bottomAsks.emplace_back(first, end);
        makeRows(first, end);
    }

    std::vector<int> made = std::vector<int>(kHeight, 0);
    std::vector<std::pair<int, int>> bottomAsks;

  private:
    bool fromTheBottom_;
};

TEST(RowPipeline, TheBottomRowsAStageWrapsToAreMadeAheadOfItsTopRows) {
    for (const bool fromTheBottom : {true, false}) {
        SCOPED_TRACE(fromTheBottom);
        TwoEndedStage before(fromTheBottom);
        WrappingStage wrapping(before.made);
        RowPipeline rows(kHeight);
        rows.add(before);
        rows.add(wrapping);
        rows.ready(0, 1);
        // A stage that makes rows from the bottom makes the bottom row alone; any other the
        // rows above it too.
        const std::vector<int> alone{1, 1, 0, 0, 0, 0, 0, 0, 0, 1};
        EXPECT_EQ(before.made, fromTheBottom ? alone : std::vector<int>(kHeight, 1));
        EXPECT_EQ(before.bottomAsks, fromTheBottom ? Asks({{kHeight - 1, kHeight}}) : Asks());
        rows.ready(0, kHeight);
        EXPECT_EQ(before.made, std::vector<int>(kHeight, 1));
    }
}

// Progress is told on a stage's own rows, those from the bottom included: rising, ending at 1
// once, and not for every row of a tall picture pulled row by row.
TEST(RowPipeline, ProgressRisesWithTheRowsMadeAndEndsAtAllOnce) {
    static constexpr int kTall = 1000;
    struct Plain final : RowStage {
        RowSpan rowsNeeded(int /*first*/, int /*end*/) const override { return {}; }
        int makeRows(int /*first*/, int end) override { return end; }
        bool fromTheBottom() const override { return true; }
    };
    const Asks rowByRow = [] {
        Asks asks{{kTall - 100, kTall}};  // the bottom tenth first
        for (int y = 0; y < kTall; ++y) {
            asks.emplace_back(0, y + 1);
        }
        return asks;
    }();
    for (const Asks& asks : {rowByRow, Asks{{0, kTall}}, Asks{{0, 1}, {0, kTall}}}) {
        Plain stage;
        std::vector<double> told;
        RowPipeline rows(kTall);
        rows.add(stage, [&told](double part) { told.push_back(part); });
        for (const auto& [first, end] : asks) {
            rows.ready(first, end);
        }
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end());
        EXPECT_GT(told.front(), 0.0);
        EXPECT_EQ(told.back(), 1.0);
        EXPECT_LE(told.size(), static_cast<std::size_t>(RowPipeline::kProgressSteps) + 2);
        if (asks.size() > 2) {
            EXPECT_DOUBLE_EQ(told.front(), 0.1);  // the bottom rows count
            EXPECT_GT(told.size(), 10u);
        }
    }
}

}  // namespace
}  // namespace kamiro
