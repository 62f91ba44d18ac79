// The machine a run ran on, from CPUID, /proc, /sys (the device tree on ARM) and /etc/os-release.
#include "probe/machine.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#ifndef MIRDOVA_BUILD_TYPE
#define MIRDOVA_BUILD_TYPE "unknown"
#endif

// Fills a buffer of limit bytes and shrinks it to the count actually read, so a longer file is cut
// at limit bytes. An empty file and an unopenable one both give the empty string.
std::string ReadSystemText(const std::string& path, std::size_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::string text(limit, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

namespace {

// Trims by std::isspace on each end, so a view of nothing but blanks comes back as the empty
// string.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

// The name and value of each "name : value" line of a cpuinfo-like text, both trimmed.
template <class Visit>
void ForEachEntry(std::string_view text, Visit visit) {
    // The last line may lack a newline: find then gives npos, which std::min turns into the text's
    // size. Lines without a colon are skipped. Only the first colon splits a line, so a value may
    // itself contain colons.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        visit(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
}

// Each value of the lines with this name.
template <typename Visit>
void ForEachValue(std::string_view text, std::string_view name, Visit visit) {
    // Names are compared after trimming, so "model name\t: x" matches "model name".
    ForEachEntry(text, [&](const std::string& key, const std::string& value) {
        if (key == name) visit(value);
    });
}

#if defined(__x86_64__) || defined(__i386__)
// The processor's brand string, CPUID leaves 0x80000002 to 0x80000004.
std::optional<std::string> BrandString() {
    // __get_cpuid_max on 0x80000000 gives the highest extended leaf. The three brand leaves need
    // it to reach 0x80000004.
    unsigned top = __get_cpuid_max(0x80000000u, nullptr);
    if (top < 0x80000004u) return std::nullopt;
    // Three leaves of 16 bytes each fill 48 bytes. The 49th stays zero, so the text is always
    // NUL-terminated when Trimmed reads it as a C string.
    char brand[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        unsigned regs[4] = {};
        __get_cpuid(0x80000002u + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
        std::memcpy(brand + 16 * leaf, regs, sizeof regs);
    }
    // Trimming drops the leading blanks some processors pad the brand with. A brand of only blanks
    // or NULs gives nullopt.
    std::string text = Trimmed(brand);
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> Hypervisor() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Bit 31 of ECX in leaf 1 says a hypervisor is present. With it clear, the machine reports
    // "none" rather than nothing.
    if (!__get_cpuid(1, &a, &b, &c, &d)) return std::nullopt;
    if ((c & (1u << 31)) == 0) return "none";
    __cpuid(0x40000000u, a, b, c, d);
    // The vendor signature is 12 bytes in EBX, ECX and EDX, in that order. The 13th byte stays
    // zero and ends it for HypervisorName.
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
    // Without CPUID, an empty or missing sysfs type gives nullopt, never "none".
    const std::string type = Trimmed(ReadSystemText("/sys/hypervisor/type", 64));
    if (type.empty()) return std::nullopt;
    return type;
}
#endif

// The size of the first processor's cache of the level, from sysfs.
std::optional<std::int64_t> CacheOfLevel(int level) {
    // Walks index0, index1 and on, up to index7, and stops at the first index whose level file is
    // missing. Instruction caches are skipped, so a level's data or unified cache is returned. The
    // first index that matches wins.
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

// Names the compiler that built this code, from the compiler's own predefined version macros.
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
        std::string model;
        ForEachValue(cpuinfo, key, [&](const std::string& value) {
            if (model.empty()) model = value;
        });
        if (!model.empty()) return model;
    }
    return {};
}

namespace {

// The makers of ARM processors by their implementer number, and the cores of each by part.
struct ArmImplementer {
    // The implementer number that cpuinfo gives in its "CPU implementer" line.
    unsigned Number;
    std::string_view Name;
};
constexpr ArmImplementer ArmImplementers[] = {
    {0x41, "ARM"},       {0x42, "Broadcom"},  {0x43, "Cavium"}, {0x46, "Fujitsu"},
    {0x48, "HiSilicon"}, {0x4e, "NVIDIA"},    {0x50, "APM"},    {0x51, "Qualcomm"},
    {0x61, "Apple"},     {0x6d, "Microsoft"}, {0xc0, "Ampere"},
};

struct ArmPart {
    // A core is keyed by both numbers, since part numbers of different makers can collide.
    unsigned Implementer, Part;
    std::string_view Name;
};
// clang-format off
constexpr ArmPart ArmParts[] = {
    {0x41, 0xd03, "Cortex-A53"}, {0x41, 0xd04, "Cortex-A35"}, {0x41, 0xd05, "Cortex-A55"},
    {0x41, 0xd07, "Cortex-A57"}, {0x41, 0xd08, "Cortex-A72"}, {0x41, 0xd09, "Cortex-A73"},
    {0x41, 0xd0a, "Cortex-A75"}, {0x41, 0xd0b, "Cortex-A76"}, {0x41, 0xd0c, "Neoverse-N1"},
    {0x41, 0xd0d, "Cortex-A77"}, {0x41, 0xd40, "Neoverse-V1"}, {0x41, 0xd41, "Cortex-A78"},
    {0x41, 0xd44, "Cortex-X1"},  {0x41, 0xd46, "Cortex-A510"}, {0x41, 0xd47, "Cortex-A710"},
    {0x41, 0xd48, "Cortex-X2"},  {0x41, 0xd49, "Neoverse-N2"}, {0x41, 0xd4b, "Cortex-A78C"},
    {0x41, 0xd4f, "Neoverse-V2"},
    {0x61, 0x022, "M1 Icestorm"}, {0x61, 0x023, "M1 Firestorm"}, {0x61, 0x024, "M1 Pro Icestorm"},
    {0x61, 0x025, "M1 Pro Firestorm"}, {0x61, 0x028, "M1 Max Icestorm"},
    {0x61, 0x029, "M1 Max Firestorm"}, {0x61, 0x032, "M2 Blizzard"}, {0x61, 0x033, "M2 Avalanche"},
    {0xc0, 0xac3, "Ampere-1"},   {0xc0, 0xac4, "Ampere-1a"},
    {0x51, 0x800, "Kryo 2xx Gold"}, {0x51, 0x801, "Kryo 2xx Silver"}, {0x51, 0xc00, "Falkor"},
    {0x46, 0x001, "A64FX"},      {0x4e, 0x004, "Carmel"},      {0x48, 0xd01, "TaiShan v110"},
};
// clang-format on

// A number as cpuinfo writes it ("0x41", "0xd0b"), or nothing.
std::optional<unsigned> CpuinfoNumber(const std::string& text) {
    // Needs "0x" or "0X" and one to eight hex digits, so the value always fits 32 bits. Any other
    // character gives nullopt. For example, "0xd0b" gives 3339.
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : c - 'a' + 10);
    }
    return value;
}

// Writes exactly digits lowercase hex digits, dropping higher nibbles: Hex(0x41, 2) is "0x41", and
// Hex(0xd0b, 3) is "0xd0b".
std::string Hex(unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = Digits[value & 15];
    std::string prefixed = "0x";
    prefixed += text;
    return prefixed;
}

// A maker not in the table is shown by its number, as in "implementer 0x99".
std::string ArmMakerName(unsigned implementer) {
    for (const ArmImplementer& known : ArmImplementers) {
        if (known.Number == implementer) return std::string(known.Name);
    }
    std::string name = "implementer ";
    name += Hex(implementer, 2);
    return name;
}

// An unknown core is shown as "part " followed by its three hex digits.
std::string ArmPartName(unsigned implementer, unsigned part) {
    for (const ArmPart& known : ArmParts) {
        if (known.Implementer == implementer && known.Part == part) return std::string(known.Name);
    }
    std::string name = "part ";
    name += Hex(part, 3);
    return name;
}

}  // namespace

std::string ArmProcessorName(std::string_view cpuinfo, std::string_view device_tree_model) {
    // Each processor's implementer comes before its part; each kind of core is named once.
    std::vector<std::pair<unsigned, unsigned>> cores;
    // The latest implementer carries over to later lines. A "CPU part" seen before any readable
    // implementer is ignored.
    std::optional<unsigned> implementer;
    std::string board;  // the "Model" line that some kernels add: the board, as the device tree
    ForEachValue(cpuinfo, "Model", [&](const std::string& value) {
        if (board.empty()) board = value;
    });
    // Duplicates are dropped as each part is seen. Eight A55 and four A76 cores thus give two
    // entries.
    ForEachEntry(cpuinfo, [&](const std::string& name, const std::string& value) {
        if (name == "CPU implementer") implementer = CpuinfoNumber(value);
        const std::optional<unsigned> part =
            name == "CPU part" && implementer ? CpuinfoNumber(value) : std::nullopt;
        if (part &&
            std::find(cores.begin(), cores.end(), std::pair{*implementer, *part}) == cores.end())
            cores.emplace_back(*implementer, *part);
    });
    // By maker, and of one maker the later part (the bigger core) first.
    std::sort(cores.begin(), cores.end(), [](const auto& a, const auto& b) {
        // Sorts makers ascending and parts descending. For example, (0x41, 0xd05) and (0x41,
        // 0xd0b) become A76 first, then A55.
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    // An empty core list also counts as one maker. The loop below then adds nothing.
    const bool one_maker = std::all_of(
        cores.begin(), cores.end(), [&](const auto& core) { return core.first == cores[0].first; });
    std::string kinds;
    for (const auto& [maker, part] : cores) {
        if (!kinds.empty()) kinds += " + ";
        // With one maker, only the first kind is prefixed: "ARM Cortex-A76 + Cortex-A55". With
        // several makers, each kind carries its maker's name.
        if (!one_maker || kinds.empty()) {
            kinds += ArmMakerName(maker);
            kinds += ' ';
        }
        kinds += ArmPartName(maker, part);
    }
    // The device tree's model ends with a NUL.
    std::string model = Trimmed(device_tree_model.substr(0, device_tree_model.find('\0')));
    // Falls back to cpuinfo's "Model" line when the device tree gives no model.
    if (model.empty()) model = board;
    // With no model at all, the core list stands alone; the result is never empty.
    if (model.empty()) return kinds.empty() ? "unknown ARM processor" : kinds;
    if (!kinds.empty()) {
        model += " (";
        model += kinds;
        model += ')';
    }
    return model;
}

std::optional<std::int32_t> CpuinfoThreads(std::string_view cpuinfo) {
    // Counts the "processor" lines; each one starts a logical processor's block.
    std::int32_t threads = 0;
    ForEachValue(cpuinfo, "processor", [&](const std::string&) { ++threads; });
    if (threads == 0) return std::nullopt;
    return threads;
}

std::optional<std::int32_t> CpuinfoCores(std::string_view cpuinfo) {
    // Keyed by (physical id, core id), so core 0 of two sockets counts twice. Two sockets of cores
    // 0 to 3 give 8.
    std::set<std::pair<std::string, std::string>> cores;
    std::string physical;
    ForEachEntry(cpuinfo, [&](const std::string& name, const std::string& value) {
        // Resetting at each processor block means a block without a physical id pairs its core id
        // with the empty string. It never inherits the previous block's socket.
        if (name == "processor") physical.clear();
        if (name == "physical id") physical = value;
        if (name == "core id") cores.emplace(physical, value);
    });
    if (cores.empty()) return std::nullopt;
    return static_cast<std::int32_t>(cores.size());
}

std::optional<std::int64_t> CacheSizeBytes(std::string_view text) {
    const std::string size = Trimmed(text);
    std::size_t digits = 0;
    while (digits < size.size() && std::isdigit(static_cast<unsigned char>(size[digits]))) ++digits;
    // At most 12 digits keeps std::stoll in range. Text with no leading digit gives nullopt.
    if (digits == 0 || digits > 12) return std::nullopt;
    std::int64_t bytes = std::stoll(size.substr(0, digits));
    const std::string unit = size.substr(digits);
    // Units are powers of 1024: "1024K" gives 1048576 and "32M" gives 33554432. A bare number is
    // bytes, and any other suffix gives nullopt.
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

std::optional<std::int64_t> MemoryBytes(std::string_view meminfo) {
    std::optional<std::int64_t> bytes;
    // Only the first MemTotal counts.
    ForEachValue(meminfo, "MemTotal", [&](const std::string& value) {
        if (!bytes) {
            // Keeps the number before the first space, so "16318084 kB" gives 16318084 KiB, that
            // is 16709718016 bytes.
            if (const auto kib = CacheSizeBytes(value.substr(0, value.find(' '))))
                bytes = *kib * 1024;
        }
    });
    return bytes;
}

std::optional<std::string> OsReleaseName(std::string_view os_release) {
    std::size_t start = 0;
    while (start < os_release.size()) {
        const std::size_t end = std::min(os_release.find('\n', start), os_release.size());
        std::string_view line = os_release.substr(start, end - start);
        start = end + 1;
        // Only lines that begin with PRETTY_NAME= count, and only the first of them.
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        line.remove_prefix(12);
        // Strips one pair of matching quotes, double or single. A lone or mismatched quote stays
        // in the name.
        if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
            line.back() == line.front()) {
            line = line.substr(1, line.size() - 2);
        }
        // A value that is empty, or empty after its quotes are stripped, gives nullopt.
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
    // The signature is cut at its first NUL and trimmed. The table's entries are trimmed the same
    // way before comparing, so padded signatures still match.
    const std::string name = Trimmed(std::string(signature.substr(0, signature.find('\0'))));
    for (const auto& [known, word] : Known) {
        if (Trimmed(known) == name) return std::string(word);
    }
    // An unknown signature is returned as it stands. Only an empty one becomes "unknown".
    return name.empty() ? "unknown" : name;
}

MachineDescription DescribeMachine() {
    MachineDescription m;
    const std::string cpuinfo = ReadSystemText("/proc/cpuinfo");
    // The CPUID brand string comes first. It is always nullopt where CPUID is not compiled in.
    m.Processor = BrandString();
#if defined(__aarch64__)
    // ARM kernels mostly give the cores' numbers alone, and a "Model" that names the board.
    ForEachValue(cpuinfo, "model name", [&](const std::string& value) {
        // Only the first non-empty "model name" is used.
        if (!m.Processor && !value.empty()) m.Processor = value;
    });
    // ArmProcessorName never returns empty, so on aarch64 this always sets Processor and the
    // generic fallback below is not reached.
    if (!m.Processor)
        m.Processor =
            ArmProcessorName(cpuinfo, ReadSystemText("/sys/firmware/devicetree/base/model", 256));
#endif
    if (!m.Processor) {
        // This last fallback reads the "model name", "cpu model" or "Model" line of cpuinfo.
        if (std::string model = ProcessorModel(cpuinfo); !model.empty()) m.Processor = model;
    }
    m.Cores = CpuinfoCores(cpuinfo);
    m.Threads = CpuinfoThreads(cpuinfo);
    m.L2Bytes = CacheOfLevel(2);
    m.L3Bytes = CacheOfLevel(3);
    m.MemoryBytes = MemoryBytes(ReadSystemText("/proc/meminfo"));
    m.Virtualisation = Hypervisor();
    m.Distribution = OsReleaseName(ReadSystemText("/etc/os-release", 8192));
    m.Compiler = Compiler();
    // Set from the build definition, or "unknown" when the build gave none.
    m.BuildType = MIRDOVA_BUILD_TYPE;
    return m;
}
