// The record of finished runs: one run as a line of JSON, and the run of a line.
#include "record/run_record.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Kept to a fixed number of decimals, so that a line stays short and reads back to the same text.
// A value past what the scale can hold keeps every digit; a value that is no number is written as
// 0 where the field has no null.
double Rounded(double value, double scale) {
    // Rounds to steps of 1/scale: Rounded(0.123456, 1e4) gives 0.1235. A NaN comes back as NaN, so
    // callers that need a finite value go through Finite or Number.
    const double rounded = std::round(value * scale) / scale;
    return std::isfinite(rounded) ? rounded : value;
}

// For fields whose format has no null, a non-finite value becomes 0.
double Finite(double value, double scale) {
    return std::isfinite(value) ? Rounded(value, scale) : 0.0;
}

// An absent text is written as null rather than left out, so its key is still present in the line.
Json Text(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Absent and non-finite values both become null, since JSON has no NaN or infinity.
Json Number(const std::optional<double>& value, double scale) {
    return value && std::isfinite(*value) ? Json(Rounded(*value, scale)) : Json(nullptr);
}

template <class T>
Json Whole(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Each test keeps its position, with null where the value is missing, so the list stays as long as
// the counts.
Json Numbers(const std::vector<std::optional<double>>& values, double scale) {
    Json list = Json::array();
    for (const auto& value : values) list.push_back(Number(value, scale));
    return list;
}

// ordered_json keeps the keys in the order written here. Shares keep four decimals and reference
// times keep nanoseconds. on_battery keeps its three states as true, false or null.
Json ConditionsJson(const RunConditions& c) {
    return Json{{"verdict", c.Verdict},
                {"causes", c.Causes},
                {"warnings", c.Warnings},
                {"own_cpu", Number(c.OwnCpu, 1e4)},
                {"overruns", Whole(c.Overruns)},
                {"throttled_periods", Whole(c.ThrottledPeriods)},
                {"throttled_seconds", Number(c.ThrottledSeconds, 1e6)},
                {"reference_start", Number(c.ReferenceStart, 1e9)},
                {"reference_end", Number(c.ReferenceEnd, 1e9)},
                {"memory_reference_start", Number(c.MemoryReferenceStart, 1e9)},
                {"memory_reference_end", Number(c.MemoryReferenceEnd, 1e9)},
                {"others_cpu", Number(c.OthersCpu, 1e4)},
                {"steal", Number(c.Steal, 1e4)},
                {"load_start", Number(c.LoadStart, 1e2)},
                {"load_end", Number(c.LoadEnd, 1e2)},
                {"cpu_pressure", Number(c.CpuPressure, 1e4)},
                {"iowait", Number(c.Iowait, 1e4)},
                {"governor", Text(c.Governor)},
                {"on_battery", c.OnBattery ? Json(*c.OnBattery) : Json(nullptr)},
                {"clock",
                 {{"source", c.ClockSource},
                  {"kernel_source", Text(c.KernelClockSource)},
                  {"anchors", c.ClockAnchors},
                  {"largest_disagreement", Finite(c.ClockLargestDisagreement, 1e9)},
                  {"fell_back", c.ClockFellBack}}}};
}

// Every description field becomes a key even when unknown, written as null. The display fields sit
// in their own object, which ReadMachine reads only when it is an object.
Json MachineJson(const MachineDescription& m) {
    return Json{{"processor", Text(m.Processor)},
                {"cores", Whole(m.Cores)},
                {"threads", Whole(m.Threads)},
                {"l2_bytes", Whole(m.L2Bytes)},
                {"l3_bytes", Whole(m.L3Bytes)},
                {"memory_bytes", Whole(m.MemoryBytes)},
                {"virtualisation", Text(m.Virtualisation)},
                {"distribution", Text(m.Distribution)},
                {"display",
                 {{"driver", Text(m.DisplayDriver)},
                  {"xwayland", m.Xwayland ? Json(*m.Xwayland) : Json(nullptr)},
                  {"refresh_hz", Whole(m.RefreshHz)}}},
                {"compiler", Text(m.Compiler)},
                {"build_type", Text(m.BuildType)}};
}

// ---- Reading ----------------------------------------------------------------------------------

// A field that is not what it should be: the reason names it.
struct Damaged {
    // The message that ParseRecordLine hands back through `why`.
    std::string Why;
};

// Throws out of the whole ReadRecord call, and ParseRecordLine catches it, so the first bad field
// ends the reading of the line.
[[noreturn]] void Fail(const std::string& name, const char* what) {
    throw Damaged{"\"" + name + "\" is not " + what};
}

// Returns a pointer into the object, or nullptr when the key is absent; through it, readers tell a
// missing key apart from a null value.
const Json* Field(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// A text, or nullopt for null or a missing field.
std::optional<std::string> ReadText(const Json& object, const char* name) {
    // Missing and null both give nullopt; any other kind of value that is not a string is damage.
    const Json* value = Field(object, name);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) Fail(name, "a text");
    return value->get<std::string>();
}

template <class T>
bool IsWhole(const Json& value, T& into) {
    // Accepts a JSON integer within T's range, or a float that is whole and within range. For
    // example, 3.0 reads as 3, while 3.5 fails, as does 3e9 for std::int32_t.
    if (value.is_number_integer()) {
        // Unsigned values are compared as std::uint64_t, which holds every positive value of T, so
        // nothing wraps.
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
            into = static_cast<T>(v);
            return true;
        }
        const auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
        into = static_cast<T>(v);
        return true;
    }
    if (!value.is_number_float()) return false;
    const double v = value.get<double>();
    // NaN fails the first test, since it never equals its floor; infinity passes that test but
    // fails the range test.
    if (v != std::floor(v) || v < static_cast<double>(std::numeric_limits<T>::min()) ||
        v > static_cast<double>(std::numeric_limits<T>::max()))
        return false;
    into = static_cast<T>(v);
    return true;
}

template <class T>
std::optional<T> ReadWhole(const Json& object, const char* name, bool required = false) {
    const Json* value = Field(object, name);
    // A missing or null field fails only when required. A present value must be whole and fit T,
    // or the line is damaged.
    if (value == nullptr || value->is_null()) {
        if (required) Fail(name, "a whole number");
        return std::nullopt;
    }
    T into{};
    if (!IsWhole(*value, into)) Fail(name, "a whole number");
    return into;
}

std::optional<double> ReadNumber(const Json& object, const char* name) {
    const Json* value = Field(object, name);
    if (value == nullptr || value->is_null()) return std::nullopt;
    // Any JSON number, whole or not, is accepted and returned as a double.
    if (!value->is_number()) Fail(name, "a number");
    return value->get<double>();
}

// The longest a run's record may say it lasted: far beyond any run (20 days), short of a number
// that is no time at all.
constexpr double MaxRunSeconds = 20 * 86400.0;
// The largest side of a screen or picture that a record may name.
constexpr std::int32_t MaxSide = 1 << 20;

// A number from 0 to the highest it can be, or nullopt.
std::optional<double> ReadShare(const Json& object, const char* name, double highest) {
    const std::optional<double> value = ReadNumber(object, name);
    // The negated form also rejects NaN. The limit in the message is cut to a whole number, so for
    // MaxRunSeconds it reads "a number from 0 to 1728000".
    if (value && !(*value >= 0 && *value <= highest))
        Fail(name,
             ("a number from 0 to " + std::to_string(static_cast<long long>(highest))).c_str());
    return value;
}

std::optional<bool> ReadBool(const Json& object, const char* name) {
    const Json* value = Field(object, name);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_boolean()) Fail(name, "true or false");
    return value->get<bool>();
}

