// libFuzzer entry for zip archives seen through the file system: the input is written as
// "x.zip" in a private folder, then the folder "x" is walked and every file in it read whole.
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "fuzz/FuzzSupport.h"
#include "fs/FileSystem.h"
#include "tests/fs/ZipBuilder.h"

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("tovak-fuzz-zip-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void Walk(const FsNode& node, int depth)
{
    if (depth > 16)
        return;
    for (const DirEntry& e : node.List()) {
        FsNode child;
        try {
            child = node.GetChild(e.name);
        } catch (const std::runtime_error&) {
            continue;  // a name that is no single path component
        }
        if (child.IsEmpty())
            continue;
        if (e.isDir) {
            Walk(child, depth + 1);
        } else if (auto reader = child.TryToReader()) {
            try {
                io::ReadWholeStream(*reader);
            } catch (const std::runtime_error&) {}
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        const auto path = (Folder() / "seed.zip").string();
        if (WriteZip(path, {{"tc.cfg", "[types]\nsounds = []\n"},
                            {"sprites/", ""},
                            {"sprites/a.tga", std::string(300, 'a')}}))
            fuzz::WriteSeed("folders.zip", fuzz::ReadNativeFile(path));
        if (WriteZip(path, {{"empty", ""}}))
            fuzz::WriteSeed("empty-entry.zip", fuzz::ReadNativeFile(path));
        std::filesystem::remove(path);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    const std::filesystem::path file = Folder() / "x.zip";
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    FsNode root = NodeFromNativePath(Folder().string());
    try {
        Walk(root.GetChild("x"), 0);
    } catch (const std::runtime_error&) {}
    return 0;
}
