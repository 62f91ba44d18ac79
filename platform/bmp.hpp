// Picture files: Windows bitmaps (BMP), checked before they are decoded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/surface.hpp"

// Loads the BMP file at path (relative to the current directory) into the picture, which takes
// its size; pixels become 0x00RRGGBB. Before the file is decoded its headers are checked
// against its size: a regular, non-empty file; the "BM" signature; a known header; a width
// above 0 and a height other than 0 (a negative height is a top-down picture), each at most
// MaxPictureSide, at most MaxPicturePixels in all; 1, 4, 8, 16, 24 or 32 bits per pixel,
// uncompressed or with bit-field masks; the palette between the headers and the pixel data; the
// pixel data inside the file. Only then are the pixels read, a few rows at a time, and decoded
// straight into the picture, so a forged header can neither make the decoder allocate gigabytes
// nor load the headers as pixels, and loading takes little more memory than the picture itself:
// the old picture is freed first when the size differs. A palette index outside the palette is
// an error. Bit-field channels of n bits are scaled to 8 bits, to the nearest.
// Every failure raises a RunError: cannot load picture file "<full path>": <reason>; the
// picture is then undefined.
void LoadBmpFile(const std::string& path, Picture& into);

constexpr std::int64_t MaxPictureSide = 16384;
constexpr std::int64_t MaxPicturePixels = std::int64_t{64} << 20;
