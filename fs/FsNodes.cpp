/*
 * Implements the node kinds behind the handles: native folders, two-layer joins, zip trees and
 * in-memory sets. Walking down a native folder looks for an archive beside or at each child and
 * joins it behind the plain node, so the folder's own files win and the archive fills the gaps.
 * Joins ask the first layer, then the second, and collapse to a single node once one side has no
 * such child. Listings of every kind end in FinishListing, which relies on the winning layer's
 * entries coming first.
 */
#include "fs/FileSystem.h"

#include "platform/os/OsFiles.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <stdexcept>
#include <zip.h>

namespace {

// Sorted by name, the first of each run of equal names kept, names that cannot be walked to
// dropped.
std::vector<DirEntry> FinishListing(std::vector<DirEntry> entries)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const DirEntry& e) { return !IsValidPathComponent(e.name); }),
                  entries.end());
    // Stability matters: equal names keep their input order, so the std::unique below keeps the
    // first layer's entry, with its isDir, and drops the later one.
    std::stable_sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const DirEntry& a, const DirEntry& b) { return a.name == b.name; }),
                  entries.end());
    return entries;
}

bool EndsWithZip(const std::string& s) { return s.size() >= 4 && s.compare(s.size() - 4, 4, ".zip") == 0; }

// A child of a native folder: the plain node, joined with a zip archive "name.zip" beside it
// or with the archive itself when the name is one.
std::shared_ptr<FsNodeImp> NativeChild(const std::string& parent, const std::string& name, size_t rootLength)
{
    std::string childPath = JoinPath(parent, name);
    // Made whether or not anything exists at the path, so a child found nowhere still gives a node
    // that can be written to.
    auto plain = std::make_shared<FsNodeFilesystem>(childPath, rootLength);
    std::string zipPath = childPath + ".zip";
    // Walking to "maps" finds "maps.zip" here. The plain node goes first in the join, so a real
    // folder "maps" overrides the archive file by file.
    if (os::GetFileKind(zipPath) == os::FileKind::File)
        return JoinNodes(plain, std::make_shared<FsNodeZipFile>(zipPath));
    // Walking to "maps.zip" by its full name: the plain node reads the archive as a file, the zip
    // node supplies its children.
    if (EndsWithZip(childPath) && os::GetFileKind(childPath) == os::FileKind::File)
        return JoinNodes(plain, std::make_shared<FsNodeZipFile>(childPath));
    return plain;
}

}  // namespace

// ---- native folders

std::vector<DirEntry> ListNativeDirectory(const std::string& path)
{
    if (path.empty())
        return {};
    std::vector<os::NativeDirEntry> raw;
    os::ListResult result = os::ListDirectory(path, raw);
    if (result == os::ListResult::CannotOpen)
        return {};
    if (result == os::ListResult::Error)
        throw std::runtime_error("Error iterating directory");
    std::vector<DirEntry> entries;
    for (auto& r : raw) {
        if (r.kind == os::FileKind::None)
            continue;
        DirEntry e{r.name, r.kind == os::FileKind::Directory};
        if (EndsWithZip(e.name)) {
            // "maps.zip" is listed as folder "maps"; a real folder "maps" gives the same name and
            // FinishListing merges the two. A file named just ".zip" becomes an empty name, which
            // is dropped there.
            e.name.resize(e.name.size() - 4);
            e.isDir = true;
        }
        entries.push_back(std::move(e));
    }
    return FinishListing(std::move(entries));
}

bool CreateParentDirectories(const std::string& path, int* firstError)
{
    // Starts at 1 so that a leading "/" is not taken for a folder. For "a/b/c.txt" the prefixes
    // tried are "a" and "a/b"; a doubled "/" is passed over once.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/' || path[i - 1] == '/')
            continue;
        std::string prefix = path.substr(0, i);
        os::FileKind kind = os::GetFileKind(prefix);
        if (kind == os::FileKind::None) {
            errno = 0;
            // A failed creation does not stop the walk or make the result false; the caller learns
            // of it when its open fails again. Only the first error is kept, since the folders
            // below a missing one fail merely as a consequence.
            if (!os::MakeDirectory(prefix) && firstError && *firstError == 0)
                *firstError = errno;
        } else if (kind != os::FileKind::Directory)
            return false;
    }
    return true;
}

FsNodeFilesystem::FsNodeFilesystem(std::string pathIn) : path(pathIn.empty() ? "." : std::move(pathIn))
{
    // Measured on the member, after an empty path has become ".", so the root length is then 1.
    rootLength = path.size();
}

// `path` is declared before `rootLength` and so is initialized first; the clamp reads the finished
// member, not the moved-from argument.
FsNodeFilesystem::FsNodeFilesystem(std::string pathIn, size_t rootLengthIn)
    : path(pathIn.empty() ? "." : std::move(pathIn)),
      rootLength(std::min(rootLengthIn, path.size()))
{}

