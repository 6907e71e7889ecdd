// Reads a TC folder into a Common: tc.cfg, sounds, sprite sheets, palettes, font and the
// weapon and object files.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/TomlArchive.h"
#include "fs/FileSystem.h"
#include "io/Stream.h"
#include "io/Strings.h"
#include "tc/Common.h"
#include "tc/TcAssets.h"

namespace {

// Reads the whole stream byte by byte; any runtime error (the end included) ends it.
std::string ReadAllBytes(io::Reader& reader)
{
    std::string text;
    // The loop has no end test: the exception from Get is its normal exit, and the bytes gathered
    // before it are kept.
    try {
        for (;;)
            text.push_back(static_cast<char>(reader.Get()));
    } catch (const std::runtime_error&) {}
    return text;
}

std::string ReadTextFile(const FsNode& node)
{
    // Opening happens outside the try block in ReadAllBytes, so an error thrown by ToReader
    // reaches the caller instead of turning into an empty text.
    std::unique_ptr<io::Reader> reader = node.ToReader();
    return ReadAllBytes(*reader);
}

// Lenient loads through the TOML archive: a missing or mistyped key keeps the value.
class TomlIn {
public:
    // Invalid TOML is reported with the path of the file it came from.
    TomlIn(const std::string& text, const std::string& path)
    try : ar(text) {
    } catch (const std::runtime_error& e) {
        // A constructor's try block cannot swallow the error, because ar was never built; it can
        // only replace the exception with one that names the file.
        throw std::runtime_error(path + ": " + e.what());
    }

    template <class T> void Load(const char* key, T& value) { ar(cereal::make_nvp(key, value)); }
    template <class T> void LoadElement(T& value) { ar(value); }
    void Enter(const char* key)
    {
        // The name must be set before the node is opened, since StartNode uses it to pick the
        // child. Each Enter or EnterElement needs one matching Leave, or later keys are looked up
        // in the wrong table.
        ar.SetNextName(key);
        ar.StartNode();
    }
    void EnterElement() { ar.StartNode(); }
    void Leave() { ar.FinishNode(); }
    // Counts the elements of the node currently open, so call it after Enter and before Leave.
    uint64_t Size() const { return ar.ArraySize(); }

