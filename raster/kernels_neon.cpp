// The NEON kernel set: four pixels a vector, for 64-bit ARM, where every processor has the unit
// (so the set is always available there). Elsewhere the row is named and never available.
#include <cstdint>

#include "raster/kernel_loops.hpp"
#include "raster/kernel_set.hpp"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace raster {
namespace {
namespace neon {

struct Vector : NarrowRowsByLoops {
    using Type = uint32x4_t;
    static constexpr int Width = 4;  // pixels
    // Vectors a step between a row's ends: a cache line.
    static constexpr int FillVectorsPerStep = 4;
    static constexpr int CombineVectorsPerStep = 4;

    MIRDOVA_INLINE static Type Set1(Pixel value) { return vdupq_n_u32(value); }
    MIRDOVA_INLINE static Type Set1(int value) { return vdupq_n_u32(static_cast<uint32_t>(value)); }
    MIRDOVA_INLINE static Type Load(const Pixel* p) { return vld1q_u32(p); }
    MIRDOVA_INLINE static Type Load(const int* p) { return vreinterpretq_u32_s32(vld1q_s32(p)); }
    // NEON's loads and stores take any address; an aligned one only never splits a cache line.
    MIRDOVA_INLINE static Type LoadAligned(const Pixel* p) { return vld1q_u32(p); }
    // The first n pixels from p (0 < n <= Width); nothing beyond them is read.
    MIRDOVA_INLINE static Type LoadFirst(const Pixel* p, int n) {
        Type v = vdupq_n_u32(0);
        v = vld1q_lane_u32(p, v, 0);
        if (n > 1) v = vld1q_lane_u32(p + 1, v, 1);
        if (n > 2) v = vld1q_lane_u32(p + 2, v, 2);
        if (n > 3) v = vld1q_lane_u32(p + 3, v, 3);
        return v;
    }
    MIRDOVA_INLINE static void Store(Pixel* p, Type v) { vst1q_u32(p, v); }
    MIRDOVA_INLINE static void StoreAligned(Pixel* p, Type v) { vst1q_u32(p, v); }
    MIRDOVA_INLINE static Type Or(Type a, Type b) { return vorrq_u32(a, b); }
    MIRDOVA_INLINE static Type And(Type a, Type b) { return vandq_u32(a, b); }
    MIRDOVA_INLINE static Type Sub(Type a, Type b) { return vsubq_u32(a, b); }
    // Lane i of the result is lane index[i] of v (0 <= index[i] < Width): a byte table lookup
    // whose byte indices are 4 * index[i] + 0, 1, 2, 3, the bytes of that lane.
    MIRDOVA_INLINE static Type Permute(Type v, Type index) {
        const Type bytes = vmlaq_n_u32(vdupq_n_u32(0x03020100u), index, 0x04040404u);
        return vreinterpretq_u32_u8(
            vqtbl1q_u8(vreinterpretq_u8_u32(v), vreinterpretq_u8_u32(bytes)));
    }
    // A span shorter than a vector (0 <= n < Width): two halves of one, overlapping.
    MIRDOVA_INLINE static void FillShort(Pixel* p, int n, Type v, Pixel value) {
        if (n >= 2) {
            const uint32x2_t half = vget_low_u32(v);
            vst1_u32(p, half);
            vst1_u32(p + n - 2, half);
        } else if (n == 1) {
            *p = value;
        }
    }
};

#include "raster/kernels_gather.inc"
#include "raster/kernels_rows.inc"

}  // namespace neon

bool Available() {
    return true;
}

}  // namespace

// glibc's memcpy already picks its best version for the copy, and a column is a pixel a row.
constinit const KernelSet NeonSet = {
    "neon",
    neon::Vector::Width,
    32,  // the gather permutes whole vectors, as AVX2's does (not yet measured on ARM hardware)
    1,   // one vector a permutation
    Available,
    {neon::FillRows, baseline::FillDown, baseline::CopyRows, neon::OrRows, neon::AndRows,
     neon::Gather, neon::FillSpan, neon::FillSpans, neon::FillRuns, neon::FillDisc,
     neon::FillSpansAt, neon::GatherPlanned}};

}  // namespace raster
#else
namespace raster {
constinit const KernelSet NeonSet = UnbuiltSet("neon", 4);
}  // namespace raster
#endif
