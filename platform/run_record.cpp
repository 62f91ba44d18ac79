// The record of finished runs: the JSON line, its append, its reading back, and the tables.
#include "platform/run_record.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/settings.hpp"

namespace {

// ---- Writing JSON ---------------------------------------------------------------------------

// The length of the UTF-8 character at the start of text, or 0 when it is not one (a stray
// continuation byte, a cut-off sequence, an overlong form, a surrogate or a value past U+10FFFF).
std::size_t Utf8Length(std::string_view text) {
    // Callers pass a text of at least one byte, since byte(0) is read unchecked; AppendString
    // calls this only while its text is non-empty.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    std::uint32_t value;
    if (lead < 0x80) return 1;
    // Leads 0xC0 and 0xC1 are refused here because they could only start an overlong two-byte form
    // of a value below 0x80, so the overlong test below needs no case for length 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as not a character.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, that
        // is U+20AC.
        value = value << 6 | (byte(i) & 0x3F);
    }
    // A shorter form would have held the same value: E0 80 80 decodes to 0, below 0x800, and is
    // refused.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    return length;
}

void AppendString(std::string& out, std::string_view text) {
    // An empty text is written as null, the same as a value not known; on reading back, null
    // leaves the field empty, and the tables show it as "-".
    if (text.empty()) {
        out += "null";
        return;
    }
    out += '"';
    while (!text.empty()) {
        const char c = text[0];
        const std::size_t length = Utf8Length(text);
        // A byte that starts no valid character becomes one U+FFFD escape and only that byte is
        // skipped, so the next byte is tried again as a start: a stray 0xFF between two letters
        // costs one replacement, not the letters.
        if (length == 0) {
            out += "\\ufffd";
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            // A valid character of several bytes is copied whole, so the line keeps raw UTF-8
            // rather than escapes.
            out.append(text.substr(0, length));
        }
        // Advances by the whole character, also after an escaped quote, backslash or control byte,
        // whose length is 1.
        text.remove_prefix(length);
    }
    out += '"';
}

// ---- Reading JSON: the one flat object of a record --------------------------------------------

struct JsonValue {
    // Only what ParseRecordLine needs is kept: a Bool keeps no truth value, just its kind.
    enum Kind {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    } kind = Null;  // an object's members
                    // are not kept
    double number = 0;
    std::string text;
    // The elements of an Array, in order.
    std::vector<JsonValue> items;
};

// A recursive-descent reader that walks one text with a single position; each Read method advances
// past what it accepts and returns false at the first mismatch, with no step back, so a failure
// ends the whole parse.
class JsonReader {
public:
    // The view is kept, not copied, so the text must outlive the reader.
    explicit JsonReader(std::string_view text) : text_(text) {}

    // The object that makes up the whole text, or nullopt with the reason in why.
    std::optional<std::map<std::string, JsonValue>> Object(std::string& why) {
        std::map<std::string, JsonValue> fields;
        Blanks();
        // The top level must be an object; a line holding an array or a bare number fails with
        // this reason.
        if (at_ >= text_.size() || text_[at_] != '{') return Fail(why, "not a JSON object");
        // Members of the record's own object are read at depth 0; ReadObject sets why itself when
        // it fails.
        if (!ReadObject(&fields, 0, &why)) return std::nullopt;
        Blanks();
        // Refuses two objects on one line, or anything but blanks after the closing brace.
        if (at_ != text_.size()) return Fail(why, "text after the object");
        return fields;
    }

private:
    // Returns nullopt_t so that one call converts to any optional return type, as Object returns
    // it directly.
    static std::nullopt_t Fail(std::string& why, const char* reason) {
        why = reason;
        return std::nullopt;
    }

