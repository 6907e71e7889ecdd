#pragma once
// A second Game that simulates the confirmed frames only, exactly as both sides agreed on them:
// it is the one recorded to the replay file and the one the statistics come from.
#include <cstdint>
#include <memory>

class Game;
class ReplayRecorder;
class RollbackSlotRing;

class RollbackReplayShadow {
public:
    // The match ends this many frames after the first frame that is over, on both sides.
    static constexpr int kFramesAfterGameOver = 180;

    RollbackReplayShadow();
    ~RollbackReplayShadow();
    RollbackReplayShadow(const RollbackReplayShadow&) = delete;
    RollbackReplayShadow& operator=(const RollbackReplayShadow&) = delete;

    // A shadow of the live Game at frame 0 (restored from the ring's slot of frame 0 when it has
    // one); from now on only the shadow gathers statistics. Starts recording when the settings
    // ask for it.
    void Create(Game& live, RollbackSlotRing& ring, int localIndex);
    // Simulates every confirmed frame up to lastConfirmedFrame (and no further than the match's
    // last frame), recording each; a shadow that has fallen behind the ring is dropped.
    void Advance(RollbackSlotRing& ring, int lastConfirmedFrame, int localIndex);
    // Ends the replay file.
    void StopRecording();
    void Destroy();
    // Whether the shadow has simulated the match's last frame.
    bool ReachedEnd() const { return game && endFrame >= 0 && frame >= endFrame; }

    std::unique_ptr<Game> game;
    std::unique_ptr<ReplayRecorder> writer;
    int frame = -1;
    uint8_t lastLocal = 0;
    uint8_t lastRemote = 0;
    bool mismatchLogged = false;
    // The match's last frame, once the shadow has seen it over (-1 before).
    int endFrame = -1;

private:
    void StartRecording(int localIndex);
};
