// libFuzzer entry for the TC loader: the first byte picks one file of the bundled TC (tc.cfg, a
// weapon, object or explosion file, a sound, a sprite sheet, the palette or the font), the rest
// replaces it, and the whole TC is loaded. It must load or raise a runtime error.
#include <stdexcept>

#include "fuzz/tc/TcFuzzSupport.h"

namespace {

const std::vector<std::string>& Paths()
{
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> v;
        for (const auto& [path, bytes] : fuzz::BundledTcFiles().files)
            v.push_back(path);
        return v;
    }();
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        // One file of each kind: the first of each folder and the top-level ones.
        std::string lastFolder = "-";
        for (size_t i = 0; i < Paths().size() && i < 256; ++i) {
            const std::string& p = Paths()[i];
            const std::string folder = p.find('/') == std::string::npos ? p : p.substr(0, p.find('/'));
            if (folder == lastFolder && folder != "sprites")
                continue;
            lastFolder = folder;
            std::string name = p;
            for (char& c : name)
                if (c == '/')
                    c = '-';
            fuzz::WriteSeed(name, uint8_t(i), fuzz::BundledTcFiles().files.at(p));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    if (size == 0)
        return 0;
    const std::string& path = Paths()[data[0] % Paths().size()];
    fuzz::LoadTcWith(path, data + 1, size - 1);
    return 0;
}
