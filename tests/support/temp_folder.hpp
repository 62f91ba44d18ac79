// A private folder for one test: made under $TMPDIR (or /tmp) when the object is made, and
// removed with everything in it when the object goes, whatever the test left there.
#pragma once

#include <set>
#include <string>
#include <string_view>

class TempFolder {
public:
    // The folder's name starts with the prefix; mkdtemp completes it. Throws when no folder
    // can be made, so that the test fails before it touches any path.
    explicit TempFolder(std::string_view prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path of something below the folder: Path() + "/" + relative.
    std::string Path(std::string_view relative) const;

private:
    std::string path_;
};

// The names in a folder, "." and ".." left out; none when it cannot be read.
std::set<std::string> FolderEntries(const std::string& folder);

// A file's whole content as bytes (empty when it cannot be read), and a file made or replaced
// with the text given.
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& text);
