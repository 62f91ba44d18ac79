// The reference rasteriser: the drawing operations written as the plainest rules, one pixel
// at a time over the whole target, with no clipping arithmetic, no spans and no vectors. The
// self-test (--self-test) and the differential tests draw the same shapes with the fast code and
// with these, and compare every pixel. Each takes the arguments of the operation it stands for
// and the pixel values it draws (colours already converted).
#pragma once

#include <cstdint>

#include "raster/surface.hpp"

// Surface::FillBox: both corners and all between, in either order.
void RefFillBox(Picture& p, double x1, double y1, double x2, double y2, Pixel c);
// Surface::DrawLine: one pixel a step along the longer axis, the end point left out.
void RefLine(Picture& p, double x1, double y1, double x2, double y2, Pixel c);
// Surface::DrawPoint at a pen width: the pixels whose centres lie within width / 2 of the
// dot's centre.
void RefDot(Picture& p, int width, double x, double y, Pixel c);
// Surface::DrawCircle: the disc's pixels with a 4-neighbour outside it in ink, the rest in the
// brush when solid.
void RefCircle(Picture& p, double x, double y, double radius, Pixel ink, Pixel brush, bool solid);
// BitBlt with SRCCOPY, SRCPAINT or SRCAND from a source that is not the target.
void RefBlit(Picture& t, int x, int y, int w, int h, const Picture& s, int sx, int sy,
             std::uint32_t rop);
// Surface::StretchPicture: each target pixel samples the source pixel under its centre; black
// outside the source.
void RefStretch(Picture& t, const Picture& s, double x, double y, double w, double h, double sx,
                double sy, double sw, double sh);