std::vector<DirEntry> FsNodeFilesystem::List() const { return ListNativeDirectory(path); }

std::shared_ptr<FsNodeImp> FsNodeFilesystem::GetChild(const std::string& name) const
{
    // The root length is handed down unchanged, so every component added below the root stays
    // case-tolerant.
    return NativeChild(path, name, rootLength);
}

std::unique_ptr<io::Reader> FsNodeFilesystem::TryToReader() const
{
    FILE* f = io::OpenFileAnyCase(path, "rb", rootLength);
    if (!f)
        return nullptr;
    return std::make_unique<io::FileReader>(f, true);
}

std::unique_ptr<io::Writer> FsNodeFilesystem::TryToWriter() const
{
    auto w = io::OpenReplacingFileWriter(path);
    int folderError = 0;
    // Folders are made only after a first attempt failed and nothing exists at the path; a file
    // that exists but cannot be replaced gets no second try.
    if (!w && os::GetFileKind(path) == os::FileKind::None && CreateParentDirectories(path, &folderError)) {
        w = io::OpenReplacingFileWriter(path);
        // The folder that could not be made is the reason, not the file missing in it.
        if (!w && folderError != 0)
            errno = folderError;
    }
    return w;
}

std::unique_ptr<io::Writer> FsNodeFilesystem::TryToDirectWriter() const
{
    auto w = io::OpenFileWriter(path);
    if (!w && os::GetFileKind(path) == os::FileKind::None && CreateParentDirectories(path))
        w = io::OpenFileWriter(path);
    return w;
}

bool FsNodeFilesystem::Exists() const { return !io::FindFileAnyCase(path, rootLength).empty(); }

// ---- joins

FsNodeJoin::FsNodeJoin(std::shared_ptr<FsNodeImp> firstIn, std::shared_ptr<FsNodeImp> secondIn)
    : first(std::move(firstIn)),
      second(std::move(secondIn))
{
    // Every other method dereferences both layers without a test, so a null must be stopped here.
    // JoinNodes returns the other node instead of coming this far.
    if (!first || !second)
        throw std::invalid_argument("FsNodeJoin needs two nodes");
}

const std::string& FsNodeJoin::FoundPath() const
{
    if (!first->Exists() && second->Exists())
        return second->FoundPath();
    return first->FoundPath();
}

std::string FsNodeJoin::LookedForPaths() const
{
    return first->LookedForPaths() + " or " + second->LookedForPaths();
}

std::vector<DirEntry> FsNodeJoin::List() const
{
    std::vector<DirEntry> all = first->List();
    std::vector<DirEntry> more = second->List();
    // The first layer's entries must stay in front: if "a" is a file in the first and a folder in
    // the second, the listing shows the file.
    all.insert(all.end(), more.begin(), more.end());
    return FinishListing(std::move(all));
}

std::shared_ptr<FsNodeImp> FsNodeJoin::GetChild(const std::string& name) const
{
    // A zip layer answers null for a name it lacks, and JoinNodes then returns the other child
    // alone, so the overlay ends where the archive's tree does.
    return JoinNodes(first->GetChild(name), second->GetChild(name));
}

std::unique_ptr<io::Reader> FsNodeJoin::TryToReader() const
{
    if (auto r = first->TryToReader())
        return r;
    return second->TryToReader();
}

std::unique_ptr<io::Writer> FsNodeJoin::TryToWriter() const
{
    // With a native folder in front of an archive the second call gives null, as zip nodes have no
    // writer; writes go to the folder or fail.
    if (auto w = first->TryToWriter())
        return w;
    return second->TryToWriter();
}

std::unique_ptr<io::Writer> FsNodeJoin::TryToDirectWriter() const
{
    if (auto w = first->TryToDirectWriter())
        return w;
    return second->TryToDirectWriter();
}

bool FsNodeJoin::Exists() const { return first->Exists() || second->Exists(); }

std::shared_ptr<FsNodeImp> JoinNodes(std::shared_ptr<FsNodeImp> first, std::shared_ptr<FsNodeImp> second)
{
    if (!second)
        return first;
    if (!first)
        return second;
    return std::make_shared<FsNodeJoin>(std::move(first), std::move(second));
}

// ---- zip archives

FsNodeZipArchive::FsNodeZipArchive(const std::string& path)
{
    int err = 0;
    // A failed open leaves `zip` null, which the other methods test for; the error code is not
    // passed on.
    zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
}

FsNodeZipArchive::~FsNodeZipArchive()
{
    // zip_discard closes the archive without writing anything back.
    if (zip)
        zip_discard(zip);
}

