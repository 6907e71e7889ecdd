#pragma once
// Thin POSIX layer for files and directories: attributes, listing, folder creation,
// temporary files and atomic rename. Paths are native ("/" separated, rooted at "/").
#include <cstdio>
#include <string>
#include <vector>

namespace os {

enum class FileKind {
    None,  // nothing there (or not reachable)
    File,  // a regular file
    Directory,
    Other,  // device, socket, fifo, ...
};

// stat() of the path, following symbolic links.
FileKind GetFileKind(const std::string& path);
// True when anything exists at the path (access with F_OK).
bool PathExists(const std::string& path);

struct NativeDirEntry {
    std::string name;
    FileKind kind = FileKind::None;
};

enum class ListResult {
    Ok,
    CannotOpen,  // the folder is missing, not a folder, or not readable
    Error,       // enumeration failed part-way
};

// Every name in the folder except "." and "..", with its kind (None when stat failed), in the
// order the system gives them.
ListResult ListDirectory(const std::string& path, std::vector<NativeDirEntry>& out);

// mkdir with mode 0777 (umask applies); false when it failed (including when it exists).
bool MakeDirectory(const std::string& path);

// Creates a new, empty temporary file in the folder of `target`, named after it, opened for
// binary writing with close-on-exec. Returns null on failure; `tempPath` receives its path.
FILE* CreateTempFileBeside(const std::string& target, std::string& tempPath);
// Renames `from` over `to`, replacing `to` atomically. False on failure.
bool ReplaceFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);

// The value of an environment variable, or the empty text when it is not set.
std::string GetEnvironment(const char* name);

}  // namespace os
