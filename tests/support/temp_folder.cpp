#include "support/temp_folder.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Removes the path and, when it is a folder (never followed through a link), all below it.
// A folder the test took the rights from is given them back first, so that a test run by an
// ordinary user leaves nothing either.
void RemoveTree(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return;
    if (!S_ISDIR(info.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), (info.st_mode & 07777) | S_IRWXU);
    for (const std::string& name : FolderEntries(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
}

}  // namespace

TempFolder::TempFolder(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
    pattern.append("/").append(prefix).append(".XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

std::string TempFolder::Path(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
