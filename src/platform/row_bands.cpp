/*
 * Splits a pass over rows into bands and runs them on threads that live only for the call.
 * forEachRowBand settles the band count, turns each band number into its rows and leaves threads
 * and failures to forEachBand. Only the worker setting and the CPU count outlast a call.
 */
#include "row_bands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "usable_cpus.h"

namespace kamiro {

namespace {

std::atomic<int> configuredWorkers{0};

// Counted once: the bands are asked for many times in a run, and the CPUs a process may use
// are set when it starts.
int machineCores() {
    static const int cores = usableCpuCount();
    return cores;
}

}  // namespace

int rowBandWorkers() {
    const int configured = configuredWorkers.load(std::memory_order_relaxed);
    return configured > 0 ? configured : machineCores();
}

void setRowBandWorkers(int workers) {
    // Negative values become 0, which rowBandWorkers takes as not set.
    configuredWorkers.store(std::max(workers, 0), std::memory_order_relaxed);
}

int rowBandCount(int height, int minRows) {
    if (height <= 0) {
        return 0;
    }
    // Rounded down, so a split never gives a band fewer than minRows: 200 rows at 64 allow 3
    // bands, of 66, 67 and 67.
    const int byRows = std::max(1, height / std::max(minRows, 1));
    return std::clamp(rowBandWorkers(), 1, byRows);
}

void rowBand(int height, int count, int k, int& first, int& end) {
    // The product can exceed an int. Each band ends where the next begins, so no row is missed or
    // done twice.
    const long long h = height;
    first = static_cast<int>(h * k / count);
    end = static_cast<int>(h * (k + 1) / count);
}

void forEachBand(int count, const std::function<void(int band)>& work) {
    if (count <= 1) {
        if (count == 1) {
            work(0);
        }
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(count));
    auto runBand = [&](int k) {
        try {
            work(k);
        } catch (...) {
            // An exception leaving a thread's function would end the program. Each band has its
            // own slot, so no lock is needed.
            failures[static_cast<std::size_t>(k)] = std::current_exception();
        }
    };
    {
        // The helpers join at the end of this block, before failures is read.
        std::vector<std::jthread> helpers;
        helpers.reserve(static_cast<std::size_t>(count - 1));
        int started = 1;
        for (; started < count; ++started) {
            try {
                helpers.emplace_back(runBand, started);
            } catch (const std::system_error&) {
                break;  // no more threads to be had (memory, process limits): fewer do the work
            }
        }
        runBand(0);
        for (int k = started; k < count; ++k) {
            runBand(k);
        }
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void forEachRowBand(int height, const std::function<void(int first, int end)>& work, int minRows) {
    const int count = rowBandCount(height, minRows);
    forEachBand(count, [&](int k) {
        int first = 0;
        int end = 0;
        rowBand(height, count, k, first, end);
        work(first, end);
    });
}

}  // namespace kamiro
