// The settings file: where it is, reading with fallbacks, and rewriting it safely.
#include "system/settings.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "base/error.hpp"
#include "support/temp_folder.hpp"

namespace {

// Each row gives the XDG config home, the home folder and the expected path. An absolute XDG value
// wins, with a trailing slash dropped. An unset, empty or relative one falls back to the home
// folder's .config. The application name is lowercased, so "MIRDOVA" becomes the "mirdova" folder.
// With neither value usable there is no path at all, and a relative home does not count.
TEST(SettingsFilePath, FollowsXdgConfigHomeThenHome) {
    const struct {
        const char *Xdg, *Home;
        std::optional<std::string> Expected;
    } cases[] = {
        {"/cfg", "/home/ann", "/cfg/mirdova/settings.ini"},
        {"/cfg/", "/home/ann", "/cfg/mirdova/settings.ini"},
        {nullptr, "/home/ann", "/home/ann/.config/mirdova/settings.ini"},
        {"", "/home/ann", "/home/ann/.config/mirdova/settings.ini"},
        {"relative/cfg", "/home/ann", "/home/ann/.config/mirdova/settings.ini"},
        {nullptr, "/", "/.config/mirdova/settings.ini"},
        {"/", "/home/ann", "/mirdova/settings.ini"},
        {nullptr, nullptr, std::nullopt},
        {"cfg", "home", std::nullopt},
    };
    for (const auto& c : cases) {
        // The message names the two inputs, so a failing row can be told from the others.
        EXPECT_EQ(SettingsFilePath("MIRDOVA", c.Xdg, c.Home), c.Expected)
            << (c.Xdg ? c.Xdg : "(unset)") << " " << (c.Home ? c.Home : "(unset)");
    }
}

// The application name always becomes one folder under the config home. Slashes become underscores
// and letters are lowercased, so "../x/Y" gives ".._x_y". A name of "..", or an empty one, gets a
// leading underscore and so can never step up a level.
TEST(SettingsFilePath, TheApplicationStaysOneFolder) {
    EXPECT_EQ(SettingsFilePath("../x/Y", "/c", nullptr), "/c/.._x_y/settings.ini");
    EXPECT_EQ(SettingsFilePath("..", "/c", nullptr), "/c/_../settings.ini");
    EXPECT_EQ(SettingsFilePath("", "/c", nullptr), "/c/_/settings.ini");
}

// The reason a store failed, or "" when it did not.
std::string WriteError(const IniFile& file, std::string_view section, std::string_view key,
                       std::string_view value) {
    // Only RunError is caught and turned into its text, so tests can search the reason. Any other
    // exception still reaches the test and fails it.
    try {
        file.Write(section, key, value);
    } catch (const RunError& error) {
        return error.what();
    }
    return "";
}

// Each test gets its own temporary root. folder_ lies two levels below it and exists only after
// something creates it: the first test finds the root empty.
class IniFileTest : public testing::Test {
protected:
    const TempFolder temp_{"settings_test"};
    const std::string root_ = temp_.Path();
    const std::string folder_ = temp_.Path("config/mirdova");
    const std::string path_ = folder_ + "/settings.ini";
};

TEST_F(IniFileTest, AMissingFileGivesTheFallbackAndCreatesNothing) {
    const IniFile file(path_);
    // A missing file is not an error for Read: it gives the fallback, here "0".
    EXPECT_EQ(file.Read("HIGHSCORE", "0", "0"), "0");
    // Reading never creates the folders, so the root stays empty.
    EXPECT_EQ(FolderEntries(root_), std::set<std::string>{});
}

TEST_F(IniFileTest, WritesAndReadsBack) {
    const IniFile file(path_);
    // The first Write creates both missing folders and a file holding just the section and the
    // entry.
    ASSERT_NO_THROW(file.Write("HIGHSCORE", "0", "12345"));
    EXPECT_EQ(ReadAll(path_), "[HIGHSCORE]\n0=12345\n");
    EXPECT_EQ(file.Read("HIGHSCORE", "0", "0"), "12345");
    // A second Write replaces the value in the same line rather than adding one.
    ASSERT_NO_THROW(file.Write("HIGHSCORE", "0", "-7"));
    EXPECT_EQ(file.Read("HIGHSCORE", "0", "0"), "-7");
    EXPECT_EQ(ReadAll(path_), "[HIGHSCORE]\n0=-7\n");

    struct stat info {};
    ASSERT_EQ(stat(folder_.c_str(), &info), 0);
    // Only the permission bits are compared: the folder Write made is private to its owner.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(FolderEntries(folder_), std::set<std::string>{"settings.ini"});  // no temporary left
}

TEST_F(IniFileTest, ReadsNamesWithoutRegardToCaseBlanksOrCrlf) {
    // The folder is made by hand because only Write creates it.
    std::system(("mkdir -p '" + folder_ + "'").c_str());
    // Several rules are at work here. CRLF ends are stripped. Comments and junk lines are skipped.
    // Section names, keys and values are trimmed, and names ignore case. The first matching entry
    // in the first matching section wins: "42" beats "second" and the later [highscore]'s "third".
    WriteAll(path_,
             "; a comment\r\nstray=1\r\n[other]\r\n0=wrong\r\n  [ HighScore ]  \r\n"
             "junk line\r\n  0  =  42  \r\n0=second\r\n[highscore]\r\n0=third\r\n");
    const IniFile file(path_);
    EXPECT_EQ(file.Read("HIGHSCORE", "0", "d"), "42");
    EXPECT_EQ(file.Read("highscore", "0", "d"), "42");
    EXPECT_EQ(file.Read("OTHER", "0", "d"), "wrong");
    // A missing key in an existing section gives the fallback, just as a missing section does.
    EXPECT_EQ(file.Read("HIGHSCORE", "1", "d"), "d");
    EXPECT_EQ(file.Read("NONE", "0", "d"), "d");
    EXPECT_EQ(file.Read("", "stray", "d"), "d");  // an entry before any section belongs to none
}

TEST_F(IniFileTest, KeysAreNamesWithoutRegardToCase) {
    std::system(("mkdir -p '" + folder_ + "'").c_str());
    WriteAll(path_, "[s]\nName=1\nother=3\n");
    const IniFile file(path_);
    // The key "NAME" finds "Name": keys ignore case too.
    EXPECT_EQ(file.Read("s", "NAME", "d"), "1");
    ASSERT_NO_THROW(file.Write("s", "name", "2"));
    const std::string after = ReadAll(path_);
    // The write replaced the "Name" line. With three line breaks left, no second entry was added
    // beside it.
    EXPECT_EQ(after.find("Name=1"), std::string::npos) << after;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 3) << after;
    EXPECT_EQ(file.Read("s", "Name", "d"), "2");
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLine) {
    std::system(("mkdir -p '" + folder_ + "'").c_str());
    // One IniFile serves every row while the file is rewritten behind it, so each Read and Write
    // must see the current file.
    const IniFile file(path_);
    const struct {
        const char* Name;
        const char* Before;
        const char* Section;
        const char* After;
    } cases[] = {
        {"replaces the entry in place",
         "; note\n[a]\nx=1\n\n[HighScore]\n1=one\n 0 = 5\n2=two\n[b]\ny=2\n", "HIGHSCORE",
         "; note\n[a]\nx=1\n\n[HighScore]\n1=one\n0=99\n2=two\n[b]\ny=2\n"},
        {"adds the entry after the section's last one", "[HIGHSCORE]\n1=one\n\n[b]\ny=2\n",
         "HIGHSCORE", "[HIGHSCORE]\n1=one\n0=99\n\n[b]\ny=2\n"},
        {"adds the section at the end", "[a]\nx=1\n", "HIGHSCORE",
         "[a]\nx=1\n\n[HIGHSCORE]\n0=99\n"},
        {"keeps CRLF line ends", "[a]\r\nx=1\r\n", "a", "[a]\r\nx=1\r\n0=99\r\n"},
        // The file's last line ending stays as it was: none stays none, in either kind.
        {"a last line without a break, a section added", "[a]\nx=1", "HIGHSCORE",
         "[a]\nx=1\n\n[HIGHSCORE]\n0=99"},
        {"a last line without a break, an entry added", "[a]\nx=1", "a", "[a]\nx=1\n0=99"},
        {"a last line without a break, replaced", "[s]\n0=1", "s", "[s]\n0=99"},
        {"a last line without a break inside", "[s]\n0=1\n[t]\ny=2", "s", "[s]\n0=99\n[t]\ny=2"},
        {"CRLF, a last line without a break, an entry added", "[a]\r\nx=1", "a",
         "[a]\r\nx=1\r\n0=99"},
        {"a CR before the last LF of an LF file goes with its line", "[s]\n0=1\r\n", "s",
         "[s]\n0=99\n"},
        {"CRLF, the last line's own CRs kept", "[a]\r\nx=1\r\r\n", "a", "[a]\r\nx=1\r\r\n0=99\r\n"},
        {"a last line ending in a lone CR", "[s]\nx=1\r", "t", "[s]\nx=1\r\n\n[t]\n0=99"},
        {"CRLF, a last line ending in a lone CR, kept last", "[s]\r\n0=1\r\n[t]\r", "s",
         "[s]\r\n0=99\r\n[t]\r"},
        {"CRLF, a last line without a break, replaced", "[s]\r\n0=1", "s", "[s]\r\n0=99"},
        {"CRLF, a last line without a break, a section added", "[a]\r\nx=1", "HIGHSCORE",
         "[a]\r\nx=1\r\n\r\n[HIGHSCORE]\r\n0=99"},
        {"changes only the first section of that name", "[s]\n0=1\n[t]\n[s]\n0=2\n", "S",
         "[s]\n0=99\n[t]\n[s]\n0=2\n"},
        {"adds to the first section of that name, though a later one has the key",
         "[s]\nx=1\n[t]\n[s]\n0=2\n", "s", "[s]\nx=1\n0=99\n[t]\n[s]\n0=2\n"},
    };
    for (const auto& c : cases) {
        // Each row starts from its own Before text, written over the last row's result.
        WriteAll(path_, c.Before);
        ASSERT_NO_THROW(file.Write(c.Section, "0", "99")) << c.Name;
        EXPECT_EQ(ReadAll(path_), c.After) << c.Name;
        EXPECT_EQ(file.Read(c.Section, "0", "d"), "99") << c.Name;
    }
    // No temporary file is left after all the rewrites.
    EXPECT_EQ(FolderEntries(folder_), std::set<std::string>{"settings.ini"});
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsAnErrorNamingIt) {
    // mkdir -p turns path_ itself into a folder, so the settings file cannot be opened as a file.
    std::system(("mkdir -p '" + path_ + "'").c_str());  // a folder where the file should be
    const IniFile file(path_);
    try {
        file.Read("HIGHSCORE", "0", "0");
        FAIL() << "no error";
    } catch (const RunError& error) {
        // The message quotes the path and ends with the system's reason.
        EXPECT_EQ(std::string(error.what()),
                  "cannot read the settings file \"" + path_ + "\": is a directory");
    }
    const std::string report = WriteError(file, "HIGHSCORE", "0", "1");
    // Write fails on the same folder and also names the file.
    EXPECT_NE(report.find('"' + path_ + '"'), std::string::npos) << report;
    // The folder standing in for the file is left as it was.
    EXPECT_EQ(FolderEntries(folder_), std::set<std::string>{"settings.ini"});
}

