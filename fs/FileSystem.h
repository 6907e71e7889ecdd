#pragma once
// The virtual file system: nodes over native folders, overlay joins, zip archives and in-memory
// file sets, reached by walking child by child from a root node.
#include "io/Stream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct DirEntry {
    std::string name;  // without any folder part
    bool isDir = false;

    // Entries order by name alone (plain byte order).
    friend bool operator<(const DirEntry& a, const DirEntry& b) { return a.name < b.name; }
    friend bool operator==(const DirEntry& a, const DirEntry& b)
    {
        return a.name == b.name && a.isDir == b.isDir;
    }
};

class FsNodeImp {
public:
    virtual ~FsNodeImp();
    virtual const std::string& GetPath() const = 0;
    // Every path where the node is looked for, for messages ("a or b" for a join).
    virtual std::string LookedForPaths() const { return GetPath(); }
    // The path of the layer the node exists in, for messages (GetPath names the first layer).
    virtual const std::string& FoundPath() const { return GetPath(); }
    // Children sorted and unique by name; a file or a missing folder lists nothing.
    virtual std::vector<DirEntry> List() const = 0;
    // Null means there is no such child (only zip nodes answer null).
    virtual std::shared_ptr<FsNodeImp> GetChild(const std::string& name) const = 0;
    virtual std::unique_ptr<io::Reader> TryToReader() const = 0;
    virtual std::unique_ptr<io::Writer> TryToWriter() const = 0;
    // A writer into the file itself, without a temporary: what it has flushed stays there if the
    // program dies before the end. Nodes without one write as TryToWriter does.
    virtual std::unique_ptr<io::Writer> TryToDirectWriter() const { return TryToWriter(); }
    virtual bool Exists() const = 0;
};

// Value handle of a node; an empty handle exists nowhere, lists nothing and has empty children.
class FsNode {
public:
    FsNode() = default;
    FsNode(std::shared_ptr<FsNodeImp> imp) : imp(std::move(imp)) {}

    bool IsEmpty() const { return !imp; }
    const std::shared_ptr<FsNodeImp>& GetImp() const { return imp; }

    const std::string& GetPath() const;
    // Every path where the node is looked for ("a or b" over layers), for messages.
    std::string LookedForPaths() const;
    // The path of the layer the node exists in, for messages; GetPath names the first layer.
    const std::string& FoundPath() const;
    std::vector<DirEntry> List() const;
    // `name` is one path component; anything else (see IsValidPathComponent) raises
    // std::runtime_error.
    FsNode GetChild(const std::string& name) const;
    std::unique_ptr<io::Reader> TryToReader() const;
    std::unique_ptr<io::Writer> TryToWriter() const;
    // As TryTo..., but raise std::runtime_error "Could not read "/"Could not write " + every
    // path looked at, with the system's reason when there is one. An empty handle (no user
    // folder) says so.
    std::unique_ptr<io::Reader> ToReader() const;
    std::unique_ptr<io::Writer> ToWriter() const;
    // As ToWriter, into the file itself (see FsNodeImp::TryToDirectWriter): for recordings that
    // a crash should leave readable up to their last flush.
    std::unique_ptr<io::Writer> ToDirectWriter() const;
    bool Exists() const;

private:
    std::shared_ptr<FsNodeImp> imp;
};

// A native path. Files are opened case-tolerantly below `rootLength` bytes of the path (the
// folder the walk started from), see io::OpenFileAnyCase.
class FsNodeFilesystem : public FsNodeImp {
public:
    // An empty path becomes "."; the whole path is the fixed root.
    explicit FsNodeFilesystem(std::string path);
    FsNodeFilesystem(std::string path, size_t rootLength);

    const std::string& GetPath() const override { return path; }
    std::vector<DirEntry> List() const override;
    std::shared_ptr<FsNodeImp> GetChild(const std::string& name) const override;
    std::unique_ptr<io::Reader> TryToReader() const override;
    // Writes replace the file atomically (temporary beside it, renamed when complete); missing
    // folders on the path are created.
    std::unique_ptr<io::Writer> TryToWriter() const override;
    std::unique_ptr<io::Writer> TryToDirectWriter() const override;
    bool Exists() const override;

    size_t GetRootLength() const { return rootLength; }

private:
    std::string path;
    size_t rootLength;
};

// An overlay: `first` wins for reading, writing and same-named listing entries.
class FsNodeJoin : public FsNodeImp {
public:
    FsNodeJoin(std::shared_ptr<FsNodeImp> first, std::shared_ptr<FsNodeImp> second);