int64_t FsNodeZipArchive::GetEntryCount() const { return zip ? zip_get_num_entries(zip, 0) : 0; }

std::string FsNodeZipArchive::GetEntryName(int64_t index) const
{
    // The raw flag returns the name's bytes as stored, without libzip converting their encoding.
    const char* name = zip ? zip_get_name(zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW) : nullptr;
    return name ? std::string(name) : std::string();
}

bool FsNodeZipArchive::Extract(int64_t index, std::vector<uint8_t>& out) const
{
    if (!zip || index < 0)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    // Without the valid bit st.size means nothing, and both the limit and the buffer below depend
    // on it.
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    // Tested before the buffer is allocated, so an entry declaring more than 64 MiB costs no
    // memory.
    if (st.size > kMaxEntrySize)
        return false;
    zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (!f)
        return false;
    out.assign(static_cast<size_t>(st.size), 0);
    uint64_t got = 0;
    bool ok = true;
    while (got < st.size) {
        // zip_fread may deliver less than asked, hence the loop. Zero before the declared size is
        // reached means the data is short, a negative value an error; both fail. An entry of size
        // 0 skips the loop and succeeds with no bytes.
        zip_int64_t n = zip_fread(f, out.data() + got, st.size - got);
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<uint64_t>(n);
    }
    zip_fclose(f);
    if (!ok)
        out.clear();
    return ok;
}

FsNodeZipFile::FsNodeZipFile(std::shared_ptr<FsNodeZipArchive> archive, std::string path,
                             std::string innerPath, int fileIndex, bool isDir)
    : archive(std::move(archive)),
      path(std::move(path)),
      innerPath(std::move(innerPath)),
      fileIndex(fileIndex),
      isDir(isDir)
{}

FsNodeZipFile::FsNodeZipFile(const std::string& archivePath)
    : archive(std::make_shared<FsNodeZipArchive>(archivePath)),
      path(archivePath)
{
    int64_t count = archive->GetEntryCount();
    // Nodes keep the entry index in an int, so the loop stops at the largest one that fits.
    for (int64_t i = 0; i < count && i <= INT32_MAX; ++i) {
        std::string name = archive->GetEntryName(i);
        // Split at both separators; empty, "." and ".." parts are dropped so that every entry
        // stays inside the archive's own tree.
        std::vector<std::string> parts;
        std::string part;
        // Tells a folder entry "maps/" from a file entry "maps" once the separators are gone.
        bool endsInSeparator = false;
        for (char c : name) {
            if (c == '/' || c == '\\') {
                if (!part.empty() && part != "." && part != "..")
                    parts.push_back(part);
                part.clear();
                endsInSeparator = true;
            } else {
                part += c;
                endsInSeparator = false;
            }
        }
        if (!part.empty() && part != "." && part != "..")
            parts.push_back(part);
        else if (!parts.empty())
            endsInSeparator = true;  // a last part that was dropped names a folder
        if (parts.empty())
            continue;
        // Entry 5 named "gfx/big/a.bmp" makes folders "gfx" and "big" with index -1 and a file
        // with index 5; a later "gfx/b.bmp" reuses "gfx". A path that already has a node keeps it,
        // so the first of duplicate entries wins.
        FsNodeZipFile* node = this;
        for (size_t k = 0; k < parts.size(); ++k) {
            bool last = k + 1 == parts.size();
            auto it = node->children.find(parts[k]);
            if (it == node->children.end()) {
                bool fileEntry = last && !endsInSeparator;
                auto child = std::make_shared<FsNodeZipFile>(
                    archive, JoinPath(node->path, parts[k]),
                    node->innerPath.empty() ? parts[k] : node->innerPath + "/" + parts[k],
                    fileEntry ? static_cast<int>(i) : -1, !fileEntry);
                it = node->children.emplace(parts[k], std::move(child)).first;
            }
            node = it->second.get();
        }
    }
}

std::vector<DirEntry> FsNodeZipFile::List() const
{
    std::vector<DirEntry> out;
    for (auto& [name, child] : children)
        out.push_back({name, child->isDir});
    return FinishListing(std::move(out));
}

std::shared_ptr<FsNodeImp> FsNodeZipFile::GetChild(const std::string& name) const
{
    auto it = children.find(name);
    return it == children.end() ? nullptr : it->second;
}

std::unique_ptr<io::Reader> FsNodeZipFile::TryToReader() const
{
    // Folders, the archive root among them, carry index -1 and have no bytes.
    if (fileIndex < 0)
        return nullptr;
    std::vector<uint8_t> bytes;
    // The whole entry is extracted before a reader exists, so no open libzip entry stays behind
    // it.
    if (!archive->Extract(fileIndex, bytes))
        return nullptr;
    return std::make_unique<OwnedMemReader>(std::move(bytes));
}

