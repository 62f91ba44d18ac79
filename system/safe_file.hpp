// Files rewritten whole without a moment in which they are half written, and the folders they
// live in.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Creates the folder and any missing folders above it, with mode 0700. Empty when it exists,
// else the reason.
std::string MakeFolders(const std::string& folder);

// The file that a path names at the end of its symbolic links, followed as open() follows them
// (at most 40). The path itself when it is no link or names nothing; empty and the reason in
// error_text when a link cannot be read or the links go round.
std::string FollowLinks(std::string path, std::string& error_text);

// Who owns a file.
struct Owner {
    uid_t User;
    gid_t Group;
};

// Writes the text to a temporary file beside path and renames it over path, with the old file's
// mode (0600 for a new file) and, where given, its owner. Empty on success, else the reason; on
// failure the temporary file is removed. A store killed between creating the temporary file
// and the rename leaves it behind, and the next store removes it.
std::string ReplaceFile(const std::string& path, const std::string& text,
                        std::optional<mode_t> mode, std::optional<Owner> owner);
