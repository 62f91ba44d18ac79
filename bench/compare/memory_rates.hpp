// The machine's memory bandwidth, measured in the same rounds as the engines, and the rates of
// operations that it gives: memset's for the box, memcpy's for the copy, and for the stretch
// the copying of a cached row into every row of the window (the stretch writes every pixel,
// from a row that it builds in the cache). Rates, not limits: an operation that stays in the
// caches can pass them.
#pragma once

#include <cstddef>
#include <vector>

#include "bench/compare/workload.hpp"

// In bytes per second.
struct Bandwidths {
    double memset = 0;   // bytes written
    double memcpy = 0;   // bytes copied: each read once and written once
    double rowCopy = 0;  // bytes written
};

// memset and memcpy over buffers of the target's size, and the row copy: memcpy of one row of
// the window's width, which stays in the cache, into every row of such a buffer. Each runs
// passes for about `slot` seconds and returns bytes per second.
class BandwidthMeter {
public:
    BandwidthMeter(std::size_t bytes, std::size_t rowBytes);
    double Memset(double slot);
    double Memcpy(double slot);
    double RowCopy(double slot);

private:
    template <class Pass>
    double Time(double slot, Pass pass);
    std::vector<unsigned char> a_, b_, row_;
    volatile unsigned char sink_ = 0;
};

// The pixels of a W x H window that the operation writes, on average over the shapes
// (clipped); 0 for an operation that no memory rate stands for.
double AveragePixelsWritten(Op op, const std::vector<Shape>& shapes, int W, int H);

// Operations per second at the memory rate that stands for the operation, given the pixels it
// writes; 0 where none does.
double MemoryRate(Op op, double pixelsWritten, const Bandwidths& bandwidths);
