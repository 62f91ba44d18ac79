// The drawing self-test: seeded shapes of each measuring test's operation on pictures of random
// pixels, at a few sizes and partly outside them, drawn by each kernel set and by the reference
// rasteriser, compared after every call.
#include "measure/self_test.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>

#include "app/frm_main.hpp"
#include "assets/art/art.hpp"
#include "assets/art/picture_layout.hpp"
#include "assets/pictures.hpp"
#include "base/error.hpp"
#include "measure/measuring_tests.hpp"
#include "measure/test_values.hpp"
#include "probe/self_test_state.hpp"
#include "raster/reference_raster.hpp"
#include "system/numbers.hpp"
#include "system/random.hpp"
#include "system/services.hpp"

using namespace pictures;

namespace {

// The pictures drawn on: one with room for the whole logo and sprite, one with long rows, one
// whose rows are whole vectors of every set, one a vector and a pixel wide, and a single column
// (all but one of odd width, so that the vector loops' tails are drawn too).
struct Size {
    int Width;
    int Height;
};
constexpr Size Sizes[] = {{331, 217}, {1031, 67}, {64, 48}, {17, 9}, {1, 5}};

// The pictures that the block copies and the stretch take their pixels from.
struct Sources {
    Picture Logo = LogoPicture();
    Picture Sprite = SpritePicture();
    Picture Frame = art::DrawAnimationFrame(1);
};

enum class Shape { Line, Dot, Box, Circle, Block, Stretch };

// One drawing call with all that both rasterisers need: the ends of a line or a box, the centre
// of a dot or a circle, or the target corner of a block or a stretch (x1, y1) and its size.
struct Step {
    Shape Kind = Shape::Line;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    double Width = 0, Height = 0;
    double Radius = 0;
    int PenWidth = 1;
    std::uint32_t Colour = 0;  // COLORREF: a line's, a box's or a dot's, a circle's brush
    Picture* Source = nullptr;
    double Sx = 0, Sy = 0, Swidth = 0, Sheight = 0;
    std::uint32_t Rop = SRCCOPY;
};

// What an operation's steps are drawn from: the generator, the picture's size and the sources.
struct Draw {
    RandomGenerator& Random;
    Size Extent;
    Sources& From;