// At most this many tests and slices per test are read: more is no record of ours.
constexpr std::size_t MaxListLength = 1000;

void CheckLength(const char* name, const Json& list) {
    // Only arrays are measured. Callers run this before any type check, so an oversized list is
    // reported by its length.
    if (list.is_array() && list.size() > MaxListLength)
        throw Damaged{"\"" + std::string(name) + "\" has " + std::to_string(list.size()) +
                      " entries, more than a record of ours can have (" +
                      std::to_string(MaxListLength) + ")"};
}

// A length of 0 means any length; otherwise the list must have exactly one entry per test, as
// counted from "counts". A missing or null list gives nullptr.
const Json* ReadList(const Json& object, const char* name, std::size_t length) {
    const Json* value = Field(object, name);
    if (value == nullptr || value->is_null()) return nullptr;
    CheckLength(name, *value);
    if (!value->is_array() || (length != 0 && value->size() != length))
        Fail(name, length != 0 ? "a list with one entry per test" : "a list");
    return value;
}

std::vector<std::optional<double>> ReadNumbers(const Json& object, const char* name,
                                               std::size_t tests) {
    std::vector<std::optional<double>> numbers;
    if (const Json* list = ReadList(object, name, tests)) {
        for (const Json& item : *list) {
            // Null entries are kept as nullopt rather than dropped, so positions still match the
            // tests.
            if (!item.is_null() && !item.is_number()) Fail(name, "a list of numbers");
            numbers.push_back(item.is_null() ? std::nullopt
                                             : std::optional<double>(item.get<double>()));
        }
    }
    return numbers;
}

