// Picture files: Windows bitmaps (BMP), checked before they are decoded.
#pragma once

#include <cstdint>
#include <string>

#include "raster/surface.hpp"

// Loads the BMP file at path (relative to the current directory) into the picture, which takes
// its size; pixels become 0x00RRGGBB. It reads every bitmap that SDL 2's own loader reads, to
// the same pixels: the 12-byte OS/2 header and every header of 40 bytes or more (masks read
// after the first 40 bytes, none in the 64-byte OS/2 2.x one); 1, 2, 4 or 8 bits per pixel
// with a palette, read as 256 entries from the end of the header whatever the count says (those
// past the end of the file white), of which the count, if from 1 to 256, is the palette; RLE8
// and RLE4 coding at those bits; 12, 15, 16, 24 or 32 bits, with bit-field masks, masks of 0
// and any compression other than run-length coding standing for the default masks (4-4-4,
// 5-5-5, 5-6-5, 8-8-8 by bits); the pixel data at any offset in the file, the headers included.
// Before the file is decoded its headers are checked against its size: a regular, non-empty
// file; the "BM" signature; a width above 0 and a height other than 0 (a negative height is a
// top-down picture), each at most MaxPictureSide, at most MaxPicturePixels in all; the pixel
// data inside the file (at fewer than 8 bits the last row's padding may be missing; coded data
// must end with its end-of-bitmap escape). Only then are the pixels read, a few rows at a time
// (coded data 64 KiB at a time), and decoded straight into the picture, so a forged header
// cannot make the decoder allocate gigabytes, and loading takes little more memory than the
// picture itself: the old picture is freed first when the size differs. A palette index
// outside the palette is an error. Bit-field channels of n bits are scaled to 8 bits, to the
// nearest (SDL repeats their bits, which may differ by one).
// Every failure raises a RunError: cannot load picture file "<full path>": <reason>; the
// picture is then undefined.
void LoadBmpFile(const std::string& path, Picture& into);

constexpr std::int64_t MaxPictureSide = 16384;
constexpr std::int64_t MaxPicturePixels = std::int64_t{64} << 20;
