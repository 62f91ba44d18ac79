// The record file: where it is, the append of a line, and the run's time and processor.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error.hpp"
#include "record/run_record.hpp"
#include "system/program.hpp"
#include "system/safe_file.hpp"
#include "system/settings.hpp"

// ---- The record file ------------------------------------------------------------------------

std::optional<std::string> RunsFilePath(const char* xdg_state_home, const char* home) {
    const std::optional<std::string> folder = StateFolder(xdg_state_home, home);
    if (!folder) return std::nullopt;
    return *folder + "/runs.jsonl";
}

std::optional<std::string> RunsFilePath() {
    const std::optional<std::string> folder = StateFolder();
    if (!folder) return std::nullopt;
    return *folder + "/runs.jsonl";
}

bool AppendRecord(const std::string& path, const std::string& line) {
    const auto fail = [&](const std::string& reason) {
        PrintReport("cannot record the run in \"" + path + "\": " + reason);
        return false;
    };
    const std::string folder = path.substr(0, path.rfind('/'));
    if (std::string reason = MakeFolders(folder); !reason.empty()) return fail(reason);

    // Non-blocking, so that a FIFO at the path cannot hold the program. Read as well where the
    // file allows it: the last byte tells whether the last line is whole.
    constexpr int Flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    int fd = open(path.c_str(), O_RDWR | Flags, 0666);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | Flags, 0666);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat info {};
    std::string reason;
    if (fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
    } else {
        // Another program appending at the same time holds the lock between its look at the
        // last byte and its write, so neither adds a line break the other's line made needless.
        // A file system without locks still gets the record.
        int locked;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        std::string text = line;
        char last = '\n';
        const bool sized = fstat(fd, &info) == 0;
        const off_t old_size = info.st_size;
        if (sized && old_size > 0 && pread(fd, &last, 1, old_size - 1) == 1 && last != '\n') {
            text.insert(0, 1, '\n');
        }
        ssize_t wrote;
        do {
            wrote = write(fd, text.data(), text.size());
        } while (wrote < 0 && errno == EINTR);
        if (wrote < 0) {
            reason = std::strerror(errno);
        } else if (static_cast<std::size_t>(wrote) != text.size()) {
            reason = "only " + std::to_string(wrote) + " of " + std::to_string(text.size()) +
                     " bytes were written (is the disk full?)";
            // The part written would be a damaged line for every reader: it is taken back,
            // unless another program appended after it (without the lock), whose line it would
            // cut. What stays is still followed by a line break at the next append.
            struct stat now {};
            if (!sized || fstat(fd, &now) != 0 || now.st_size != old_size + wrote ||
                ftruncate(fd, old_size) != 0)
                reason += "; the part written stays in the file";
        }
        if (locked == 0) flock(fd, LOCK_UN);
    }
    if (close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
    if (!reason.empty()) return fail(reason);
    return true;
}

std::string LocalTimeText(std::time_t moment) {
    tm local{};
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