    // A name-keyed array of strings; a missing key gives an empty list.
    std::vector<std::string> LoadStrings(const char* key)
    {
        Enter(key);
        std::vector<std::string> out(static_cast<size_t>(Size()));
        for (std::string& s : out)
            LoadElement(s);
        Leave();
        return out;
    }

private:
    cereal::TomlInputArchive ar;
};

// Holding area for tc.cfg between ReadConfig and ApplyConfig. References stay as names here
// because the tables they index do not exist until ApplyConfig has built them. The vectors hold
// just the elements found in the file, so the matching Common entries beyond them are left as they
// were.
struct TcConfig {
    std::vector<std::string> sounds, weapons, nobjects, sobjects;
    struct Bonus {
        int timer = 0, timerV = 0, frame = 0;
        std::string sobj;
    };
    std::vector<Bonus> bonuses;
    std::vector<Texture> textures;
    std::vector<ColorAnim> colorAnim;
    std::vector<int> materials;
    AiParams aiparams;
    // These fixed arrays are copied whole into Common, so a key missing from the file overwrites
    // the old value with 0, false or an empty string.
    int constants[Constant::Count] = {};
    std::string texts[TextKey::Count];
    bool hacks[Hack::Count] = {};
    std::string namedSounds[NamedSound::Count];
};

// The position in this list is the index into aiparams.on and aiparams.off, so reordering it would
// swap the controls' values.
const char* const kControlKeys[7] = {"up", "down", "left", "right", "fire", "change", "jump"};

// Walks the file section by section into cfg without touching Common. Sections can be absent, as
// loads are lenient, but the Enter and Leave pairs must stay balanced for the following keys to be
// found.
void ReadConfig(TomlIn& in, TcConfig& cfg)
{
    in.Enter("types");
    cfg.sounds = in.LoadStrings("sounds");
    cfg.weapons = in.LoadStrings("weapons");
    cfg.nobjects = in.LoadStrings("nobjects");
    cfg.sobjects = in.LoadStrings("sobjects");
    in.Leave();

    in.Enter("constants");
    in.Enter("bonuses");
    // The cap bounds the later writes into Common: a third bonus in the file is ignored, and with
    // one bonus the second slot keeps its value. Textures, colour animations and materials below
    // are capped in the same way, at 9, 4 and 256.
    cfg.bonuses.resize(static_cast<size_t>(std::min<uint64_t>(in.Size(), 2)));
    for (TcConfig::Bonus& b : cfg.bonuses) {
        in.EnterElement();
        in.Load("timer", b.timer);
        in.Load("timerV", b.timerV);
        in.Load("frame", b.frame);
        in.Load("sobj", b.sobj);
        in.Leave();
    }
    in.Leave();
    in.Enter("textures");
    cfg.textures.resize(static_cast<size_t>(std::min<uint64_t>(in.Size(), 9)));
    for (Texture& t : cfg.textures) {
        in.EnterElement();
        in.Load("mframe", t.mFrame);
        in.Load("rframe", t.rFrame);
        in.Load("sframe", t.sFrame);
        in.Load("ndrawback", t.nDrawBack);
        in.Leave();
    }
    in.Leave();
    in.Enter("colorAnim");
    cfg.colorAnim.resize(static_cast<size_t>(std::min<uint64_t>(in.Size(), 4)));
    for (ColorAnim& c : cfg.colorAnim) {
        in.EnterElement();
        in.Load("from", c.from);
        in.Load("to", c.to);
        in.Leave();
    }
    in.Leave();
    in.Enter("materials");
    cfg.materials.resize(static_cast<size_t>(std::min<uint64_t>(in.Size(), 256)));
    for (int& m : cfg.materials)
        in.LoadElement(m);
    in.Leave();
    in.Enter("aiparams");
    for (int i = 0; i < 7; ++i) {
        in.Enter(kControlKeys[i]);
        in.Load("on", cfg.aiparams.on[i]);
        in.Load("off", cfg.aiparams.off[i]);
        in.Leave();
    }
    in.Leave();
    // These scalars sit directly in [constants], beside the nested tables above, so they must be
    // read before the Leave that closes it.
    for (int i = 0; i < Constant::Count; ++i)
        in.Load(kConstantNames[i], cfg.constants[i]);
    in.Leave();

    in.Enter("texts");
    for (int i = 0; i < TextKey::Count; ++i)
        in.Load(kTextNames[i], cfg.texts[i]);
    in.Leave();
    in.Enter("hacks");
    for (int i = 0; i < Hack::Count; ++i)
        in.Load(kHackNames[i], cfg.hacks[i]);
    in.Leave();
    // This top-level table maps fixed sound roles to sound names; it is separate from the "sounds"
    // list inside [types], which declares the sound slots.
    in.Enter("sounds");
    for (int i = 0; i < NamedSound::Count; ++i)
        in.Load(kNamedSoundKeys[i], cfg.namedSounds[i]);
    in.Leave();
}

// Linear search with exact, case-sensitive comparison; when a name is listed twice the first slot
// wins.
int FindSound(const Common& common, const std::string& name)
{
    for (size_t i = 0; i < common.sounds.size(); ++i)
        if (common.sounds[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Sound names: empty or unknown give -1.
int ResolveSound(const Common& common, const std::string& name)
{
    return name.empty() ? -1 : FindSound(common, name);
}

// Object type names: empty gives -1, unknown gives 0 (the first type).
template <class T> int ResolveType(const std::vector<T>& types, const std::string& name)
{
    if (name.empty())
        return -1;
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].id == name)
            return static_cast<int>(i);
    return 0;
}

// The check includes the extension because name plus extension is the exact string the loaders
// later pass to GetChild. A bad name aborts the load before any file is opened under it.
void CheckTypeName(const std::string& key, const std::string& name, const char* ext)
{
    if (!IsValidPathComponent(name + ext))
        throw std::runtime_error("Invalid TC file tc.cfg, key [types] " + key + ": \"" + name +
                                 "\" cannot be used as a file name");
}

// Turns the parsed configuration into Common's tables. Each assign resets its slots to defaults,
// so nothing from an earlier load survives in them, and slot order follows the lists in tc.cfg.
// All ids and sound names must be in place before names are resolved, both below and in the
// per-type loaders.
void ApplyConfig(Common& common, const TcConfig& cfg)
{
    common.sounds.assign(cfg.sounds.size(), Sound{});
    for (size_t i = 0; i < cfg.sounds.size(); ++i) {
        CheckTypeName("sounds", cfg.sounds[i], ".wav");
        common.sounds[i].name = cfg.sounds[i];
    }
    common.weapons.assign(cfg.weapons.size(), WeaponType{});
    for (size_t i = 0; i < cfg.weapons.size(); ++i) {
        CheckTypeName("weapons", cfg.weapons[i], ".cfg");
        common.weapons[i].id = cfg.weapons[i];
    }
    common.nobjects.assign(cfg.nobjects.size(), NObjectType{});
    for (size_t i = 0; i < cfg.nobjects.size(); ++i) {
        CheckTypeName("nobjects", cfg.nobjects[i], ".cfg");
        common.nobjects[i].id = cfg.nobjects[i];
    }
    common.sobjects.assign(cfg.sobjects.size(), SObjectType{});
    for (size_t i = 0; i < cfg.sobjects.size(); ++i) {
        CheckTypeName("sobjects", cfg.sobjects[i], ".cfg");
        common.sobjects[i].id = cfg.sobjects[i];
    }

    for (size_t k = 0; k < cfg.bonuses.size(); ++k) {
        common.bonusTimer[k][0] = cfg.bonuses[k].timer;
        common.bonusTimer[k][1] = cfg.bonuses[k].timerV;
        common.bonusFrames[k] = cfg.bonuses[k].frame;
        // Depends on the sobjects ids filled just above; moved earlier, the search would run over
        // the old table.
        common.bonusSObjects[k] = ResolveType(common.sobjects, cfg.bonuses[k].sobj);
    }
    for (size_t i = 0; i < cfg.textures.size(); ++i)
        common.textures[i] = cfg.textures[i];
    for (size_t i = 0; i < cfg.colorAnim.size(); ++i)
        common.colorAnim[i] = cfg.colorAnim[i];
    // Keeps the low byte only: 256 becomes 0 and -1 becomes 255.
    for (size_t i = 0; i < cfg.materials.size(); ++i)
        common.materials[i] = static_cast<uint8_t>(cfg.materials[i] & 0xFF);
    common.aiparams = cfg.aiparams;
    std::copy(std::begin(cfg.constants), std::end(cfg.constants), common.constants);
    std::copy(std::begin(cfg.texts), std::end(cfg.texts), common.texts);
    std::copy(std::begin(cfg.hacks), std::end(cfg.hacks), common.hacks);

    for (int i = 0; i < NamedSound::Count; ++i) {
        const std::string& value = cfg.namedSounds[i];
        // An empty value falls back to the default name, and if that is not listed either the
        // result is -1 with no warning. Only a name written in the file and not found is reported.
        if (value.empty()) {
            common.namedSounds[i] = FindSound(common, kNamedSoundDefaults[i]);
        } else {
            common.namedSounds[i] = FindSound(common, value);
            if (common.namedSounds[i] < 0)
                LogWarning(std::string("[sounds] ") + kNamedSoundKeys[i] + " references unknown sound \"" +
                           value + "\"");
        }
    }
}

// Fills the slots that ApplyConfig named. A missing or rejected file is not fatal: its slot stays
// in the vector, so the sound indices held by weapons and objects keep their meaning.
void LoadSounds(Common& common, const FsNode& root)
{
    const FsNode dir = root.GetChild("sounds");
    for (Sound& sound : common.sounds) {
        const std::string file = sound.name + ".wav";
        const FsNode node = dir.GetChild(file);
        if (node.IsEmpty() || !node.Exists()) {
            LogWarning("Sound file missing, slot will be silent: " + file);
            continue;
        }
        std::unique_ptr<io::Reader> reader = node.ToReader();
        // On false the samples were not replaced, so the mixer conversion is skipped as well; it
        // runs only on freshly read data.
        if (!ReadWav(*reader, sound.samples, file))
            continue;
        ConvertSamplesForMixer(sound);
    }
}

void LoadSprites(Common& common, const FsNode& root)
{
    const FsNode dir = root.GetChild("sprites");
    // Allocation comes first because ReadTga writes straight into these pixel buffers, width x
    // height bytes each. The sheets are one sprite wide with the frames stacked, so sprite i
    // starts at byte i * width * height of one frame: small sprite 2 at 2 * 49 = 98.
    common.largeSprites.Allocate(16, 16, 110);
    common.smallSprites.Allocate(7, 7, 130);
    common.textSprites.Allocate(4, 4, 26);

    {
        std::unique_ptr<io::Reader> reader = dir.GetChild("small.tga").ToReader();
        uint8_t map[768];
        // The map is filled only when ReadTga returns true; on a mismatch the classic palette
        // keeps its previous entries.
        if (ReadTga(*reader, 7, 7 * 130, common.smallSprites.pixels.data(), map, "small.tga")) {
            for (int i = 0; i < 256; ++i) {
                // The map is stored B, G, R, hence the offsets 2, 1, 0. Masking with 0xFC restores
                // the multiple-of-4 form of classic palettes: 255 becomes 252, which ScaleTo8Bit
                // can turn back into 255.
                common.classicPalette.entries[i].r = map[i * 3 + 2] & 0xFC;
                common.classicPalette.entries[i].g = map[i * 3 + 1] & 0xFC;
                common.classicPalette.entries[i].b = map[i * 3 + 0] & 0xFC;
            }
        }
    }

    const FsNode modern = dir.GetChild("modern.pal");
    if (!modern.IsEmpty() && modern.Exists()) {
        std::unique_ptr<io::Reader> reader = modern.ToReader();
        common.modernPalette.Read8Bit(*reader);
    } else {
        // The fallback derives from the classic palette, so small.tga has to be read before this
        // point. Expansion is done on the copy, leaving the classic one in 6-bit steps.
        common.modernPalette = common.classicPalette;
        common.modernPalette.ScaleTo8Bit();
    }

    {
        std::unique_ptr<io::Reader> reader = dir.GetChild("large.tga").ToReader();
        // The result is ignored on purpose of the lenient load: a wrong header only logs a warning
        // and leaves the sprites as allocated, while a truncated file still throws.
        ReadTga(*reader, 16, 16 * 110, common.largeSprites.pixels.data(), nullptr, "large.tga");
    }
    {
        std::unique_ptr<io::Reader> reader = dir.GetChild("text.tga").ToReader();
        ReadTga(*reader, 4, 4 * 26, common.textSprites.pixels.data(), nullptr, "text.tga");
    }

    // The fill value 10 is neither blank (0) nor ink (50), so if the font sheet is rejected each
    // glyph meets a marker in column 0 and decodes to width 0 with no ink.
    std::vector<uint8_t> fontPixels(250 * 56, 10);
    {
        std::unique_ptr<io::Reader> reader = dir.GetChild("font.tga").ToReader();
        ReadTga(*reader, 7, 8 * 250, fontPixels.data(), nullptr, "font.tga");
    }
    common.font.assign(250, FontGlyph{});
    // Glyphs are stacked in a 7-pixel-wide column, 8 rows each, so glyph i starts at byte i * 56.
    for (int i = 0; i < 250; ++i)
        DecodeGlyph(&fontPixels[static_cast<size_t>(i) * 56], common.font[i]);
}

// Numbers and flags load straight into w, where a missing key keeps the present value. References
// are read as names into local strings and turned into indices at the end, which needs the sound
// and object tables already named by ApplyConfig.
void LoadWeapon(TomlIn& in, const Common& common, WeaponType& w)
{
    std::string launchSound, loopSound, exploSound, createOnExp, splinterType, objTrailType, partTrailObj;
    // Starts from the current value so that a missing "loopSound" key leaves it unchanged.
    bool loop = w.loopSound;
    in.Load("detectDistance", w.detectDistance);
    in.Load("affectByWorm", w.affectByWorm);
    in.Load("blowAway", w.blowAway);
    in.Load("gravity", w.gravity);
    in.Load("shadow", w.shadow);
    in.Load("laserSight", w.laserSight);
    in.Load("launchSound", launchSound);
    in.Load("loopSound", loop);
    in.Load("exploSound", exploSound);
    in.Load("speed", w.speed);
    in.Load("addSpeed", w.addSpeed);
    in.Load("distribution", w.distribution);
    in.Load("parts", w.parts);
    in.Load("recoil", w.recoil);
    in.Load("multSpeed", w.multSpeed);
    in.Load("delay", w.delay);
    in.Load("loadingTime", w.loadingTime);
    in.Load("ammo", w.ammo);
    in.Load("createOnExp", createOnExp);
    in.Load("dirtEffect", w.dirtEffect);
    in.Load("leaveShells", w.leaveShells);
    in.Load("leaveShellDelay", w.leaveShellDelay);
    in.Load("playReloadSound", w.playReloadSound);
    in.Load("wormExplode", w.wormExplode);
    in.Load("explGround", w.explGround);
    in.Load("wormCollide", w.wormCollide);
    in.Load("fireCone", w.fireCone);
    in.Load("collideWithObjects", w.collideWithObjects);
    in.Load("affectByExplosions", w.affectByExplosions);
    in.Load("bounce", w.bounce);
    in.Load("timeToExplo", w.timeToExplo);
    in.Load("timeToExploV", w.timeToExploV);
    in.Load("hitDamage", w.hitDamage);
    in.Load("bloodOnHit", w.bloodOnHit);
    in.Load("startFrame", w.startFrame);
    in.Load("numFrames", w.numFrames);
    in.Load("loopAnim", w.loopAnim);
    in.Load("shotType", w.shotType);
    in.Load("colorBullets", w.colorBullets);
    in.Load("splinterAmount", w.splinterAmount);
    in.Load("splinterColour", w.splinterColour);
    in.Load("splinterType", splinterType);
    in.Load("splinterScatter", w.splinterScatter);
    in.Load("objTrailType", objTrailType);
    in.Load("objTrailDelay", w.objTrailDelay);
    in.Load("partTrailType", w.partTrailType);
    in.Load("partTrailObj", partTrailObj);
    in.Load("partTrailDelay", w.partTrailDelay);
    in.Load("chainExplosion", w.chainExplosion);
    in.Load("name", w.name);

    // A missing reference key leaves its string empty and so stores -1, replacing whatever index w
    // held; this differs from the plain fields above.
    w.launchSound = ResolveSound(common, launchSound);
    w.loopSound = loop;
    w.exploSound = ResolveSound(common, exploSound);
    // A misspelt type name selects index 0, the first type, whereas a misspelt sound name gives
    // -1. Neither is reported here.
    w.createOnExp = ResolveType(common.sobjects, createOnExp);
    w.splinterType = ResolveType(common.nobjects, splinterType);
    w.objTrailType = ResolveType(common.sobjects, objTrailType);
    w.partTrailObj = ResolveType(common.nobjects, partTrailObj);
}

// Same scheme as LoadWeapon: plain values go directly into n, references go through names.
void LoadNObject(TomlIn& in, const Common& common, NObjectType& n)
{
    std::string createOnExp, splinterType, leaveObj;
    in.Load("detectDistance", n.detectDistance);
    in.Load("gravity", n.gravity);
    in.Load("speed", n.speed);
    in.Load("speedV", n.speedV);
    in.Load("distribution", n.distribution);
    in.Load("blowAway", n.blowAway);
    in.Load("bounce", n.bounce);
    in.Load("hitDamage", n.hitDamage);
    in.Load("wormExplode", n.wormExplode);
    in.Load("explGround", n.explGround);
    in.Load("wormDestroy", n.wormDestroy);
    in.Load("bloodOnHit", n.bloodOnHit);
    in.Load("startFrame", n.startFrame);
    in.Load("numFrames", n.numFrames);
    in.Load("drawOnMap", n.drawOnMap);
    in.Load("colorBullets", n.colorBullets);
    in.Load("createOnExp", createOnExp);
    in.Load("affectByExplosions", n.affectByExplosions);
    in.Load("dirtEffect", n.dirtEffect);
    in.Load("splinterAmount", n.splinterAmount);
    in.Load("splinterColour", n.splinterColour);
    in.Load("splinterType", splinterType);
    in.Load("bloodTrail", n.bloodTrail);
    in.Load("bloodTrailDelay", n.bloodTrailDelay);
    in.Load("leaveObj", leaveObj);
    in.Load("leaveObjDelay", n.leaveObjDelay);
    in.Load("timeToExplo", n.timeToExplo);
    in.Load("timeToExploV", n.timeToExploV);

    n.createOnExp = ResolveType(common.sobjects, createOnExp);
    // nobjects may refer to themselves or to ones whose files come later, since all ids were set
    // before the first file was opened. The other two references index sobjects, a separate table.
    n.splinterType = ResolveType(common.nobjects, splinterType);
    n.leaveObj = ResolveType(common.sobjects, leaveObj);
}

// The start sound is the only reference to another table here; the remaining keys are plain values
// that keep their present setting when absent.
void LoadSObject(TomlIn& in, const Common& common, SObjectType& s)
{
    std::string startSound;
    in.Load("startSound", startSound);
    in.Load("numSounds", s.numSounds);
    in.Load("animDelay", s.animDelay);
    in.Load("startFrame", s.startFrame);
    in.Load("numFrames", s.numFrames);
    in.Load("detectRange", s.detectRange);
    in.Load("damage", s.damage);
    in.Load("blowAway", s.blowAway);
    in.Load("shadow", s.shadow);
    in.Load("shake", s.shake);
    in.Load("flash", s.flash);
    in.Load("dirtEffect", s.dirtEffect);
    s.startSound = ResolveSound(common, startSound);
}

// Reads one file per type, named after the id set by ApplyConfig, and passes it to the loader for
// that kind. types is a vector inside the same common that the loader sees as const, so a loader
// may look up other entries but nothing may resize the vector during the loop.
template <class T, class F>
void LoadTypes(Common& common, const FsNode& root, const char* dirName, std::vector<T>& types, F load)
{
    const FsNode dir = root.GetChild(dirName);
    for (T& type : types) {
        const FsNode file = dir.GetChild(type.id + ".cfg");
        TomlIn in(ReadTextFile(file), file.FoundPath());
        load(in, common, type);
    }
}

}  // namespace

// Loads everything in dependency order: tc.cfg creates and names the slots, the assets and type
// files fill them, FinishTc derives data from them, and ValidateTc sees the finished result. An
// exception on the way leaves common partly filled, because each step writes into it directly.
void LoadTc(Common& common, const FsNode& root)
{
    {
        const FsNode file = root.GetChild("tc.cfg");
        TomlIn in(ReadTextFile(file), file.FoundPath());
        TcConfig cfg;
        ReadConfig(in, cfg);
        ApplyConfig(common, cfg);
    }
    LoadSounds(common, root);
    LoadSprites(common, root);
    LoadTypes(common, root, "weapons", common.weapons, LoadWeapon);
    LoadTypes(common, root, "nobjects", common.nobjects, LoadNObject);
    LoadTypes(common, root, "sobjects", common.sobjects, LoadSObject);
    // Needs the weapon names from the weapon files for sorting and the large sprites for building
    // worm and fire cone frames, so it cannot run before those loads.
    FinishTc(common);
    // A file of the user folder may override the bundled one: name the one that was read.
    ValidateTc(common, [&root](const std::string& file) {
        FsNode node = root;
        size_t from = 0;
        // Steps down one folder for each slash and leaves the last part for the return:
        // "weapons/a.cfg" becomes GetChild("weapons"), then GetChild("a.cfg").
        for (size_t slash; (slash = file.find('/', from)) != std::string::npos; from = slash + 1)
            node = node.GetChild(file.substr(from, slash - from));
        return node.GetChild(file.substr(from)).FoundPath();
    });
}

namespace {

// Mirrors columns 0..14 about column 7, so column 0 takes 14 and 7 stays put. Source column 15 is
// dropped and the target's is cleared to 0. src and dst must not overlap, as the left half would
// be overwritten before it is read.
void Mirror16(const uint8_t* src, uint8_t* dst)
{
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 15; ++x)
            dst[y * 16 + x] = src[y * 16 + 14 - x];
        dst[y * 16 + 15] = 0;
    }
}

