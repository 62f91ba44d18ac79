// What the memory-rate limits of the comparison count: the pixels that an operation writes, and
// the bandwidths that the limits reached on those pixels.
#pragma once

#include <vector>

#include "bench/compare/workload.hpp"

// In bytes per second, on the operations' own rows.
struct Bandwidths {
    double memset = 0;   // the box's rows by memset: bytes written
    double memcpy = 0;   // the copy's rows by memcpy: bytes copied, each read once and written once
    double rowCopy = 0;  // the stretch's: one cached row into every row, bytes written
};

// The pixels of a W x H window that the operation writes, on average over the shapes
// (clipped); 0 for an operation that no memory-rate limit stands for.
double AveragePixelsWritten(Op op, const std::vector<Shape>& shapes, int W, int H);
