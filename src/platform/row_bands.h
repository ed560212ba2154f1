#pragma once
// "Run this over row bands": splits rows [0, height) into contiguous bands and runs the work on
// each band in its own thread, the first band on the calling thread. Only for passes whose result
// does not depend on the order in which rows are visited.

#include <functional>

namespace kamiro {

// The number of bands a call splits into at most: the CPUs the process may use
// (usable_cpus.h) unless set otherwise.
int rowBandWorkers();
// 1 keeps every pass on the calling thread (for callers that run pictures side by side); 0 or
// less returns to the CPUs the process may use.
void setRowBandWorkers(int workers);

// work(first, end) for each band [first, end) of at least minRows rows; returns after every band
// has finished. An exception of any band passes on (the first in band order) once all are done.
void forEachRowBand(int height, const std::function<void(int first, int end)>& work,
                    int minRows = 64);

// The bands forEachRowBand would make, for callers that combine per-band results in order.
int rowBandCount(int height, int minRows = 64);
// Band k of count: rows [first, end).
void rowBand(int height, int count, int k, int& first, int& end);
// work(k) for k in [0, count), each in its own thread (k = 0 on the calling thread); exceptions as
// for forEachRowBand. Bands whose thread cannot be started run on the calling thread.
void forEachBand(int count, const std::function<void(int band)>& work);

}  // namespace kamiro
