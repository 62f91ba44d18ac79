// How the measuring tests turn a random value into a colour and a circle's radius; the
// self-test draws with the same.
#pragma once

#include <cstdint>

#include "system/numbers.hpp"
#include "system/services.hpp"

inline constexpr double ColourScale = 16777215.0;  // r x this, rounded: black to white
inline constexpr double MaxRadius = 100.0;         // r x this, rounded: the circles' radius

// The drawing colour of a random value.
inline std::uint32_t ColourOf(double r) {
    return static_cast<std::uint32_t>(RoundToLong(r * ColourScale));
}
