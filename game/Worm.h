#pragma once

// One player's worm: movement against the level, aiming, digging, jumping, the ninja-rope keys,
// five weapon slots, firing and reloading, and the death and respawn cycle.

#include <cstdint>
#include <memory>

#include "game/Ninjarope.h"
#include "game/WObject.h"

class Game;
class WormAI;
struct WeaponType;
struct WormSettings;

struct WormWeapon {
    const WeaponType* type = nullptr;  // null: empty slot (skipped everywhere)
    int32_t ammo = 0;
    int32_t delayLeft = 0;
    int32_t loadingLeft = 0;

    bool Available() const { return loadingLeft == 0; }
};

class Worm {
public:
    enum Control : uint32_t { Up = 0, Down, Left, Right, FireKey, Change, Jump, Dig };
    enum Side { RFUp = 0, RFRight, RFDown, RFLeft };
    static constexpr int kSlots = 5;
    static constexpr int kStartKilledTimer = 150;

    Worm() = default;
    Worm(std::shared_ptr<WormSettings> settings, int index, std::shared_ptr<WormAI> ai = nullptr);

    IVec2 pos;                           // 16.16
    IVec2 vel;                           // 16.16 per frame
    IVec2 logicRespawn;                  // whole pixels: view position while dead
    int32_t hotspotX = 0, hotspotY = 0;  // end of the laser sight (pixels)
    int32_t aimingAngle = 0;             // 16.16, whole part 0..127
    int32_t aimingSpeed = 0;

    bool ableToJump = false;
    bool ableToDig = false;
    bool keyChangePressed = false;
    bool movable = true;
    bool animate = false;
    bool visible = false;
    bool ready = true;
    bool flag = false;
    bool makeSightGreen = false;

    int32_t health = 0;
    int32_t lives = 0;
    int32_t kills = 0;
    int32_t timer = 0;  // mode score (game seconds) in Game of Tag and Holdazone
    int32_t killedTimer = kStartKilledTimer;
    int32_t currentFrame = 0;
    int32_t flags = 0;

    Ninjarope ninjarope;
    int32_t currentWeapon = 0;
    int32_t lastKilledByIdx = -1;
    int32_t fireCone = 0;
    int32_t leaveShellTimer = 0;

    std::shared_ptr<WormSettings> settings;
    int32_t index = 0;
    std::shared_ptr<WormAI> ai;  // none for humans
    int32_t hudX = 0;            // HUD column of the status panel (front end only, not match state)

    int32_t react[4] = {0, 0, 0, 0};  // contact counts up, right, down, left
    WormWeapon weapons[kSlots];

    // Steering sums of this frame's shot-type-2 objects (drawing only, not match state).
    int32_t steerableSumX = 0, steerableSumY = 0, steerableCount = 0;

    int32_t direction = 0;  // 0 facing left, 1 facing right
    uint32_t controlStates = 0;
    uint32_t prevControlStates = 0;
    uint32_t heldControls = 0;  // held keys, bit 7 dig (front end and controllers)

    bool Pressed(Control c) const { return (controlStates >> c) & 1u; }
    bool PressedOnce(Control c) const { return Pressed(c) && !((prevControlStates >> c) & 1u); }
    void Release(Control c) { controlStates &= ~(1u << c); }
    void SetControl(Control c, bool on)
    {
        if (on)
            controlStates |= 1u << c;
        else
            Release(c);
    }

    int32_t MaxHealth() const;  // the WormSettings health, at least 1

    void Process(Game& game);
    void InitWeapons(Game& game);
    int AimSpriteFrame() const;

    void Fire(Game& game);
    void FindSpawnPoint(Game& game);
    void Respawn(Game& game);
    void ProcessAiming(Game& game);
    void ProcessPhysics(Game& game);
    void ProcessLaserSight(Game& game);
    void ProcessSteerables(Game& game);
    // Recounts contact side `side` for the pixel (x, y).
    void CalculateReactionForce(Game& game, int x, int y, int side);
};

// True when the square of half size `size` around pixel (x, y) touches a worm-coloured pixel of
// `worm`'s sprite. Invisible worms are never hit.
bool HitTest(const Game& game, int x, int y, int size, const Worm& worm);