TEST_F(IniFileTest, AFolderThatCannotBeMadeIsReportedAndTheProgramGoesOn) {
    // A plain file named config blocks the folder that Write would need to create.
    WriteAll(root_ + "/config", "a file where a folder should be");
    const IniFile file(path_);
    // Read still gives the fallback here instead of an error.
    EXPECT_EQ(file.Read("HIGHSCORE", "0", "0"), "0");
    const std::string report = WriteError(file, "HIGHSCORE", "0", "1");
    EXPECT_NE(report.find("cannot store the setting in \"" + path_ + "\""), std::string::npos)
        << report;
    // The failed store leaves the blocking file untouched.
    EXPECT_EQ(ReadAll(root_ + "/config"), "a file where a folder should be");
}

// A write that fails half-way (here: the file-size limit, as a full disk would) leaves the
// old file whole and no temporary file behind. Works for root too, unlike a read-only folder.
TEST_F(IniFileTest, AFailedWriteLeavesTheOldFileWhole) {
    std::system(("mkdir -p '" + folder_ + "'").c_str());
    // The old text is 226 bytes (16 + 7 + 2 + 200 + 1), and so is its rewrite with 6 for 5. Both
    // are above the 100-byte limit set below, so writing the new copy fails part-way.
    const std::string old_text = "[HIGHSCORE]\n0=5\n[long]\nk=" + std::string(200, 'x') + "\n";
    WriteAll(path_, old_text);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string report = WriteError(IniFile(path_), "HIGHSCORE", "0", "6");
    // The limit and the handler are restored right after the one store, so the checks below and
    // later tests run without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    // The reported failure names the file.
    EXPECT_NE(report.find('"' + path_ + '"'), std::string::npos) << report;
    // The old file is byte for byte unchanged, and no temporary is left beside it.
    EXPECT_EQ(ReadAll(path_), old_text);
    EXPECT_EQ(FolderEntries(folder_), std::set<std::string>{"settings.ini"});
}

