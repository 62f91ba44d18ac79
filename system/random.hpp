// The random generator of the measuring tests' shapes.
#pragma once

#include <cstdint>

// A fast 64-bit generator. Reseed mixes a clock reading into the state without discarding
// it, so reseeds with an unchanged clock still give new values.
class RandomGenerator {
public:
    double Unit();  // uniform in [0, 1)
    void Reseed(float clock);

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};
