// The built-in pictures that go with the program, and the window icon.
#pragma once

#include "raster/surface.hpp"

// Their sizes and the places of their parts are those of assets/art/picture_layout.hpp.
Picture LogoPicture();    // the logo on black
Picture MenuPicture();    // the menu strip: normal items left, highlighted right
Picture SpritePicture();  // the name on white above its mask
// The window icon drawn at size x size pixels, 0xAARRGGBB with alpha 0 where transparent.
Picture IconPicture(int size);