TEST_F(IniFileTest, ALeadingByteOrderMarkIsSkippedAndKept) {
    std::system(("mkdir -p '" + folder_ + "'").c_str());
    WriteAll(path_, "\xEF\xBB\xBF[HIGHSCORE]\n0=100\n");
    const IniFile file(path_);
    // Read skips the three leading bytes, so the section header is found.
    EXPECT_EQ(file.Read("HIGHSCORE", "0", "d"), "100");
    ASSERT_NO_THROW(file.Write("HIGHSCORE", "0", "7"));
    // Write puts the same bytes back in front of the rewritten text.
    EXPECT_EQ(ReadAll(path_), "\xEF\xBB\xBF[HIGHSCORE]\n0=7\n");
    // Only at the very start: further in, the bytes belong to the line.
    WriteAll(path_, "\n\xEF\xBB\xBF[HIGHSCORE]\n0=100\n");
    // After a line break the bytes are part of the header line, which then matches no section.
    EXPECT_EQ(file.Read("HIGHSCORE", "0", "d"), "d");
}

// Far above any real settings file; a larger one is refused whole, at the read and at the write,
// and left as it is.
TEST_F(IniFileTest, AFileAbove1MiBIsRefusedNamingItsSize) {
    std::system(("mkdir -p '" + folder_ + "'").c_str());
    const std::string head = "[HIGHSCORE]\n0=5\n;";
    // head is 17 bytes; with 1,048,558 'x' and the final break the file is exactly
    // MaxSettingsFileBytes, 1,048,576, the largest accepted.
    const std::string largest =
        head + std::string(MaxSettingsFileBytes - head.size() - 1, 'x') + "\n";
    WriteAll(path_, largest);
    const IniFile file(path_);
    EXPECT_EQ(file.Read("HIGHSCORE", "0", "d"), "5");

    // One byte more, 1,048,577, must be refused.
    const std::string larger = largest + "y";
    WriteAll(path_, larger);
    try {
        file.Read("HIGHSCORE", "0", "d");
        ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
        // rfind(..., 0) == 0 checks that the message starts with this text.
        EXPECT_EQ(std::string(error.what())
                      .rfind("cannot read the settings file \"" + path_ +
                                 "\": it has 1048577 bytes, more than the "
                                 "1048576 (1 MiB) that a settings file may have",
                             0),
                  0u)
            << error.what();
    }
    // Write refuses the same file and reports its size too.
    const std::string report = WriteError(file, "HIGHSCORE", "0", "6");
    EXPECT_NE(report.find("1048577 bytes"), std::string::npos) << report;
    // EXPECT_TRUE reports only the result, not two strings of about 1 MiB each.
    EXPECT_TRUE(ReadAll(path_) == larger);
}

