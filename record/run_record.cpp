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
    const double rounded = std::round(value * scale) / scale;
    return std::isfinite(rounded) ? rounded : value;
}

double Finite(double value, double scale) {
    return std::isfinite(value) ? Rounded(value, scale) : 0.0;
}

Json Text(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json Number(const std::optional<double>& value, double scale) {
    return value && std::isfinite(*value) ? Json(Rounded(*value, scale)) : Json(nullptr);
}

template <class T>
Json Whole(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json Numbers(const std::vector<std::optional<double>>& values, double scale) {
    Json list = Json::array();
    for (const auto& value : values) list.push_back(Number(value, scale));
    return list;
}

Json ConditionsJson(const RunConditions& c) {
    return Json{{"verdict", c.verdict},
                {"causes", c.causes},
                {"warnings", c.warnings},
                {"own_cpu", Number(c.ownCpu, 1e4)},
                {"overruns", Whole(c.overruns)},
                {"throttled_periods", Whole(c.throttledPeriods)},
                {"throttled_seconds", Number(c.throttledSeconds, 1e6)},
                {"reference_start", Number(c.referenceStart, 1e9)},
                {"reference_end", Number(c.referenceEnd, 1e9)},
                {"memory_reference_start", Number(c.memoryReferenceStart, 1e9)},
                {"memory_reference_end", Number(c.memoryReferenceEnd, 1e9)},
                {"others_cpu", Number(c.othersCpu, 1e4)},
                {"steal", Number(c.steal, 1e4)},
                {"load_start", Number(c.loadStart, 1e2)},
                {"load_end", Number(c.loadEnd, 1e2)},
                {"cpu_pressure", Number(c.cpuPressure, 1e4)},
                {"iowait", Number(c.iowait, 1e4)},
                {"governor", Text(c.governor)},
                {"on_battery", c.onBattery ? Json(*c.onBattery) : Json(nullptr)},
                {"clock",
                 {{"source", c.clockSource},
                  {"kernel_source", Text(c.kernelClockSource)},
                  {"anchors", c.clockAnchors},
                  {"largest_disagreement", Finite(c.clockLargestDisagreement, 1e9)},
                  {"fell_back", c.clockFellBack}}}};
}

Json MachineJson(const MachineDescription& m) {
    return Json{{"processor", Text(m.processor)},
                {"cores", Whole(m.cores)},
                {"threads", Whole(m.threads)},
                {"l2_bytes", Whole(m.l2Bytes)},
                {"l3_bytes", Whole(m.l3Bytes)},
                {"memory_bytes", Whole(m.memoryBytes)},
                {"virtualisation", Text(m.virtualisation)},
                {"distribution", Text(m.distribution)},
                {"display",
                 {{"driver", Text(m.displayDriver)},
                  {"xwayland", m.xwayland ? Json(*m.xwayland) : Json(nullptr)},
                  {"refresh_hz", Whole(m.refreshHz)}}},
                {"compiler", Text(m.compiler)},
                {"build_type", Text(m.buildType)}};
}

// ---- Reading ----------------------------------------------------------------------------------

// A field that is not what it should be: the reason names it.
struct Damaged {
    std::string why;
};

[[noreturn]] void Fail(const std::string& name, const char* what) {
    throw Damaged{"\"" + name + "\" is not " + what};
}

const Json* Field(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// A text, or nullopt for null or a missing field.
std::optional<std::string> ReadText(const Json& object, const char* name) {
    const Json* value = Field(object, name);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) Fail(name, "a text");
    return value->get<std::string>();
}

template <class T>
bool IsWhole(const Json& value, T& into) {
    if (value.is_number_integer()) {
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
    if (v != std::floor(v) || v < static_cast<double>(std::numeric_limits<T>::min()) ||
        v > static_cast<double>(std::numeric_limits<T>::max()))
        return false;
    into = static_cast<T>(v);
    return true;
}

template <class T>
std::optional<T> ReadWhole(const Json& object, const char* name, bool required = false) {
    const Json* value = Field(object, name);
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
    if (list.is_array() && list.size() > MaxListLength)
        throw Damaged{"\"" + std::string(name) + "\" has " + std::to_string(list.size()) +
                      " entries, more than a record of ours can have (" +
                      std::to_string(MaxListLength) + ")"};
}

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
            if (!item.is_null() && !item.is_number()) Fail(name, "a list of numbers");
            numbers.push_back(item.is_null() ? std::nullopt
                                             : std::optional<double>(item.get<double>()));
        }
    }
    return numbers;
}

