// The stored high score against a real settings file: what the start-up read gives for each
// state of the file and of the environment, and that a write at the end of a run that fails
// (read-only folder, full disk) or was cut short by a kill never tears or loses the old value.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/frm_main.hpp"
#include "base/error.hpp"
#include "support/fake_services.hpp"
#include "support/temp_folder.hpp"
#include "system/settings.hpp"

namespace {

// The fake platform, but with the settings kept in the settings file as the program keeps them:
// the path from the environment, then the INI file.
class FileSettingsServices : public FakeServices {
public:
    std::string ReadSetting(std::string_view app, std::string_view section, std::string_view key,
                            std::string_view fallback) override {
        const std::optional<std::string> path = SettingsFilePath(app);
        if (!path) return std::string(fallback);
        Location = *path;
        return IniFile(*path).Read(section, key, fallback);
    }
    void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                      std::string_view text) override {
        const std::optional<std::string> path = SettingsFilePath(app);
        ASSERT_TRUE(path.has_value());
        Location = *path;
        try {
            IniFile(*path).Write(section, key, text);
        } catch (const RunError& error) {
            PrintReport(error.what());
        }
    }
    std::string SettingsLocation() override { return "the settings file \"" + Location + "\""; }

    std::string Location;
};

void MakeFolders(const std::string& folder) {
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0) << folder;
}

// Everything under the folder, at any depth.
std::set<std::string> Tree(const std::string& folder) {
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.insert(entry.path().string());
    return paths;
}

// The user "nobody", whom root becomes to meet the checks that root itself passes.
constexpr uid_t Nobody = 65534;

