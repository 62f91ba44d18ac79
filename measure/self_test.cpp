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
    int width;
    int height;
};
constexpr Size Sizes[] = {{331, 217}, {1031, 67}, {64, 48}, {17, 9}, {1, 5}};

// The pictures that the block copies and the stretch take their pixels from.
struct Sources {
    Picture logo = LogoPicture();
    Picture sprite = SpritePicture();
    Picture frame = art::DrawAnimationFrame(1);
};

enum class Shape { Line, Dot, Box, Circle, Block, Stretch };

// One drawing call with all that both rasterisers need: the ends of a line or a box, the centre
// of a dot or a circle, or the target corner of a block or a stretch (x1, y1) and its size.
struct Step {
    Shape shape = Shape::Line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0, height = 0;
    double radius = 0;
    int penWidth = 1;
    std::uint32_t colour = 0;  // COLORREF: a line's, a box's or a dot's, a circle's brush
    Picture* source = nullptr;
    double sx = 0, sy = 0, swidth = 0, sheight = 0;
    std::uint32_t rop = SRCCOPY;
};

// What an operation's steps are drawn from: the generator, the picture's size and the sources.
struct Draw {
    RandomGenerator& random;
    Size size;
    Sources& sources;

    double Unit() { return random.Unit(); }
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
    Step step{.shape = Shape::Line, .colour = ColourOf(draw.Unit())};
    step.y1 = step.y2 = RoundToLong(draw.Unit() * draw.size.height);
    step.x2 = draw.size.width;
    if (index % 2 == 1) {
        step.x1 = draw.Spread(draw.size.width);
        step.x2 = draw.Spread(draw.size.width);
    }
    return step;
}

Step VerticalLine(Draw& draw, int index) {
    Step step{.shape = Shape::Line, .colour = ColourOf(draw.Unit())};
    step.x1 = step.x2 = RoundToLong(draw.Unit() * draw.size.width);
    step.y2 = draw.size.height;
    if (index % 2 == 1) {
        step.y1 = draw.Spread(draw.size.height);
        step.y2 = draw.Spread(draw.size.height);
    }
    return step;
}

// Each pen width of the points' slices in turn, a few dots of each.
constexpr int DotsPerWidth = 3;
Step Dot(Draw& draw, int index) {
    Step step{.shape = Shape::Dot, .penWidth = index / DotsPerWidth + 1};
    step.colour = ColourOf(draw.Unit());
    step.x1 = draw.Across(draw.size.width + step.penWidth, step.penWidth);
    step.y1 = draw.Across(draw.size.height + step.penWidth, step.penWidth);
    return step;
}

Step Box(Draw& draw, int) {
    Step step{.shape = Shape::Box, .colour = ColourOf(draw.Unit())};
    step.x1 = draw.Spread(draw.size.width);
    step.y1 = draw.Spread(draw.size.height);
    step.x2 = draw.Spread(draw.size.width);
    step.y2 = draw.Spread(draw.size.height);
    return step;
}

Step Circle(Draw& draw, int) {
    Step step{.shape = Shape::Circle, .colour = ColourOf(draw.Unit())};
    step.x1 = draw.Spread(draw.size.width);
    step.y1 = draw.Spread(draw.size.height);
    step.radius = RoundToLong(draw.Unit() * MaxRadius);
    return step;
}

Step Block(Draw& draw, Picture& source, int width, int height, int top, std::uint32_t rop) {
    Step step{.shape = Shape::Block, .source = &source, .rop = rop};
    step.x1 = draw.Across(draw.size.width, width);
    step.y1 = draw.Across(draw.size.height, height);
    step.width = width;
    step.height = height;
    step.sy = top;
    return step;
}

Step Logo(Draw& draw, int) {
    return Block(draw, draw.sources.logo, LogoSize, LogoSize, 0, SRCCOPY);
}

Step SpriteOr(Draw& draw, int) {
    return Block(draw, draw.sources.sprite, SpriteWidth, SpriteHalfHeight, SpriteMaskTop, SRCPAINT);
}

Step SpriteAnd(Draw& draw, int) {
    return Block(draw, draw.sources.sprite, SpriteWidth, SpriteHalfHeight, SpriteImageTop, SRCAND);
}

Step Stretch(Draw& draw, int index) {
    // First the test's stretch over the whole picture, then rectangles partly outside it, from
    // parts of the frame that may reach beyond it. Every other one of those enlarges a column or
    // two of the frame (in the frame) to runs of a source pixel half the picture wide or more: a
    // screen many times the frame's width draws rows of such runs, which every set fills run by
    // run (RunsPayFrom) where the pictures here would otherwise always be gathered by the wider
    // sets, leaving their run fills unchecked.
    Step step{.shape = Shape::Stretch, .source = &draw.sources.frame};
    step.width = draw.size.width;
    step.height = draw.size.height;
    step.swidth = FrameUsedWidth;
    step.sheight = FrameUsedHeight;
    if (index > 0) {
        step.x1 = draw.Spread(draw.size.width);
        step.y1 = draw.Spread(draw.size.height);
        step.width = RoundToLong(draw.Unit() * 2 * draw.size.width) + 1;
        step.height = RoundToLong(draw.Unit() * 2 * draw.size.height) + 1;
        step.sx = RoundToLong(draw.Unit() * 20 - 10);
        step.sy = RoundToLong(draw.Unit() * 20 - 10);
    }
    if (index > 0 && index % 2 == 0) {
        step.swidth = index % 4 == 0 ? 1 : 2;
        step.sx = RoundToLong(draw.Unit() * (FrameUsedWidth - step.swidth));
        step.width = draw.size.width + RoundToLong(draw.Unit() * draw.size.width);
    }
    return step;
}

