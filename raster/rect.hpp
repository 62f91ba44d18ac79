// Rectangles: the one form in which the code passes an area of pixels or of a drawing grid.
//
// A rectangle holds columns left to right - 1 and rows top to bottom - 1: its right and bottom
// edges lie outside it, so its width is right - left and rectangles side by side share no
// pixel. It is empty when right <= left or bottom <= top. (The menu's hit rectangles,
// MenuItemRect, are the window's own record with all four bounds inside; they convert with
// Rect::Inclusive.)
#pragma once

#include <algorithm>

template <typename T>
struct BasicRect {
    T Left{};
    T Top{};
    T Right{};
    T Bottom{};

    // The rectangle of the given size from (x, y).
    static constexpr BasicRect Sized(T x, T y, T width, T height) {
        return {x, y, x + width, y + height};
    }
    // The rectangle whose last column is right and last row is bottom.
    static constexpr BasicRect Inclusive(T left, T top, T right, T bottom) {
        return {left, top, right + 1, bottom + 1};
    }

    constexpr T Width() const { return Right - Left; }
    constexpr T Height() const { return Bottom - Top; }
    constexpr bool Empty() const { return !(Left < Right && Top < Bottom); }
    constexpr bool Contains(T x, T y) const {
        return Left <= x && x < Right && Top <= y && y < Bottom;
    }
    // The part that lies in both; empty (and possibly inverted) when they do not meet.
    constexpr BasicRect Intersect(const BasicRect& other) const {
        return {std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
                std::min(Bottom, other.Bottom)};
    }
    friend constexpr bool operator==(const BasicRect&, const BasicRect&) = default;
};

using Rect = BasicRect<int>;         // pixels
using RealRect = BasicRect<double>;  // real coordinates, as the pictures' drawing uses
