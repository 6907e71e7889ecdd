/*
 * Turns a match, its settings or one worm's settings into a byte record and back. Out writes
 * through a cereal archive, while In decodes the same layout by hand so that it can check sizes,
 * ranges and pointer ids as it goes. The Write and Read functions come in pairs whose field order
 * is the format, so a change to one needs the same change in the other. Loading fills local
 * objects first and touches the target only after the last check, so a record that fails leaves
 * the target as it was.
 */
#include "game/GameRecord.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/string.hpp>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Level.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "tc/Common.h"

// Chooses which optional level layers are written and expected. The number is not stored in the
// game record, so the loading thread must have the same value set as the saving one had. Being
// thread_local, it has to be set on each thread that uses another version.
thread_local int replayVersion = kGameRecordVersion;

namespace {

// The top bit marks a pointer's first appearance: the first object is written as 0x80000001
// followed by its values, and later mentions of it as plain 1.
constexpr uint32_t kNewPointer = 0x80000000u;
// Written ahead of the settings fields; ReadSettings reads the number and does not act on it.
constexpr uint32_t kSettingsClassVersion = 3;
// Upper limits for the corners of a view rectangle in a loaded record.
constexpr int32_t kMaxScreenX = 640;
constexpr int32_t kMaxScreenY = 400;

// ---------------------------------------------------------------- writing

class Out {
public:
    // Creating the archive already writes the endianness byte, which is why In reads one byte
    // before anything else.
    Out() : archive(std::in_place, stream) {}

    void I32(int32_t v) { (*archive)(v); }
    void U32(uint32_t v) { (*archive)(v); }
    void U8(uint8_t v) { (*archive)(v); }
    void Bool(bool v) { (*archive)(v); }
    void Size(uint64_t n) { (*archive)(cereal::make_size_tag(n)); }
    void Str(const std::string& s) { (*archive)(s); }
    // An element count, then the raw elements. In::Block reads the elements only, so the reader
    // takes the count through Size first.
    template <class T> void Block(const std::vector<T>& v)
    {
        Size(v.size());
        if (!v.empty())
            (*archive)(cereal::binary_data(v.data(), v.size() * sizeof(T)));
    }
    // The pointer id; true when the object must follow (its first appearance).
    bool Ptr(const std::shared_ptr<const void>& p)
    {
        // The archive hands out ids in order of first appearance. A null pointer gets id 0 and
        // returns false here, and In::Ptr refuses that id, so the pointers of a loadable record
        // must be set.
        uint32_t id = archive->registerSharedPointer(p);
        U32(id);
        return (id & kNewPointer) != 0;
    }

