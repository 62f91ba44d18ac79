// Files rewritten whole without a moment in which they are half written: a temporary file beside
// the old one, renamed over it; and the folders they live in.
#include "system/safe_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot create the folder \"" + part + "\": " + std::strerror(errno);
        }
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return "\"" + folder + "\" is not a folder";
    }
    return {};
}

namespace {

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The temporary files of a store are "<name>.tmp.XXXXXX" beside the file; each is locked by its
// store from its creation to its rename.
constexpr std::string_view TemporaryMark = ".tmp.";

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + TemporaryMark.size() + 6 || !entry.starts_with(name) ||
        entry.substr(name.size(), TemporaryMark.size()) != TemporaryMark)
        return false;
    for (char c : entry.substr(entry.size() - 6)) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the temporary files that earlier stores left in the folder when they were killed
// between creating them and the rename. A store still at work holds its file's lock, so its
// file stays.
void RemoveLeftovers(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, name)) continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            unlink(path.c_str());
        }
        close(fd);
    }
    closedir(dir);
}

// The old file's owner and group, which the new file takes when they are not the program's.

}  // namespace

std::string FollowLinks(std::string path, std::string& error_text) {
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1,
                           '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            error_text = "cannot read the link \"" + path + "\": " + std::strerror(errno);
            return {};
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.empty()) break;
        // A relative target counts from the link's own folder.
        path = target[0] == '/' ? target : path.substr(0, path.rfind('/') + 1) + target;
    }
    error_text = std::string("cannot follow the link: ") + std::strerror(ELOOP);
    return {};
}

// A store killed between creating the temporary file and the rename leaves it behind; the
// next store of the file removes it.
std::string ReplaceFile(const std::string& path, const std::string& text,
                        std::optional<mode_t> mode, std::optional<Owner> owner) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash);
    if (std::string reason = MakeFolders(folder); !reason.empty()) return reason;
    RemoveLeftovers(folder, path.substr(slash + 1));

    std::string temporary = path + std::string(TemporaryMark) + "XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::string("cannot create a temporary file: ") + std::strerror(errno);
    flock(fd, LOCK_EX);
    std::string reason;
    // The owner before the mode: a change of owner may clear the set-id bits.
    if (owner && fchown(fd, owner->User, owner->Group) != 0) {
        reason =
            std::string("cannot give the new file the old one's owner: ") + std::strerror(errno);
    } else if (mode && fchmod(fd, *mode) != 0) {
        reason =
            std::string("cannot give the new file the old one's mode: ") + std::strerror(errno);
    } else if (!WriteAll(fd, text)) {
        reason = std::string("cannot write: ") + std::strerror(errno);
    } else if (fsync(fd) != 0) {
        reason = std::string("cannot flush to disk: ") + std::strerror(errno);
    }
    if (reason.empty() && rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::string("cannot replace the file: ") + std::strerror(errno);
    }
    if (!reason.empty()) unlink(temporary.c_str());
    // Closed only now, so that the lock lasts to the rename; the text is on disk already.
    close(fd);
    if (!reason.empty()) return reason;
    // The rename itself reaches the disk with the folder.
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return {};
}
