// Discs as one rectangle per row, for the libraries that fill rectangles: the dots of each pen
// width and the circles of each radius that the comparison draws.
#pragma once

#include <array>
#include <vector>

#include "platform/rect.hpp"

// One row each, relative to the disc's pixel (x, y): a shape drawn at (x, y) fills each row
// moved by (x, y).
using Disc = std::vector<Rect>;

struct DiscTables {
    std::array<Disc, 21> dots;      // by pen width, 1 to 20
    std::array<Disc, 101> circles;  // by radius, 0 to 100
    DiscTables();
};

// Made once, on the first call.
const DiscTables& Discs();

inline Rect Moved(const Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