    // Only JSON's four whitespace characters count as blanks.
    void Blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\r' || text_[at_] == '\n')) {
            ++at_;
        }
    }
    bool Take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // substr clips at the end of the text, so a word running past it simply does not match; a
    // match is not checked for a following letter, and "nullx" leaves x for the caller to refuse.
    bool TakeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    bool ReadValue(JsonValue& value, int depth) {
        Blanks();
        // Bounds the recursion: a value inside more than four arrays or objects below the record's
        // own fails the line, though an empty innermost array is accepted before any deeper call.
        if (at_ >= text_.size() || depth > 4) return false;
        const char c = text_[at_];
        if (c == '"') {
            value.kind = JsonValue::String;
            return ReadString(value.text);
        }
        if (c == '{') {  // only in fields of later versions
            value.kind = JsonValue::Object;
            // A nested object is checked but not kept: fields and why are null, so a failure
            // inside it is reported as the outer field's value not being JSON.
            return ReadObject(nullptr, depth + 1, nullptr);
        }
        if (c == '[') {
            ++at_;
            value.kind = JsonValue::Array;
            Blanks();
            if (Take(']')) return true;
            // Items are separated by commas; a trailing comma as in [1,] fails, because ']' is
            // then tried as a number.
            do {
                value.items.emplace_back();
                if (!ReadValue(value.items.back(), depth + 1)) return false;
                Blanks();
            } while (Take(','));
            return Take(']');
        }
        // A fresh value already has the kind Null, so null needs no assignment.
        if (TakeWord("null")) return true;
        if (TakeWord("true") || TakeWord("false")) {
            value.kind = JsonValue::Bool;
            return true;
        }
        // Anything else must be a number; a word such as nan fails here.
        return ReadNumber(value);
    }

    // An object's members into fields (when given); on failure the reason goes to why (when
    // given).
    bool ReadObject(std::map<std::string, JsonValue>* fields, int depth, std::string* why) {
        const auto fail = [&](const char* reason) {
            if (why != nullptr) *why = reason;
            return false;
        };
        // The brace has already been checked by Object or ReadValue, so this only consumes it.
        Take('{');
        Blanks();
        if (Take('}')) return true;
        do {
            Blanks();
            std::string name;
            JsonValue value;
            // Names must be quoted strings; this also refuses a trailing comma before the closing
            // brace.
            if (!ReadString(name)) return fail("a field's name is not a string");
            Blanks();
            if (!Take(':')) return fail("no ':' after a field's name");
            if (!ReadValue(value, depth)) return fail("a field's value is not JSON");
            // A repeated name keeps its last value.
            if (fields != nullptr) (*fields)[name] = std::move(value);
            Blanks();
        } while (Take(','));
        return Take('}') || fail("the object is not closed");
    }

    bool ReadNumber(JsonValue& value) {
        // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t first = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ - first;
        };
        Take('-');
        const std::size_t whole = at_;
        // Checks digits() first, so text_[whole] is read only when a digit is there; "0" passes
        // and "012" fails for its leading zero.
        if (digits() == 0 || (text_[whole] == '0' && at_ - whole > 1)) return false;
        // A point needs digits after it: "1." fails, "1.5" passes.
        if (Take('.') && digits() == 0) return false;
        if (Take('e') || Take('E')) {
            // The exponent's sign is optional and either one is allowed.
            if (!Take('+')) Take('-');
            if (digits() == 0) return false;
        }
        // from_chars reads exactly the span checked above, with its optional minus.
        const auto [end, error] =
            std::from_chars(text_.data() + start, text_.data() + at_, value.number);
        value.kind = JsonValue::Number;
        // A value out of double's range, such as 1e400, fails through the error code or the
        // finiteness test.
        return error == std::errc() && end == text_.data() + at_ && std::isfinite(value.number);
    }

    bool ReadString(std::string& out) {
        if (!Take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // Raw control bytes inside a string are refused; bytes of 0x80 and above are copied
            // without a UTF-8 check.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            // strchr would also find the terminating zero for a NUL escape byte, hence the test of
            // e on the next line.
            const char* plain = std::strchr("\"\\/bfnrt", e);
            if (plain != nullptr && e != '\0') {
                // The escape letter's place in the first table picks the character in the second:
                // 'n' is at index 5, which gives a newline.
                out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
            } else if (e == 'u') {
                std::uint32_t code = 0;
                if (!Hex4(code)) return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (!TakeWord("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return false;
                }
                AppendUtf8(out, code);
            } else {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    bool Hex4(std::uint32_t& code) {
        // Needs four characters left, then from_chars must take all four as hex digits of either
        // case: "12g4" stops at g and fails, and a minus sign fails for the unsigned type.
        if (at_ + 4 > text_.size()) return false;
        const auto [end, error] =
            std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
        if (error != std::errc() || end != text_.data() + at_ + 4) return false;
        at_ += 4;
        return true;
    }

    // Takes values up to 0x10FFFF, the most that the surrogate pairing above yields; 0xE9 becomes
    // C3 A9.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string_view text_;
    // Only moves forward.
    std::size_t at_ = 0;
};

// A whole number in the 32-bit range.
bool WholeNumber(const JsonValue& value, std::int32_t& into) {
    // Refuses fractions such as 2.5 and values outside int32 before the cast, so the cast is
    // always defined; -0.0 passes as 0.
    if (value.kind != JsonValue::Number || value.number != std::floor(value.number) ||
        value.number < INT32_MIN || value.number > INT32_MAX) {
        return false;
    }
    into = static_cast<std::int32_t>(value.number);
    return true;
}

// ---- Tables ---------------------------------------------------------------------------------

// Columns padded to their widest cell: numbers to the right, texts to the left; the last column
// is not padded.
std::string Columns(const std::vector<std::vector<std::string>>& rows,
                    const std::vector<bool>& right) {
    // One width per entry of right; the rows must not have more cells than right has entries.
    std::vector<std::size_t> widths(right.size(), 0);
    for (const auto& row : rows) {
        // Widths are counted in bytes, over all rows, header included.
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::size_t pad = widths[i] - row[i].size();
            // Two spaces between columns.
            if (i > 0) line += "  ";
            if (right[i]) line.append(pad, ' ');
            line += row[i];
            // A left-aligned cell is padded only when another cell follows it.
            if (!right[i] && i + 1 < row.size()) line.append(pad, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Spaces left at a row's end, as from empty trailing cells, are dropped before the
        // newline.
        out += line + "\n";
    }
    return out;
}

std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

// The key by which RecordsTable compares totals, for example "1024x768".
std::string Screen(const RunRecord& record) {
    return std::to_string(record.width) + "x" + std::to_string(record.height);
}

// Two decimals for the table, where RecordLine keeps three.
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

}  // namespace

// ---- The record file ------------------------------------------------------------------------

std::optional<std::string> RunsFilePath(const char* xdg_state_home, const char* home) {
    // Trailing slashes are dropped, so "/home/u/" gives "/home/u/.local/state/mirdova/runs.jsonl"
    // with no doubled slash.
    const auto trimmed = [](std::string path) {
        while (!path.empty() && path.back() == '/') path.pop_back();
        return path;
    };
    // A relative or empty XDG_STATE_HOME is ignored and the home folder is tried next.
    if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
        return trimmed(xdg_state_home) + "/mirdova/runs.jsonl";
    }
    if (home != nullptr && home[0] == '/')
        return trimmed(home) + "/.local/state/mirdova/runs.jsonl";
    // Neither is an absolute path; PrintRecordedRuns reports this as no home folder known.
    return std::nullopt;
}

std::optional<std::string> RunsFilePath() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the password database entry for the real user id.
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    // XDG_STATE_HOME, when absolute, wins over the home folder.
    return RunsFilePath(std::getenv("XDG_STATE_HOME"), home);
}

// One JSON object per line under the names ParseRecordLine reads back, ending in a newline, so the
// file holds one record per line.
std::string RecordLine(const RunRecord& record) {
    std::string line = "{\"time\":";
    AppendString(line, record.time);
    line += ",\"version\":";
    AppendString(line, record.version);
    line += ",\"counts\":[";
    for (std::size_t i = 0; i < record.counts.size(); ++i) {
        if (i > 0) line += ',';
        line += std::to_string(record.counts[i]);
    }
    line += "],\"total\":" + std::to_string(record.total);
    line += ",\"width\":" + std::to_string(record.width);
    line += ",\"height\":" + std::to_string(record.height);
    line += ",\"video_driver\":";
    AppendString(line, record.videoDriver);
    line += ",\"processor\":";
    AppendString(line, record.processor);
    line += ",\"logical_processors\":" + std::to_string(record.logicalProcessors);
    line += ",\"kernel\":";
    AppendString(line, record.kernel);
    line += ",\"drawing_kernels\":";
    AppendString(line, record.drawingKernels);
    line += ",\"clock\":";
    AppendString(line, record.clock);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", record.seconds);
    // Three decimals keep the seconds to the millisecond.
    line += ",\"seconds\":" + std::string(seconds) + "}\n";
    return line;
}

std::optional<RunRecord> ParseRecordLine(std::string_view line, std::string& why) {
    JsonReader reader(line);
    // On a syntax failure the reader has already filled why.
    const auto fields = reader.Object(why);
    if (!fields) return std::nullopt;
    const auto field = [&](const char* name) -> const JsonValue* {
        const auto found = fields->find(name);
        return found == fields->end() ? nullptr : &found->second;
    };
    const auto fail = [&](const std::string& reason) -> std::optional<RunRecord> {
        why = reason;
        return std::nullopt;
    };

    // Optional fields absent or null keep RunRecord's defaults.
    RunRecord record;
    // Texts: required ones must be strings, the others strings or null (not known).
    const struct {
        const char* name;
        std::string RunRecord::*into;
        bool required;
    } texts[] = {
        {"time", &RunRecord::time, true},
        {"version", &RunRecord::version, true},
        {"video_driver", &RunRecord::videoDriver, false},
        {"processor", &RunRecord::processor, false},
        {"kernel", &RunRecord::kernel, false},
        {"drawing_kernels", &RunRecord::drawingKernels, false},
        {"clock", &RunRecord::clock, false},
    };
    // A string is copied; a required field that is missing or not a string fails, and an optional
    // one fails only when present as another kind, such as "processor": 5.
    for (const auto& text : texts) {
        const JsonValue* value = field(text.name);
        if (value != nullptr && value->kind == JsonValue::String) {
            record.*text.into = value->text;
        } else if (text.required || (value != nullptr && value->kind != JsonValue::Null)) {
            return fail(std::string("\"") + text.name + "\" is not a text");
        }
    }

    const JsonValue* counts = field("counts");
    // The list must hold exactly as many items as record.counts, with no more and no fewer.
    if (counts == nullptr || counts->kind != JsonValue::Array ||
        counts->items.size() != record.counts.size()) {
        return fail("\"counts\" is not a list of 8 numbers");
    }
    for (std::size_t i = 0; i < record.counts.size(); ++i) {
        if (!WholeNumber(counts->items[i], record.counts[i])) {
            return fail("\"counts\" is not a list of 8 numbers");
        }
    }

    const struct {
        const char* name;
        std::int32_t RunRecord::*into;
        bool required;
    } numbers[] = {
        {"total", &RunRecord::total, true},
        {"width", &RunRecord::width, true},
        {"height", &RunRecord::height, true},
        {"logical_processors", &RunRecord::logicalProcessors, false},
    };
    for (const auto& number : numbers) {
        const JsonValue* value = field(number.name);
        // Optional numbers may be missing; present ones must be whole, so "width": 1024.5 fails
        // the line.
        if (value == nullptr && !number.required) continue;
        if (value == nullptr || !WholeNumber(*value, record.*number.into)) {
            return fail(std::string("\"") + number.name + "\" is not a whole number");
        }
    }

    // seconds is optional; any finite value is kept, negative ones too.
    if (const JsonValue* seconds = field("seconds")) {
        if (seconds->kind != JsonValue::Number) return fail("\"seconds\" is not a number");
        record.seconds = seconds->number;
    }
    return record;
}

bool AppendRecord(const std::string& path, const std::string& line) {
    // Each failure prints one message on stderr and gives false.
    const auto fail = [&](const std::string& reason) {
        std::fprintf(stderr, "mirdova: cannot record the run in \"%s\": %s\n", path.c_str(),
                     reason.c_str());
        return false;
    };
    // The folder is the part of the path before its last '/'.
    const std::string folder = path.substr(0, path.rfind('/'));
    // A non-empty text from MakeFolders is taken as the reason it failed.
    if (std::string reason = MakeFolders(folder); !reason.empty()) return fail(reason);

    // Non-blocking, so that a FIFO at the path cannot hold the program. Read as well where the
    // file allows it: the last byte tells whether the last line is whole.
    constexpr int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    // O_APPEND puts each write at the file's current end; the mode 0666 is still reduced by the
    // umask.
    int fd = open(path.c_str(), O_RDWR | flags, 0666);
    // Only a refused permission retries write-only, for a file that may be written but not read.
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | flags, 0666);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat info {};
    std::string reason;
    // fstat on the open descriptor checks the file that was actually opened; a FIFO or device is
    // refused before anything is written.
    if (fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
    } else {
        std::string text = line;
        char last = '\n';
        // When the file does not end in a newline, one is put first so that the new record starts
        // its own line; if pread fails, as on a write-only descriptor, last stays '\n' and nothing
        // is added.
        if (info.st_size > 0 && pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') {
            text.insert(0, 1, '\n');
        }
        ssize_t wrote;
        // Repeats only when interrupted; a short write is reported, not continued.
        do {
            wrote = write(fd, text.data(), text.size());
        } while (wrote < 0 && errno == EINTR);
        if (wrote < 0) {
            reason = std::strerror(errno);
        } else if (static_cast<std::size_t>(wrote) != text.size()) {
            reason = "only " + std::to_string(wrote) + " of " + std::to_string(text.size()) +
                     " bytes were written (is the disk full?)";
        }
    }
    // The descriptor is closed on every path after open; a close error is reported only when
    // nothing failed before it.
    if (close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
    if (!reason.empty()) return fail(reason);
    return true;
}

std::string LocalTimeText(std::time_t moment) {
    tm local{};
    // A time that cannot be converted gives an empty text, which RecordLine writes as null.
    if (localtime_r(&moment, &local) == nullptr) return {};
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // The offset in whole minutes; real zones stay within a day.
    const int minutes = static_cast<int>(std::labs(local.tm_gmtoff) / 60 % (24 * 60));
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", local.tm_gmtoff < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return std::string(text) + zone;
}

std::string ProcessorModel(std::string_view cpuinfo) {
    // x86 names it "model name"; some other processors "cpu model" or "Model".
    for (const std::string_view key : {"model name", "cpu model", "Model"}) {
        std::size_t start = 0;
        while (start < cpuinfo.size()) {
            // A last line with no newline ends at the text's end.
            const std::size_t end = std::min(cpuinfo.find('\n', start), cpuinfo.size());
            const std::string_view line = cpuinfo.substr(start, end - start);
            start = end + 1;
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view name = line.substr(0, colon);
            // Spaces and tabs before the colon are trimmed, so "model name\t: X" matches its key.
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.remove_suffix(1);
            if (name != key) continue;
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\r'))
                value.remove_suffix(1);
            // An empty value does not count; the search goes on.
            if (!value.empty()) return std::string(value);
        }
    }
    // Nothing found gives an empty text, shown as "-" in the tables.
    return {};
}

// ---- Tables ---------------------------------------------------------------------------------

std::string CountsTable(const RunRecord& record) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < record.counts.size(); ++i) {
        // Tests are numbered from 1; the names sit left and the counts right.
        rows.push_back({"Test(" + std::to_string(i + 1) + "):", std::to_string(record.counts[i])});
    }
    rows.push_back({"Total:", std::to_string(record.total)});
    return "MIR-DOVA " + record.version + " run of " + OrDash(record.time) + " at " +
           std::to_string(record.width) + " x " + std::to_string(record.height) + ":\n" +
           Columns(rows, {false, true});
}

