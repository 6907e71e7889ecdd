#pragma once
// The bundled TC as in-memory files, for the targets that replace one file and load the TC.
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fs/FileSystem.h"
#include "tc/Common.h"

namespace fuzz {

inline const MemoryFs& BundledTcFiles()
{
    static const MemoryFs files = [] {
        MemoryFs fs;
        const std::filesystem::path root(kBundledTcDir);
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_regular_file())
                fs.files[std::filesystem::relative(e.path(), root).generic_string()] =
                    ReadNativeFile(e.path());
        return fs;
    }();
    return files;
}

inline std::shared_ptr<Common> BundledCommon()
{
    static const std::shared_ptr<Common> common = [] {
        auto c = std::make_shared<Common>();
        LoadTc(*c, MakeMemoryFsRoot(BundledTcFiles()));
        return c;
    }();
    return common;
}

// The TC with the file at `path` replaced by the given bytes; null when it does not load.
inline std::shared_ptr<Common> LoadTcWith(const std::string& path, const uint8_t* data, size_t size)
{
    MemoryFs fs = BundledTcFiles();
    fs.files[path].assign(data, data + size);
    auto c = std::make_shared<Common>();
    try {
        LoadTc(*c, MakeMemoryFsRoot(fs));
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    return c;
}

}  // namespace fuzz