    double Unit() { return Random.Unit(); }
    // A whole coordinate from -extent / 2 to 3 extent / 2: about half of them outside.
    double Spread(int extent) { return RoundToLong(Unit() * 2 * extent - extent / 2.0); }
    // A whole coordinate at which a span of the length still shows at least a pixel, or just
    // misses: from -length to extent.
    double Across(int extent, int length) {
        return RoundToLong(Unit() * (extent + length) - length);
    }
};

Step HorizontalLine(Draw& draw, int index) {
    // Every other line spans the picture as the test's do; the rest start and end anywhere.
    Step step{.Kind = Shape::Line, .Colour = ColourOf(draw.Unit())};
    step.Y1 = step.Y2 = RoundToLong(draw.Unit() * draw.Extent.Height);
    step.X2 = draw.Extent.Width;
    if (index % 2 == 1) {
        step.X1 = draw.Spread(draw.Extent.Width);
        step.X2 = draw.Spread(draw.Extent.Width);
    }
    return step;
}

Step VerticalLine(Draw& draw, int index) {
    Step step{.Kind = Shape::Line, .Colour = ColourOf(draw.Unit())};
    step.X1 = step.X2 = RoundToLong(draw.Unit() * draw.Extent.Width);
    step.Y2 = draw.Extent.Height;
    if (index % 2 == 1) {
        step.Y1 = draw.Spread(draw.Extent.Height);
        step.Y2 = draw.Spread(draw.Extent.Height);
    }
    return step;
}

// Each pen width of the points' slices in turn, a few dots of each.
constexpr int DotsPerWidth = 3;
Step Dot(Draw& draw, int index) {
    Step step{.Kind = Shape::Dot, .PenWidth = index / DotsPerWidth + 1};
    step.Colour = ColourOf(draw.Unit());
    step.X1 = draw.Across(draw.Extent.Width + step.PenWidth, step.PenWidth);
    step.Y1 = draw.Across(draw.Extent.Height + step.PenWidth, step.PenWidth);
    return step;
}

Step Box(Draw& draw, int) {
    Step step{.Kind = Shape::Box, .Colour = ColourOf(draw.Unit())};
    step.X1 = draw.Spread(draw.Extent.Width);
    step.Y1 = draw.Spread(draw.Extent.Height);
    step.X2 = draw.Spread(draw.Extent.Width);
    step.Y2 = draw.Spread(draw.Extent.Height);
    return step;
}

Step Circle(Draw& draw, int) {
    Step step{.Kind = Shape::Circle, .Colour = ColourOf(draw.Unit())};
    step.X1 = draw.Spread(draw.Extent.Width);
    step.Y1 = draw.Spread(draw.Extent.Height);
    step.Radius = RoundToLong(draw.Unit() * MaxRadius);
    return step;
}

Step Block(Draw& draw, Picture& source, int width, int height, int top, std::uint32_t rop) {
    Step step{.Kind = Shape::Block, .Source = &source, .Rop = rop};
    step.X1 = draw.Across(draw.Extent.Width, width);
    step.Y1 = draw.Across(draw.Extent.Height, height);
    step.Width = width;
    step.Height = height;
    step.Sy = top;
    return step;
}

Step Logo(Draw& draw, int) {
    return Block(draw, draw.From.Logo, LogoSize, LogoSize, 0, SRCCOPY);
}

Step SpriteOr(Draw& draw, int) {
    return Block(draw, draw.From.Sprite, SpriteWidth, SpriteHalfHeight, SpriteMaskTop, SRCPAINT);
}

Step SpriteAnd(Draw& draw, int) {
    return Block(draw, draw.From.Sprite, SpriteWidth, SpriteHalfHeight, SpriteImageTop, SRCAND);
}

Step Stretch(Draw& draw, int index) {
    // First the test's stretch over the whole picture, then rectangles partly outside it, from
    // parts of the frame that may reach beyond it. Every other one of those enlarges a column or
    // two of the frame (in the frame) to runs of a source pixel half the picture wide or more: a
    // screen many times the frame's width draws rows of such runs, which every set fills run by
    // run (RunsPayFrom) where the pictures here would otherwise always be gathered by the wider
    // sets, leaving their run fills unchecked.
    Step step{.Kind = Shape::Stretch, .Source = &draw.From.Frame};
    step.Width = draw.Extent.Width;
    step.Height = draw.Extent.Height;
    step.Swidth = FrameUsedWidth;
    step.Sheight = FrameUsedHeight;
    if (index > 0) {
        step.X1 = draw.Spread(draw.Extent.Width);
        step.Y1 = draw.Spread(draw.Extent.Height);
        step.Width = RoundToLong(draw.Unit() * 2 * draw.Extent.Width) + 1;
        step.Height = RoundToLong(draw.Unit() * 2 * draw.Extent.Height) + 1;
        step.Sx = RoundToLong(draw.Unit() * 20 - 10);
        step.Sy = RoundToLong(draw.Unit() * 20 - 10);
    }
    if (index > 0 && index % 2 == 0) {
        step.Swidth = index % 4 == 0 ? 1 : 2;
        step.Sx = RoundToLong(draw.Unit() * (FrameUsedWidth - step.Swidth));
        step.Width = draw.Extent.Width + RoundToLong(draw.Unit() * draw.Extent.Width);
    }
    return step;
}

// What the self-test draws for each measuring test: one or more operations, named in its reports.
struct Operation {
    RunState Test;
    const char* Name;
    int Steps;
    Step (*Make)(Draw& draw, int index);
};
// clang-format off
constexpr Operation Operations[] = {
    {RunState::HorizontalLines, "horizontal lines", 16,                                    HorizontalLine},
    {RunState::VerticalLines,   "vertical lines",   16,                                    VerticalLine},
    {RunState::Points,          "points",           frmMain::SlicesPerTest * DotsPerWidth, Dot},
    {RunState::Boxes,           "boxes",            16,                                    Box},
    {RunState::Circles,         "circles",          16,                                    Circle},
    {RunState::LogoBlit,        "logo block copy",  12,                                    Logo},
    {RunState::SpriteBlit,      "sprite OR",        12,                                    SpriteOr},
    {RunState::SpriteBlit,      "sprite AND",       12,                                    SpriteAnd},
    {RunState::Animation,       "frame stretch",    12,                                    Stretch},
};
// clang-format on

// Every measuring test has its operations here: a test added to the table without them would be
// measured but never checked.
static_assert(
    [] {
        for (const frmMain::MeasuringTest& test : frmMain::MeasuringTests) {
            bool checked = false;
            for (const Operation& operation : Operations)
                checked = checked || operation.Test == test.State;
            if (!checked) return false;
        }
        return true;
    }(),
    "give the new measuring test its operations in the self-test's table");

void DrawFast(Surface& surface, const Step& step) {
    switch (step.Kind) {
        case Shape::Line:
            surface.DrawLine(step.X1, step.Y1, step.X2, step.Y2, step.Colour);
            break;
        case Shape::Dot:
            surface.PenWidth = step.PenWidth;
            surface.DrawPoint(step.X1, step.Y1, step.Colour);
            break;
        case Shape::Box:
            surface.FillBox(step.X1, step.Y1, step.X2, step.Y2, step.Colour);
            break;
        case Shape::Circle:
            // Filled, with the outline in the ink that test 5 finds in force.
            surface.InkColor = frmMain::PanelLeavesBehind.InkColor;
            surface.BrushColor = step.Colour;
            surface.BrushSolid = true;
            surface.DrawCircle(step.X1, step.Y1, step.Radius);
            break;
        case Shape::Block:
            BitBlt(DeviceContext(surface), static_cast<int>(step.X1), static_cast<int>(step.Y1),
                   static_cast<int>(step.Width), static_cast<int>(step.Height), step.Source,
                   static_cast<int>(step.Sx), static_cast<int>(step.Sy), step.Rop);
            break;
        case Shape::Stretch:
            surface.StretchPicture(*step.Source, step.X1, step.Y1, step.Width, step.Height, step.Sx,
                                   step.Sy, step.Swidth, step.Sheight, SRCCOPY);
            break;
    }
}

void DrawReference(Picture& picture, const Step& step) {
    const Pixel pixel = PixelOf(step.Colour);
    switch (step.Kind) {
        case Shape::Line:
            RefLine(picture, step.X1, step.Y1, step.X2, step.Y2, pixel);
            break;
        case Shape::Dot:
            RefDot(picture, step.PenWidth, step.X1, step.Y1, pixel);
            break;
        case Shape::Box:
            RefFillBox(picture, step.X1, step.Y1, step.X2, step.Y2, pixel);
            break;
        case Shape::Circle:
            RefCircle(picture, step.X1, step.Y1, step.Radius,
                      PixelOf(frmMain::PanelLeavesBehind.InkColor), pixel, true);
            break;
        case Shape::Block:
            RefBlit(picture, static_cast<int>(step.X1), static_cast<int>(step.Y1),
                    static_cast<int>(step.Width), static_cast<int>(step.Height), *step.Source,
                    static_cast<int>(step.Sx), static_cast<int>(step.Sy), step.Rop);
            break;
        case Shape::Stretch:
            RefStretch(picture, *step.Source, step.X1, step.Y1, step.Width, step.Height, step.Sx,
                       step.Sy, step.Swidth, step.Sheight);
            break;
    }
}

// Every pixel a random colour, so that an OR or an AND that reads the target shows.
void Scribble(Picture& picture, RandomGenerator& random) {
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) picture.At(x, y) = ColourOf(random.Unit());
}

