// The random generator of the measuring tests' shapes: splitmix64.
#include "system/random.hpp"

#include <bit>
#include <cstdint>

namespace {

// The finaliser of splitmix64: a bijection of 64-bit words whose every output bit depends on
// every input bit.
std::uint64_t Mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// splitmix64: a Weyl sequence through the finaliser.
double RandomGenerator::Unit() {
    state_ += 0x9E3779B97F4A7C15ull;
    return static_cast<double>(Mix64(state_) >> 11) * 0x1.0p-53;
}

// The clock's bits are folded into the state, which is then mixed: an unchanged clock still
// moves the generator on, and two different clocks lead to unrelated sequences.
void RandomGenerator::Reseed(float clock) {
    const std::uint64_t bits = std::bit_cast<std::uint32_t>(clock);
    state_ = Mix64(state_ ^ (bits * 0xD6E8FEB86659FD93ull));
}