// The store replaces the file's content, not what the user made of the file: its mode, a link
// to a file kept elsewhere, and a file the user made read-only.
TEST_F(IniFileTest, WritingKeepsTheFilesModeAndWritesThroughLinks) {
    std::system(("mkdir -p '" + folder_ + "' '" + root_ + "/dotfiles'").c_str());
    const IniFile file(path_);
    const auto mode = [](const std::string& path) {
        // lstat describes a link itself, not its target, so the link checks below can see S_ISLNK.
        struct stat info {};
        EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
        return info.st_mode;
    };
    // Each mode set on the old file is found on the rewritten one.
    for (const mode_t kept : {0644, 0640, 0600}) {
        WriteAll(path_, "[HIGHSCORE]\n0=1\n");
        ASSERT_EQ(chmod(path_.c_str(), kept), 0);
        ASSERT_NO_THROW(file.Write("HIGHSCORE", "0", "2"));
        EXPECT_EQ(mode(path_) & 07777, kept);
    }

    const std::string target = root_ + "/dotfiles/mirdova.ini";
    // Both an absolute link and a relative one are tried. The relative one resolves from the
    // link's folder: config/mirdova/../../dotfiles leads to root_/dotfiles.
    for (const std::string& link : {target, std::string("../../dotfiles/mirdova.ini")}) {
        SCOPED_TRACE(link);
        // This removes the regular file, or the link from the previous pass, before a new link is
        // made.
        unlink(path_.c_str());
        WriteAll(target, "; mine\n[HIGHSCORE]\n0=1\n");
        ASSERT_EQ(chmod(target.c_str(), 0644), 0);
        ASSERT_EQ(symlink(link.c_str(), path_.c_str()), 0);
        ASSERT_NO_THROW(file.Write("HIGHSCORE", "0", "3"));
        // The link stays a link. The target gets the new content, keeps mode 0644, and no
        // temporary is left in its folder.
        EXPECT_TRUE(S_ISLNK(mode(path_)));
        EXPECT_EQ(ReadAll(target), "; mine\n[HIGHSCORE]\n0=3\n");
        EXPECT_EQ(mode(target) & 07777, 0644u);
        EXPECT_EQ(FolderEntries(root_ + "/dotfiles"), std::set<std::string>{"mirdova.ini"});
    }

    unlink(path_.c_str());
    WriteAll(path_, "[HIGHSCORE]\n0=1\n");
    ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
    // A file with mode 0444 is refused, and the report gives the mode in octal.
    const std::string report = WriteError(file, "HIGHSCORE", "0", "4");
    EXPECT_NE(report.find("cannot store the setting in \"" + path_ +
                          "\": the file may not be written (mode 0444)"),
              std::string::npos)
        << report;
    // The refused file keeps both its text and its mode.
    EXPECT_EQ(ReadAll(path_), "[HIGHSCORE]\n0=1\n");
    EXPECT_EQ(mode(path_) & 07777, 0444u);
}

