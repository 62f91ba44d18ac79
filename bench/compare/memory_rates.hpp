// What the limits of the comparison count: the pixels that an operation writes or the cache
// lines that it touches, and the bandwidths that the limits reached on those pixels.
#pragma once

#include <vector>

#include "bench/compare/workload.hpp"

// In bytes per second, on the operations' own rows.
struct Bandwidths {
    double Memset = 0;   // the box's rows by memset: bytes written
    double Memcpy = 0;   // the copy's rows by memcpy: bytes copied, each read once and written once
    double RowCopy = 0;  // the stretch's: one cached row into every row, bytes written
    double Lines = 0;    // the circles' line touch: cache lines a second
};

// The pixels of a W x H window that the operation writes, on average over the shapes
// (clipped); 0 for an operation bound by cache lines rather than bytes.
double AveragePixelsWritten(Op op, const std::vector<Shape>& shapes, int w, int h);
// The 64-byte cache lines of a W x H picture whose rows start on a line that the operation
// touches, on average over the shapes (clipped): for the column, the dots and the circles, 0
// for the others.
double AverageLinesTouched(Op op, const std::vector<Shape>& shapes, int w, int h);
// Whether the operation is bound by the cache lines it touches rather than by its bytes.
bool LineBound(Op op);
