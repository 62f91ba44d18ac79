// The kernels' preconditions: where assertions are on, a call that breaks one stops at its start
// instead of writing outside the rows it was given. (Every kernel set's pixels are checked against
// plain loops in kernel_sets_test.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "raster/raster.hpp"

namespace {

TEST(KernelPreconditions, BrokenOnesStopTheProgram) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in this build";
#endif
    static std::vector<Pixel> pixels(256);
    Pixel* const p = pixels.data();
    static const int rising[] = {0, 1, 1, 3};
    static const int falling[] = {0, 2, 1, 3};
    static const int negative[] = {-1, 0, 1, 2};
    static raster::Span spans[] = {{p, 4}, {p + 16, 4}};
    static const raster::Run empty_run[] = {{0, 0}};
    static const raster::SpanAt spans_at[] = {{0, 4}, {16, -1}};
    const struct {
        const char* Name;
        std::function<void()> Call;
    } cases[] = {
        {"a fill of negative width", [=] { raster::FillRect(p, 16, -1, 2, 0); }},
        {"a fill of negative height", [=] { raster::FillRect(p, 16, 4, -1, 0); }},
        {"fill rows that overlap", [=] { raster::FillRect(p, 4, 8, 2, 0); }},
        {"a column of negative length", [=] { raster::FillColumn(p, 16, -1, 0); }},
        {"a copy onto its own source row", [=] { raster::CopyRect(p + 2, 16, p, 16, 8, 2); }},
        {"an OR from source rows that overlap", [=] { raster::OrRect(p + 128, 16, p, 4, 8, 2); }},
        {"an AND of negative width", [=] { raster::AndRect(p + 128, 16, p, 16, -2, 1); }},
        {"a gather of columns that go back", [=] { raster::GatherRow(p, p + 128, 4, falling, 4); }},
        {"a gather beyond the source row", [=] { raster::GatherRow(p, p + 128, 3, rising, 4); }},
        {"a gather before the source row", [=] { raster::GatherRow(p, p + 128, 4, negative, 4); }},
        {"a span of negative length", [=] { raster::FillSpan(p, -1, 0); }},
        {"spans, one of negative length",
         [=] { spans[1].Count = -1, raster::FillSpans(spans, 2, 0); }},
        {"spans at offsets, one of negative length",
         [=] { raster::FillSpansAt(p, spans_at, 2, 0); }},
        {"a run of no pixels", [=] { raster::FillRuns(p, p + 128, empty_run, 1); }},
        {"a disc with a row of negative width",
         [=] { raster::FillDisc(p + 64, 16, negative, 2, 0, 0); }},
    };
    for (const auto& c : cases) EXPECT_DEATH(c.Call(), "") << c.Name;
    // The edges that are allowed: one row of any stride, and a source stride of 0.
    raster::FillRect(p, 0, 16, 1, 0);
    raster::CopyRect(p + 128, 16, p, 0, 16, 4);
    raster::GatherRow(p, p + 128, 4, rising, 4);
}

}  // namespace
