// Soft brush strokes: density fields made of gaussian blobs along a curve, and the opacity and
// streaks that turn a density into paint.
#pragma once

#include <array>

#include "assets/art/raster.hpp"

namespace art {

// A cubic Bezier curve through its four control points.
using Curve = std::array<Point, 4>;

// How a stroke spreads: its width (the blobs' standard deviation, in pixels) at its start,
// middle and end, and its density at the centre line where the brush presses fully.
struct StrokeShape {
    double SigmaStart, SigmaMiddle, SigmaEnd;
    double Weight;
};

// Adds a stroke along the curve to the field: gaussian blobs close together, the width
// changing smoothly from start through middle to end. The brush presses less at both ends,
// so the density there tapers off. Across the stroke the density falls off as a gaussian.
void AddStroke(Field& field, const Curve& curve, const StrokeShape& shape);

// Paint opacity at a density: none below 0.04, so the far tails of the blobs leave the
// background exactly as it was, then rising softly toward full.
float StrokeOpacity(float density);

// Faint smooth bristle streaks: a brightness change of a few percent that varies across the
// stroke (along the normal) and not along it.
float Bristles(Point p, Point normal);

Point Normalised(Point v);

}  // namespace art
