// The built-in pictures that go with the program, and the window icon.
#pragma once

#include "platform/surface.hpp"

Picture LogoPicture();    // 200 x 200, the logo on black
Picture MenuPicture();    // 400 x 120, the menu strip: normal items left, highlighted right
Picture SpritePicture();  // 200 x 80, the name on white above its mask
// The window icon drawn at size x size pixels, 0xAARRGGBB with alpha 0 where transparent.
Picture IconPicture(int size);