    // Ends the archive before the bytes are taken, so nothing can be written through this object
    // afterwards.
    std::vector<uint8_t> Finish()
    {
        archive.reset();
        std::string s = stream.str();
        return std::vector<uint8_t>(s.begin(), s.end());
    }

private:
    std::ostringstream stream;
    // Declared after the stream it refers to, so it is built later and destroyed earlier.
    std::optional<cereal::PortableBinaryOutputArchive> archive;
};

// Leaves out profileNode and hash; the loaders that fill an existing object carry its own values
// over.
void WriteWormSettings(Out& out, const WormSettings& w)
{
    out.I32(w.health);
    out.I32(w.controller);
    out.Str(w.name);
    out.Bool(w.randomName);
    out.I32(w.color);
    for (int c : w.rgb)
        out.I32(c);
    out.I32(w.inputDevice);
    out.Str(w.gamepadName);
    out.Str(w.gamepadSerial);
    for (uint32_t v : w.weapons)
        out.U32(v);
    for (uint32_t v : w.controls)
        out.U32(v);
    for (uint32_t v : w.controlsEx)
        out.U32(v);
    for (uint32_t v : w.gamepadControls)
        out.U32(v);
}

// Settings used from several places are written once, and the later places get only the id. This
// is how a worm and a settings slot still share one object after loading.
void WriteWormSettingsPtr(Out& out, const std::shared_ptr<WormSettings>& w)
{
    if (out.Ptr(w))
        WriteWormSettings(out, *w);
}

// modernColors and hash are not written. The worm slots come last, each as a pointer, so their ids
// are handed out in slot order.
void WriteSettings(Out& out, const Settings& s)
{
    out.U32(kSettingsClassVersion);
    out.Bool(s.recordReplays);
    out.Bool(s.loadPowerlevelPalette);
    out.I32(s.aiFrames);
    out.I32(s.aiMutations);
    out.Bool(s.aiTraces);
    out.I32(s.aiParallels);
    out.I32(s.zoneTimeout);
    out.I32(s.selectBotWeapons);
    out.Bool(s.allowViewingSpawnPoint);
    out.Str(s.tc);
    out.Bool(s.fullscreen);
    out.Bool(s.singleScreenReplay);
    out.Bool(s.spectatorWindow);
    out.I32(s.bloodParticleMax);
    out.I32(s.maxBonuses);
    out.I32(s.blood);
    out.I32(s.timeToLose);
    out.I32(s.flagsToWin);
    out.I32(s.gameMode);
    out.Bool(s.shadow);
    out.Bool(s.loadChange);
    out.Bool(s.namesOnBonuses);
    out.Bool(s.regenerateLevel);
    out.I32(s.lives);
    out.I32(s.loadingTime);
    out.Bool(s.randomLevel);
    out.Str(s.levelFile);
    out.Bool(s.map);
    out.Bool(s.screenSync);
    out.I32(s.bonusTimeout);
    out.I32(s.inputDelay);
    out.I32(s.randomMapWidth);
    out.I32(s.randomMapHeight);
    out.I32(s.maxSpectatorRenderHeight);
    for (int v : s.weapTable)
        out.I32(v);
    for (const auto& w : s.worms)
        WriteWormSettingsPtr(out, w);
}

// Covers the worm's plain values. The rope's target, the weapon types and the settings pointer are
// written by SaveGameRecord right after it, in the order LoadGameRecord takes them.
void WriteWorm(Out& out, const Worm& w)
{
    out.I32(w.pos.x);
    out.I32(w.pos.y);
    out.I32(w.vel.x);
    out.I32(w.vel.y);
    out.I32(w.logicRespawn.x);
    out.I32(w.logicRespawn.y);
    out.I32(w.hotspotX);
    out.I32(w.hotspotY);
    out.I32(w.aimingAngle);
    out.I32(w.aimingSpeed);
    out.Bool(w.ableToJump);
    out.Bool(w.ableToDig);
    out.Bool(w.keyChangePressed);
    out.Bool(w.movable);
    out.Bool(w.animate);
    out.Bool(w.visible);
    out.Bool(w.ready);
    out.Bool(w.flag);
    out.Bool(w.makeSightGreen);
    out.I32(w.health);
    out.I32(w.lives);
    out.I32(w.kills);
    out.I32(w.timer);
    out.I32(w.killedTimer);
    out.I32(w.currentFrame);
    out.I32(w.flags);
    const Ninjarope& r = w.ninjarope;
    out.Bool(r.out);
    out.Bool(r.attached);
    out.I32(r.pos.x);
    out.I32(r.pos.y);
    out.I32(r.vel.x);
    out.I32(r.vel.y);
    out.I32(r.length);
    out.I32(r.curLen);
    out.I32(w.currentWeapon);
    out.I32(w.lastKilledByIdx);
    out.I32(w.fireCone);
    out.I32(w.leaveShellTimer);
    out.I32(w.index);
    out.I32(w.direction);
    out.U32(w.controlStates);
    out.U32(w.prevControlStates);
    for (int32_t v : w.react)
        out.I32(v);
    for (const WormWeapon& slot : w.weapons) {
        out.I32(slot.ammo);
        out.I32(slot.delayLeft);
        out.I32(slot.loadingLeft);
    }
}

// ---------------------------------------------------------------- reading

[[noreturn]] void Fail(const std::string& what) { throw io::ArchiveCheckError("Game record: " + what); }

// Kept with each registered object, because the objects are held as void pointers and cast back by
// the caller.
enum class PtrType { Settings, WormSettings };

// A cursor over the record's bytes that throws through Fail on the first value it cannot accept.
// It does not own the bytes, so they must stay in place while it is used.
class In {
public:
    explicit In(std::span<const uint8_t> bytes) : p(bytes.data()), end(bytes.data() + bytes.size())
    {
        uint8_t flag = U8();
        if (flag > 1)
            Fail("bad endianness flag");
        littleEndian = flag == 1;
    }

