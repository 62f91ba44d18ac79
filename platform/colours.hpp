// The program's colours, each named once, and the two forms in which the code passes them.
//
// Pictures hold Pixel values, 0x00RRGGBB. The drawing operations take COLORREF values, red in
// the low byte (0x00BBGGRR), or a system-colour reference: the top bit set and the index of the
// system colour in the low byte. A named colour is written as its red, green and blue and gives
// either form, so no code spells one colour twice or in the wrong byte order.
#pragma once

#include <cstdint>

using Pixel = std::uint32_t;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // For the drawing operations: red in the low byte.
    constexpr std::uint32_t Colorref() const {
        return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16;
    }
    // For a picture's pixels: 0x00RRGGBB.
    constexpr Pixel ToPixel() const {
        return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | std::uint32_t{blue};
    }
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// System colours: the top bit set, the system-colour index in the low byte.
constexpr std::uint32_t COLOR_ACTIVECAPTION = 0x80000002;
constexpr std::uint32_t COLOR_BTNFACE = 0x8000000F;
constexpr std::uint32_t COLOR_BTNSHADOW = 0x80000010;

namespace colours {

inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb White{255, 255, 255};
inline constexpr Rgb Yellow{255, 255, 0};   // the words of the normal menu items
inline constexpr Rgb Grey{192, 192, 192};   // the classic desktop's button face
inline constexpr Rgb DarkGrey{128, 128, 128};  // its shadows
inline constexpr Rgb Navy{0, 0, 128};       // its active caption
inline constexpr Rgb Teal{0, 128, 128};     // its desktop
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Blue{0, 0, 255};
inline constexpr Rgb Olive{128, 128, 0};

}  // namespace colours