// The first pixel in row order where got differs from want (pictures of one size); false when
// none does.
bool FirstDifference(const Picture& got, const Picture& want, int& x, int& y) {
    const std::size_t row_bytes = static_cast<std::size_t>(want.Width()) * sizeof(Pixel);
    for (y = 0; y < want.Height(); ++y) {
        if (std::memcmp(got.Row(y), want.Row(y), row_bytes) == 0) continue;
        x = 0;
        while (got.At(x, y) == want.At(x, y)) ++x;
        return true;
    }
    return false;
}

// The set in use until the end of the scope, whatever happens in it.
class KeepingIsa {
public:
    KeepingIsa() : isa_(raster::ActiveIsa()) {}
    ~KeepingIsa() { raster::UseIsa(isa_); }
    KeepingIsa(const KeepingIsa&) = delete;
    KeepingIsa& operator=(const KeepingIsa&) = delete;

private:
    raster::Isa isa_;
};

std::string HexPixel(Pixel pixel) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(pixel));
    return text;
}

}  // namespace

std::vector<raster::Isa> KernelSetsHere() {
    return raster::IsasAvailable();
}

int SelfTestOperationCount() {
    return static_cast<int>(std::size(Operations));
}

std::vector<SelfTestFinding> RunSelfTest(const std::vector<raster::Isa>& isas) {
    std::vector<SelfTestFinding> findings;
    for (const raster::Isa isa : isas)
        if (raster::IsaAvailable(isa))
            findings.push_back({isa, static_cast<int>(std::size(Operations)), {}});
    const KeepingIsa keeping;
    Sources sources;
    RandomGenerator random;
    for (const Operation& operation : Operations) {
        for (const Size size : Sizes) {
            // The reference's picture and each set's, drawn in step.
            Picture want(size.Width, size.Height);
            Scribble(want, random);
            std::vector<std::unique_ptr<Surface>> drawn;
            std::vector<bool> agrees(findings.size(), true);
            for (std::size_t k = 0; k < findings.size(); ++k) {
                drawn.push_back(std::make_unique<Surface>(size.Width, size.Height));
                drawn.back()->Image() = want;
            }
            Draw draw{random, size, sources};
            for (int i = 0; i < operation.Steps; ++i) {
                const Step step = operation.Make(draw, i);
                DrawReference(want, step);
                for (std::size_t k = 0; k < findings.size(); ++k) {
                    if (!agrees[k]) continue;  // one difference an operation and size
                    raster::UseIsa(findings[k].Isa);
                    DrawFast(*drawn[k], step);
                    SelfTestDifference difference{operation.Name, findings[k].Isa, size.Width,
                                                  size.Height};
                    if (!FirstDifference(drawn[k]->Image(), want, difference.X, difference.Y))
                        continue;
                    if (step.Kind == Shape::Dot)
                        difference.Operation += " of width " + std::to_string(step.PenWidth);
                    difference.Expected = want.At(difference.X, difference.Y);
                    difference.Got = drawn[k]->Image().At(difference.X, difference.Y);
                    findings[k].Differences.push_back(difference);
                    agrees[k] = false;
                }
            }
        }
    }
    return findings;
}