void ShiftWormColours(uint8_t* pixels, int count)
{
    // Moves the first worm's ramp 30..34 to the second's at 39..43, the ranges SetWormColors
    // writes around bases 32 and 41. Other pixels, including 0, are left alone.
    for (int i = 0; i < count; ++i)
        if (pixels[i] >= 30 && pixels[i] <= 34)
            pixels[i] = static_cast<uint8_t>(pixels[i] + 9);
}

}  // namespace

void FinishTc(Common& common)
{
    const int n = static_cast<int>(common.weapons.size());
    common.weaponOrder.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        common.weaponOrder[i] = i;
        common.weapons[i].index = i;
    }
    // Sorts indices, not the weapons, so stored weapon indices stay valid: names "B", "A" give the
    // order 1, 0. Being stable, it keeps equal names in tc.cfg order.
    std::stable_sort(common.weaponOrder.begin(), common.weaponOrder.end(),
                     [&](int a, int b) { return common.weapons[a].name < common.weapons[b].name; });
    for (size_t i = 0; i < common.nobjects.size(); ++i)
        common.nobjects[i].index = static_cast<int>(i);
    for (size_t i = 0; i < common.sobjects.size(); ++i)
        common.sobjects[i].index = static_cast<int>(i);

    const SpriteSet& large = common.largeSprites;
    // Callers copy 256 bytes, so a sprite that is out of range or not 16x16 is replaced by an
    // all-zero one. The buffer is static because its pointer outlives the call.
    auto largeSprite = [&](int i) -> const uint8_t* {
        static const uint8_t empty[256] = {};
        return i < large.count && large.spriteSize == 256 ? large.Sprite(i) : empty;
    };

    // Four blocks of 21 frames: 0..20 mirrored, 21..41 as drawn, and 42..62 and 63..83 the same
    // two in the second worm's colours. Large sprite 21 (f = 5) ends up in 5, 26, 47 and 68.
    common.wormSprites.Allocate(16, 16, 84);
    for (int f = 0; f < 21; ++f) {
        const uint8_t* src = largeSprite(16 + f);
        std::memcpy(common.wormSprites.Sprite(21 + f), src, 256);
        Mirror16(src, common.wormSprites.Sprite(f));
        std::memcpy(common.wormSprites.Sprite(63 + f), src, 256);
        // The colour shift is applied to the copy, never to src, because the mirrored frame below
        // is built from the same source pixels and shifted separately.
        ShiftWormColours(common.wormSprites.Sprite(63 + f), 256);
        Mirror16(src, common.wormSprites.Sprite(42 + f));
        ShiftWormColours(common.wormSprites.Sprite(42 + f), 256);
    }

    // Large sprites 9..15 become frames 7..13, with their mirror images in 0..6. No recoloured set
    // is made, so both worms' frames would come from the same pixels.
    common.fireConeSprites.Allocate(16, 16, 14);
    for (int k = 0; k < 7; ++k) {
        const uint8_t* src = largeSprite(9 + k);
        std::memcpy(common.fireConeSprites.Sprite(7 + k), src, 256);
        Mirror16(src, common.fireConeSprites.Sprite(k));
    }
}