// Runs the step in a child process, as nobody when the tests run as root, and gives back the
// text it returns.
std::string AsUnprivilegedUser(const std::function<std::string()>& step) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        std::string text;
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)) {
            text = std::string("cannot become nobody: ") + std::strerror(errno);
        } else {
            text = step();
        }
        const ssize_t wrote = write(pipe_ends[1], text.data(), text.size());
        _exit(wrote == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

// A folder for the test's home and configuration; HOME and XDG_CONFIG_HOME as the test sets
// them, the old values back at the end.
class SettingsFileTest : public testing::Test {
protected:
    void SetUp() override {
        // Others may pass through: a child process may run as nobody.
        chmod(root_.c_str(), 0755);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        for (const std::string& mount_point : mounts_) umount2(mount_point.c_str(), MNT_DETACH);
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // A small file system of its own at the folder, which then can be made read-only or be
    // filled. Only root may mount: empty when it cannot be had, else the reason.
    std::string MountSmallFileSystem(const std::string& folder) {
        if (geteuid() != 0) return "mounting a file system needs root";
        MakeFolders(folder);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k,mode=0700") != 0) {
            return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        }
        mounts_.push_back(folder);
        return {};
    }

    // Removed after TearDown has taken away the file systems mounted in it.
    const TempFolder temp_{"settings_robustness"};
    const std::string root_ = temp_.Path();
    const std::string home_ = temp_.Path("home");
    const std::string folder_ = home_ + "/.config/mirdova";
    const std::string path_ = folder_ + "/settings.ini";
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    std::vector<std::string> mounts_;
};

// The start-up read as the program does it: the high score, or the report that ends the start.
std::string StartUpRead() {
    FileSettingsServices services;
    frmMain window(services, 64, 48);
    window.HighScore = 12345;  // must be replaced
    try {
        window.ReadHighScore();
        return std::to_string(window.HighScore);
    } catch (const RunError& error) {
        return std::string("error: ") + error.what();
    }
}

TEST_F(SettingsFileTest, TheStartUpReadGivesTheDefaultTheValueOrAClearReport) {
    const std::string report = "error: The stored high score in the settings file \"" + path_ +
                               "\" (section [HIGHSCORE], key 0) is ";
    const std::string mend =
        "). Correct it to a whole number from -2147483648 to 2147483647, such as 0, or remove "
        "the entry.";
    const struct {
        const char* Name;
        std::function<void()> Arrange;
        std::string Expected;
    } cases[] = {
        {"no folder", [&] { std::filesystem::remove_all(home_); }, "0"},
        {"no file", [] {}, "0"},
        {"an empty file", [&] { WriteAll(path_, ""); }, "0"},
        {"no such section", [&] { WriteAll(path_, "[OTHER]\n0=5\n"); }, "0"},
        {"no such key", [&] { WriteAll(path_, "[HIGHSCORE]\n1=5\n"); }, "0"},
        {"a number", [&] { WriteAll(path_, "[HIGHSCORE]\n0=42\n"); }, "42"},
        {"blanks around it", [&] { WriteAll(path_, "[HIGHSCORE]\n0= 42 \n"); }, "42"},
        {"negative", [&] { WriteAll(path_, "[HIGHSCORE]\n0=-7\n"); }, "-7"},
        {"the largest", [&] { WriteAll(path_, "[HIGHSCORE]\n0=2147483647\n"); }, "2147483647"},
        {"the smallest", [&] { WriteAll(path_, "[HIGHSCORE]\n0=-2147483648\n"); }, "-2147483648"},
        {"CRLF line ends", [&] { WriteAll(path_, "[HIGHSCORE]\r\n0=42\r\n"); }, "42"},
        {"no line end at the end", [&] { WriteAll(path_, "[HIGHSCORE]\n0=42"); }, "42"},
        {"a word", [&] { WriteAll(path_, "[HIGHSCORE]\n0=abc\n"); },
         report + "\"abc\", which cannot be read as a number (not a number: \"abc\"" + mend},
        {"an empty value", [&] { WriteAll(path_, "[HIGHSCORE]\n0=\n"); },
         report + "\"\", which cannot be read as a number (not a number: \"\"" + mend},
        {"one past the largest", [&] { WriteAll(path_, "[HIGHSCORE]\n0=2147483648\n"); },
         report +
             "\"2147483648\", which cannot be read as a number (number out of the 32-bit range: "
             "\"2147483648\"" +
             mend},
        {"a folder where the file should be", [&] { MakeFolders(path_); },
         "error: cannot read the settings file \"" + path_ + "\": is a directory"},
        {"XDG_CONFIG_HOME empty",
         [&] {
             setenv("XDG_CONFIG_HOME", "", 1);
             WriteAll(path_, "[HIGHSCORE]\n0=43\n");
         },
         "43"},
        {"XDG_CONFIG_HOME relative: not taken from the current folder",
         [&] {
             setenv("XDG_CONFIG_HOME", ".", 1);
             MakeFolders(root_ + "/mirdova");
             WriteAll(root_ + "/mirdova/settings.ini", "[HIGHSCORE]\n0=99\n");
             WriteAll(path_, "[HIGHSCORE]\n0=44\n");
             ASSERT_EQ(chdir(root_.c_str()), 0);
         },
         "44"},
        {"XDG_CONFIG_HOME absolute",
         [&] {
             setenv("XDG_CONFIG_HOME", (root_ + "/xdg").c_str(), 1);
             MakeFolders(root_ + "/xdg/mirdova");
             WriteAll(root_ + "/xdg/mirdova/settings.ini", "[HIGHSCORE]\n0=45\n");
             WriteAll(path_, "[HIGHSCORE]\n0=99\n");
         },
         "45"},
    };
    char start_folder[4096];
    ASSERT_NE(getcwd(start_folder, sizeof start_folder), nullptr);
    for (const auto& c : cases) {
        std::system(("rm -rf '" + home_ + "' '" + root_ + "/mirdova' '" + root_ + "/xdg'").c_str());
        MakeFolders(folder_);
        unsetenv("XDG_CONFIG_HOME");
        c.Arrange();
        const std::set<std::string> before = Tree(root_);
        EXPECT_EQ(StartUpRead(), c.Expected) << c.Name;
        EXPECT_EQ(Tree(root_), before) << c.Name << ": the read created something";
        ASSERT_EQ(chdir(start_folder), 0);
    }
}

// A file that exists but cannot be read is no missing entry: the start ends with the reason.
// Root reads any file, so then the read runs as nobody.
TEST_F(SettingsFileTest, AnUnreadableFileEndsTheStartWithTheReason) {
    MakeFolders(folder_);
    WriteAll(path_, "[HIGHSCORE]\n0=42\n");
    chmod(path_.c_str(), 0);
    std::system(("chmod -R a+rX '" + home_ + "'").c_str());  // all but the file itself
    chmod(path_.c_str(), 0);
    EXPECT_EQ(AsUnprivilegedUser(StartUpRead),
              "error: cannot read the settings file \"" + path_ + "\": Permission denied");
}

// Without HOME the home folder comes from the password database.
TEST_F(SettingsFileTest, WithoutHomeTheHomeFolderComesFromThePasswordDatabase) {
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        if (home) {
            setenv("HOME", home, 1);
        } else {
            unsetenv("HOME");
        }
        const passwd* user = getpwuid(getuid());
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(SettingsFilePath("MIRDOVA"),
                  std::string(user->pw_dir) + "/.config/mirdova/settings.ini");
    }
    // The whole start-up read for a user without a settings file (nobody's home has none), where
    // the test may change the user: the default, and nothing created.
    if (geteuid() == 0) {
        unsetenv("HOME");
        const passwd* nobody = getpwuid(Nobody);
        ASSERT_NE(nobody, nullptr);
        struct stat info {};
        const bool home_existed = stat(nobody->pw_dir, &info) == 0;
        EXPECT_EQ(AsUnprivilegedUser(StartUpRead), "0");
        EXPECT_EQ(stat(nobody->pw_dir, &info) == 0, home_existed);
    }
}

// ---- The write at the end of a run -----------------------------------------------------------

const std::string OldText = "; kept\n[HIGHSCORE]\n0=5\n[OTHER]\nk=v\n";