void PrintFinding(const SelfTestFinding& finding, std::ostream& out) {
    const char* set = raster::IsaName(finding.Isa);
    for (const SelfTestDifference& d : finding.Differences) {
        out << set << ": " << d.Operation << " at " << d.Width << "x" << d.Height
            << " differs: pixel (" << d.X << ", " << d.Y << ") expected " << HexPixel(d.Expected)
            << ", got " << HexPixel(d.Got) << "\n";
    }
    const std::size_t count = finding.Differences.size();
    out << set << ": " << finding.Operations << " operations, " << count
        << (count == 1 ? " difference" : " differences") << "\n";
}

bool SelfTestPasses(raster::Isa isa, std::ostream* report) {
    const std::vector<SelfTestFinding> findings = RunSelfTest({isa});
    if (findings.empty()) {
        if (report != nullptr) *report << raster::IsaName(isa) << ": not run by this processor\n";
        return false;
    }
    if (report != nullptr) PrintFinding(findings.front(), *report);
    return findings.front().Differences.empty();
}

int RunSelfTestCommand(std::ostream& out, std::ostream& err) {
    std::vector<SelfTestFinding> findings;
    try {
        findings = RunSelfTest(KernelSetsHere());
    } catch (const std::exception& error) {
        PrintReport(err, std::string("the self-test cannot run: ") + error.what());
        return 1;
    }
    bool passed = !findings.empty();
    std::string passing;  // the sets that draw right
    for (const SelfTestFinding& finding : findings) {
        PrintFinding(finding, out);
        if (!finding.Differences.empty())
            passed = false;
        else
            passing += std::string(passing.empty() ? "" : ", ") + raster::IsaName(finding.Isa);
    }
    StoreSelfTestState(StateFolder(), SelfTestKey(), passed);
    if (!passed) {
        PrintReport(err,
                    "some drawing differs from the reference on this processor; " +
                        (passing.empty()
                             ? std::string("no kernel set draws right")
                             : "MIRDOVA_KERNELS can choose a set that draws right: " + passing));
    }
    return passed ? 0 : 1;
}
