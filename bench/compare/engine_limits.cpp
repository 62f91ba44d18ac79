// The limits of the comparison as engines: each operation's memory traffic done by the plainest
// means there are, on the shared target, timed in the same rounds, warm, on the same shapes.
// "memset": memset and memcpy per row (the C library's best) for the rows of the horizontal
// line, the box, the copy and the stretch; "store loop": one unaligned vector store (or load
// and store) after another, at the widest vector the CPU has, for those rows and the sprite's
// OR and AND rows, and for the operations bound by cache lines rather than bytes (the column,
// the dots, the circles) one store into each cache line that the operation touches (down the
// column eight at a time by a scatter where the CPU has one; for the dots through a list of the
// lines' offsets made before the timing, so that no arithmetic is left between the stores). The
// table takes the faster of the two as an operation's limit. The pixels are not the operations'
// (memset writes bytes, a line touch one pixel a line), only the bytes and lines are.
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MIRDOVA_BENCH_X86 1
#endif

#include "bench/compare/engine.hpp"
#include "bench/compare/rect_fills.hpp"
#include "raster/surface.hpp"

namespace {

using FillRow = void (*)(Pixel* row, int n, Pixel value);
using CopyRow = void (*)(Pixel* dst, const Pixel* src, int n);
using CombineRow = void (*)(Pixel* dst, const Pixel* src, int n);
using FillColumn = void (*)(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value);

constexpr int LinePixels = 16;  // pixels in a 64-byte cache line

// One store into each cache line of the row's columns [left, right); rows start on a line.
inline void TouchLines(Pixel* row, int left, int right, Pixel value) {
    if (left >= right) return;
    row[left] = value;
    for (int x = (left / LinePixels + 1) * LinePixels; x < right; x += LinePixels) row[x] = value;
}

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

void LoopOrRow(Pixel* dst, const Pixel* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] |= src[i];
}

void LoopAndRow(Pixel* dst, const Pixel* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] &= src[i];
}

void LoopFillColumn(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    for (int i = 0; i < n; ++i) dst[i * stride] = value;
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

__attribute__((target("avx2"))) void Avx2OrRow(Pixel* dst, const Pixel* src, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        auto* d = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(
            d, _mm256_or_si256(_mm256_loadu_si256(d),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i))));
    }
    for (; i < n; ++i) dst[i] |= src[i];
}

__attribute__((target("avx2"))) void Avx2AndRow(Pixel* dst, const Pixel* src, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        auto* d = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(
            d, _mm256_and_si256(_mm256_loadu_si256(d),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i))));
    }
    for (; i < n; ++i) dst[i] &= src[i];
}

__attribute__((target("avx512f"))) void Avx512OrRow(Pixel* dst, const Pixel* src, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_si512(
            dst + i, _mm512_or_si512(_mm512_loadu_si512(dst + i), _mm512_loadu_si512(src + i)));
    const auto mask = static_cast<__mmask16>((1u << (n - i)) - 1);
    _mm512_mask_storeu_epi32(dst + i, mask,
                             _mm512_or_si512(_mm512_maskz_loadu_epi32(mask, dst + i),
                                             _mm512_maskz_loadu_epi32(mask, src + i)));
}

__attribute__((target("avx512f"))) void Avx512AndRow(Pixel* dst, const Pixel* src, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_si512(
            dst + i, _mm512_and_si512(_mm512_loadu_si512(dst + i), _mm512_loadu_si512(src + i)));
    const auto mask = static_cast<__mmask16>((1u << (n - i)) - 1);
    _mm512_mask_storeu_epi32(dst + i, mask,
                             _mm512_and_si512(_mm512_maskz_loadu_epi32(mask, dst + i),
                                              _mm512_maskz_loadu_epi32(mask, src + i)));
}

// Eight rows a step: the column's line misses handed to the memory system together.
__attribute__((target("avx512f"))) void Avx512FillColumn(Pixel* dst, std::ptrdiff_t stride, int n,
                                                         Pixel value) {
    const long long step = stride * static_cast<long long>(sizeof(Pixel));
    const __m512i offsets =
        _mm512_setr_epi64(0, step, 2 * step, 3 * step, 4 * step, 5 * step, 6 * step, 7 * step);
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm512_i64scatter_epi32(dst + i * stride, offsets, v, 1);
    for (; i < n; ++i) dst[i * stride] = value;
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

struct StoreLoops {
    FillRow Fill = LoopFillRow;
    CopyRow Copy = LoopCopyRow;
    CombineRow OrRow = LoopOrRow, AndRow = LoopAndRow;
    FillColumn Column = LoopFillColumn;
};

// The widest plain loops the CPU runs.
StoreLoops ChooseStoreLoops() {
    StoreLoops loops;
#if MIRDOVA_BENCH_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        loops = {Avx512FillRow, Avx512CopyRow, Avx512OrRow, Avx512AndRow, Avx512FillColumn};
    } else if (__builtin_cpu_supports("avx2")) {
        loops = {Avx2FillRow, Avx2CopyRow, Avx2OrRow, Avx2AndRow, LoopFillColumn};
    }
#endif
    return loops;
}

