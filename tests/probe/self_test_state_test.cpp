// The self-test's findings in the state folder: what a finding is kept under, and what is read
// back.
#include "probe/self_test_state.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "support/temp_folder.hpp"

namespace {

TEST(SelfTestState, TheKeyNamesVersionProcessorAndSetsAsOneIniKey) {
    const std::string key = SelfTestKey("Brand=X [v2]\tCPU");
    EXPECT_EQ(key.rfind("0.0.1 Brand X  v2  CPU (baseline", 0), 0u) << key;
    EXPECT_EQ(key.back(), ')');
    EXPECT_EQ(SelfTestKey("").rfind("0.0.1 unknown processor (", 0), 0u);
}

TEST(SelfTestState, AFindingIsReadBackUnderItsKeyOnly) {
    const TempFolder temp("self_test_state_test");
    const std::string folder = temp.Path("mirdova");
    const std::string key = SelfTestKey("Some CPU");
    EXPECT_EQ(SelfTestState(folder, key), "not run");  // no folder yet
    EXPECT_EQ(SelfTestState(std::nullopt, key), "not run");

    ASSERT_TRUE(StoreSelfTestState(folder, key, true));
    EXPECT_EQ(SelfTestState(folder, key), "passed");
    EXPECT_EQ(SelfTestState(folder, SelfTestKey("Other CPU")), "not run");
    ASSERT_TRUE(StoreSelfTestState(folder, SelfTestKey("Other CPU"), false));
    EXPECT_EQ(SelfTestState(folder, key), "passed");
    EXPECT_EQ(SelfTestState(folder, SelfTestKey("Other CPU")), "failed");
    ASSERT_TRUE(StoreSelfTestState(folder, key, false));
    EXPECT_EQ(SelfTestState(folder, key), "failed");

    // A value written by something else is no finding; a file that cannot be read keeps none.
    std::ofstream(folder + "/" + SelfTestFileName) << "[self-test]\n" << key << "=maybe\n";
    EXPECT_EQ(SelfTestState(folder, key), "not run");
    const std::string blocked = temp.Path("blocked");
    ASSERT_TRUE(std::ofstream(blocked).good());  // a file where the folder should be
    EXPECT_EQ(SelfTestState(blocked, key), "not run");
    EXPECT_FALSE(StoreSelfTestState(blocked, key, true));
}

// A findings file that cannot be taken is reported as the self-test's file, with the reason;
// nothing in the report speaks of settings.
TEST(SelfTestState, AFindingsFileThatCannotBeTakenIsReportedAsTheSelfTestsFile) {
    const TempFolder temp("self_test_state_test");
    const std::string folder = temp.Path("mirdova");
    const std::string path = folder + "/" + SelfTestFileName;
    const std::string key = SelfTestKey("Some CPU");
    const struct {
        const char* Name;
        std::function<void()> Make;  // the file at path
        const char* Reason;
    } cases[] = {
        {"2 MB", [&] { ASSERT_EQ(truncate(path.c_str(), 2000000), 0); },
         "cannot read the old file: it has 2000000 bytes, more than the 1048576 (1 MiB) that a "
         "file of the self-test's findings may have; delete it or take out what does not belong "
         "in it"},
        {"a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         "cannot read the old file: is a directory"},
        {"read-only", [&] { ASSERT_EQ(chmod(path.c_str(), 0444), 0); },
         "the file may not be written (mode 0444)"},
    };
    for (const auto& c : cases) {
        std::system(("rm -rf '" + folder + "' && mkdir '" + folder + "'").c_str());
        if (std::string(c.Name) != "a folder") std::ofstream(path) << "[self-test]\n";
        c.Make();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(StoreSelfTestState(folder, key, true)) << c.Name;
        const std::string report = testing::internal::GetCapturedStderr();
        // (A user other than root also hears why the file may not be written.)
        const std::string expected =
            "mirdova: cannot store the self-test's finding in \"" + path + "\": " + c.Reason;
        EXPECT_EQ(report.rfind(expected, 0), 0u) << c.Name << ": " << report;
        EXPECT_EQ(report.find("setting"), std::string::npos) << c.Name;
        EXPECT_EQ(SelfTestState(folder, key), "not run") << c.Name;
    }
}

}  // namespace
