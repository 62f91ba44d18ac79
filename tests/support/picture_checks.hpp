// Pictures for the window's tests: a pattern whose pixels tell where they came from, and a
// count of the pixels that differ from what a test expects.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "raster/surface.hpp"

// Every pixel holds its column in the middle byte and its row in the low byte, over the tag.
inline Picture Pattern(int width, int height, Pixel tag) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.At(x, y) = tag | static_cast<Pixel>(x << 8 | y);
    }
    return picture;
}

// Counts the pixels of the image that differ from expected(x, y) and reports the first few.
inline int WrongPixels(const Picture& image, const std::function<Pixel(int x, int y)>& expected) {
    int wrong = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (image.At(x, y) != expected(x, y) && wrong++ < 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                              << image.At(x, y) << ", expected " << expected(x, y);
            }
        }
    }
    return wrong;
}
