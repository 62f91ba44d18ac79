// The per-user settings store: locating, reading and rewriting the INI file (rewritten whole
// through system/safe_file.hpp).
#include "system/settings.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.hpp"
#include "system/safe_file.hpp"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// The key and the value of a "key=value" line; comments (";") and section lines have none.
bool SplitEntry(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return false;
    key = Trim(trimmed.substr(0, equals));
    value = Trim(trimmed.substr(equals + 1));
    return true;
}

// The lines of a text without their '\n' (a '\r' before it stays with the line).
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string TooLarge(std::int64_t size, const IniFileNames& names) {
    const std::string limit = std::to_string(MaxSettingsFileBytes);
    return (size > MaxSettingsFileBytes ? "it has " + std::to_string(size) + " bytes"
                                        : "it has more than " + limit + " bytes") +
           ", more than the " + limit + " (1 MiB) that " + names.Kind +
           " may have; delete it or take out what does not belong in it";
}

// The file's whole text; nullopt when there is no such file. Any other failure is an error,
// with the reason in error_text: a file above MaxSettingsFileBytes is one, read no further than
// one byte past the limit (also when it grows while it is read).
std::optional<std::string> ReadFileText(const std::string& path, const IniFileNames& names,
                                        std::string& error_text) {
    // Non-blocking, so that a FIFO at the path cannot hold the program.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        error_text = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error_text = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error_text = "is a directory";
    } else if (!S_ISREG(info.st_mode)) {
        error_text = "not a regular file";
    } else if (info.st_size > MaxSettingsFileBytes) {
        error_text = TooLarge(info.st_size, names);
    } else {
        // Room for the size the file has and one byte more, to see it grow; more as it grows.
        const std::size_t most = static_cast<std::size_t>(MaxSettingsFileBytes) + 1;
        text.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t done = 0;
        while (done < most) {
            if (done == text.size()) text.resize(std::min(2 * text.size(), most));
            const ssize_t got = read(fd, text.data() + done, text.size() - done);
            if (got > 0) {
                done += static_cast<std::size_t>(got);
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                error_text = std::strerror(errno);
                break;
            }
        }
        if (error_text.empty() && done > static_cast<std::size_t>(MaxSettingsFileBytes))
            error_text = TooLarge(-1, names);
        text.resize(done);
    }
    close(fd);
    if (!error_text.empty()) return std::nullopt;
    return text;
}

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

std::optional<std::string> SettingsFilePath(std::string_view app, const char* xdg_config_home,
                                            const char* home) {
    // Without trailing slashes; the root folder becomes "".
    const auto trimmed = [](std::string path) {
        while (!path.empty() && path.back() == '/') path.pop_back();
        return path;
    };
    std::string config;
    if (IsAbsolute(xdg_config_home)) {
        config = trimmed(xdg_config_home);
    } else if (IsAbsolute(home)) {
        config = trimmed(home) + "/.config";
    } else {
        return std::nullopt;
    }

    std::string folder;
    for (char c : app) folder += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c == '/' ? '_' : c;
    if (folder.empty() || folder == "." || folder == "..") folder = "_" + folder;
    return config + "/" + folder + "/settings.ini";
}

std::optional<std::string> SettingsFilePath(std::string_view app) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    return SettingsFilePath(app, std::getenv("XDG_CONFIG_HOME"), home);
}

