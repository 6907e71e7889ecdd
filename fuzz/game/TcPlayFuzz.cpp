// libFuzzer entry for a TC that loads and is then played: the first byte picks a weapon, object
// or explosion file of the bundled TC, the second the weapon both worms hold, the rest replaces
// the file. A TC that loads must play 300 frames of both worms firing without a crash, and
// without a frame that the libFuzzer time limit catches as a stall.
#include <stdexcept>

#include "fuzz/tc/TcFuzzSupport.h"
#include "game/Worm.h"
#include "tests/game/GameTestCommon.h"

namespace {

const std::vector<std::string>& ObjectPaths()
{
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> v;
        for (const auto& [path, bytes] : fuzz::BundledTcFiles().files)
            if (path.rfind("weapons/", 0) == 0 || path.rfind("nobjects/", 0) == 0 ||
                path.rfind("sobjects/", 0) == 0)
                v.push_back(path);
        return v;
    }();
    return paths;
}

void Play(std::shared_ptr<Common> common, int weaponPosition)
{
    gametest::TestMatch match(4919, 200, 150, std::move(common));
    match.settings->blood = match.common->C(Constant::BloodLimit);
    for (auto& worm : match.game->worms) {
        worm->settings->weapons.fill(uint32_t(weaponPosition + 1));
        worm->InitWeapons(*match.game);
    }
    for (int f = 0; f < 300; ++f) {
        for (size_t i = 0; i < match.game->worms.size(); ++i) {
            uint32_t move = (f / 25 + int(i)) % 2 ? Worm::Left : Worm::Right;
            match.game->worms[i]->controlStates =
                (1u << Worm::FireKey) | (1u << move) | (f % 7 == 0 ? 1u << Worm::Up : 0u);
        }
        match.game->ProcessFrame();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        const auto& paths = ObjectPaths();
        for (size_t i = 0; i < paths.size() && i < 256; i += 5) {
            std::string name = paths[i];
            for (char& c : name)
                if (c == '/')
                    c = '-';
            std::vector<uint8_t> seed{uint8_t(i), uint8_t(i % 40)};
            const std::vector<uint8_t>& text = fuzz::BundledTcFiles().files.at(paths[i]);
            seed.insert(seed.end(), text.begin(), text.end());
            fuzz::WriteSeed(name, seed);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    if (size < 2)
        return 0;
    const std::string& path = ObjectPaths()[data[0] % ObjectPaths().size()];
    std::shared_ptr<Common> common = fuzz::LoadTcWith(path, data + 2, size - 2);
    if (common)
        Play(std::move(common), data[1] % 40);
    return 0;
}