class LimitEngine final : public Engine {
public:
    LimitEngine(Picture& target, const Sources& sources, bool library)
        : bounds_(target.Bounds()),
          bits_(target),
          discs_(Discs()),
          logo_(sources.Logo),
          sprite_(sources.Sprite),
          row_(static_cast<std::size_t>(target.Width()), 0x00123456u),
          name_(library ? "memset" : "store_loop"),
          library_(library) {
        if (library) {
            loops_.Fill = MemsetRow;
            loops_.Copy = MemcpyRow;
        } else {
            loops_ = ChooseStoreLoops();
        }
    }
    const char* Name() const override { return name_; }
    bool Draws(Op op) const override {
        switch (op) {
            case Op::HLine:
            case Op::Box:
            case Op::Copy:
            case Op::Stretch:
                return true;
            default:
                return !library_;
        }
    }
    bool IsLimit() const override { return true; }
    void Clear() override { bits_.Fill(colours::Black.ToPixel()); }
    std::vector<Pixel> Pixels() override { return PixelsOf(bits_); }
    // The dots' lines as offsets from the first pixel: shape i's are lines_[first_[i] ..
    // first_[i + 1]).
    void Prepare(Op op, const std::vector<Shape>& shapes) override {
        shapes_ = shapes.data();
        first_.clear();
        lines_.clear();
        if (op != Op::Dot1 && op != Op::Dot5 && op != Op::Dot20) return;
        const Disc& disc = discs_.Dots[PenWidthOf(op)];
        for (const Shape& s : shapes) {
            first_.push_back(lines_.size());
            for (const Rect& row : disc) {
                const Rect r = Moved(row, s.X, s.Y).Intersect(bounds_);
                if (r.Empty()) continue;
                const std::ptrdiff_t at = r.Top * bits_.Stride();
                lines_.push_back(static_cast<std::uint32_t>(at + r.Left));
                for (int x = (r.Left / LinePixels + 1) * LinePixels; x < r.Right; x += LinePixels)
                    lines_.push_back(static_cast<std::uint32_t>(at + x));
            }
        }
        first_.push_back(lines_.size());
    }
    void Run(Op op, const Shape* s, int count) override {
        const FillRow fill = loops_.Fill;
        const CopyRow copy = loops_.Copy;
        switch (op) {
            case Op::HLine:
                for (int i = 0; i < count; ++i)
                    if (s[i].Y >= 0 && s[i].Y < bounds_.Bottom)
                        fill(bits_.Row(s[i].Y), bounds_.Right, s[i].Value);
                break;
            case Op::VLine:
                for (int i = 0; i < count; ++i)
                    if (s[i].X >= 0 && s[i].X < bounds_.Right)
                        loops_.Column(bits_.Row(0) + s[i].X, bits_.Stride(), bounds_.Bottom,
                                      s[i].Value);
                break;
            case Op::Dot1:
            case Op::Dot5:
            case Op::Dot20: {
                Pixel* const base = bits_.Row(0);
                const std::size_t from = first_[s - shapes_], to = first_[s - shapes_ + count];
                for (std::size_t k = from; k < to; ++k) base[lines_[k]] = s[0].Value;
                break;
            }
            case Op::Circle:
                for (int i = 0; i < count; ++i)
                    TouchDisc(discs_.Circles[s[i].Radius], s[i].X, s[i].Y, s[i].Value);
                break;
            case Op::Sprite:
            case Op::SpriteAlpha:
                for (int i = 0; i < count; ++i) {
                    CombineSprite(loops_.OrRow, SpriteHeight, s[i].SpriteArea());
                    CombineSprite(loops_.AndRow, 0, s[i].SpriteArea());
                }
                break;
            case Op::Box:
                for (int i = 0; i < count; ++i) {
                    const Rect r = s[i].BoxArea().Intersect(bounds_);
                    for (int y = r.Top; y < r.Bottom; ++y)
                        fill(bits_.Row(y) + r.Left, r.Width(), s[i].Value);
                }
                break;
            case Op::Copy:
                for (int i = 0; i < count; ++i) {
                    const Rect area = s[i].LogoArea();
                    const Rect r = area.Intersect(bounds_);
                    for (int y = r.Top; y < r.Bottom; ++y)
                        copy(bits_.Row(y) + r.Left,
                             &logo_[static_cast<std::size_t>(y - area.Top) * LogoSize +
                                    (r.Left - area.Left)],
                             r.Width());
                }
                break;
            case Op::Stretch:
                // The stretch's least work: one built row copied into every row.
                for (int i = 0; i < count; ++i) {
                    row_[0] = static_cast<Pixel>(i);
                    for (int y = 0; y < bounds_.Bottom; ++y)
                        copy(bits_.Row(y), row_.data(), bounds_.Right);
                }
                break;
        }
    }

private:
    // One store into each cache line of the disc's rows, clipped, about (x, y).
    void TouchDisc(const Disc& disc, int x, int y, Pixel value) {
        for (const Rect& row : disc) {
            const Rect r = Moved(row, x, y).Intersect(bounds_);
            if (!r.Empty()) TouchLines(bits_.Row(r.Top), r.Left, r.Right, value);
        }
    }
    // The sprite's rows from its row sourceY combined into the target's area, clipped.
    void CombineSprite(CombineRow combine, int source_y, const Rect& area) {
        const Rect r = area.Intersect(bounds_);
        for (int y = r.Top; y < r.Bottom; ++y)
            combine(bits_.Row(y) + r.Left,
                    &sprite_[static_cast<std::size_t>(y - area.Top + source_y) * SpriteWidth +
                             (r.Left - area.Left)],
                    r.Width());
    }
    Rect bounds_;
    Picture& bits_;  // the target that every engine shares
    const DiscTables& discs_;
    const std::vector<Pixel>& logo_;
    const std::vector<Pixel>& sprite_;
    const Shape* shapes_ = nullptr;
    std::vector<std::size_t> first_;
    std::vector<std::uint32_t> lines_;
    std::vector<Pixel> row_;
    const char* name_;
    bool library_;
    StoreLoops loops_;
};

}  // namespace

std::unique_ptr<Engine> MakeLimitEngine(Picture& target, const Sources& sources, bool library) {
    return std::make_unique<LimitEngine>(target, sources, library);
}
