// The machine's description, from the texts of its system files.
#include "probe/machine.hpp"

#include <gtest/gtest.h>

namespace {

// Cores are counted as distinct pairs of physical id and core id: processors 0 and 1 share (0, 0),
// so four processors give three cores, and text without those fields gives no count.
TEST(Machine, TheDescriptionsParts) {
    const char* cpuinfo =
        "processor\t: 0\nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 1\nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 2\nphysical id\t: 0\ncore id\t\t: 1\n\n"
        "processor\t: 3\nphysical id\t: 1\ncore id\t\t: 0\n";
    EXPECT_EQ(CpuinfoThreads(cpuinfo), 4);
    EXPECT_EQ(CpuinfoCores(cpuinfo), 3);
    EXPECT_EQ(CpuinfoCores("processor : 0\n"), std::nullopt);
    // A K suffix multiplies by 1024 and M by 1 << 20, so 1024K is 1 << 20 bytes; a plain number is
    // bytes, and a word gives nothing.
    EXPECT_EQ(CacheSizeBytes("1024K\n"), 1 << 20);
    EXPECT_EQ(CacheSizeBytes("32M"), 32 << 20);
    EXPECT_EQ(CacheSizeBytes("512"), 512);
    EXPECT_EQ(CacheSizeBytes("lots"), std::nullopt);
    EXPECT_EQ(MemoryBytes("MemTotal:       24590452 kB\nMemFree: 1 kB\n"), 24590452LL * 1024);
    // PRETTY_NAME is taken without its quotes, and NAME alone yields no name.
    EXPECT_EQ(OsReleaseName("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(OsReleaseName("NAME=x\n"), std::nullopt);
    // Known hypervisor signatures map to short lowercase names, and an unknown one comes back as
    // given.
    EXPECT_EQ(HypervisorName("KVMKVMKVM"), "kvm");
    EXPECT_EQ(HypervisorName("Microsoft Hv"), "microsoft");
    EXPECT_EQ(HypervisorName("NewVisor"), "NewVisor");
    // This machine's own description has at least its processors and memory.
    const MachineDescription here = DescribeMachine();
    EXPECT_TRUE(here.Threads.has_value());
    EXPECT_TRUE(here.MemoryBytes.has_value());
    EXPECT_TRUE(here.Compiler.has_value());
}

}  // namespace
