#pragma once
// The bundled TC loaded once, and a do-nothing match controller for tests of the network code.
#include <cstdint>
#include <memory>
#include <string>

#include "fs/FileSystem.h"
#include "game/Game.h"
#include "net/NetSessionController.h"
#include "tc/Common.h"

namespace nettest {

// How many times longer than in an optimised build the network tests' matches take here: the
// sanitizers and a build without optimisation stretch every frame.
#if defined(__SANITIZE_ADDRESS__)
#define NETTEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NETTEST_SANITIZED 1
#endif
#endif
inline constexpr int kBuildSlowness =
#if defined(NETTEST_SANITIZED)
    3
#elif !defined(__OPTIMIZE__)
    2
#else
    1
#endif
    ;

inline const std::string kTcDir = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";

inline std::shared_ptr<Common> BundledCommon()
{
    static std::shared_ptr<Common> common = [] {
        auto c = std::make_shared<Common>();
        LoadTc(*c, NodeFromNativePath(kTcDir));
        return c;
    }();
    return common;
}

// Runs nothing and ignores the peer; its level and game are those of MatchGame().
class StubNetController : public NetMatchController {
public:
    void OnKey(int, bool) override {}
    void Unfocus() override {}
    void Focus() override {}
    bool Process() override { return true; }
    void Draw(ScreenSurface&, bool) override {}
    bool IsRunning() override { return true; }
    Level* CurrentLevel() override { return &MatchGame().level; }
    Game* CurrentGame() override { return &MatchGame(); }
    void SwapLevel(Level&) override {}

    void ReceiveInputBatch(uint8_t, int32_t, int, const uint8_t*, int32_t) override {}
    void SetRemoteInput(int32_t, uint8_t) override {}
    void OnPeerEndMatch() override {}
    void Stop() override {}

protected:
    virtual Game& MatchGame() = 0;
};

}  // namespace nettest
