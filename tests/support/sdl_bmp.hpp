// SDL's own BMP decoder, which the picture loader is checked against.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/surface.hpp"

// SDL's picture of the file's bytes as 0x00RRGGBB; empty when SDL refuses the file, with its
// reason.
inline Picture DecodedBySdl(const std::vector<std::uint8_t>& bytes, std::string& reason) {
    SDL_Surface* decoded =
        SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (decoded == nullptr) {
        reason = SDL_GetError();
        return {};
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_XRGB8888, 0);
    SDL_FreeSurface(decoded);
    Picture picture(converted->w, converted->h);
    for (int y = 0; y < converted->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(converted->pixels) + y * converted->pitch);
        for (int x = 0; x < converted->w; ++x) picture.At(x, y) = row[x] & 0xFFFFFF;
    }
    SDL_FreeSurface(converted);
    return picture;
}
