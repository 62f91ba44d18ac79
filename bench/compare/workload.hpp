// What every engine of the comparison draws: the operations, their random shapes drawn by the
// tests' rules, and the source pictures, the same pixels for every engine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "raster/colours.hpp"
#include "raster/rect.hpp"

// SpriteAlpha is the sprite again, drawn by the libraries the way they draw a sprite best: one
// OVER of a picture with an alpha channel (ours still makes its two bitwise copies).
enum class Op { HLine, VLine, Dot1, Dot5, Dot20, Box, Circle, Copy, Sprite, Stretch, SpriteAlpha };
constexpr std::array<Op, 11> AllOps = {Op::HLine,  Op::VLine,   Op::Dot1,       Op::Dot5,
                                       Op::Dot20,  Op::Box,     Op::Circle,     Op::Copy,
                                       Op::Sprite, Op::Stretch, Op::SpriteAlpha};

const char* OpName(Op op);
// The pen width of a dot operation.
int PenWidthOf(Op op);
// How many operations run between two readings of the timer: cheap ones in larger groups so
// that the timer does not weigh on them.
int BatchOf(Op op);

// The sizes of the program's pictures: the logo, the sprite's image (the sprite picture holds
// its mask below it, twice as high) and an animation frame.
constexpr int LogoSize = 200;
constexpr int SpriteWidth = 200;
constexpr int SpriteHeight = 40;
constexpr int FrameWidth = 160;
constexpr int FrameHeight = 120;

// One operation's random values, drawn by the rules of the tests: a colour is r x 16777215,
// a row r x H, a column r x W, a radius r x 100, the logo's corner r x H - 100 and r x W - 100,
// the sprite's r x H - 40 and r x W - 100, each rounded to the nearest whole number with halves
// to even.
struct Shape {
    int X = 0, Y = 0, X2 = 0, Y2 = 0, Radius = 0;
    std::uint32_t Colour = 0;  // COLORREF: red in the low byte
    Pixel Value = 0;           // the same colour as a pixel

    // The box between the corners (x, y) and (x2, y2), both inside.
    Rect BoxArea() const;
    Rect LogoArea() const { return Rect::Sized(X, Y, LogoSize, LogoSize); }
    Rect SpriteArea() const { return Rect::Sized(X, Y, SpriteWidth, SpriteHeight); }
};

constexpr int ShapesPerOp = 4096;

std::vector<Shape> MakeShapes(Op op, int w, int h, std::uint64_t seed);

// The source pictures as rows of pixels without padding, so that every library can wrap them.
struct Sources {
    std::vector<Pixel> Logo;         // LogoSize x LogoSize
    std::vector<Pixel> Sprite;       // the image on white above, the mask white on black below
    std::vector<Pixel> SpriteAlpha;  // the image's letters opaque, the rest transparent
    std::vector<Pixel> Frame;        // FrameWidth x FrameHeight
    Sources();
};
