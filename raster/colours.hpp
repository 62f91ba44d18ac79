// The program's colours, each named once, and the two forms in which the code passes them.
//
// Pictures hold Pixel values, 0x00RRGGBB. The drawing operations take COLORREF values, red in
// the low byte (0x00BBGGRR), or a system-colour reference: the top bit set and the index of the
// system colour in the low byte. A named colour is written as its red, green and blue and gives
// either form, so no code spells one colour twice or in the wrong byte order. PixelOf turns
// what a drawing call was given into the pixel it draws.
#pragma once

#include <cstdint>
#include <iterator>

using Pixel = std::uint32_t;

struct Rgb {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    // For the drawing operations: red in the low byte.
    constexpr std::uint32_t Colorref() const {
        return std::uint32_t{Red} | std::uint32_t{Green} << 8 | std::uint32_t{Blue} << 16;
    }
    // For a picture's pixels: 0x00RRGGBB.
    constexpr Pixel ToPixel() const {
        return std::uint32_t{Red} << 16 | std::uint32_t{Green} << 8 | std::uint32_t{Blue};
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
inline constexpr Rgb Yellow{255, 255, 0};      // the words of the normal menu items
inline constexpr Rgb Grey{192, 192, 192};      // the classic desktop's button face
inline constexpr Rgb DarkGrey{128, 128, 128};  // its shadows
inline constexpr Rgb Navy{0, 0, 128};          // its active caption
inline constexpr Rgb Teal{0, 128, 128};        // its desktop
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Blue{0, 0, 255};
inline constexpr Rgb Olive{128, 128, 0};
inline constexpr Rgb PaleYellow{255, 255, 225};  // the classic desktop's tooltips
inline constexpr Rgb SkyBlue{16, 132, 208};      // its active caption's gradient
inline constexpr Rgb LightGrey{181, 181, 181};   // its inactive caption's gradient
inline constexpr Rgb InfoBlue{32, 96, 208};      // the message box's information sign

}  // namespace colours

// The classic desktop scheme ("Windows Standard") by system-colour index.
inline constexpr Pixel SystemColours[] = {
    colours::Grey.ToPixel(),        //  0 scroll bar
    colours::Teal.ToPixel(),        //  1 desktop
    colours::Navy.ToPixel(),        //  2 active caption
    colours::DarkGrey.ToPixel(),    //  3 inactive caption
    colours::Grey.ToPixel(),        //  4 menu
    colours::White.ToPixel(),       //  5 window
    colours::Black.ToPixel(),       //  6 window frame
    colours::Black.ToPixel(),       //  7 menu text
    colours::Black.ToPixel(),       //  8 window text
    colours::White.ToPixel(),       //  9 caption text
    colours::Grey.ToPixel(),        // 10 active border
    colours::Grey.ToPixel(),        // 11 inactive border
    colours::DarkGrey.ToPixel(),    // 12 application workspace
    colours::Navy.ToPixel(),        // 13 highlight
    colours::White.ToPixel(),       // 14 highlight text
    colours::Grey.ToPixel(),        // 15 button face
    colours::DarkGrey.ToPixel(),    // 16 button shadow
    colours::DarkGrey.ToPixel(),    // 17 grey text
    colours::Black.ToPixel(),       // 18 button text
    colours::Grey.ToPixel(),        // 19 inactive caption text
    colours::White.ToPixel(),       // 20 button highlight
    colours::Black.ToPixel(),       // 21 3-D dark shadow
    colours::Grey.ToPixel(),        // 22 3-D light
    colours::Black.ToPixel(),       // 23 tooltip text
    colours::PaleYellow.ToPixel(),  // 24 tooltip background
    colours::Black.ToPixel(),       // 25 (no colour)
    colours::Navy.ToPixel(),        // 26 hot-tracked item
    colours::SkyBlue.ToPixel(),     // 27 active caption gradient
    colours::LightGrey.ToPixel(),   // 28 inactive caption gradient
    colours::Navy.ToPixel(),        // 29 menu highlight
    colours::Grey.ToPixel(),        // 30 menu bar
};

// A COLORREF or system-colour reference as the pixel it draws; a system-colour index beyond the
// table draws black. Inline: every drawing call converts its colour once.
constexpr Pixel PixelOf(std::uint32_t colour) {
    if (colour & 0x80000000u) {
        const std::uint32_t index = colour & 0xFFu;
        return index < std::size(SystemColours) ? SystemColours[index] : colours::Black.ToPixel();
    }
    // Red, green and blue are the low three bytes in reverse order: one byte swap and a shift
    // give Rgb{red, green, blue}.ToPixel(), which the compilers spell as eight operations.
    return __builtin_bswap32(colour) >> 8;
}
