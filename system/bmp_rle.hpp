// Run-length coded picture files (RLE8, RLE4): the decoding of their indexes into a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/surface.hpp"

// The run-length coded indexes (rle 8: RLE8, 4: RLE4) from the file's offset on into the
// picture, in the palette's colours, as they land in an 8-bit image whose rows are the width
// rounded up to 4 bytes, one after the other from the top: drawing starts at the start of the
// bottom row whatever the sign of the height; an index goes to the next place of that image,
// past the end of a row into the start of the row below it (in the padding of a row it is not
// seen), and nowhere outside the image. An end-of-line escape goes to the start of the row
// above, a delta right and up. The places not drawn have colour 0. The data is read 64 KiB at a
// time. Throws the reason when the data ends before the end-of-bitmap escape, or an index lies
// outside the palette.
void DecodeRle(int fd, std::int64_t offset, int rle, const std::vector<Pixel>& palette,
               Picture& into);

// The reason given for a palette index outside the palette.
std::string OutsidePalette(int y, std::uint32_t index, std::size_t colours);
