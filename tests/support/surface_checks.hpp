// What the tests of the drawing surface share: a surface filled with a known background, and
// checks of every pixel of a picture against a box or a drawn map.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "raster/rect.hpp"
#include "raster/surface.hpp"

constexpr Pixel Background = 0x3C3C3C;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

inline Surface MakeSurface(int width, int height, Pixel fill = Background) {
    Surface surface(width, height);
    surface.Image().Fill(fill);
    return surface;
}

// Every pixel: `inside` within the box, the background elsewhere.
inline void ExpectBox(const Picture& picture, Rect box, Pixel inside,
                      Pixel background = Background) {
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            ASSERT_EQ(picture.At(x, y), box.Contains(x, y) ? inside : background)
                << "at (" << x << ", " << y << ")";
}

// Every pixel against a drawn map, one character a pixel, each standing for a colour.
inline void ExpectMap(const Picture& picture, const std::vector<std::string>& rows,
                      const std::map<char, Pixel>& colours) {
    ASSERT_EQ(static_cast<int>(rows.size()), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        ASSERT_EQ(static_cast<int>(rows[y].size()), picture.Width());
        for (int x = 0; x < picture.Width(); ++x)
            ASSERT_EQ(picture.At(x, y), colours.at(rows[y][x])) << "at (" << x << ", " << y << ")";
    }
}