RunConditions ReadConditions(const Json& c) {
    RunConditions conditions;
    conditions.verdict = ReadText(c, "verdict").value_or("");
    for (const auto& [name, into] :
         {std::pair{"causes", &conditions.causes}, std::pair{"warnings", &conditions.warnings}}) {
        if (const Json* texts = ReadList(c, name, 0)) {
            for (const Json& text : *texts) {
                if (!text.is_string()) Fail(name, "a list of texts");
                into->push_back(text.get<std::string>());
            }
        }
    }
    conditions.ownCpu = ReadShare(c, "own_cpu", 4096);
    conditions.overruns = ReadWhole<std::int32_t>(c, "overruns");
    conditions.throttledPeriods = ReadWhole<std::int64_t>(c, "throttled_periods");
    conditions.throttledSeconds = ReadShare(c, "throttled_seconds", MaxRunSeconds);
    conditions.referenceStart = ReadShare(c, "reference_start", MaxRunSeconds);
    conditions.referenceEnd = ReadShare(c, "reference_end", MaxRunSeconds);
    conditions.memoryReferenceStart = ReadShare(c, "memory_reference_start", MaxRunSeconds);
    conditions.memoryReferenceEnd = ReadShare(c, "memory_reference_end", MaxRunSeconds);
    if ((conditions.overruns && *conditions.overruns < 0) ||
        (conditions.throttledPeriods && *conditions.throttledPeriods < 0))
        Fail("conditions", "an object of the run's conditions (a count below 0)");
    conditions.othersCpu = ReadNumber(c, "others_cpu");
    conditions.steal = ReadNumber(c, "steal");
    conditions.loadStart = ReadNumber(c, "load_start");
    conditions.loadEnd = ReadNumber(c, "load_end");
    conditions.cpuPressure = ReadNumber(c, "cpu_pressure");
    conditions.iowait = ReadNumber(c, "iowait");
    conditions.governor = ReadText(c, "governor");
    conditions.onBattery = ReadBool(c, "on_battery");
    if (const Json* clock = Field(c, "clock"); clock != nullptr && clock->is_object()) {
        conditions.clockSource = ReadText(*clock, "source").value_or("");
        conditions.kernelClockSource = ReadText(*clock, "kernel_source");
        conditions.clockAnchors = ReadWhole<std::int64_t>(*clock, "anchors").value_or(0);
        conditions.clockLargestDisagreement =
            ReadNumber(*clock, "largest_disagreement").value_or(0);
        conditions.clockFellBack = ReadBool(*clock, "fell_back").value_or(false);
    }
    return conditions;
}

MachineDescription ReadMachine(const Json& m) {
    MachineDescription machine;
    machine.processor = ReadText(m, "processor");
    machine.cores = ReadWhole<std::int32_t>(m, "cores");
    machine.threads = ReadWhole<std::int32_t>(m, "threads");
    machine.l2Bytes = ReadWhole<std::int64_t>(m, "l2_bytes");
    machine.l3Bytes = ReadWhole<std::int64_t>(m, "l3_bytes");
    machine.memoryBytes = ReadWhole<std::int64_t>(m, "memory_bytes");
    for (const auto& [name, value] : {std::pair{"cores", machine.cores.value_or(1)},
                                      std::pair{"threads", machine.threads.value_or(1)}}) {
        if (value < 1) Fail(name, "a number from 1 up");
    }
    for (const auto& [name, value] : {std::pair{"l2_bytes", machine.l2Bytes.value_or(1)},
                                      std::pair{"l3_bytes", machine.l3Bytes.value_or(1)},
                                      std::pair{"memory_bytes", machine.memoryBytes.value_or(1)}}) {
        if (value < 1) Fail(name, "a number from 1 up");
    }
    machine.virtualisation = ReadText(m, "virtualisation");
    machine.distribution = ReadText(m, "distribution");
    if (const Json* display = Field(m, "display"); display != nullptr && display->is_object()) {
        machine.displayDriver = ReadText(*display, "driver");
        machine.xwayland = ReadBool(*display, "xwayland");
        machine.refreshHz = ReadWhole<std::int32_t>(*display, "refresh_hz");
    }
    machine.compiler = ReadText(m, "compiler");
    machine.buildType = ReadText(m, "build_type");
    return machine;
}

