// The memory bandwidth and the rates of operations it gives.
#include "bench/compare/memory_rates.hpp"

#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The average area of the shapes' rectangles within the window.
template <class AreaOf>
double AverageClippedArea(const std::vector<Shape>& shapes, int W, int H, AreaOf areaOf) {
    const Rect window = Rect::Sized(0, 0, W, H);
    double total = 0;
    for (const Shape& s : shapes) {
        const Rect r = areaOf(s).Intersect(window);
        if (!r.Empty()) total += double(r.Width()) * r.Height();
    }
    return total / shapes.size();
}

}  // namespace

BandwidthMeter::BandwidthMeter(std::size_t bytes, std::size_t rowBytes)
    : a_(bytes, 1), b_(bytes, 2), row_(rowBytes, 3) {}

double BandwidthMeter::Memset(double slot) {
    return Time(slot, [this](long pass) {
        std::memset(a_.data(), static_cast<int>(pass & 0xFF), a_.size());
    });
}

double BandwidthMeter::Memcpy(double slot) {
    return Time(slot, [this](long) { std::memcpy(b_.data(), a_.data(), a_.size()); });
}

double BandwidthMeter::RowCopy(double slot) {
    return Time(slot, [this](long pass) {
        row_[0] = static_cast<unsigned char>(pass);
        for (std::size_t at = 0; at + row_.size() <= b_.size(); at += row_.size())
            std::memcpy(b_.data() + at, row_.data(), row_.size());
    });
}

template <class Pass>
double BandwidthMeter::Time(double slot, Pass pass) {
    long passes = 0;
    const auto start = Clock::now();
    auto now = start;
    do {
        pass(passes++);
        now = Clock::now();
    } while (Seconds(now - start) < slot);
    sink_ = sink_ + a_[passes % a_.size()] + b_[passes % b_.size()];
    return passes * double(a_.size()) / Seconds(now - start);
}

double AveragePixelsWritten(Op op, const std::vector<Shape>& shapes, int W, int H) {
    switch (op) {
        case Op::Box:
            return AverageClippedArea(shapes, W, H, [](const Shape& s) { return s.BoxArea(); });
        case Op::Copy:
            return AverageClippedArea(shapes, W, H, [](const Shape& s) { return s.LogoArea(); });
        case Op::Stretch:
            return double(W) * H;
        default:
            return 0;
    }
}

double MemoryRate(Op op, double pixelsWritten, const Bandwidths& bandwidths) {
    const double bytes = pixelsWritten * 4;
    switch (op) {
        case Op::Box:
            return bandwidths.memset / bytes;
        case Op::Copy:
            return bandwidths.memcpy / bytes;
        case Op::Stretch:
            return bandwidths.rowCopy / bytes;
        default:
            return 0;
    }
}
