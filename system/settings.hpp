// The per-user settings store: one INI file per application.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The settings file of an application: <config>/<folder>/settings.ini, where <config> is
// xdg_config_home when it holds an absolute path and <home>/.config otherwise, and <folder> is
// the application's name in lower case ("MIRDOVA" -> "mirdova"), with any '/' made '_' so that
// the name stays one folder. No file when neither gives an absolute path.
std::optional<std::string> SettingsFilePath(std::string_view app, const char* xdg_config_home,
                                            const char* home);
// The same from the environment: XDG_CONFIG_HOME, then HOME, then the user's home folder from
// the password database.
std::optional<std::string> SettingsFilePath(std::string_view app);

// The largest settings file that is read: far above any real one, small enough that reading
// and rewriting it costs nothing to speak of.
constexpr std::int64_t MaxSettingsFileBytes = std::int64_t{1} << 20;

// What an INI file keeps, as its reports name it.
struct IniFileNames {
    const char* File;   // the file, by its role: "the settings file"
    const char* Kind;   // any such file, for its bound: "a settings file"
    const char* Entry;  // what a write stores: "the setting"
};
inline constexpr IniFileNames SettingsFileNames{"the settings file", "a settings file",
                                                "the setting"};

// An INI file: "[section]" lines, each followed by "key=value" lines. Sections and keys match
// without regard to case, blanks around names and values do not count, CRLF line ends are
// read as LF, and a UTF-8 byte-order mark at the start is skipped (and kept when the file is
// rewritten). Lines that are neither (comments, blank lines) are kept as they stand.
class IniFile {
public:
    // names: what the reports call the file and what it stores.
    explicit IniFile(std::string path, IniFileNames names = SettingsFileNames)
        : path_(std::move(path)), names_(names) {}
    const std::string& Path() const { return path_; }

    // The value of the first entry of the key in the first section of that name, or fallback
    // when the file, the section or the key is missing. Reading creates nothing. A file that
    // exists but cannot be read (a folder at that path, no permission, above
    // MaxSettingsFileBytes) is not missing: it raises a RunError naming the file and the reason.
    std::string Read(std::string_view section, std::string_view key,
                     std::string_view fallback) const;

    // Stores the value, replacing the key's first entry in the section, or adding the entry
    // (and the section) when missing; every other line stays as it was. The new text goes to a
    // temporary file in the same folder (created with mode 0700 when missing), is flushed to
    // disk and renamed over the old file, so the file is always either wholly old or wholly
    // new; it keeps the old file's mode (0600 for a new file). A symbolic link is written
    // through to its target. A file that may not be written counts as a failure. On failure the
    // old file stays whole and a RunError names the file and the reason, as Read's do: the
    // caller says it where it should be said.
    void Write(std::string_view section, std::string_view key, std::string_view value) const;

private:
    std::string path_;
    IniFileNames names_;
};