RunRecord ReadRecord(const Json& j) {
    RunRecord record;
    record.format = ReadWhole<std::int32_t>(j, "format").value_or(1);
    // An empty time or version was once written as null: still a record.
    record.time = ReadText(j, "time").value_or("");
    record.version = ReadText(j, "version").value_or("");
    if (Field(j, "time") == nullptr) Fail("time", "a text");
    if (Field(j, "version") == nullptr) Fail("version", "a text");
    record.mode = ReadText(j, "mode").value_or("window");

    const Json* counts = ReadList(j, "counts", 0);
    if (counts == nullptr || counts->empty()) Fail("counts", "a list of whole numbers");
    for (const Json& count : *counts) {
        std::int32_t value = 0;
        if (!IsWhole(count, value)) Fail("counts", "a list of whole numbers");
        record.counts.push_back(value);
    }
    const std::size_t tests = record.counts.size();
    // Read as they are, then checked against what a run can be, so that an impossible number
    // (another program's line, a hand-edited one) does not reach a table or a comparison.
    record.total = *ReadWhole<std::int32_t>(j, "total", true);
    record.width = *ReadWhole<std::int32_t>(j, "width", true);
    record.height = *ReadWhole<std::int32_t>(j, "height", true);
    record.resized = ReadBool(j, "resized").value_or(false);
    record.startWidth = ReadWhole<std::int32_t>(j, "start_width").value_or(0);
    record.startHeight = ReadWhole<std::int32_t>(j, "start_height").value_or(0);
    record.videoDriver = ReadText(j, "video_driver");
    record.processor = ReadText(j, "processor");
    record.logicalProcessors = ReadWhole<std::int32_t>(j, "logical_processors").value_or(0);
    record.kernel = ReadText(j, "kernel");
    record.drawingKernels = ReadText(j, "drawing_kernels");
    record.clock = ReadText(j, "clock");
    record.seconds = ReadShare(j, "seconds", MaxRunSeconds).value_or(0);
    record.revision = ReadText(j, "revision");
    record.series = ReadText(j, "series");

    std::int64_t sum = 0;
    for (const std::int32_t count : record.counts) {
        if (count < 0) Fail("counts", "a list of counts from 0 up");
        sum += count;
    }
    if (record.total != sum)
        Fail("total", ("the sum of the counts (" + std::to_string(sum) + ")").c_str());
    if (record.width < 1 || record.height < 1 || record.width > MaxSide || record.height > MaxSide)
        Fail(record.width < 1 || record.width > MaxSide ? "width" : "height",
             ("a size from 1 to " + std::to_string(MaxSide) + " pixels").c_str());
    if (record.resized && (record.startWidth < 1 || record.startHeight < 1 ||
                           record.startWidth > MaxSide || record.startHeight > MaxSide))
        Fail("start_width", ("a size from 1 to " + std::to_string(MaxSide) + " pixels").c_str());
    if (record.logicalProcessors < 0) Fail("logical_processors", "a number from 0 up");

    if (const Json* slices = ReadList(j, "slices", tests)) {
        for (const Json& test : *slices) {
            CheckLength("slices", test);
            if (!test.is_array()) Fail("slices", "a list of lists of whole numbers");
            record.slices.emplace_back();
            for (const Json& count : test) {
                std::int32_t value = 0;
                if (!IsWhole(count, value) || value < 0)
                    Fail("slices", "a list of lists of counts from 0 up");
                record.slices.back().push_back(value);
            }
        }
    }
    if (const Json* seconds = ReadList(j, "slice_seconds", tests)) {
        for (std::size_t k = 0; k < seconds->size(); ++k) {
            const Json& test = (*seconds)[k];
            if (!test.is_array() || k >= record.slices.size() ||
                test.size() != record.slices[k].size())
                Fail("slice_seconds", "a list of lists as long as those of \"slices\"");
            record.sliceSeconds.emplace_back();
            for (const Json& value : test) {
                if (!value.is_number() || !(value.get<double>() >= 0) ||
                    value.get<double>() > MaxRunSeconds)
                    Fail("slice_seconds", "a list of lists of lengths from 0 up");
                record.sliceSeconds.back().push_back(value.get<double>());
            }
        }
    }
    if (!record.slices.empty() && record.sliceSeconds.size() != record.slices.size())
        Fail("slice_seconds", "a list of lists as long as those of \"slices\"");
    record.testSeconds = ReadNumbers(j, "test_seconds", tests);
    record.rates = ReadNumbers(j, "rates", tests);
    record.spread = ReadNumbers(j, "spread", tests);
    for (const auto& [name, values] :
         {std::pair{"test_seconds", &record.testSeconds}, std::pair{"rates", &record.rates},
          std::pair{"spread", &record.spread}}) {
        for (const std::optional<double>& value : *values) {
            if (value && !(*value >= 0 && std::isfinite(*value)))
                Fail(name, "a list of numbers from 0 up");
        }
    }
    if (const Json* c = Field(j, "conditions"); c != nullptr && !c->is_null()) {
        if (!c->is_object()) Fail("conditions", "an object");
        record.conditions = ReadConditions(*c);
    }
    if (const Json* m = Field(j, "machine"); m != nullptr && !m->is_null()) {
        if (!m->is_object()) Fail("machine", "an object");
        record.machine = ReadMachine(*m);
    }
    record.selfTest = ReadText(j, "self_test").value_or("not run");
    return record;
}

}  // namespace