    const std::string& GetPath() const override { return first->GetPath(); }
    std::string LookedForPaths() const override;
    // The layer the node exists in (the first when both or neither have it).
    const std::string& FoundPath() const override;
    std::vector<DirEntry> List() const override;
    std::shared_ptr<FsNodeImp> GetChild(const std::string& name) const override;
    std::unique_ptr<io::Reader> TryToReader() const override;
    std::unique_ptr<io::Writer> TryToWriter() const override;
    std::unique_ptr<io::Writer> TryToDirectWriter() const override;
    bool Exists() const override;

    const std::shared_ptr<FsNodeImp>& GetFirst() const { return first; }
    const std::shared_ptr<FsNodeImp>& GetSecond() const { return second; }

private:
    std::shared_ptr<FsNodeImp> first;
    std::shared_ptr<FsNodeImp> second;
};

// One opened zip archive, shared by every node of its tree; closed with the last of them.
class FsNodeZipArchive {
public:
    explicit FsNodeZipArchive(const std::string& path);
    ~FsNodeZipArchive();
    FsNodeZipArchive(const FsNodeZipArchive&) = delete;
    FsNodeZipArchive& operator=(const FsNodeZipArchive&) = delete;

    bool IsOpen() const { return zip != nullptr; }
    int64_t GetEntryCount() const;
    std::string GetEntryName(int64_t index) const;
    // The entry's bytes; false when it is larger than kMaxEntrySize or cannot be extracted.
    bool Extract(int64_t index, std::vector<uint8_t>& out) const;

    static constexpr uint64_t kMaxEntrySize = 64ull << 20;

private:
    struct zip* zip = nullptr;
};

// An entry of a zip archive, or a folder made up from a path component of the entries.
class FsNodeZipFile : public FsNodeImp {
public:
    // The root of the archive at `archivePath`; an archive that does not open is an empty folder.
    explicit FsNodeZipFile(const std::string& archivePath);
    FsNodeZipFile(std::shared_ptr<FsNodeZipArchive> archive, std::string path, std::string innerPath,
                  int fileIndex, bool isDir);

    const std::string& GetPath() const override { return path; }
    std::vector<DirEntry> List() const override;
    std::shared_ptr<FsNodeImp> GetChild(const std::string& name) const override;
    std::unique_ptr<io::Reader> TryToReader() const override;
    std::unique_ptr<io::Writer> TryToWriter() const override { return nullptr; }
    bool Exists() const override { return true; }

    const std::string& GetInnerPath() const { return innerPath; }
    int GetFileIndex() const { return fileIndex; }
    bool IsDir() const { return isDir; }

private:
    std::shared_ptr<FsNodeZipArchive> archive;
    std::string path;
    std::string innerPath;
    int fileIndex = -1;
    bool isDir = true;
    std::map<std::string, std::shared_ptr<FsNodeZipFile>> children;
};

// Files in memory by relative path ("/" separated, no leading "/"), e.g. a TC from a peer.
// It must outlive every node and reader made over it.
struct MemoryFs {
    std::map<std::string, std::vector<uint8_t>> files;
};

// A node over a native path: "/..." starts at the file-system root, anything else at ".".
// Every component is walked with GetChild, so zip overlays apply at each level.
FsNode NodeFromNativePath(const std::string& path);
// first when second is null, second when first is null, else a join.
std::shared_ptr<FsNodeImp> JoinNodes(std::shared_ptr<FsNodeImp> first, std::shared_ptr<FsNodeImp> second);
FsNode MakeMemoryFsRoot(const MemoryFs& fs);

// Sorted, unique entries of a native folder; an archive "x.zip" lists as the folder "x".
// Empty for a missing folder; raises std::runtime_error "Error iterating directory" when
// enumeration fails part-way.
std::vector<DirEntry> ListNativeDirectory(const std::string& path);
// Creates every missing folder on the way to `path` (not `path` itself); false when something
// on the way exists and is not a folder. The errno of the first folder that could not be
// created goes to `firstError` (when given and still 0).
bool CreateParentDirectories(const std::string& path, int* firstError = nullptr);

// Path texts.
std::string JoinPath(const std::string& left, const std::string& right);
std::string GetLeafName(const std::string& path);
std::string GetExtension(const std::string& path);
std::string RemoveExtension(const std::string& path);
// The leaf name without its last extension; a leading dot (".name") is not an extension.
std::string GetLeafNameWithoutExtension(const std::string& path);

// A name that comes from data or from a user is used as exactly one path component: not empty,
// not "." or "..", and without "/", "\\", ":" or NUL.
bool IsValidPathComponent(const std::string& name);
// Raises std::runtime_error "Invalid name: " + the quoted name when it is not valid.
void CheckPathComponent(const std::string& name);