// Ends a run with the given total; the program goes on whatever the write does. Gives what went
// to standard error.
std::string EndRun(std::int32_t total) {
    FileSettingsServices services;
    frmMain window(services, 64, 48);
    window.HighScore = 5;
    window.MainLoop.Total = total;
    window.State = RunState::RunFinished;
    testing::internal::CaptureStderr();
    window.FinishRun();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(window.State, RunState::Menu);
    EXPECT_EQ(window.HighScore, total);
    return errors;
}

// A folder that cannot be written: a read-only file system, because root writes into any folder
// whatever its mode says; a folder of mode 0500 for anyone else.
TEST_F(SettingsFileTest, AReadOnlyFolderKeepsTheOldValue) {
    if (geteuid() == 0) {
        const std::string reason = MountSmallFileSystem(folder_);
        if (!reason.empty()) GTEST_SKIP() << reason;
        WriteAll(path_, OldText);
        ASSERT_EQ(mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=8k"), 0)
            << std::strerror(errno);
    } else {
        MakeFolders(folder_);
        WriteAll(path_, OldText);
        ASSERT_EQ(chmod(folder_.c_str(), 0500), 0);
    }
    const std::string errors = EndRun(7);
    chmod(folder_.c_str(), 0700);
    EXPECT_NE(errors.find("mirdova: cannot store the setting in \"" + path_ + "\""),
              std::string::npos)
        << errors;
    EXPECT_EQ(ReadAll(path_), OldText);
    EXPECT_EQ(FolderEntries(folder_), std::set<std::string>{"settings.ini"});
    EXPECT_EQ(StartUpRead(), "5");
}

// A path through a regular file where a folder should be: no folder can be made, nothing is
// written, and the file in the way is untouched. (Root meets this one too.)
TEST_F(SettingsFileTest, AFileInThePlaceOfTheFolderIsReportedAndLeftAlone) {
    MakeFolders(home_);
    WriteAll(home_ + "/.config", "not a folder");
    const std::string errors = EndRun(7);
    EXPECT_NE(
        errors.find("cannot store the setting in \"" + path_ + "\": cannot create the folder"),
        std::string::npos)
        << errors;
    EXPECT_EQ(ReadAll(home_ + "/.config"), "not a folder");
}

// A full disk: a file system of 8 KiB, filled to the last block. The new text cannot be written,
// the old file stays whole, and once there is room again the next run stores its total.
TEST_F(SettingsFileTest, AFullDiskKeepsTheOldValueAndTheNextWriteSucceeds) {
    const std::string reason = MountSmallFileSystem(folder_);
    if (!reason.empty()) GTEST_SKIP() << reason;
    WriteAll(path_, OldText);
    {
        const int filler = open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(filler, 0);
        const std::string block(4096, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        close(filler);
    }
    const std::string errors = EndRun(7);
    EXPECT_NE(errors.find("mirdova: cannot store the setting in \"" + path_ + "\""),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find(std::strerror(ENOSPC)), std::string::npos) << errors;
    EXPECT_EQ(ReadAll(path_), OldText);
    EXPECT_EQ(FolderEntries(folder_), (std::set<std::string>{"filler", "settings.ini"}));
    EXPECT_EQ(StartUpRead(), "5");

    ASSERT_EQ(unlink((folder_ + "/filler").c_str()), 0);
    EXPECT_EQ(EndRun(8), "");
    EXPECT_EQ(ReadAll(path_), "; kept\n[HIGHSCORE]\n0=8\n[OTHER]\nk=v\n");
}

// A store killed after creating its temporary file and before the rename (here by the file-size
// limit's signal, half-way through writing) leaves that file beside the old one. The next start
// reads the old value, and the next store stores the new one and removes the file left behind.
TEST_F(SettingsFileTest, AStoreKilledBeforeTheRenameLeavesTheOldValueAndTheNextOneTidiesUp) {
    MakeFolders(folder_);
    const std::string old_text = OldText + "; " + std::string(300, 'x') + "\n";
    WriteAll(path_, old_text);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit small{100, 100};
        setrlimit(RLIMIT_FSIZE, &small);
        signal(SIGXFSZ, SIG_DFL);
        FileSettingsServices services;
        services.WriteSetting("MIRDOVA", "HIGHSCORE", "0", "6");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_EQ(FolderEntries(folder_).size(), 2u);  // the file and the one left behind
    EXPECT_EQ(ReadAll(path_), old_text);
    EXPECT_EQ(StartUpRead(), "5");

    EXPECT_EQ(EndRun(7), "");
    EXPECT_EQ(ReadAll(path_),
              "; kept\n[HIGHSCORE]\n0=7\n[OTHER]\nk=v\n; " + std::string(300, 'x') + "\n");
    EXPECT_EQ(FolderEntries(folder_), std::set<std::string>{"settings.ini"});
    EXPECT_EQ(StartUpRead(), "7");
}

}  // namespace