// Root storing into another user's file (sudo with that user's HOME) gives the new file the old
// one's owner and group, so that the user's own later stores may still replace it.
TEST_F(IniFileTest, RootKeepsTheOwnerOfAnotherUsersFile) {
    // chown to another user needs root, so other users skip this test.
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    std::system(("mkdir -p '" + folder_ + "'").c_str());
    const IniFile file(path_);
    const auto owner = [this] {
        struct stat info {};
        EXPECT_EQ(stat(path_.c_str(), &info), 0);
        return std::pair<uid_t, gid_t>(info.st_uid, info.st_gid);
    };
    for (const auto& [user, group] :
         {std::pair<uid_t, gid_t>(65534, 65534), {1234, 0}, {0, 4321}}) {
        SCOPED_TRACE(std::to_string(user) + ":" + std::to_string(group));
        WriteAll(path_, "[HIGHSCORE]\n0=1\n");
        ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
        ASSERT_EQ(chown(path_.c_str(), user, group), 0);
        ASSERT_NO_THROW(file.Write("HIGHSCORE", "0", "2"));
        EXPECT_EQ(ReadAll(path_), "[HIGHSCORE]\n0=2\n");
        EXPECT_EQ(owner(), (std::pair<uid_t, gid_t>(user, group)));
        struct stat info {};
        ASSERT_EQ(stat(path_.c_str(), &info), 0);
        // The mode carries over along with the owner.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    // A new file is root's own.
    unlink(path_.c_str());
    ASSERT_NO_THROW(file.Write("HIGHSCORE", "0", "3"));
    // With no old file to copy from, the file gets root's user and the effective group.
    EXPECT_EQ(owner(), (std::pair<uid_t, gid_t>(0, getegid())));
}

// A temporary file that a killed store left behind goes with the next store; one that a store
// at work holds (its lock) stays, and so do other files of similar names.
TEST_F(IniFileTest, TheNextStoreRemovesTheTemporaryFilesOfKilledStores) {
    std::system(("mkdir -p '" + folder_ + "'").c_str());
    WriteAll(path_, "[HIGHSCORE]\n0=1\n");
    // Only names of the form settings.ini.tmp. followed by six characters count as temporaries.
    // The backup, the eight-character "toolong1" and the other file's temporary are not.
    for (const char* name :
         {"settings.ini.tmp.Ab3dE9", "settings.ini.tmp.x0Y1z2", "settings.ini.tmp.busy00",
          "settings.ini.backup", "settings.ini.tmp.toolong1", "other.ini.tmp.Ab3dE9"})
        WriteAll(folder_ + "/" + name, "[HIGHSCORE]\n0=");
    // flock on this open descriptor holds the lock for the whole store, as a store at work would.
    const int busy = open((folder_ + "/settings.ini.tmp.busy00").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);

    ASSERT_NO_THROW(IniFile(path_).Write("HIGHSCORE", "0", "2"));
    // Closing the descriptor releases the lock only after the store is done.
    close(busy);
    // Only the two unlocked six-character temporaries are gone.
    EXPECT_EQ(
        FolderEntries(folder_),
        (std::set<std::string>{"settings.ini", "settings.ini.tmp.busy00", "settings.ini.backup",
                               "settings.ini.tmp.toolong1", "other.ini.tmp.Ab3dE9"}));
    EXPECT_EQ(ReadAll(path_), "[HIGHSCORE]\n0=2\n");
}

TEST_F(IniFileTest, RefusesTextThatWouldBreakTheFile) {
    const IniFile file(path_);
    for (const auto& [section, key, value] :
         {std::tuple{"HIGHSCORE", "0", "1\n[evil]"}, {"HIGHSCORE", "a=b", "1"}, {"a]b", "0", "1"}})
        EXPECT_NE(WriteError(file, section, key, value).find("cannot be written as an INI line"),
                  std::string::npos)
            << key;
    // The refusal happens before any folder is made.
    EXPECT_EQ(FolderEntries(root_), std::set<std::string>{});
}

}  // namespace
