// The drawing self-test: every kernel set here agrees with the reference, and a kernel broken on
// purpose is found, named by the operation that uses it, and fails --self-test.
#include "measure/self_test.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "probe/self_test_state.hpp"
#include "support/temp_folder.hpp"

namespace {

// The kernels whole again when the test ends, even on a failure.
class Repairing {
public:
    Repairing() = default;
    ~Repairing() { raster::RepairKernels(); }
    Repairing(const Repairing&) = delete;
    Repairing& operator=(const Repairing&) = delete;
};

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
    ASSERT_EQ(findings.size(), sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        EXPECT_EQ(findings[k].isa, sets[k]);
        EXPECT_EQ(findings[k].operations, 9);
        std::ostringstream report;
        PrintFinding(findings[k], report);
        EXPECT_EQ(report.str(),
                  std::string(raster::IsaName(sets[k])) + ": 9 operations, 0 differences\n");
    }
    EXPECT_EQ(raster::ActiveIsa(), in_use);

    std::ostringstream report;
    EXPECT_TRUE(SelfTestPasses(raster::Isa::Baseline, &report));
    EXPECT_EQ(report.str(), "baseline: 9 operations, 0 differences\n");
    EXPECT_TRUE(SelfTestPasses(raster::BestIsa(), nullptr));
}

TEST(SelfTest, ABrokenKernelIsFoundAndNamedByItsOperations) {
    // Each kernel, broken in one set, with the operations that draw through it: the first of
    // them at least must be found, and no other may be named.
    const struct {
        raster::Kernel kernel;
        std::set<std::string> operations;
        const char* first;
    } cases[] = {
        {raster::Kernel::FillRows, {"horizontal lines", "boxes", "frame stretch"}, "boxes"},
        {raster::Kernel::FillDown, {"vertical lines"}, "vertical lines"},
        {raster::Kernel::CopyRows, {"logo block copy", "frame stretch"}, "logo block copy"},
        {raster::Kernel::OrRows, {"sprite OR"}, "sprite OR"},
        {raster::Kernel::AndRows, {"sprite AND"}, "sprite AND"},
        {raster::Kernel::Gather, {"frame stretch"}, "frame stretch"},
    };
    const std::vector<raster::Isa> sets = KernelSetsHere();
    bool best = true;  // broken in the best set and in the plain one by turns
    for (const auto& c : cases) {
        const raster::Isa broken = best ? raster::BestIsa() : raster::Isa::Baseline;
        best = !best;
        const Repairing repairing;
        raster::BreakKernelForTest(broken, c.kernel);
        const std::string name = raster::IsaName(broken);
        SCOPED_TRACE(name + " kernel " + std::to_string(static_cast<int>(c.kernel)));
        const std::vector<SelfTestFinding> findings = RunSelfTest(sets);
        ASSERT_EQ(findings.size(), sets.size());
        for (const SelfTestFinding& finding : findings) {
            if (finding.isa != broken) {
                EXPECT_TRUE(finding.differences.empty()) << raster::IsaName(finding.isa);
                continue;
            }
            bool first_found = false;
            for (const SelfTestDifference& d : finding.differences) {
                EXPECT_EQ(d.isa, broken);
                EXPECT_TRUE(c.operations.contains(d.operation)) << d.operation;
                first_found = first_found || d.operation == c.first;
                // The broken kernel flips the lowest bit of a pixel that it writes.
                EXPECT_EQ(d.got, d.expected ^ 1) << d.operation;
                EXPECT_TRUE(d.x >= 0 && d.x < d.width && d.y >= 0 && d.y < d.height);
            }
            EXPECT_TRUE(first_found) << c.first;
            std::ostringstream report;
            PrintFinding(finding, report);
            EXPECT_NE(report.str().find(name + ": " + c.first + " at "), std::string::npos)
                << report.str();
        }
    }
    raster::RepairKernels();
    EXPECT_TRUE(SelfTestPasses(raster::BestIsa(), nullptr));
}

TEST(SelfTest, TheCommandPrintsASetALineAndKeepsItsFinding) {
    const StateHome home;
    const std::string folder = home.Root() + "/mirdova";
    {
        std::ostringstream out, err;
        EXPECT_EQ(RunSelfTestCommand(out, err), 0);
        std::string lines;
        for (const raster::Isa isa : KernelSetsHere())
            lines += std::string(raster::IsaName(isa)) + ": 9 operations, 0 differences\n";
        EXPECT_EQ(out.str(), lines);
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(SelfTestState(), "passed");
    }
    {
        const Repairing repairing;
        raster::BreakKernelForTest(raster::BestIsa(), raster::Kernel::AndRows);
        std::ostringstream out, err;
        EXPECT_EQ(RunSelfTestCommand(out, err), 1);
        const std::string best = raster::IsaName(raster::BestIsa());
        // The difference's line, then the set's line with the count.
        const std::size_t at = out.str().find(best + ": sprite AND at 331x217 differs: pixel (");
        EXPECT_NE(at, std::string::npos) << out.str();
        EXPECT_NE(out.str().find(best + ": 9 operations, "), std::string::npos) << out.str();
        EXPECT_NE(err.str().find("differs from the reference"), std::string::npos) << err.str();
        EXPECT_EQ(SelfTestState(), "failed");
        EXPECT_EQ(SelfTestState(folder, SelfTestKey()), "failed");
    }
}

}  // namespace