std::string RecordsTable(const std::vector<RunRecord>& records) {
    // Totals are compared only between runs at the same screen size.
    std::map<std::string, std::int32_t> best;  // by screen size
    for (const RunRecord& record : records) {
        // The first run at a size sets its best; later ones can only raise it.
        const auto [place, added] = best.try_emplace(Screen(record), record.total);
        if (!added) place->second = std::max(place->second, record.total);
    }
    std::vector<std::vector<std::string>> rows;
    // The empty fourth header cell heads the column of stars.
    rows.push_back({"time", "screen", "total", ""});
    for (int test = 1; test <= 8; ++test) rows.back().push_back("test " + std::to_string(test));
    for (const char* title :
         {"seconds", "driver", "kernels", "clock", "cpus", "kernel", "processor"}) {
        rows.back().push_back(title);
    }
    for (const RunRecord& record : records) {
        rows.push_back({record.time, Screen(record), std::to_string(record.total),
                        record.total == best[Screen(record)] ? "*" : ""});
        for (std::int32_t count : record.counts) rows.back().push_back(std::to_string(count));
        for (const std::string& cell :
             {Seconds(record.seconds), OrDash(record.videoDriver), OrDash(record.drawingKernels),
              OrDash(record.clock),
              record.logicalProcessors > 0 ? std::to_string(record.logicalProcessors) : "-",
              OrDash(record.kernel), OrDash(record.processor)}) {
            rows.back().push_back(cell);
        }
    }
    // One entry per header cell, 4 + 9 + 6 = 19; only the numeric columns, cpus among them, are
    // right-aligned.
    std::vector<bool> right = {false, false, true, false};
    right.insert(right.end(), 9, true);  // the eight counts and the seconds
    right.insert(right.end(), {false, false, false, true, false, false});
    return Columns(rows, right);
}