std::string IniFile::Read(std::string_view section, std::string_view key,
                          std::string_view fallback) const {
    std::string error_text;
    const std::optional<std::string> text = ReadFileText(path_, names_, error_text);
    if (!error_text.empty()) {
        throw RunError(std::string("cannot read ") + names_.File + " \"" + path_ +
                       "\": " + error_text);
    }
    if (!text) return std::string(fallback);

    std::string_view body = *text;
    if (body.starts_with(ByteOrderMark)) body.remove_prefix(ByteOrderMark.size());
    bool inside = false;
    for (const std::string& line : SplitLines(std::string(body))) {
        std::string_view entry_key, entry_value;
        if (const auto name = SectionOf(line)) {
            inside = SameName(*name, section);
        } else if (inside && SplitEntry(line, entry_key, entry_value) && SameName(entry_key, key)) {
            return std::string(entry_value);
        }
    }
    return std::string(fallback);
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) const {
    auto fail = [this](const std::string& reason) {
        throw RunError(std::string("cannot store ") + names_.Entry + " in \"" + path_ +
                       "\": " + reason);
    };
    const auto breaks = [](std::string_view text) {
        return text.find_first_of("\r\n") != std::string_view::npos;
    };
    if (breaks(section) || breaks(key) || breaks(value) || Trim(key).empty() ||
        key.find('=') != std::string_view::npos || section.find(']') != std::string_view::npos) {
        fail("the section, key or value cannot be written as an INI line");
    }

    // A link is written through: its target gets the new text, and the link stays.
    std::string error_text;
    const std::string target = FollowLinks(path_, error_text);
    if (!error_text.empty()) fail(error_text);
    std::optional<mode_t> mode;
    std::optional<Owner> owner;
    if (struct stat info{}; stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        // A file the user may not write is left alone, as a folder that cannot be written is.
        // Root may write any file: for root a file without any write permission counts so.
        const bool may_write = access(target.c_str(), W_OK) == 0;
        const int access_error = errno;
        if (!may_write || (info.st_mode & 0222) == 0) {
            char mode_text[8];
            std::snprintf(mode_text, sizeof mode_text, "%04o", info.st_mode & 07777);
            fail(std::string("the file may not be written (mode ") + mode_text + ")" +
                 (may_write ? "" : std::string(": ") + std::strerror(access_error)));
        }
        mode = info.st_mode & 07777;
        // Root storing into a user's file (sudo with the user's HOME) leaves it the user's, so
        // that the user's own later stores still may replace it.
        if (geteuid() == 0 && (info.st_uid != 0 || info.st_gid != getegid()))
            owner = Owner{info.st_uid, info.st_gid};
    }
    const std::optional<std::string> old_text = ReadFileText(target, names_, error_text);
    if (!error_text.empty()) fail("cannot read the old file: " + error_text);
    std::string_view old_body = old_text ? std::string_view(*old_text) : std::string_view();
    const bool byte_order_mark = old_body.starts_with(ByteOrderMark);
    if (byte_order_mark) old_body.remove_prefix(ByteOrderMark.size());
    std::vector<std::string> lines = SplitLines(std::string(old_body));
    const std::string cr =
        !lines.empty() && !lines[0].empty() && lines[0].back() == '\r' ? "\r" : "";
    // The file's last line ending (none, LF or CRLF) ends the new text too, whatever line comes
    // last; meanwhile the old last line is a whole line of the file's kind, as any other.
    std::string ending = cr + "\n";
    bool cr_added = false;             // to the old last line
    bool last_is_new = lines.empty();  // the last line is one of ours, ending in cr
    if (!lines.empty()) {
        // In an LF file a '\r' before the last '\n' belongs to the line, as in every other line.
        ending = !old_body.ends_with('\n')                   ? ""
                 : !cr.empty() && old_body.ends_with("\r\n") ? "\r\n"
                                                             : "\n";
        if (ending == "\r\n") lines.back().pop_back();
        // A last line without a break that ends in '\r' has its CR already.
        if (!cr.empty() && !(ending.empty() && lines.back().ends_with('\r'))) {
            lines.back() += cr;
            cr_added = true;
        }
    }
    const std::string entry = std::string(key) + "=" + std::string(value) + cr;

    // Where the entry goes: over the key's first line in the section, else after the section's
    // last entry, else into a new section at the end.
    bool inside = false;
    bool found_section = false;
    std::size_t insert_at = 0;
    bool replaced = false;
    for (std::size_t i = 0; i < lines.size() && !replaced; ++i) {
        std::string_view entry_key, entry_value;
        if (const auto name = SectionOf(lines[i])) {
            if (inside) break;  // past the end of the first section of that name
            inside = SameName(*name, section);
            if (inside) {
                found_section = true;
                insert_at = i + 1;
            }
        } else if (inside && !Trim(lines[i]).empty()) {
            if (SplitEntry(lines[i], entry_key, entry_value) && SameName(entry_key, key)) {
                if (i + 1 == lines.size()) last_is_new = true;
                lines[i] = entry;
                replaced = true;
            }
            insert_at = i + 1;
        }
    }
    if (!replaced && found_section) {
        if (insert_at == lines.size()) last_is_new = true;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
    } else if (!replaced) {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back(cr);
        last_is_new = true;
        lines.push_back("[" + std::string(section) + "]" + cr);
        lines.push_back(entry);
    }

    std::string text = byte_order_mark ? std::string(ByteOrderMark) : std::string();
    for (const std::string& line : lines) text += line + "\n";
    text.resize(text.size() - (last_is_new || cr_added ? cr.size() : 0) - 1);
    text += ending;
    if (std::string reason = ReplaceFile(target, text, mode, owner); !reason.empty()) fail(reason);
}
