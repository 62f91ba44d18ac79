// The built-in pictures' pixels, as the build's picture generator (tools/make_pictures) wrote
// them into a generated source of the build folder.
#pragma once

struct EmbeddedPicture {
    int Width;
    int Height;
    const char* Rgb;  // width * height pixels, row by row, 3 bytes each: red, green, blue
};

namespace picture_data {
extern const EmbeddedPicture Logo;
extern const EmbeddedPicture Menu;
extern const EmbeddedPicture Sprite;
}  // namespace picture_data