int PrintRecordedRuns(const std::optional<std::string>& path, std::ostream& out,
                      std::ostream& err) {
    // Errors give 1; a missing file or an empty record gives 0.
    if (!path) {
        err << "mirdova: no record of runs: no home folder is known (HOME and XDG_STATE_HOME hold "
               "no absolute path)\n";
        return 1;
    }
    struct stat info {};
    if (stat(path->c_str(), &info) != 0) {
        // A missing file, or a path through something that is not a folder, means no runs yet, not
        // an error.
        if (errno == ENOENT || errno == ENOTDIR) {
            out << "No runs recorded yet in \"" << *path << "\".\n";
            return 0;
        }
        err << "mirdova: cannot read the record of runs \"" << *path
            << "\": " << std::strerror(errno) << "\n";
        return 1;
    }
    // Checked before opening, so that a FIFO at the path cannot hold the program.
    std::ifstream file;
    // A file that is not regular is never opened, so is_open() stays false and the message below
    // comes from its mode.
    if (S_ISREG(info.st_mode)) file.open(*path, std::ios::binary);
    if (!file.is_open()) {
        err << "mirdova: cannot read the record of runs \"" << *path << "\": "
            << (S_ISDIR(info.st_mode)    ? "is a directory"
                : !S_ISREG(info.st_mode) ? "not a regular file"
                                         : std::strerror(errno))
            << "\n";
        return 1;
    }

    std::vector<RunRecord> records;
    std::string line;
    // number counts every line, blank ones too, so the messages name the line in the file.
    for (long number = 1; std::getline(file, line); ++number) {
        // Lines of only spaces, tabs or carriage returns are skipped without a message.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string why;
        if (std::optional<RunRecord> record = ParseRecordLine(line, why)) {
            records.push_back(std::move(*record));
        } else {
            // A bad line is reported and skipped; the rest are still shown.
            err << "mirdova: \"" << *path << "\" line " << number << " skipped: " << why << "\n";
        }
    }
    // The file may exist with no readable line at all.
    if (records.empty()) {
        out << "No whole run recorded in \"" << *path << "\".\n";
        return 0;
    }
    // Records are shown in file order, and AppendRecord adds each at the end, hence newest last.
    out << "Runs recorded in \"" << *path
        << "\", newest last; * the best total at its screen size:\n"
        << RecordsTable(records);
    return 0;
}
