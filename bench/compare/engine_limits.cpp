// The memory-rate limits of the comparison as engines: the box's rows, the copy's rows and the
// stretch's rows written by the plainest means there are, on a target made as the others' and
// timed in the same rounds, warm, on the same shapes. "memset": memset and memcpy per row (the C
// library's best); "store loop": one unaligned vector store (or load and store) after another,
// at the widest vector the CPU has. The table takes the faster of the two as an operation's
// limit. The pixels are not the operations' (memset writes bytes), only their number is.
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MIRDOVA_BENCH_X86 1
#endif

#include "bench/compare/engine.hpp"
#include "raster/surface.hpp"

namespace {

using FillRow = void (*)(Pixel* row, int n, Pixel value);
using CopyRow = void (*)(Pixel* dst, const Pixel* src, int n);

void MemsetRow(Pixel* row, int n, Pixel value) {
    std::memset(row, static_cast<int>(value & 0xFF), static_cast<std::size_t>(n) * sizeof(Pixel));
}

void MemcpyRow(Pixel* dst, const Pixel* src, int n) {
    std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(Pixel));
}

void LoopFillRow(Pixel* row, int n, Pixel value) {
    for (int i = 0; i < n; ++i) row[i] = value;
}

void LoopCopyRow(Pixel* dst, const Pixel* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i];
}

#if MIRDOVA_BENCH_X86
__attribute__((target("avx2"))) void Avx2FillRow(Pixel* row, int n, Pixel value) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), v);
    for (; i < n; ++i) row[i] = value;
}

__attribute__((target("avx2"))) void Avx2CopyRow(Pixel* dst, const Pixel* src, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    for (; i < n; ++i) dst[i] = src[i];
}

__attribute__((target("avx512f"))) void Avx512FillRow(Pixel* row, int n, Pixel value) {
    const __m512i v = _mm512_set1_epi32(static_cast<int>(value));
    int i = 0;
    for (; i + 16 <= n; i += 16) _mm512_storeu_si512(row + i, v);
    _mm512_mask_storeu_epi32(row + i, static_cast<__mmask16>((1u << (n - i)) - 1), v);
}

__attribute__((target("avx512f"))) void Avx512CopyRow(Pixel* dst, const Pixel* src, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) _mm512_storeu_si512(dst + i, _mm512_loadu_si512(src + i));
    const auto mask = static_cast<__mmask16>((1u << (n - i)) - 1);
    _mm512_mask_storeu_epi32(dst + i, mask, _mm512_maskz_loadu_epi32(mask, src + i));
}
#endif

// The widest plain loops the CPU runs.
void ChooseStoreLoops(FillRow& fill, CopyRow& copy) {
    fill = LoopFillRow;
    copy = LoopCopyRow;
#if MIRDOVA_BENCH_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        fill = Avx512FillRow;
        copy = Avx512CopyRow;
    } else if (__builtin_cpu_supports("avx2")) {
        fill = Avx2FillRow;
        copy = Avx2CopyRow;
    }
#endif
}

class LimitEngine final : public Engine {
public:
    LimitEngine(int W, int H, const Sources& sources, bool library)
        : bounds_(Rect::Sized(0, 0, W, H)),
          bits_(W, H),
          logo_(sources.logo),
          row_(static_cast<std::size_t>(W), 0x00123456u),
          name_(library ? "memset" : "store_loop") {
        if (library) {
            fill_ = MemsetRow;
            copy_ = MemcpyRow;
        } else {
            ChooseStoreLoops(fill_, copy_);
        }
    }
    const char* Name() const override { return name_; }
    bool Draws(Op op) const override {
        return op == Op::Box || op == Op::Copy || op == Op::Stretch;
    }
    bool IsLimit() const override { return true; }
    void Clear() override { bits_.Fill(colours::Black.ToPixel()); }
    std::vector<Pixel> Pixels() override { return PixelsOf(bits_); }
    void Run(Op op, const Shape* s, int count) override {
        switch (op) {
            case Op::Box:
                for (int i = 0; i < count; ++i) {
                    const Rect r = s[i].BoxArea().Intersect(bounds_);
                    for (int y = r.top; y < r.bottom; ++y)
                        fill_(bits_.Row(y) + r.left, r.Width(), s[i].pixel);
                }
                break;
            case Op::Copy:
                for (int i = 0; i < count; ++i) {
                    const Rect area = s[i].LogoArea();
                    const Rect r = area.Intersect(bounds_);
                    for (int y = r.top; y < r.bottom; ++y)
                        copy_(bits_.Row(y) + r.left,
                              &logo_[static_cast<std::size_t>(y - area.top) * LogoSize +
                                     (r.left - area.left)],
                              r.Width());
                }
                break;
            case Op::Stretch:
                // The stretch's least work: one built row copied into every row.
                for (int i = 0; i < count; ++i) {
                    row_[0] = static_cast<Pixel>(i);
                    for (int y = 0; y < bounds_.bottom; ++y)
                        copy_(bits_.Row(y), row_.data(), bounds_.right);
                }
                break;
            default:
                break;
        }
    }

private:
    Rect bounds_;
    Picture bits_;
    const std::vector<Pixel>& logo_;
    std::vector<Pixel> row_;
    const char* name_;
    FillRow fill_ = nullptr;
    CopyRow copy_ = nullptr;
};

}  // namespace

std::unique_ptr<Engine> MakeLimitEngine(int W, int H, const Sources& sources, bool library) {
    return std::make_unique<LimitEngine>(W, H, sources, library);
}
