/*
 * Wraps POSIX file calls and reports their failures through return values. A file is replaced in
 * steps: CreateTempFileBeside opens a new file, the caller writes and closes it, and ReplaceFile
 * moves it over the target, or RemoveFile drops it. Directory listing uses GetFileKind for each
 * entry.
 */
#include "platform/os/OsFiles.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

FileKind GetFileKind(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return FileKind::None;
    if (S_ISREG(st.st_mode))
        return FileKind::File;
    if (S_ISDIR(st.st_mode))
        return FileKind::Directory;
    return FileKind::Other;
}

bool PathExists(const std::string& path) { return !path.empty() && ::access(path.c_str(), F_OK) == 0; }

// Entries are appended to `out` without clearing it, and those read before an Error stay there.
ListResult ListDirectory(const std::string& path, std::vector<NativeDirEntry>& out)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return ListResult::CannotOpen;
    ListResult result = ListResult::Ok;
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    for (;;) {
        // readdir returns null both at the end and on failure, so errno tells them apart; it is
        // reset each round because GetFileKind may have set it.
        errno = 0;
        dirent* ent = ::readdir(dir);
        if (!ent) {
            if (errno != 0)
                result = ListResult::Error;
            break;
        }
        std::string name = ent->d_name;
        if (name == "." || name == "..")
            continue;
        out.push_back({name, GetFileKind(prefix + name)});
    }
    ::closedir(dir);
    return result;
}

bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

FILE* CreateTempFileBeside(const std::string& target, std::string& tempPath)
{
    // Staying in the target's folder keeps both names on one filesystem, which rename needs. The
    // usual umask of 022 gives the file mode 0644.
    std::string pattern = target + ".tmp-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // mkostemp creates the file 0600; a saved file should get the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // On success the stream owns the descriptor, so the caller's fclose closes both.
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(buf.data());
        return nullptr;
    }
    tempPath = buf.data();
    return f;
}

bool ReplaceFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string GetEnvironment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace os
