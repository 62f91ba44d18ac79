// The drawing self-test: the drawing operations of the eight measuring tests, drawn with each
// kernel set that this processor runs and compared pixel for pixel with the reference
// rasteriser (raster/reference_raster.hpp), so that a fast path that draws wrong pictures on a
// user's machine is found before its score counts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "raster/raster.hpp"
#include "raster/surface.hpp"

// A picture that came out other than the reference's: the operation ("boxes", "points of width
// 7"), the set and the picture's size, and its first wrong pixel in row order.
struct SelfTestDifference {
    std::string Operation;
    raster::Isa Isa = raster::Isa::Baseline;
    int Width = 0;
    int Height = 0;
    int X = 0;
    int Y = 0;
    Pixel Expected = 0;
    Pixel Got = 0;
};

// What the self-test found for one kernel set: how many operations it drew, and at most one
// difference per operation and picture size.
struct SelfTestFinding {
    raster::Isa Isa = raster::Isa::Baseline;
    int Operations = 0;
    std::vector<SelfTestDifference> Differences;
};

// The kernel sets this processor runs, the plain one first.
std::vector<raster::Isa> KernelSetsHere();

// Draws every operation with each of the sets (those the processor lacks are left out) and
// compares the pictures with the reference's: a finding per set. The set in use is the same
// afterwards.
std::vector<SelfTestFinding> RunSelfTest(const std::vector<raster::Isa>& isas);
// The operations that each set draws: those of every measuring test (the sprite's two).
int SelfTestOperationCount();

// The set's line, "avx512: 9 operations, 0 differences", after a line for each difference:
// "avx512: sprite AND at 331x217 differs: pixel (12, 40) is 0x00a0b0c1, expected 0x00a0b0c0".
void PrintFinding(const SelfTestFinding& finding, std::ostream& out);

// The self-test of one set; its finding goes to report when one is given. True when every
// picture agrees.
bool SelfTestPasses(raster::Isa isa, std::ostream* report);

// --self-test: every set this processor runs, a line for each on out, the finding kept in the
// state folder (probe/self_test_state.hpp). The exit status: 0 when every picture agrees,
// else 1.
int RunSelfTestCommand(std::ostream& out, std::ostream& err);
