// The built-in pictures and the window icon.
//
// How the pictures are made: the drawing code in assets/art/ draws the logo, the menu strip and
// the sprite (the logo's and the menu's letters come from the "Liberation Sans" face). The
// build runs tools/make_pictures, which draws them and writes their pixels into
// <build folder>/generated/picture_data.cpp; that source is compiled into the program, so the
// pictures cannot be missing and need no font at run time. To change a picture, change its
// drawing code and build: the generator runs again whenever it is rebuilt.
// (make_pictures OUTPUT.cpp --ppm DIR also writes them as PPM files for viewing.)
// The icon needs no font: it is drawn at run time, at whatever size is asked.
#include "assets/pictures.hpp"

#include "assets/art/art.hpp"
#include "assets/picture_data.hpp"

namespace {

Picture Decode(const EmbeddedPicture& data) {
    Picture picture(data.Width, data.Height);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.Rgb);
    for (int y = 0; y < data.Height; ++y) {
        Pixel* row = picture.Row(y);
        for (int x = 0; x < data.Width; ++x, bytes += 3)
            row[x] = Pixel(bytes[0]) << 16 | Pixel(bytes[1]) << 8 | bytes[2];
    }
    return picture;
}

}  // namespace

Picture LogoPicture() {
    return Decode(picture_data::Logo);
}
Picture MenuPicture() {
    return Decode(picture_data::Menu);
}
Picture SpritePicture() {
    return Decode(picture_data::Sprite);
}
Picture IconPicture(int size) {
    return art::DrawIcon(size);
}
