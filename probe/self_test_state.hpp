// What the drawing self-test last found on this machine, kept in the program's state folder, so
// that a run can note it in its record without drawing the self-test again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/program.hpp"

// The file in the state folder that keeps the findings, one per key.
inline constexpr const char* SelfTestFileName = "self_test.ini";

// What a finding is kept under: the program's version, the processor's model and the kernel
// sets that it runs, "0.0.1 AMD EPYC (baseline avx2 avx512)". A finding holds only for the
// program and the processor that made it.
std::string SelfTestKey(std::string_view processor);
// This program's on this machine (the model from /proc/cpuinfo).
std::string SelfTestKey();

// "passed" or "failed" as the last self-test under the key found, "not run" when none is kept
// (or the folder or the file cannot be read).
std::string SelfTestState(const std::optional<std::string>& folder, const std::string& key);
// This program's on this machine, from the state folder.
std::string SelfTestState();

// Keeps the finding under the key, replacing the one before; the folder is made when missing.
// False, with the reason on standard error, when it cannot be stored.
bool StoreSelfTestState(const std::optional<std::string>& folder, const std::string& key,
                        bool passed);