    uint64_t Left() const { return static_cast<uint64_t>(end - p); }
    // Compares with the bytes left instead of advancing the pointer, so even a huge n cannot push
    // it past the end.
    void Need(uint64_t n) const
    {
        if (n > Left())
            Fail("truncated");
    }

    uint8_t U8()
    {
        Need(1);
        return *p++;
    }
    bool Bool()
    {
        uint8_t v = U8();
        if (v > 1)
            Fail("bad flag value");
        return v != 0;
    }
    uint32_t U32() { return static_cast<uint32_t>(Raw(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64() { return Raw(8); }
    // Both bounds are inclusive.
    int32_t I32In(int32_t lo, int32_t hi, const char* what)
    {
        int32_t v = I32();
        if (v < lo || v > hi)
            Fail(std::string(what) + " out of range");
        return v;
    }
    // A size tag whose elements of `elementSize` bytes must fit in the bytes left.
    uint64_t Size(uint64_t elementSize, uint64_t max, const char* what)
    {
        uint64_t n = U64();
        if (n > max)
            Fail(std::string(what) + " count out of range");
        // Dividing avoids overflow: 2^62 elements of 4 bytes would multiply to 2^64, wrap to 0 and
        // seem to fit.
        if (elementSize && n > Left() / elementSize)
            Fail(std::string(what) + " longer than the record");
        return n;
    }
    std::string Str(const char* what, uint64_t max = kMaxRecordString)
    {
        uint64_t n = Size(1, max, what);
        // Size has already shown that n bytes are left, so the copy needs no further test.
        std::string s(reinterpret_cast<const char*>(p), size_t(n));
        p += n;
        return s;
    }
    // Reads n elements without a count in front. n must already be bounded, by Size or by the
    // level's size limits, so that the product with the element size cannot wrap.
    template <class T> void Block(std::vector<T>& v, uint64_t n)
    {
        Need(n * sizeof(T));
        v.resize(size_t(n));
        // Single bytes have no byte order, and a little-endian record on a little-endian machine
        // already has the memory layout, so both can be copied whole. Other cases go value by
        // value through Raw.
        if (sizeof(T) == 1 || (littleEndian && std::endian::native == std::endian::little)) {
            if (n)
                std::memcpy(v.data(), p, size_t(n) * sizeof(T));
            p += n * sizeof(T);
            return;
        }
        for (uint64_t i = 0; i < n; ++i)
            v[size_t(i)] = static_cast<T>(Raw(sizeof(T)));
    }

    // A pointer id: known ids must name an object of `type`; new ids are registered by the
    // caller through Register before the object's values are read.
    struct PtrRef {
        bool isNew;
        uint32_t id;
        std::shared_ptr<void> object;
    };
    // Resolves an id to an earlier object or announces a new one. A caller that gets isNew must
    // register the object itself, or later mentions of the id will fail.
    PtrRef Ptr(PtrType type)
    {
        uint32_t id = U32();
        if (id == 0)
            Fail("null pointer");
        if (id & kNewPointer) {
            uint32_t key = id & ~kNewPointer;
            // Key 0 would be the null id, and a key seen before would replace an object that is
            // already in use.
            if (key == 0 || pointers.count(key))
                Fail("pointer id reused");
            return {true, key, nullptr};
        }
        auto it = pointers.find(id);
        if (it == pointers.end())
            Fail("unknown pointer id");
        // Without this test an id naming the Settings object could be cast to WormSettings.
        if (it->second.type != type)
            Fail("pointer of the wrong type");
        return {false, id, it->second.object};
    }
    void Register(uint32_t id, PtrType type, std::shared_ptr<void> object)
    {
        // Bounds the map whatever the record claims; the 65th object fails.
        if (pointers.size() >= 64)
            Fail("too many pointers");
        pointers[id] = {type, std::move(object)};
    }

private:
    // Builds a value starting from its most significant byte, whatever the machine's own order.
    // The bytes 01 02 00 00 give 513 from a little-endian writer and 16908288 from a big-endian
    // one.
    uint64_t Raw(int n)
    {
        Need(uint64_t(n));
        uint64_t v = 0;
        if (littleEndian) {
            for (int i = n - 1; i >= 0; --i)
                v = (v << 8) | p[i];
        } else {
            for (int i = 0; i < n; ++i)
                v = (v << 8) | p[i];
        }
        p += n;
        return v;
    }

    struct Entry {
        PtrType type;
        std::shared_ptr<void> object;
    };
    const uint8_t* p;
    const uint8_t* end;
    // Set from the first byte by the constructor, before any value wider than a byte is read.
    bool littleEndian = true;  // byte order of the writer
    std::map<uint32_t, Entry> pointers;
};

// Checks only the colours, flags and string lengths; the other values are taken as they come, and
// each caller follows up with SanitizeWormSettings.
void ReadWormSettings(In& in, WormSettings& w)
{
    w.health = in.I32();
    w.controller = in.I32();
    w.name = in.Str("name");
    w.randomName = in.Bool();
    w.color = in.I32In(0, 255, "worm colour");
    for (int& c : w.rgb)
        c = in.I32In(0, 255, "worm colour");
    w.inputDevice = in.I32();
    w.gamepadName = in.Str("gamepad name");
    w.gamepadSerial = in.Str("gamepad serial");
    for (uint32_t& v : w.weapons)
        v = in.U32();
    for (uint32_t& v : w.controls)
        v = in.U32();
    for (uint32_t& v : w.controlsEx)
        v = in.U32();
    for (uint32_t& v : w.gamepadControls)
        v = in.U32();
}

std::shared_ptr<WormSettings> ReadWormSettingsPtr(In& in, int slot)
{
    In::PtrRef ref = in.Ptr(PtrType::WormSettings);
    // An id seen before returns the same object, not a copy, so a change made through one holder
    // shows in the others.
    if (!ref.isNew)
        return std::static_pointer_cast<WormSettings>(ref.object);
    auto w = std::make_shared<WormSettings>();
    in.Register(ref.id, PtrType::WormSettings, w);
    ReadWormSettings(in, *w);
    // Runs once per object, with the slot of its first appearance; later mentions do not repeat
    // it.
    SanitizeWormSettings(*w, slot);
    return w;
}

void ReadSettings(In& in, Settings& s)
{
    // Has to be read even though it is not used, or the fields after it would start four bytes
    // early.
    uint32_t version = in.U32();
    (void)version;  // no field depends on it
    s.recordReplays = in.Bool();
    s.loadPowerlevelPalette = in.Bool();
    s.aiFrames = in.I32();
    s.aiMutations = in.I32();
    s.aiTraces = in.Bool();
    s.aiParallels = in.I32();
    s.zoneTimeout = in.I32();
    s.selectBotWeapons = in.I32();
    s.allowViewingSpawnPoint = in.Bool();
    s.tc = in.Str("tc");
    s.fullscreen = in.Bool();
    s.singleScreenReplay = in.Bool();
    s.spectatorWindow = in.Bool();
    s.bloodParticleMax = in.I32();
    s.maxBonuses = in.I32();
    s.blood = in.I32();
    s.timeToLose = in.I32();
    s.flagsToWin = in.I32();
    s.gameMode = in.I32();
    s.shadow = in.Bool();
    s.loadChange = in.Bool();
    s.namesOnBonuses = in.Bool();
    s.regenerateLevel = in.Bool();
    s.lives = in.I32();
    s.loadingTime = in.I32();
    s.randomLevel = in.Bool();
    s.levelFile = in.Str("level file");
    s.map = in.Bool();
    s.screenSync = in.Bool();
    s.bonusTimeout = in.I32();
    s.inputDelay = in.I32();
    s.randomMapWidth = in.I32();
    s.randomMapHeight = in.I32();
    s.maxSpectatorRenderHeight = in.I32();
    for (int& v : s.weapTable)
        v = in.I32();
    for (int i = 0; i < kSettingsWormSlots; ++i)
        s.worms[size_t(i)] = ReadWormSettingsPtr(in, i);
    // Comes after the worm slots are filled, so it sees the complete settings.
    SanitizeSettings(s);
}

std::shared_ptr<Settings> ReadSettingsPtr(In& in)
{
    In::PtrRef ref = in.Ptr(PtrType::Settings);
    if (!ref.isNew)
        Fail("settings pointer repeated");
    auto s = std::make_shared<Settings>();
    // Registered before the fields are read, so a worm slot inside that claims the same new id is
    // refused.
    in.Register(ref.id, PtrType::Settings, s);
    ReadSettings(in, *s);
    return s;
}

// Holds a worm together with the rope target from the record, which is applied only after all the
// worms have been read.
struct LoadedWorm {
    std::shared_ptr<Worm> worm;
    int32_t ropeTarget = -1;
};

void ReadWorm(In& in, Worm& w)
{
    w.pos.x = in.I32();
    w.pos.y = in.I32();
    w.vel.x = in.I32();
    w.vel.y = in.I32();
    w.logicRespawn.x = in.I32();
    w.logicRespawn.y = in.I32();
    w.hotspotX = in.I32();
    w.hotspotY = in.I32();
    // The largest value allowed is 8388607, so the angle shifted right by 16 stays within 0 to
    // 127.
    w.aimingAngle = in.I32In(0, (128 << 16) - 1, "aiming angle");
    w.aimingSpeed = in.I32();
    w.ableToJump = in.Bool();
    w.ableToDig = in.Bool();
    w.keyChangePressed = in.Bool();
    w.movable = in.Bool();
    w.animate = in.Bool();
    w.visible = in.Bool();
    w.ready = in.Bool();
    w.flag = in.Bool();
    w.makeSightGreen = in.Bool();
    w.health = in.I32();
    w.lives = in.I32();
    w.kills = in.I32();
    w.timer = in.I32();
    w.killedTimer = in.I32();
    w.currentFrame = in.I32In(0, 20, "worm frame");
    w.flags = in.I32();
    Ninjarope& r = w.ninjarope;
    r.out = in.Bool();
    r.attached = in.Bool();
    r.pos.x = in.I32();
    r.pos.y = in.I32();
    r.vel.x = in.I32();
    r.vel.y = in.I32();
    r.length = in.I32();
    r.curLen = in.I32();
    // A placeholder until LoadGameRecord has compared the recorded target with the number of
    // worms.
    r.attachedWorm = -1;
    // Keeps the value usable as an index into the worm's weapon slots.
    w.currentWeapon = in.I32In(0, Worm::kSlots - 1, "current weapon");
    w.lastKilledByIdx = in.I32();  // checked once the worm count is known
    w.fireCone = in.I32();
    w.leaveShellTimer = in.I32();
    w.index = in.I32();
    w.direction = in.I32In(0, 1, "direction");
    w.controlStates = in.U32();
    w.prevControlStates = in.U32();
    for (int32_t& v : w.react)
        v = in.I32();
    for (WormWeapon& slot : w.weapons) {
        slot.ammo = in.I32();
        slot.delayLeft = in.I32();
        slot.loadingLeft = in.I32();
    }
}

// Smallest encoded size of one worm entry (flags 1 byte, values 4, settings id 4).
constexpr uint64_t kMinWormBytes = 9 + 2 + 4 * (10 + 7 + 6 + 8 + 4 + 15) + 4 + 4 * 5 + 4;
// Thirteen 32-bit values make 52 bytes, which lets Size refuse a view count that cannot fit before
// any view is made.
constexpr uint64_t kViewBytes = 13 * 4;

}  // namespace

// Writes settings, counters and generator, then worms, player views and level. Object pools,
// particles, zone fields and spectator views are not part of the record.
std::vector<uint8_t> SaveGameRecord(const Game& game)
{
    Out out;
    if (out.Ptr(game.settings))
        WriteSettings(out, *game.settings);
    out.I32(game.frameCount);
    out.Bool(game.tagChanged);
    out.I32(game.lastKilledIdx);
    out.I32(game.screenFlash);
    out.Str(game.rand.StateText());
    out.U32(game.rand.last);

    out.Size(game.worms.size());
    for (const auto& worm : game.worms) {
        WriteWorm(out, *worm);
        out.I32(worm->ninjarope.attachedWorm);
        // Weapon types are pointers into the common data, so their index is stored, with -1 for an
        // empty slot.
        for (const WormWeapon& slot : worm->weapons)
            out.I32(slot.type ? slot.type->index : -1);
        WriteWormSettingsPtr(out, worm->settings);
    }

    out.Size(game.viewports.size());
    for (const auto& view : game.viewports) {
        out.I32(view->x);
        out.I32(view->y);
        out.I32(view->shake);
        out.I32(view->maxX);
        out.I32(view->maxY);
        out.I32(view->centerX);
        out.I32(view->centerY);
        out.I32(view->wormIdx);
        out.I32(view->bannerY);
        out.I32(view->rect.x1);
        out.I32(view->rect.y1);
        out.I32(view->rect.x2);
        out.I32(view->rect.y2);
    }

    const Level& level = game.level;
    out.I32(level.width);
    out.I32(level.height);
    out.Block(level.data);
    for (const PaletteEntry& e : level.origpal.entries) {
        out.U8(e.r);
        out.U8(e.g);
        out.U8(e.b);
    }
    // Nothing in the record marks whether these layers are present; the reader decides by its own
    // replayVersion.
    if (replayVersion >= 8) {
        out.Block(level.displayData);
        out.Block(level.displayValid);
    }
    if (replayVersion >= 9) {
        out.Size(level.argbRamps.size());
        for (const ArgbRamp& ramp : level.argbRamps) {
            out.U8(ramp.rampParam);
            out.Block(ramp.colors);
        }
        out.Block(level.animData);
    }
    return out.Finish();
}

// Replaces the match state in game with the record's and returns the number of bytes after it.
// game must already have its common data and settings. Pools, particles and zone fields keep the
// values they had.
uint64_t LoadGameRecord(std::span<const uint8_t> record, Game& game)
{
    In in(record);
    const Common& common = *game.common;
    const int version = replayVersion;

    std::shared_ptr<Settings> settings = ReadSettingsPtr(in);
    int32_t frameCount = in.I32();
    bool tagChanged = in.Bool();
    int32_t lastKilledIdx = in.I32();
    int32_t screenFlash = in.I32();
    // Works on a copy, so the match keeps its generator if this text or anything after it is
    // refused.
    Rand rand = game.rand;
    rand.LoadState(in.Str("random state", Rand::kStateSize * 11));
    rand.last = in.U32();

    uint64_t wormCount = in.Size(kMinWormBytes, kMaxRecordWorms, "worm");
    if (wormCount == 0)
        Fail("no worms");
    std::vector<LoadedWorm> loaded;
    for (uint64_t i = 0; i < wormCount; ++i) {
        LoadedWorm entry;
        entry.worm = std::make_shared<Worm>();
        ReadWorm(in, *entry.worm);
        entry.ropeTarget = in.I32();
        for (WormWeapon& slot : entry.worm->weapons) {
            int32_t idx = in.I32In(-1, int32_t(common.weapons.size()) - 1, "weapon index");
            // Points straight into common.weapons, so that list must stay in place for as long as
            // the worms live.
            slot.type = idx >= 0 ? &common.weapons[size_t(idx)] : nullptr;
        }
        // Usually just an id here, because the settings written first have already brought in the
        // slots' objects; -1 stands for no slot.
        entry.worm->settings = ReadWormSettingsPtr(in, -1);
        loaded.push_back(std::move(entry));
    }
    const int32_t n = int32_t(wormCount);
    if (lastKilledIdx < -1 || lastKilledIdx >= n)
        Fail("last killed worm out of range");
    // Worms may refer to others that come later in the record, so these indices are checked after
    // the last one is read.
    for (LoadedWorm& entry : loaded) {
        Worm& w = *entry.worm;
        if (w.index < 0 || w.index >= n)
            Fail("worm index out of range");
        if (w.lastKilledByIdx < -1 || w.lastKilledByIdx >= n)
            Fail("killer index out of range");
        // An impossible rope target is not an error; the rope simply ends up attached to no worm.
        w.ninjarope.attachedWorm = entry.ropeTarget >= 0 && entry.ropeTarget < n ? entry.ropeTarget : -1;
    }

    uint64_t viewCount = in.Size(kViewBytes, kMaxRecordViews, "view");
    std::vector<std::shared_ptr<Viewport>> views;
    for (uint64_t i = 0; i < viewCount; ++i) {
        auto v = std::make_shared<Viewport>();
        v->x = in.I32();
        v->y = in.I32();
        v->shake = in.I32();
        v->maxX = in.I32();
        v->maxY = in.I32();
        v->centerX = in.I32();
        v->centerY = in.I32();
        // -1 is a view without a worm; with two worms the other values allowed are 0 and 1.
        v->wormIdx = in.I32In(-1, n - 1, "view worm");
        v->bannerY = in.I32In(-8, 2, "banner position");
        v->rect.x1 = in.I32In(0, kMaxScreenX, "view rectangle");
        v->rect.y1 = in.I32In(0, kMaxScreenY, "view rectangle");
        // The lower bound is the corner just read, so the width cannot be negative: with x1 at
        // 158, x2 must lie in 158 to 640.
        v->rect.x2 = in.I32In(v->rect.x1, kMaxScreenX, "view rectangle");
        v->rect.y2 = in.I32In(v->rect.y1, kMaxScreenY, "view rectangle");
        views.push_back(std::move(v));
    }

    Level level(common);
    // These five are not in the record, so the new level takes them from the one it will replace.
    level.randomLevel = game.level.randomLevel;
    level.levelFile = game.level.levelFile;
    level.randomMapWidth = game.level.randomMapWidth;
    level.randomMapHeight = game.level.randomMapHeight;
    level.outsideMaterial = game.level.outsideMaterial;
    int32_t width = in.I32In(1, kMaxLevelSide, "level width");
    int32_t height = in.I32In(1, kMaxLevelSide, "level height");
    // Widened before multiplying, so the product is formed in 64 bits.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // The pixels must be in the record before the level is sized for them.
    if (in.Size(1, pixels, "level data") != pixels)
        Fail("level data does not match the size");
    level.Resize(width, height);
    in.Block(level.data, pixels);
    for (PaletteEntry& e : level.origpal.entries) {
        e.r = in.U8();
        e.g = in.U8();
        e.b = in.U8();
        e.spare = 0;
    }
    // Reads a layer's count and accepts an empty layer or one entry per pixel, nothing between.
    // elementSize must match the element type of the vector that is filled.
    auto layer = [&](uint64_t elementSize, const char* what) {
        uint64_t count = in.Size(elementSize, pixels, what);
        if (count != 0 && count != pixels)
            Fail(std::string(what) + " does not match the level size");
        return count;
    };
    if (version >= 8) {
        // The count is an argument, so it is read before Block starts on the elements.
        in.Block(level.displayData, layer(4, "true-colour layer"));
        in.Block(level.displayValid, layer(1, "true-colour mask"));
    }
    if (version >= 9) {
        // The smallest ramp takes 9 bytes: one for rampParam and eight for the count of an empty
        // colour list.
        uint64_t ramps = in.Size(9, kMaxRecordRamps, "ramp");
        for (uint64_t i = 0; i < ramps; ++i) {
            ArgbRamp ramp;
            ramp.rampParam = in.U8();
            in.Block(ramp.colors, in.Size(4, kMaxRecordRampColors, "ramp colour"));
            level.argbRamps.push_back(std::move(ramp));
        }
        in.Block(level.animData, layer(1, "animation map"));
        // With two ramps the values 0, 1 and 2 pass and 3 is refused.
        for (uint8_t a : level.animData)
            if (a > ramps)
                Fail("animation map names a missing ramp");
    }
    // Has to follow the last read into the level, since the record carries pixels but no
    // materials.
    level.UpdateMaterials(common);

    // Everything checked: take it over. modernColors and the hash are not in the record.
    settings->modernColors = game.settings->modernColors;
    // Both values are put into the loaded settings before the move below overwrites the ones they
    // come from. The Settings object itself stays, so others who hold it see the loaded values.
    settings->hash = game.settings->hash;
    *game.settings = std::move(*settings);
    game.frameCount = frameCount;
    game.tagChanged = tagChanged;
    game.lastKilledIdx = lastKilledIdx;
    game.screenFlash = screenFlash;
    game.rand = rand;
    // The worms are new objects; a raw Worm pointer taken before the load, such as one from
    // WormForKey, must not be used after it.
    game.worms.clear();
    for (LoadedWorm& entry : loaded)
        game.worms.push_back(std::move(entry.worm));
    game.viewports = std::move(views);
    // The record holds player views only, so no spectator view is carried over from the earlier
    // match.
    game.spectatorViewports.clear();
    game.level = std::move(level);
    // Bytes after the level are not an error; a caller can go on reading from there.
    return in.Left();
}

// Writes the fields directly, with no pointer id in front, so this is not the same layout as the
// settings at the head of a game record.
std::vector<uint8_t> SaveSettingsRecord(const Settings& settings)
{
    Out out;
    WriteSettings(out, settings);
    return out.Finish();
}

void LoadSettingsRecord(std::span<const uint8_t> record, Settings& settings)
{
    In in(record);
    Settings loaded;
    // Everything that can be refused is read here, before the caller's settings are changed.
    ReadSettings(in, loaded);
    for (int i = 0; i < kSettingsWormSlots; ++i) {
        auto& slot = settings.worms[size_t(i)];
        const auto& from = loaded.worms[size_t(i)];
        // An existing slot object is overwritten in place and kept, so worms that share it get the
        // new values. Its profileNode survives, and an empty slot takes the loaded object.
        if (slot) {
            auto node = slot->profileNode;
            *slot = *from;
            slot->profileNode = node;
            loaded.worms[size_t(i)] = slot;
        }
    }
    auto worms = loaded.worms;
    // Neither value is in the record, so the target's own are kept across the assignment.
    uint64_t hash = settings.hash;
    bool modern = settings.modernColors;
    settings = std::move(loaded);
    settings.worms = worms;
    settings.hash = hash;
    settings.modernColors = modern;
}

std::vector<uint8_t> SaveWormSettingsRecord(const WormSettings& worm)
{
    Out out;
    WriteWormSettings(out, worm);
    return out.Finish();
}

// Reads and sanitizes into a local object first, then replaces the values of worm while keeping
// its profileNode and hash. The caller's object stays the same one, so pointers to it remain
// valid.
void LoadWormSettingsRecord(std::span<const uint8_t> record, WormSettings& worm)
{
    In in(record);
    WormSettings loaded;
    ReadWormSettings(in, loaded);
    SanitizeWormSettings(loaded, -1);
    auto node = worm.profileNode;
    uint64_t hash = worm.hash;
    worm = std::move(loaded);
    worm.profileNode = node;
    worm.hash = hash;
}

// The count of bytes left over is dropped here, so trailing data passes unnoticed.
void Game::LoadState(std::span<const uint8_t> record) { LoadGameRecord(record, *this); }
std::vector<uint8_t> Game::SaveState() const { return SaveGameRecord(*this); }