// ---- in-memory file sets

namespace {

// A view of the map by path prefix: folders are not stored but inferred from keys that continue
// past "path/". Each call looks at the map afresh.
class FsNodeMemDir : public FsNodeImp {
public:
    FsNodeMemDir(std::string path, const MemoryFs* fs) : path(std::move(path)), fs(fs) {}

    const std::string& GetPath() const override { return path; }

    std::vector<DirEntry> List() const override
    {
        // The "/" at the end keeps folder "map" from taking in "mapping/x"; the root's empty
        // prefix matches every key.
        std::string prefix = path.empty() ? std::string() : path + "/";
        std::vector<DirEntry> out;
        std::set<std::string> seen;
        // The map is sorted, so all keys with the prefix form one run starting at lower_bound, and
        // the first mismatch ends it.
        for (auto it = fs->files.lower_bound(prefix); it != fs->files.end(); ++it) {
            const std::string& key = it->first;
            if (key.compare(0, prefix.size(), prefix) != 0)
                break;
            if (key.size() <= prefix.size())
                continue;
            std::string rest = key.substr(prefix.size());
            size_t slash = rest.find('/');
            // For folder "gfx" the key "gfx/big/a.bmp" leaves "big/a.bmp" and so gives folder
            // "big"; `seen` lets only its first file add it.
            DirEntry e =
                slash == std::string::npos ? DirEntry{rest, false} : DirEntry{rest.substr(0, slash), true};
            if (seen.insert(e.name).second)
                out.push_back(std::move(e));
        }
        return FinishListing(std::move(out));
    }

    std::shared_ptr<FsNodeImp> GetChild(const std::string& name) const override
    {
        // Never null, even for a name no key has; Exists tells whether anything is there.
        return std::make_shared<FsNodeMemDir>(path.empty() ? name : path + "/" + name, fs);
    }

    std::unique_ptr<io::Reader> TryToReader() const override
    {
        auto it = fs->files.find(path);
        if (it == fs->files.end())
            return nullptr;
        return std::make_unique<io::MemReader>(it->second.data(), static_cast<int64_t>(it->second.size()));
    }

    std::unique_ptr<io::Writer> TryToWriter() const override { return nullptr; }

    bool Exists() const override
    {
        // The root exists even when the set holds no files.
        if (path.empty() || fs->files.count(path))
            return true;
        std::string prefix = path + "/";
        // The first key not below the prefix decides: if it does not start with "path/", no key
        // does.
        auto it = fs->files.lower_bound(prefix);
        return it != fs->files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
    }

private:
    std::string path;
    const MemoryFs* fs;
};

}  // namespace

FsNode MakeMemoryFsRoot(const MemoryFs& fs)
{
    return FsNode(std::make_shared<FsNodeMemDir>(std::string(), &fs));
}

// ---- native paths

namespace {

// GetChild, with the native nodes of the result rooted at `rootLength`.
std::shared_ptr<FsNodeImp> RootedChild(const std::shared_ptr<FsNodeImp>& node, const std::string& name,
                                       size_t rootLength)
{
    if (!node)
        return nullptr;
    // GetChild would pass on the parent's root length, so native children are made directly with
    // the new one.
    if (auto* native = dynamic_cast<FsNodeFilesystem*>(node.get()))
        return NativeChild(native->GetPath(), name, rootLength);
    // Both layers are walked separately, because the join's own GetChild would lose the new root
    // length for the native nodes inside it.
    if (auto* join = dynamic_cast<FsNodeJoin*>(node.get()))
        return JoinNodes(RootedChild(join->GetFirst(), name, rootLength),
                         RootedChild(join->GetSecond(), name, rootLength));
    return node->GetChild(name);
}

}  // namespace

FsNode NodeFromNativePath(const std::string& path)
{
    if (path.empty())
        return FsNode(std::make_shared<FsNodeFilesystem>("."));
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            // Empty and "." parts vanish, so "a/./b//c" walks a, b, c; ".." is kept as a
            // component.
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        } else
            part += c;
    }
    if (!part.empty() && part != ".")
        parts.push_back(part);

    std::string current = path[0] == '/' ? "/" : ".";
    if (parts.empty())
        return FsNode(std::make_shared<FsNodeFilesystem>(current));
    // Every node on the way is a root of its own: its path is never case-changed.
    std::shared_ptr<FsNodeImp> node = std::make_shared<FsNodeFilesystem>(current);
    for (const std::string& p : parts) {
        // Grows in step with the node: for "/data/maps" it is "/data", then "/data/maps", and its
        // size makes the whole path so far the fixed root.
        current = JoinPath(current, p);
        node = RootedChild(node, p, current.size());
    }
    return FsNode(node);
}
