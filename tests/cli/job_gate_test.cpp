/*
 * Drives a start gate by hand, without threads: a gate is built over per-entry byte estimates, a
 * budget and a window, then asked for the next entry to start as others finish or the turn
 * advances. An estimate of nullopt marks an entry to pass over. The last test covers the estimate
 * and budget functions.
 */
#include "cli/job_gate.h"

#include <gtest/gtest.h>

namespace kamiro::cli {
namespace {

using std::nullopt;

JobGate gateOver(std::vector<std::optional<std::uint64_t>> bytes, std::uint64_t budget,
                 std::size_t window) {
    // Read before the capture moves bytes away: written as an argument beside the lambda, it could
    // be evaluated after the move and give 0.
    const std::size_t entries = bytes.size();
    return JobGate(
        entries, [bytes = std::move(bytes)](std::size_t i) { return bytes.at(i); }, budget, window);
}

// A budget of 100 bytes: pictures start in order while they fit beside the running ones; one
// larger than the whole budget waits until nothing runs and then runs alone.
TEST(JobGate, StartsPicturesInOrderWhileTheirEstimatesFitTheBudget) {
    JobGate gate = gateOver({40, nullopt, 40, 30, 150, 10}, 100, 10);
    EXPECT_EQ(gate.tryStart(), 0u);
    EXPECT_EQ(gate.tryStart(), 2u) << "the skipped entry is passed over";
    EXPECT_EQ(gate.tryStart(), nullopt) << "30 more would make 110";
    gate.finished(0);
    EXPECT_EQ(gate.tryStart(), 3u);
    EXPECT_EQ(gate.tryStart(), nullopt) << "150 waits for the others";
    // Entry 3 still holds 30, so 150 keeps waiting, and entry 5 does not overtake it although its
    // 10 would fit.
    gate.finished(2);
    EXPECT_EQ(gate.tryStart(), nullopt);
    gate.finished(3);
    EXPECT_EQ(gate.tryStart(), 4u);
    EXPECT_EQ(gate.running(), 1);
    EXPECT_EQ(gate.tryStart(), nullopt) << "nothing beside the large one";
    gate.finished(4);
    EXPECT_EQ(gate.tryStart(), 5u);
    EXPECT_TRUE(gate.exhausted());
    EXPECT_EQ(gate.tryStart(), nullopt);
}

TEST(JobGate, StartsNoFurtherAheadOfTheTurnThanItsWindow) {
    JobGate gate = gateOver({1, 1, 1, 1}, 1000, 2);
    EXPECT_EQ(gate.tryStart(), 0u);
    EXPECT_EQ(gate.tryStart(), 1u);
    gate.finished(0);
    gate.finished(1);
    EXPECT_EQ(gate.tryStart(), nullopt) << "entry 0 is not committed yet";
    // With the turn at 1 and a window of 2, entries 1 and 2 are in reach.
    gate.advance(1);
    EXPECT_EQ(gate.tryStart(), 2u);
}

TEST(JobGate, EstimatesGrowWithThePictureAndTheBudgetFollowsAGivenLimit) {
    EXPECT_GT(estimatedRunBytes(6000, 4000), 24'000'000u * 3);
    EXPECT_EQ(estimatedRunBytes(2, 3), 6 * estimatedRunBytes(1, 1));
    EXPECT_EQ(memoryBudget(12345), 12345u);
    EXPECT_GT(memoryBudget(nullopt), 0u);
}

}  // namespace
}  // namespace kamiro::cli
