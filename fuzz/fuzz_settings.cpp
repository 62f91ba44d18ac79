// Arbitrary bytes as the settings file. The start-up read (the file's path from the
// environment, the INI reader, TextToLong) must give a number or a RunError; the write at the
// end of a run must then succeed, read back, keep every other line of the file in its place,
// and leave no temporary file behind. Nothing may crash, leak or hang.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.hpp"
#include "system/numbers.hpp"
#include "system/services.hpp"
#include "system/settings.hpp"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_settings: %s\n", what);
    std::abort();
}

std::string& ConfigFolder() {
    static std::string folder;
    return folder;
}

void RemoveConfigFolder() {
    std::error_code error;
    std::filesystem::remove_all(ConfigFolder(), error);
}

// The settings file's path under a private configuration folder, in memory where /dev/shm
// allows it, so that the write's flushes to disk stay cheap. The folder goes at the end.
const std::string& SettingsPath() {
    static const std::string path = [] {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_settings.XXXXXX"
                                                            : "/tmp/fuzz_settings.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) Fail("cannot create the folder");
        ConfigFolder() = pattern;
        std::atexit(RemoveConfigFolder);
        setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
        const auto found = SettingsFilePath("MIRDOVA");
        if (!found) Fail("no settings path");
        return *found;
    }();
    return path;
}

void Store(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || close(fd) != 0)
        Fail("cannot write the input file");
}

std::string Load(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// The lines of a text as the store sees them: cut at '\n', no empty line after the last '\n',
// without a '\r' at their end (an old last line without a break gains the file's whole ending
// when a line comes after it).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        if (lines.back().ends_with('\r')) lines.back().pop_back();
        start = end + 1;
    }
    return lines;
}

int FolderEntries(const std::string& folder) {
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") ++count;
        }
        closedir(dir);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = SettingsPath();
    const std::string folder = path.substr(0, path.rfind('/'));
    if (FolderEntries(folder) == 0) {
        // The first input: the folder is made by the first write, as at a first start.
        const IniFile file(path);
        try {
            file.Write("HIGHSCORE", "0", "0");
        } catch (const RunError& error) {
            Fail((std::string("the first write failed: ") + error.what()).c_str());
        }
    }
    Store(path, data, size);
    const IniFile file(path);

    // The start-up read.
    const std::string text = file.Read("HIGHSCORE", "0", "0");
    try {
        const std::int32_t value = TextToLong(text);
        if (TextToLong(IntegerText(value)) != value) Fail("a number does not read back");
    } catch (const RunError&) {
        // the start-up report
    }

    // The write at the end of a run.
    const std::string before = Load(path);
    try {
        file.Write("HIGHSCORE", "0", "-2147483648");
    } catch (const RunError& error) {
        Fail((std::string("the write failed: ") + error.what()).c_str());
    }
    if (file.Read("HIGHSCORE", "0", "0") != "-2147483648")
        Fail("the written value does not read back");
    if (FolderEntries(folder) != 1) Fail("a temporary file stayed behind");

    // Every other line stays where it was: past the common head and tail of the old and the new
    // lines, at most one old line (the entry replaced) and at most three new lines (a blank line,
    // the section and the entry) remain.
    const std::string after = Load(path);
    const std::vector<std::string> old_lines = Lines(before);
    const std::vector<std::string> new_lines = Lines(after);
    // The file's last line ending stays: none, LF or, in a file whose first line ends in CRLF,
    // CRLF.
    const std::size_t body_start = before.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::size_t first_break = before.find('\n', body_start);
    const std::string first_line = before.substr(
        body_start, first_break == std::string::npos ? first_break : first_break - body_start);
    const bool crlf = !first_line.empty() && first_line.back() == '\r';
    const auto ending = [crlf](const std::string& text) {
        return !text.ends_with('\n') ? 0 : crlf && text.ends_with("\r\n") ? 2 : 1;
    };
    if (before.size() > body_start && ending(before) != ending(after))
        Fail("the last line's ending changed");
    std::size_t head = 0;
    while (head < old_lines.size() && head < new_lines.size() && old_lines[head] == new_lines[head])
        ++head;
    std::size_t tail = 0;
    while (tail < old_lines.size() - head && tail < new_lines.size() - head &&
           old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail])
        ++tail;
    if (old_lines.size() - head - tail > 1 || new_lines.size() - head - tail > 3)
        Fail("the write changed other lines");
    return 0;
}
