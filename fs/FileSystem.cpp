/*
 * Forwards each call on a handle to the node it shares, and answers for an empty handle with empty
 * text, an empty list or a null stream. The TryTo calls pass a null stream on to the caller, while
 * the To calls turn it into a std::runtime_error built from the paths looked at and errno. The
 * path helpers below work on text alone and never touch the disk.
 */
#include "fs/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

FsNodeImp::~FsNodeImp() = default;

const std::string& FsNode::GetPath() const
{
    // The method returns a reference, so the empty text needs static lifetime; a temporary would
    // dangle.
    static const std::string empty;
    return imp ? imp->GetPath() : empty;
}

std::string FsNode::LookedForPaths() const { return imp ? imp->LookedForPaths() : std::string(); }

const std::string& FsNode::FoundPath() const
{
    static const std::string empty;
    return imp ? imp->FoundPath() : empty;
}

std::vector<DirEntry> FsNode::List() const { return imp ? imp->List() : std::vector<DirEntry>(); }

FsNode FsNode::GetChild(const std::string& name) const
{
    // Runs before the handle is tested, so a bad name raises on an empty handle too.
    CheckPathComponent(name);
    return imp ? FsNode(imp->GetChild(name)) : FsNode();
}

std::unique_ptr<io::Reader> FsNode::TryToReader() const { return imp ? imp->TryToReader() : nullptr; }

std::unique_ptr<io::Writer> FsNode::TryToWriter() const { return imp ? imp->TryToWriter() : nullptr; }

namespace {

const char* const kNoUserFolder =
    "there is no user folder (set HOME or XDG_DATA_HOME, or start with --config-root=DIR)";

std::string FailureText(const char* what, const FsNodeImp* imp, int error)
{
    if (!imp)
        return std::string(what) + ": " + kNoUserFolder;
    std::string text = std::string(what) + " " + imp->LookedForPaths();
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    return text;
}

}  // namespace

std::unique_ptr<io::Reader> FsNode::ToReader() const
{
    // A call that succeeds need not reset errno, so without this an older failure could be
    // reported as the reason.
    errno = 0;
    auto r = TryToReader();
    if (!r)
        throw std::runtime_error(FailureText("Could not read", imp.get(), errno == ENOENT ? 0 : errno));
    return r;
}

std::unique_ptr<io::Writer> FsNode::ToWriter() const
{
    errno = 0;
    auto w = TryToWriter();
    if (!w)
        throw std::runtime_error(FailureText("Could not write", imp.get(), errno));
    return w;
}

std::unique_ptr<io::Writer> FsNode::ToDirectWriter() const
{
    errno = 0;
    auto w = imp ? imp->TryToDirectWriter() : nullptr;
    if (!w)
        throw std::runtime_error(FailureText("Could not write", imp.get(), errno));
    return w;
}

bool FsNode::Exists() const { return imp && imp->Exists(); }

bool IsValidPathComponent(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    return true;
}

void CheckPathComponent(const std::string& name)
{
    if (!IsValidPathComponent(name)) {
        std::string shown;
        // what() is a C string and would end at a raw NUL, so one is spelled out as \0.
        for (char c : name)
            shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        throw std::runtime_error("Invalid name: \"" + shown + "\"");
    }
}

std::string JoinPath(const std::string& left, const std::string& right)
{
    // An empty left side adds no "/", which would make the result absolute; "/" and "usr" give
    // "/usr", not "//usr".
    if (left.empty() || left.back() == '/' || left.back() == '\\')
        return left + right;
    return left + "/" + right;
}

std::string GetLeafName(const std::string& path)
{
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string GetExtension(const std::string& path)
{
    size_t p = path.rfind('.');
    return p == std::string::npos ? std::string() : path.substr(p + 1);
}

std::string RemoveExtension(const std::string& path)
{
    size_t p = path.rfind('.');
    return p == std::string::npos ? path : path.substr(0, p);
}

std::string GetLeafNameWithoutExtension(const std::string& path)
{
    std::string leaf = GetLeafName(path);
    // Searched in the leaf only, so a dot in a folder name does not count: "v1.2/readme" gives
    // "readme", "a/x.tar.gz" gives "x.tar".
    size_t dot = leaf.rfind('.');
    if (dot != std::string::npos && dot > 0)
        leaf.resize(dot);
    return leaf;
}
