// The machine a run ran on: processor, caches, memory, virtualisation, system and build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/run_record.hpp"

// A system file's text (/proc, /sys, /etc), at most limit bytes; empty when it cannot be read.
std::string ReadSystemText(const std::string& path, std::size_t limit = 1 << 20);

// The source revision the program was built from (git describe of the checkout), or "unknown"
// for a build from an archive.
const char* BuildRevision();

// Everything but the display, which the window layer adds.
MachineDescription DescribeMachine();

// The parts of it read from system files' texts.
// The processor's model name from the text of /proc/cpuinfo; empty when it names none.
std::string ProcessorModel(std::string_view cpuinfo);
// An ARM processor's name, which its /proc/cpuinfo mostly lacks: the cores of its "CPU
// implementer" and "CPU part" numbers from a table of the common ones ("ARM Cortex-A76", each
// kind once, "ARM Cortex-A76 + Cortex-A55" for a big and a little one; the numbers where the
// table does not know them), after the device tree's model where there is one ("Raspberry Pi 5
// Model B Rev 1.0 (ARM Cortex-A76)"). Never empty: "unknown ARM processor" where neither says.
std::string ArmProcessorName(std::string_view cpuinfo, std::string_view device_tree_model);
// Cores: the distinct (physical id, core id) pairs of /proc/cpuinfo; threads: its processors.
std::optional<std::int32_t> CpuinfoCores(std::string_view cpuinfo);
std::optional<std::int32_t> CpuinfoThreads(std::string_view cpuinfo);
// A cache size as sysfs writes it ("1024K", "32M").
std::optional<std::int64_t> CacheSizeBytes(std::string_view text);
// MemTotal of /proc/meminfo, in bytes.
std::optional<std::int64_t> MemoryBytes(std::string_view meminfo);
// PRETTY_NAME of /etc/os-release, unquoted.
std::optional<std::string> OsReleaseName(std::string_view os_release);
// The hypervisor of a CPUID signature ("KVMKVMKVM" -> "kvm"); the signature itself when unknown.
std::string HypervisorName(std::string_view signature);
