// The drawing self-test: every kernel set here agrees with the reference, and a kernel broken on
// purpose is found, named by the operation that uses it, and fails --self-test.
#include "measure/self_test.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "probe/self_test_state.hpp"
#include "support/broken_kernels.hpp"
#include "support/temp_folder.hpp"

namespace {

// XDG_STATE_HOME in a folder of its own for the test's span.
class StateHome {
public:
    StateHome() {
        const char* saved = std::getenv("XDG_STATE_HOME");
        had_ = saved != nullptr;
        if (had_) old_ = saved;
        setenv("XDG_STATE_HOME", folder_.Path().c_str(), 1);
    }
    ~StateHome() {
        if (had_)
            setenv("XDG_STATE_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;
    const std::string& Root() const { return folder_.Path(); }

private:
    const TempFolder folder_{"self_test_test"};
    std::string old_;
    bool had_ = false;
};

TEST(SelfTest, EveryKernelSetHereDrawsAsTheReference) {
    const raster::Isa in_use = raster::ActiveIsa();
    const std::vector<raster::Isa> sets = KernelSetsHere();
    ASSERT_EQ(sets.front(), raster::Isa::Baseline);
    ASSERT_EQ(sets.back(), raster::BestIsa());
    const std::vector<SelfTestFinding> findings = RunSelfTest(sets);
    const std::string operations = std::to_string(SelfTestOperationCount());
    ASSERT_EQ(findings.size(), sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        EXPECT_EQ(findings[k].Isa, sets[k]);
        EXPECT_EQ(findings[k].Operations, SelfTestOperationCount());
        std::ostringstream report;
        PrintFinding(findings[k], report);
        EXPECT_EQ(report.str(), std::string(raster::IsaName(sets[k])) + ": " + operations +
                                    " operations, 0 differences\n");
    }
    EXPECT_EQ(raster::ActiveIsa(), in_use);

    std::ostringstream report;
    EXPECT_TRUE(SelfTestPasses(raster::Isa::Baseline, &report));
    EXPECT_EQ(report.str(), "baseline: " + operations + " operations, 0 differences\n");
    EXPECT_TRUE(SelfTestPasses(raster::BestIsa(), nullptr));
}

// An operation's name without the width of a dot ("points of width 7" is "points").
std::string OperationOf(const SelfTestDifference& difference) {
    return difference.Operation.substr(0, difference.Operation.find(" of width "));
}

TEST(SelfTest, ABrokenKernelIsFoundAndNamedByItsOperations) {
    // Each entry of the kernels' table, broken in the best set and in the plain one in turn, with
    // the operations that draw through it: each of them, and no other, must be found. (The plain
    // set has no permutation: its gather plans are empty, so it never calls gather_planned.)
    const struct {
        KernelEntry Entry;
        std::set<std::string> Operations;
        bool PlainSetCallsIt = true;
    } cases[] = {
        {KernelEntry::FillRows, {"horizontal lines", "boxes", "frame stretch"}},
        {KernelEntry::FillDown, {"vertical lines"}},
        {KernelEntry::CopyRows, {"logo block copy", "frame stretch"}},
        {KernelEntry::OrRows, {"sprite OR"}},
        {KernelEntry::AndRows, {"sprite AND"}},
        {KernelEntry::Gather, {"frame stretch"}},
        {KernelEntry::FillSpan, {"frame stretch"}},
        {KernelEntry::FillSpans, {"points", "circles"}},
        {KernelEntry::FillRuns, {"frame stretch"}},
        {KernelEntry::FillDisc, {"circles"}},
        {KernelEntry::FillSpansAt, {"points"}},
        {KernelEntry::GatherPlanned, {"frame stretch"}, false},
    };
    // Every entry has its case, so that none can be broken unnoticed.
    ASSERT_EQ(std::size(cases), std::size(KernelEntries));
    for (std::size_t i = 0; i < std::size(cases); ++i) ASSERT_EQ(cases[i].Entry, KernelEntries[i]);

    const std::vector<raster::Isa> sets = KernelSetsHere();
    std::vector<raster::Isa> broken_sets = {raster::BestIsa()};
    if (raster::BestIsa() != raster::Isa::Baseline) broken_sets.push_back(raster::Isa::Baseline);
    for (const auto& c : cases) {
        for (const raster::Isa broken : broken_sets) {
            const std::string name = raster::IsaName(broken);
            SCOPED_TRACE(name + " " + KernelEntryName(c.Entry));
            std::vector<SelfTestFinding> findings;
            {
                const BrokenKernel breaking(broken, c.Entry);
                findings = RunSelfTest(sets);
            }
            ASSERT_EQ(findings.size(), sets.size());
            for (const SelfTestFinding& finding : findings) {
                if (finding.Isa != broken) {
                    EXPECT_TRUE(finding.Differences.empty()) << raster::IsaName(finding.Isa);
                    continue;
                }
                std::set<std::string> found;
                for (const SelfTestDifference& d : finding.Differences) {
                    EXPECT_EQ(d.Isa, broken);
                    found.insert(OperationOf(d));
                    // The broken kernel flips the lowest bit of a pixel that it writes.
                    EXPECT_EQ(d.Got, d.Expected ^ 1) << d.Operation;
                    EXPECT_TRUE(d.X >= 0 && d.X < d.Width && d.Y >= 0 && d.Y < d.Height);
                }
                const bool calls_it = broken != raster::Isa::Baseline || c.PlainSetCallsIt;
                EXPECT_EQ(found, calls_it ? c.Operations : std::set<std::string>{});
                std::ostringstream report;
                PrintFinding(finding, report);
                for (const std::string& operation : found)
                    EXPECT_NE(report.str().find(name + ": " + operation), std::string::npos)
                        << report.str();
            }
        }
    }
    EXPECT_TRUE(SelfTestPasses(raster::BestIsa(), nullptr));
    EXPECT_TRUE(SelfTestPasses(raster::Isa::Baseline, nullptr));
}

TEST(SelfTest, TheCommandPrintsASetALineAndKeepsItsFinding) {
    const StateHome home;
    const std::string folder = home.Root() + "/mirdova";
    {
        std::ostringstream out, err;
        EXPECT_EQ(RunSelfTestCommand(out, err), 0);
        std::string lines;
        for (const raster::Isa isa : KernelSetsHere())
            lines += std::string(raster::IsaName(isa)) + ": " +
                     std::to_string(SelfTestOperationCount()) + " operations, 0 differences\n";
        EXPECT_EQ(out.str(), lines);
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(SelfTestState(), "passed");
    }
    {
        const BrokenKernel breaking(raster::BestIsa(), KernelEntry::AndRows);
        std::ostringstream out, err;
        EXPECT_EQ(RunSelfTestCommand(out, err), 1);
        const std::string best = raster::IsaName(raster::BestIsa());
        // The difference's line, then the set's line with the count.
        const std::size_t at = out.str().find(best + ": sprite AND at 331x217 differs: pixel (");
        EXPECT_NE(at, std::string::npos) << out.str();
        EXPECT_NE(out.str().find(best + ": " + std::to_string(SelfTestOperationCount()) +
                                 " operations, "),
                  std::string::npos)
            << out.str();
        EXPECT_NE(err.str().find("differs from the reference"), std::string::npos) << err.str();
        EXPECT_EQ(SelfTestState(), "failed");
        EXPECT_EQ(SelfTestState(folder, SelfTestKey()), "failed");
    }
}

}  // namespace
