#pragma once
// The rows of a chain of stages made ready as a later stage, or whoever takes the rows of the
// last, asks for them. Each stage states the rows of the stage before it needs; the pipeline
// alone keeps which rows of each stage are ready, and makes each row of a stage once.

#include <cstddef>
#include <functional>
#include <vector>

namespace kamiro {

// Rows [first, end).
struct RowSpan {
    int first = 0;
    int end = 0;
};

class RowStage {
  public:
    virtual ~RowStage() = default;
    // The rows of the stage before that must be ready before this one starts (a look ahead at
    // rows far below); none by default.
    virtual RowSpan prologue(int /*height*/) const { return {}; }
    // Called once, with the prologue's rows ready, before the first rows are made.
    virtual void begin() {}
    // The rows of the stage before that rows [first, end) of this one are made from.
    virtual RowSpan rowsNeeded(int first, int end) const = 0;
    // Rows at the bottom of the stage before that rows [first, end) need as well, made ahead of
    // the rows rowsNeeded names (a stage that wraps round from its top row to its bottom one).
    // Unless the stage before makes rows from the bottom, the rows above them are made too.
    virtual RowSpan bottomRowsNeeded(int /*first*/, int /*end*/) const { return {}; }
    // Makes rows [first, end), which were not made before, with the rows they need ready; may
    // make the rows below as well. Returns the end of the rows now made.
    virtual int makeRows(int first, int end) = 0;
    // Whether rows may be made from the bottom up as well as from the top down.
    virtual bool fromTheBottom() const { return false; }
    // Makes rows [first, end) from the bottom up: rows [end, height) are made, the rows above
    // first are not. Only for a stage that makes rows from the bottom.
    virtual void makeBottomRows(int first, int end) { makeRows(first, end); }
};

class RowPipeline {
  public:
    // The part of a stage's rows made so far, (0, 1], told as its rows are made: after every
    // 1/kProgressSteps of them or more, and once all are made. What this means for a run's
    // progress is written in docs/architecture.md ("Progress").
    using Progress = std::function<void(double part)>;
    static constexpr int kProgressSteps = 64;

    explicit RowPipeline(int height);

    // A stage after the ones added so far; it must outlive the pipeline. progress, if any, is
    // told on the calling thread.
    void add(RowStage& stage, Progress progress = {});
    bool empty() const { return stages_.empty(); }

    // Rows [first, end) of the last stage ready, and what they need of the stages before.
    // A range that starts below the rows made from the top and reaches those made from the
    // bottom (of a stage that makes rows so) extends the bottom ones; any other the top ones.
    void ready(int first, int end) { ready(stages_.size(), first, end); }

  private:
    struct Step {
        RowStage* stage;
        Progress progress;
        int top = 0;   // rows [0, top) are ready
        int bottom;    // so are rows [bottom, height)
        int nextTold;  // progress is told once this many rows are ready
        bool begun = false;
    };

    // Rows [first, end) of the stages before stage index `before` ready.
    void ready(std::size_t before, int first, int end);
    void need(std::size_t index, RowSpan span) { ready(index, span.first, span.end); }
    void tell(Step& step) const;

    int height_;
    std::vector<Step> stages_;
};

}  // namespace kamiro