std::string RecordLine(const RunRecord& record, bool ascii_only) {
    Json j{{"format", record.format}, {"time", record.time}, {"version", record.version}};
    if (record.revision) j["revision"] = *record.revision;
    j["mode"] = record.mode;
    if (record.series) j["series"] = *record.series;
    j["counts"] = record.counts;
    j["total"] = record.total;
    j["width"] = record.width;
    j["height"] = record.height;
    if (record.resized) {
        j["resized"] = true;
        j["start_width"] = record.startWidth;
        j["start_height"] = record.startHeight;
    }
    j["video_driver"] = Text(record.videoDriver);
    j["processor"] = Text(record.processor);
    j["logical_processors"] = record.logicalProcessors;
    j["kernel"] = Text(record.kernel);
    j["drawing_kernels"] = Text(record.drawingKernels);
    j["clock"] = Text(record.clock);
    j["seconds"] = Finite(record.seconds, 1e3);
    if (!record.slices.empty()) {
        j["slices"] = record.slices;
        Json seconds = Json::array();
        for (const auto& test : record.sliceSeconds) {
            Json list = Json::array();
            for (double s : test) list.push_back(Finite(s, 1e7));
            seconds.push_back(std::move(list));
        }
        j["slice_seconds"] = std::move(seconds);
    }
    if (!record.testSeconds.empty()) j["test_seconds"] = Numbers(record.testSeconds, 1e7);
    if (!record.rates.empty()) j["rates"] = Numbers(record.rates, 1e3);
    if (!record.spread.empty()) j["spread"] = Numbers(record.spread, 1e6);
    if (record.conditions) j["conditions"] = ConditionsJson(*record.conditions);
    if (record.machine) j["machine"] = MachineJson(*record.machine);
    j["self_test"] = record.selfTest;
    return j.dump(-1, ' ', ascii_only, Json::error_handler_t::replace) + "\n";
}

std::optional<RunRecord> ParseRecordLine(std::string_view line, std::string& why) {
    const Json j = Json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded()) {
        why = "not JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    try {
        return ReadRecord(j);
    } catch (const Damaged& damaged) {
        why = damaged.why;
        return std::nullopt;
    }
}
