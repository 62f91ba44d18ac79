// The machine a run ran on, from CPUID, /proc, /sys and /etc/os-release.
#include "record/machine.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#ifndef MIRDOVA_BUILD_TYPE
// Used as the recorded build type when the build defines no MIRDOVA_BUILD_TYPE.
#define MIRDOVA_BUILD_TYPE "unknown"
#endif

// Reads at most limit bytes and cuts the text to what gcount says was read, so a short file gives
// just its bytes. A missing or unreadable file gives an empty text, which every caller here takes
// as "not known".
std::string ReadSystemText(const std::string& path, std::size_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::string text(limit, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

namespace {

// The cast to unsigned char keeps isspace defined for bytes above 127.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

// The value of each "name : value" line of a cpuinfo-like text whose name is the one given.
template <class Visit>
void ForEachValue(std::string_view text, std::string_view name, Visit visit) {
    // Each line runs to the next '\n'; the last one, without '\n', ends at the text's end through
    // the min with npos. Lines without a colon are skipped. Both sides of the colon are trimmed,
    // so "model name\t: X" matches the name "model name" and visits "X".
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (Trimmed(line.substr(0, colon)) == name) visit(Trimmed(line.substr(colon + 1)));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The processor's brand string, CPUID leaves 0x80000002 to 0x80000004.
std::optional<std::string> BrandString() {
    // Asked with 0x80000000, this gives the highest extended leaf; below 0x80000004 the three
    // brand leaves are absent.
    unsigned top = __get_cpuid_max(0x80000000u, nullptr);
    if (top < 0x80000004u) return std::nullopt;
    // Three leaves of 16 bytes fill 48 bytes; the 49th stays zero and ends the string.
    char brand[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        unsigned regs[4] = {};
        __get_cpuid(0x80000002u + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
        // The registers are copied in EAX, EBX, ECX, EDX order, one leaf after another.
        std::memcpy(brand + 16 * leaf, regs, sizeof regs);
    }
    // The array is read up to its first NUL, and its leading spaces are dropped. An empty brand
    // gives nullopt, so DescribeMachine falls back to /proc/cpuinfo.
    std::string text = Trimmed(brand);
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> Hypervisor() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Without leaf 1 the answer is unknown (nullopt). With ECX bit 31 clear it is "none", so a
    // bare machine is told apart from an unknown one.
    if (!__get_cpuid(1, &a, &b, &c, &d)) return std::nullopt;
    if ((c & (1u << 31)) == 0) return "none";
    __cpuid(0x40000000u, a, b, c, d);
    // The 12-byte signature of leaf 0x40000000 comes from EBX, ECX and EDX in that order; the 13th
    // byte ends it for HypervisorName.
    char signature[13] = {};
    std::memcpy(signature, &b, 4);
    std::memcpy(signature + 4, &c, 4);
    std::memcpy(signature + 8, &d, 4);
    return HypervisorName(signature);
}
#else
std::optional<std::string> BrandString() {
    return std::nullopt;
}
std::optional<std::string> Hypervisor() {
    // Without CPUID, the sysfs type file is the only source; a missing or blank file gives
    // nullopt.
    const std::string type = Trimmed(ReadSystemText("/sys/hypervisor/type", 64));
    if (type.empty()) return std::nullopt;
    return type;
}
#endif

// The size of the first processor's cache of the level, from sysfs.
std::optional<std::int64_t> CacheOfLevel(int level) {
    // Walks cpu0's cache entries index0 to index7 and stops at the first without a level file.
    // Instruction caches are passed over, so the first data or unified cache of the level gives
    // the size. A level not found gives nullopt.
    for (int index = 0; index < 8; ++index) {
        const std::string folder =
            "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        const std::string found = Trimmed(ReadSystemText(folder + "level", 16));
        if (found.empty()) break;
        if (found == std::to_string(level) &&
            Trimmed(ReadSystemText(folder + "type", 32)) != "Instruction")
            return CacheSizeBytes(ReadSystemText(folder + "size", 32));
    }
    return std::nullopt;
}

// Clang is tested first because clang also defines __GNUC__.
std::string Compiler() {
#if defined(__clang__)
    return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("g++ ") + __VERSION__;
#else
    return "unknown";
#endif
}

}  // namespace

std::string ProcessorModel(std::string_view cpuinfo) {
    // x86 names it "model name"; some other processors "cpu model" or "Model".
    for (const std::string_view key : {"model name", "cpu model", "Model"}) {
        // Only a key's first value is kept. The keys are tried in order, so any "model name" line
        // wins over a "cpu model" line anywhere in the text.
        std::string model;
        ForEachValue(cpuinfo, key, [&](const std::string& value) {
            if (model.empty()) model = value;
        });
        if (!model.empty()) return model;
    }
    return {};
}

std::optional<std::int32_t> CpuinfoThreads(std::string_view cpuinfo) {
    // Counts the "processor" lines, so logical processors; a text without any gives nullopt.
    std::int32_t threads = 0;
    ForEachValue(cpuinfo, "processor", [&](const std::string&) { ++threads; });
    if (threads == 0) return std::nullopt;
    return threads;
}

std::optional<std::int32_t> CpuinfoCores(std::string_view cpuinfo) {
    // Cores are the distinct (physical id, core id) pairs, so the two threads of a core count
    // once, and equal core ids on two sockets count twice. For example, 2 sockets of 4 cores with
    // 2 threads each give 16 processor lines and 8 pairs.
    std::set<std::pair<std::string, std::string>> cores;
    std::string physical;
    std::size_t start = 0;
    while (start < cpuinfo.size()) {
        const std::size_t end = std::min(cpuinfo.find('\n', start), cpuinfo.size());
        const std::string_view line = cpuinfo.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = Trimmed(line.substr(0, colon));
        // Clearing at each processor line stops an entry without a physical id from taking the
        // previous entry's. A core id that comes before its entry's physical id is paired with an
        // empty one.
        if (name == "processor") physical.clear();
        if (name == "physical id") physical = Trimmed(line.substr(colon + 1));
        if (name == "core id") cores.emplace(physical, Trimmed(line.substr(colon + 1)));
    }
    if (cores.empty()) return std::nullopt;
    return static_cast<std::int32_t>(cores.size());
}

std::optional<std::int64_t> CacheSizeBytes(std::string_view text) {
    const std::string size = Trimmed(text);
    std::size_t digits = 0;
    while (digits < size.size() && std::isdigit(static_cast<unsigned char>(size[digits]))) ++digits;
    // A size without leading digits, or with more than twelve, gives nullopt.
    if (digits == 0 || digits > 12) return std::nullopt;
    std::int64_t bytes = std::stoll(size.substr(0, digits));
    const std::string unit = size.substr(digits);
    // The suffix must follow the digits directly: "1024K" gives 1048576 bytes, and a bare number
    // is bytes. "512 K" or "512KB" leaves a unit other than K, M or G and gives nullopt.
    if (unit == "K")
        bytes <<= 10;
    else if (unit == "M")
        bytes <<= 20;
    else if (unit == "G")
        bytes <<= 30;
    else if (!unit.empty())
        return std::nullopt;
    return bytes;
}

// A MemTotal value such as "16318472 kB" is cut at its first space. Its digits are read as KiB and
// multiplied by 1024, giving 16710115328 bytes. Only the first MemTotal line that parses counts.
std::optional<std::int64_t> MemoryBytes(std::string_view meminfo) {
    std::optional<std::int64_t> bytes;
    ForEachValue(meminfo, "MemTotal", [&](const std::string& value) {
        if (!bytes) {
            if (const auto kib = CacheSizeBytes(value.substr(0, value.find(' '))))
                bytes = *kib * 1024;
        }
    });
    return bytes;
}

// The first line starting with PRETTY_NAME= decides. Its value loses one pair of matching single
// or double quotes, so PRETTY_NAME="X Linux" gives "X Linux". An empty value gives nullopt.
// Without such a line the answer is also nullopt.
std::optional<std::string> OsReleaseName(std::string_view os_release) {
    std::size_t start = 0;
    while (start < os_release.size()) {
        const std::size_t end = std::min(os_release.find('\n', start), os_release.size());
        std::string_view line = os_release.substr(start, end - start);
        start = end + 1;
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        line.remove_prefix(12);
        if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
            line.back() == line.front()) {
            line = line.substr(1, line.size() - 2);
        }
        if (line.empty()) return std::nullopt;
        return std::string(line);
    }
    return std::nullopt;
}

std::string HypervisorName(std::string_view signature) {
    static constexpr std::pair<std::string_view, std::string_view> Known[] = {
        {"KVMKVMKVM", "kvm"},     {"Microsoft Hv", "microsoft"}, {"VMwareVMware", "vmware"},
        {"XenVMMXenVMM", "xen"},  {"TCGTCGTCGTCG", "qemu"},      {"VBoxVBoxVBox", "oracle"},
        {"ACRNACRNACRN", "acrn"}, {"bhyve bhyve ", "bhyve"},     {" lrpepyh  vr", "parallels"},
        {"QNXQVMBSQG", "qnx"},
    };
    // The signature counts up to its first NUL, and table keys are trimmed as well, so padding
    // spaces on either side do not stop a match. An unmatched signature is returned as it stands,
    // and an empty one as "unknown".
    const std::string name = Trimmed(std::string(signature.substr(0, signature.find('\0'))));
    for (const auto& [known, word] : Known) {
        if (Trimmed(known) == name) return std::string(word);
    }
    return name.empty() ? "unknown" : name;
}

MachineDescription DescribeMachine() {
    MachineDescription m;
    const std::string cpuinfo = ReadSystemText("/proc/cpuinfo");
    // A brand string from CPUID wins over the cpuinfo model. Each optional field stays empty when
    // its source gives nothing.
    m.processor = BrandString();
    if (!m.processor) {
        if (std::string model = ProcessorModel(cpuinfo); !model.empty()) m.processor = model;
    }
    m.cores = CpuinfoCores(cpuinfo);
    m.threads = CpuinfoThreads(cpuinfo);
    m.l2Bytes = CacheOfLevel(2);
    m.l3Bytes = CacheOfLevel(3);
    m.memoryBytes = MemoryBytes(ReadSystemText("/proc/meminfo"));
    m.virtualisation = Hypervisor();
    m.distribution = OsReleaseName(ReadSystemText("/etc/os-release", 8192));
    m.compiler = Compiler();
    m.buildType = MIRDOVA_BUILD_TYPE;
    return m;
}