RunConditions ReadConditions(const Json& c) {
    RunConditions conditions;
    // A missing verdict becomes the empty text, which the page shows as "?".
    conditions.Verdict = ReadText(c, "verdict").value_or("");
    // Causes and warnings are read the same way, each into its own member, and every entry must be
    // text.
    for (const auto& [name, into] :
         {std::pair{"causes", &conditions.Causes}, std::pair{"warnings", &conditions.Warnings}}) {
        if (const Json* texts = ReadList(c, name, 0)) {
            for (const Json& text : *texts) {
                if (!text.is_string()) Fail(name, "a list of texts");
                into->push_back(text.get<std::string>());
            }
        }
    }
    // Only these fields are held to a range; the loads, shares, pressure and iowait below accept
    // any number.
    conditions.OwnCpu = ReadShare(c, "own_cpu", 4096);
    conditions.Overruns = ReadWhole<std::int32_t>(c, "overruns");
    conditions.ThrottledPeriods = ReadWhole<std::int64_t>(c, "throttled_periods");
    conditions.ThrottledSeconds = ReadShare(c, "throttled_seconds", MaxRunSeconds);
    conditions.ReferenceStart = ReadShare(c, "reference_start", MaxRunSeconds);
    conditions.ReferenceEnd = ReadShare(c, "reference_end", MaxRunSeconds);
    conditions.MemoryReferenceStart = ReadShare(c, "memory_reference_start", MaxRunSeconds);
    conditions.MemoryReferenceEnd = ReadShare(c, "memory_reference_end", MaxRunSeconds);
    // The counts are checked after reading, so a negative one is damage rather than a value.
    if ((conditions.Overruns && *conditions.Overruns < 0) ||
        (conditions.ThrottledPeriods && *conditions.ThrottledPeriods < 0))
        Fail("conditions", "an object of the run's conditions (a count below 0)");
    conditions.OthersCpu = ReadNumber(c, "others_cpu");
    conditions.Steal = ReadNumber(c, "steal");
    conditions.LoadStart = ReadNumber(c, "load_start");
    conditions.LoadEnd = ReadNumber(c, "load_end");
    conditions.CpuPressure = ReadNumber(c, "cpu_pressure");
    conditions.Iowait = ReadNumber(c, "iowait");
    conditions.Governor = ReadText(c, "governor");
    conditions.OnBattery = ReadBool(c, "on_battery");
    // The clock is read only when it is an object; otherwise its fields keep RunConditions'
    // defaults. Within it, absent values fall back to empty text, 0 or false.
    if (const Json* clock = Field(c, "clock"); clock != nullptr && clock->is_object()) {
        conditions.ClockSource = ReadText(*clock, "source").value_or("");
        conditions.KernelClockSource = ReadText(*clock, "kernel_source");
        conditions.ClockAnchors = ReadWhole<std::int64_t>(*clock, "anchors").value_or(0);
        conditions.ClockLargestDisagreement =
            ReadNumber(*clock, "largest_disagreement").value_or(0);
        conditions.ClockFellBack = ReadBool(*clock, "fell_back").value_or(false);
    }
    return conditions;
}