// What the self-test draws for each measuring test: one or more operations, named in its reports.
struct Operation {
    RunState test;
    const char* name;
    int steps;
    Step (*make)(Draw& draw, int index);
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
                checked = checked || operation.test == test.State;
            if (!checked) return false;
        }
        return true;
    }(),
    "give the new measuring test its operations in the self-test's table");

void DrawFast(Surface& surface, const Step& step) {
    switch (step.shape) {
        case Shape::Line:
            surface.DrawLine(step.x1, step.y1, step.x2, step.y2, step.colour);
            break;
        case Shape::Dot:
            surface.PenWidth = step.penWidth;
            surface.DrawPoint(step.x1, step.y1, step.colour);
            break;
        case Shape::Box:
            surface.FillBox(step.x1, step.y1, step.x2, step.y2, step.colour);
            break;
        case Shape::Circle:
            // Filled, with the outline in the ink that test 5 finds in force.
            surface.InkColor = frmMain::PanelLeavesBehind.InkColor;
            surface.BrushColor = step.colour;
            surface.BrushSolid = true;
            surface.DrawCircle(step.x1, step.y1, step.radius);
            break;
        case Shape::Block:
            BitBlt(DeviceContext(surface), static_cast<int>(step.x1), static_cast<int>(step.y1),
                   static_cast<int>(step.width), static_cast<int>(step.height), step.source,
                   static_cast<int>(step.sx), static_cast<int>(step.sy), step.rop);
            break;
        case Shape::Stretch:
            surface.StretchPicture(*step.source, step.x1, step.y1, step.width, step.height, step.sx,
                                   step.sy, step.swidth, step.sheight, SRCCOPY);
            break;
    }
}

void DrawReference(Picture& picture, const Step& step) {
    const Pixel pixel = PixelOf(step.colour);
    switch (step.shape) {
        case Shape::Line:
            RefLine(picture, step.x1, step.y1, step.x2, step.y2, pixel);
            break;
        case Shape::Dot:
            RefDot(picture, step.penWidth, step.x1, step.y1, pixel);
            break;
        case Shape::Box:
            RefFillBox(picture, step.x1, step.y1, step.x2, step.y2, pixel);
            break;
        case Shape::Circle:
            RefCircle(picture, step.x1, step.y1, step.radius,
                      PixelOf(frmMain::PanelLeavesBehind.InkColor), pixel, true);
            break;
        case Shape::Block:
            RefBlit(picture, static_cast<int>(step.x1), static_cast<int>(step.y1),
                    static_cast<int>(step.width), static_cast<int>(step.height), *step.source,
                    static_cast<int>(step.sx), static_cast<int>(step.sy), step.rop);
            break;
        case Shape::Stretch:
            RefStretch(picture, *step.source, step.x1, step.y1, step.width, step.height, step.sx,
                       step.sy, step.swidth, step.sheight);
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
            Picture want(size.width, size.height);
            Scribble(want, random);
            std::vector<std::unique_ptr<Surface>> drawn;
            std::vector<bool> agrees(findings.size(), true);
            for (std::size_t k = 0; k < findings.size(); ++k) {
                drawn.push_back(std::make_unique<Surface>(size.width, size.height));
                drawn.back()->Image() = want;
            }
            Draw draw{random, size, sources};
            for (int i = 0; i < operation.steps; ++i) {
                const Step step = operation.make(draw, i);
                DrawReference(want, step);
                for (std::size_t k = 0; k < findings.size(); ++k) {
                    if (!agrees[k]) continue;  // one difference an operation and size
                    raster::UseIsa(findings[k].isa);
                    DrawFast(*drawn[k], step);
                    SelfTestDifference difference{operation.name, findings[k].isa, size.width,
                                                  size.height};
                    if (!FirstDifference(drawn[k]->Image(), want, difference.x, difference.y))
                        continue;
                    if (step.shape == Shape::Dot)
                        difference.operation += " of width " + std::to_string(step.penWidth);
                    difference.expected = want.At(difference.x, difference.y);
                    difference.got = drawn[k]->Image().At(difference.x, difference.y);
                    findings[k].differences.push_back(difference);
                    agrees[k] = false;
                }
            }
        }
    }
    return findings;
}

void PrintFinding(const SelfTestFinding& finding, std::ostream& out) {
    const char* set = raster::IsaName(finding.isa);
    for (const SelfTestDifference& d : finding.differences) {
        out << set << ": " << d.operation << " at " << d.width << "x" << d.height
            << " differs: pixel (" << d.x << ", " << d.y << ") expected " << HexPixel(d.expected)
            << ", got " << HexPixel(d.got) << "\n";
    }
    const std::size_t count = finding.differences.size();
    out << set << ": " << finding.operations << " operations, " << count
        << (count == 1 ? " difference" : " differences") << "\n";
}

bool SelfTestPasses(raster::Isa isa, std::ostream* report) {
    const std::vector<SelfTestFinding> findings = RunSelfTest({isa});
    if (findings.empty()) {
        if (report != nullptr) *report << raster::IsaName(isa) << ": not run by this processor\n";
        return false;
    }
    if (report != nullptr) PrintFinding(findings.front(), *report);
    return findings.front().differences.empty();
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
        if (!finding.differences.empty())
            passed = false;
        else
            passing += std::string(passing.empty() ? "" : ", ") + raster::IsaName(finding.isa);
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
