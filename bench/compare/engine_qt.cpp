// Qt 5's raster paint engine as an engine of the comparison: a QPainter on a QImage of 32-bit
// RGB that wraps the shared target. Lines, dots and boxes are fillRect calls (a dot and a circle
// one per row span), the copy a same-format drawImage, the sprite drawImage with the raster
// operations OR then AND (the test's own), the stretch a scaled drawImage without smoothing,
// sprite_alpha an OVER of a premultiplied picture; solid fills and copies in Source mode.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <vector>

#include "bench/compare/engine.hpp"
#include "bench/compare/rect_fills.hpp"
#include "raster/surface.hpp"

namespace {

// Qt's RGB32 keeps 0xFF in the byte above red.
constexpr Pixel Opaque = 0xFF000000u;

QRect ToQt(const Rect& r) {
    return {r.Left, r.Top, r.Width(), r.Height()};
}

class QtEngine final : public Engine {
public:
    QtEngine(Picture& target, const Sources& sources)
        : bounds_(target.Bounds()),
          bits_(target),
          discs_(Discs()),
          target_(reinterpret_cast<uchar*>(target.Row(0)), target.Width(), target.Height(),
                  static_cast<int>(target.Stride() * sizeof(Pixel)), QImage::Format_RGB32),
          logo_(Opaque32(sources.Logo, LogoSize, LogoSize)),
          sprite_(Opaque32(sources.Sprite, SpriteWidth, 2 * SpriteHeight)),
          frame_(Opaque32(sources.Frame, FrameWidth, FrameHeight)),
          sprite_alpha_(reinterpret_cast<const uchar*>(sources.SpriteAlpha.data()), SpriteWidth,
                        SpriteHeight, SpriteWidth * static_cast<int>(sizeof(Pixel)),
                        QImage::Format_ARGB32_Premultiplied) {
        painter_.begin(&target_);
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
    }
    ~QtEngine() override { painter_.end(); }
    QtEngine(const QtEngine&) = delete;
    QtEngine& operator=(const QtEngine&) = delete;

    const char* Name() const override { return "qt5"; }
    bool HasRasterOps() const override { return true; }
    void Clear() override { bits_.Fill(colours::Black.ToPixel()); }
    std::vector<Pixel> Pixels() override { return PixelsOf(bits_); }
    void Run(Op op, const Shape* s, int count) override {
        const auto fill = [this](const Rect& r, Pixel pixel) {
            painter_.fillRect(ToQt(r), QColor::fromRgb(Opaque | pixel));
        };
        const auto fill_disc = [&fill](const Disc& disc, int x, int y, Pixel pixel) {
            for (const Rect& row : disc) fill(Moved(row, x, y), pixel);
        };
        if (DrawSolidAsRects(op, s, count, bounds_, discs_, fill, fill_disc)) return;
        switch (op) {
            case Op::Copy:
                for (int i = 0; i < count; ++i) painter_.drawImage(QPoint(s[i].X, s[i].Y), logo_);
                break;
            case Op::Sprite: {
                const QRect mask(0, SpriteHeight, SpriteWidth, SpriteHeight);
                const QRect image(0, 0, SpriteWidth, SpriteHeight);
                for (int i = 0; i < count; ++i) {
                    painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
                    painter_.drawImage(QPoint(s[i].X, s[i].Y), sprite_, mask);
                    painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                    painter_.drawImage(QPoint(s[i].X, s[i].Y), sprite_, image);
                }
                painter_.setCompositionMode(QPainter::CompositionMode_Source);
                break;
            }
            case Op::SpriteAlpha:
                painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
                for (int i = 0; i < count; ++i)
                    painter_.drawImage(QPoint(s[i].X, s[i].Y), sprite_alpha_);
                painter_.setCompositionMode(QPainter::CompositionMode_Source);
                break;
            case Op::Stretch:
                for (int i = 0; i < count; ++i)
                    painter_.drawImage(ToQt(bounds_), frame_, QRect(0, 0, FrameWidth, FrameHeight));
                break;
            default:
                break;  // drawn as rectangles above
        }
    }

private:
    // A copy of a source in Qt's RGB32 (the byte above red set), owning its pixels.
    static QImage Opaque32(const std::vector<Pixel>& pixels, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<Pixel*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = Opaque | pixels[static_cast<std::size_t>(y) * w + x];
        }
        return image;
    }
    Rect bounds_;
    Picture& bits_;  // the target that every engine shares
    const DiscTables& discs_;
    QImage target_;
    QImage logo_, sprite_, frame_;
    QImage sprite_alpha_;  // wraps the sources' pixels
    QPainter painter_;
};

}  // namespace

std::unique_ptr<Engine> MakeQtEngine(Picture& target, const Sources& sources) {
    return std::make_unique<QtEngine>(target, sources);
}