MachineDescription ReadMachine(const Json& m) {
    MachineDescription machine;
    machine.Processor = ReadText(m, "processor");
    machine.Cores = ReadWhole<std::int32_t>(m, "cores");
    machine.Threads = ReadWhole<std::int32_t>(m, "threads");
    machine.L2Bytes = ReadWhole<std::int64_t>(m, "l2_bytes");
    machine.L3Bytes = ReadWhole<std::int64_t>(m, "l3_bytes");
    machine.MemoryBytes = ReadWhole<std::int64_t>(m, "memory_bytes");
    // An absent count is checked as 1 and so passes, while a present one must be at least 1, as
    // must the cache and memory sizes below.
    for (const auto& [name, value] : {std::pair{"cores", machine.Cores.value_or(1)},
                                      std::pair{"threads", machine.Threads.value_or(1)}}) {
        if (value < 1) Fail(name, "a number from 1 up");
    }
    for (const auto& [name, value] : {std::pair{"l2_bytes", machine.L2Bytes.value_or(1)},
                                      std::pair{"l3_bytes", machine.L3Bytes.value_or(1)},
                                      std::pair{"memory_bytes", machine.MemoryBytes.value_or(1)}}) {
        if (value < 1) Fail(name, "a number from 1 up");
    }
    machine.Virtualisation = ReadText(m, "virtualisation");
    machine.Distribution = ReadText(m, "distribution");
    // As with the clock, a display that is not an object is ignored rather than failed.
    if (const Json* display = Field(m, "display"); display != nullptr && display->is_object()) {
        machine.DisplayDriver = ReadText(*display, "driver");
        machine.Xwayland = ReadBool(*display, "xwayland");
        machine.RefreshHz = ReadWhole<std::int32_t>(*display, "refresh_hz");
    }
    machine.Compiler = ReadText(m, "compiler");
    machine.BuildType = ReadText(m, "build_type");
    return machine;
}

RunRecord ReadRecord(const Json& j) {
    RunRecord record;
    // A line without a format is read as format 1.
    record.Format = ReadWhole<std::int32_t>(j, "format").value_or(1);
    // An empty time or version was once written as null: still a record.
    record.Time = ReadText(j, "time").value_or("");
    record.Version = ReadText(j, "version").value_or("");
    // A null time or version passes as empty text above, but a missing key is still damage.
    if (Field(j, "time") == nullptr) Fail("time", "a text");
    if (Field(j, "version") == nullptr) Fail("version", "a text");
    // A missing mode reads as "window".
    record.Mode = ReadText(j, "mode").value_or("window");

    const Json* counts = ReadList(j, "counts", 0);
    // At least one count is required, and their number fixes how long every per-test list must be.
    if (counts == nullptr || counts->empty()) Fail("counts", "a list of whole numbers");
    for (const Json& count : *counts) {
        std::int32_t value = 0;
        if (!IsWhole(count, value)) Fail("counts", "a list of whole numbers");
        record.Counts.push_back(value);
    }
    const std::size_t tests = record.Counts.size();
    // Read as they are, then checked against what a run can be, so that an impossible number
    // (another program's line, a hand-edited one) does not reach a table or a comparison.
    record.Total = *ReadWhole<std::int32_t>(j, "total", true);
    record.Width = *ReadWhole<std::int32_t>(j, "width", true);
    record.Height = *ReadWhole<std::int32_t>(j, "height", true);
    record.Resized = ReadBool(j, "resized").value_or(false);
    // Missing start sizes read as 0, which the resized check below turns into damage.
    record.StartWidth = ReadWhole<std::int32_t>(j, "start_width").value_or(0);
    record.StartHeight = ReadWhole<std::int32_t>(j, "start_height").value_or(0);
    record.VideoDriver = ReadText(j, "video_driver");
    record.Processor = ReadText(j, "processor");
    record.LogicalProcessors = ReadWhole<std::int32_t>(j, "logical_processors").value_or(0);
    record.Kernel = ReadText(j, "kernel");
    record.DrawingKernels = ReadText(j, "drawing_kernels");
    record.Clock = ReadText(j, "clock");
    record.Seconds = ReadShare(j, "seconds", MaxRunSeconds).value_or(0);
    record.Revision = ReadText(j, "revision");
    record.Series = ReadText(j, "series");

    // The sum is kept in 64 bits, which at most 1000 std::int32_t counts cannot overflow. For
    // example, counts [3, 4] need a total of 7.
    std::int64_t sum = 0;
    for (const std::int32_t count : record.Counts) {
        if (count < 0) Fail("counts", "a list of counts from 0 up");
        sum += count;
    }
    if (record.Total != sum)
        Fail("total", ("the sum of the counts (" + std::to_string(sum) + ")").c_str());
    // Both sides must lie from 1 to MaxSide (1048576). The message names width when the width is
    // out of range, and height otherwise.
    if (record.Width < 1 || record.Height < 1 || record.Width > MaxSide || record.Height > MaxSide)
        Fail(record.Width < 1 || record.Width > MaxSide ? "width" : "height",
             ("a size from 1 to " + std::to_string(MaxSide) + " pixels").c_str());
    // A resized run must name its starting size within the same range; for a run that was not
    // resized, the start size is not checked.
    if (record.Resized && (record.StartWidth < 1 || record.StartHeight < 1 ||
                           record.StartWidth > MaxSide || record.StartHeight > MaxSide))
        Fail("start_width", ("a size from 1 to " + std::to_string(MaxSide) + " pixels").c_str());
    if (record.LogicalProcessors < 0) Fail("logical_processors", "a number from 0 up");

    // Slices need one list per test, each at most MaxListLength entries long and holding counts
    // from 0 up.
    if (const Json* slices = ReadList(j, "slices", tests)) {
        for (const Json& test : *slices) {
            CheckLength("slices", test);
            if (!test.is_array()) Fail("slices", "a list of lists of whole numbers");
            record.Slices.emplace_back();
            for (const Json& count : test) {
                std::int32_t value = 0;
                if (!IsWhole(count, value) || value < 0)
                    Fail("slices", "a list of lists of counts from 0 up");
                record.Slices.back().push_back(value);
            }
        }
    }
    // Each test's slice times must match its slices one to one. A slice_seconds list with no
    // slices fails at its first entry, since there is always at least one test.
    if (const Json* seconds = ReadList(j, "slice_seconds", tests)) {
        for (std::size_t k = 0; k < seconds->size(); ++k) {
            const Json& test = (*seconds)[k];
            if (!test.is_array() || k >= record.Slices.size() ||
                test.size() != record.Slices[k].size())
                Fail("slice_seconds", "a list of lists as long as those of \"slices\"");
            record.SliceSeconds.emplace_back();
            for (const Json& value : test) {
                if (!value.is_number() || !(value.get<double>() >= 0) ||
                    value.get<double>() > MaxRunSeconds)
                    Fail("slice_seconds", "a list of lists of lengths from 0 up");
                record.SliceSeconds.back().push_back(value.get<double>());
            }
        }
    }
    // Slices without slice_seconds are damage too, so the two lists are either both present or
    // both absent.
    if (!record.Slices.empty() && record.SliceSeconds.size() != record.Slices.size())
        Fail("slice_seconds", "a list of lists as long as those of \"slices\"");
    record.TestSeconds = ReadNumbers(j, "test_seconds", tests);
    record.Rates = ReadNumbers(j, "rates", tests);
    record.Spread = ReadNumbers(j, "spread", tests);
    // The per-test numbers must be finite and not negative; null entries pass as unknown.
    for (const auto& [name, values] :
         {std::pair{"test_seconds", &record.TestSeconds}, std::pair{"rates", &record.Rates},
          std::pair{"spread", &record.Spread}}) {
        for (const std::optional<double>& value : *values) {
            if (value && !(*value >= 0 && std::isfinite(*value)))
                Fail(name, "a list of numbers from 0 up");
        }
    }
    // A null conditions or machine counts as a missing one; any other value that is not an object
    // is damage.
    if (const Json* c = Field(j, "conditions"); c != nullptr && !c->is_null()) {
        if (!c->is_object()) Fail("conditions", "an object");
        record.Conditions = ReadConditions(*c);
    }
    if (const Json* m = Field(j, "machine"); m != nullptr && !m->is_null()) {
        if (!m->is_object()) Fail("machine", "an object");
        record.Machine = ReadMachine(*m);
    }
    // A missing self-test result reads as "not run".
    record.SelfTest = ReadText(j, "self_test").value_or("not run");
    return record;
}

}  // namespace

// The keys go out in a fixed order. Revision and series appear only when present, the start size
// only for a resized run, slices with slice_seconds only when there are slices, and the per-test
// lists only when non-empty. The other optional texts are written as null.
std::string RecordLine(const RunRecord& record, bool ascii_only) {
    Json j{{"format", record.Format}, {"time", record.Time}, {"version", record.Version}};
    if (record.Revision) j["revision"] = *record.Revision;
    j["mode"] = record.Mode;
    if (record.Series) j["series"] = *record.Series;
    j["counts"] = record.Counts;
    j["total"] = record.Total;
    j["width"] = record.Width;
    j["height"] = record.Height;
    if (record.Resized) {
        j["resized"] = true;
        j["start_width"] = record.StartWidth;
        j["start_height"] = record.StartHeight;
    }
    j["video_driver"] = Text(record.VideoDriver);
    j["processor"] = Text(record.Processor);
    j["logical_processors"] = record.LogicalProcessors;
    j["kernel"] = Text(record.Kernel);
    j["drawing_kernels"] = Text(record.DrawingKernels);
    j["clock"] = Text(record.Clock);
    // Run seconds keep three decimals and slice seconds seven; a non-finite length is written as
    // 0.
    j["seconds"] = Finite(record.Seconds, 1e3);
    if (!record.Slices.empty()) {
        j["slices"] = record.Slices;
        Json seconds = Json::array();
        for (const auto& test : record.SliceSeconds) {
            Json list = Json::array();
            for (double s : test) list.push_back(Finite(s, 1e7));
            seconds.push_back(std::move(list));
        }
        j["slice_seconds"] = std::move(seconds);
    }
    if (!record.TestSeconds.empty()) j["test_seconds"] = Numbers(record.TestSeconds, 1e7);
    if (!record.Rates.empty()) j["rates"] = Numbers(record.Rates, 1e3);
    if (!record.Spread.empty()) j["spread"] = Numbers(record.Spread, 1e6);
    if (record.Conditions) j["conditions"] = ConditionsJson(*record.Conditions);
    if (record.Machine) j["machine"] = MachineJson(*record.Machine);
    j["self_test"] = record.SelfTest;
    // dump(-1) writes one line with no indentation. ascii_only escapes every non-ASCII character,
    // and the replace handler puts U+FFFD in place of invalid UTF-8 instead of throwing.
    return j.dump(-1, ' ', ascii_only, Json::error_handler_t::replace) + "\n";
}

// On failure, `why` gets the reason and nullopt is returned; on success, `why` is left as it was.
std::optional<RunRecord> ParseRecordLine(std::string_view line, std::string& why) {
    // Parsing with exceptions off gives a discarded value on a syntax error instead of throwing.
    const Json j = Json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded()) {
        why = "not JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    // A Damaged thrown by any field reader ends this line here with its reason.
    try {
        return ReadRecord(j);
    } catch (const Damaged& damaged) {
        why = damaged.Why;
        return std::nullopt;
    }
}
