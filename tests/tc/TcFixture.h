/*
 * Builds a complete, valid TC as files in memory and lets a test spoil one detail of it. The
 * Fixture constructor writes the sounds, type files, sprite sheets and tc.cfg; a test then changes
 * them through SetFile, Append or Cfg, or directly in fs.files, and passes Root to the loader. Two
 * tables stand behind the text files: cfgLines is the source from which tc.cfg is rewritten as a
 * whole, and typeKeys holds the keys of files that Append has touched. A direct edit of such a
 * file is therefore lost at the next Cfg or Append. WriteZip packs the same kind of file map into
 * an archive.
 */
#pragma once
// A tiny TC built in memory: the fewest types, sounds and sprites a TC may have, all valid.
// Tests change single files or lines to show one fault at a time.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <zip.h>

#include "fs/FileSystem.h"

namespace tctest {

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Writes the low byte first, as TGA and WAV store numbers; bits above the sixteenth are dropped.
inline void Put16(std::vector<uint8_t>& v, unsigned x)
{
    v.push_back(static_cast<uint8_t>(x & 0xFF));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// An 8-bit colour-mapped TGA; `rows` is top row first; map entry i is (R, G, B) = (i, 255 - i, 7).
inline std::vector<uint8_t> Tga(int w, int h, const std::vector<uint8_t>& rows, int idLength = 0)
{
    // The 18 header bytes come in a fixed order that tests rely on when they patch one by offset:
    // the width starts at byte 12, the height at 14, and the descriptor is byte 17. The colour map
    // follows after the ID field.
    std::vector<uint8_t> v;
    v.push_back(static_cast<uint8_t>(idLength));
    v.push_back(1);
    v.push_back(1);
    Put16(v, 0);
    Put16(v, 256);
    v.push_back(24);
    Put16(v, 0);
    Put16(v, 0);
    Put16(v, static_cast<unsigned>(w));
    Put16(v, static_cast<unsigned>(h));
    v.push_back(8);
    v.push_back(0);
    for (int i = 0; i < idLength; ++i)
        v.push_back('x');
    for (int i = 0; i < 256; ++i) {
        v.push_back(7);                              // B
        v.push_back(static_cast<uint8_t>(255 - i));  // G
        v.push_back(static_cast<uint8_t>(i));        // R
    }
    // Descriptor 0 means that the bottom row is stored first, so the rows are written from last to
    // first. The input needs at least w * h bytes.
    for (int y = h - 1; y >= 0; --y)
        v.insert(v.end(), rows.begin() + static_cast<long>(y) * w,
                 rows.begin() + static_cast<long>(y + 1) * w);
    return v;
}

// The count goes into the header as given and is not checked against the samples, so a test can
// announce more data than there is.
inline std::vector<uint8_t> Wav(const std::vector<uint8_t>& samples, uint32_t count)
{
    std::vector<uint8_t> v = Bytes("RIFF");
    Put32(v, 36 + count);
    for (char c : std::string("WAVEfmt "))
        v.push_back(static_cast<uint8_t>(c));
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, 1);
    // One byte per sample and one channel make the byte rate equal to the sample rate.
    Put32(v, 22050);
    Put32(v, 22050);
    Put16(v, 1);
    Put16(v, 8);
    for (char c : std::string("data"))
        v.push_back(static_cast<uint8_t>(c));
    Put32(v, count);
    v.insert(v.end(), samples.begin(), samples.end());
    return v;
}

struct Fixture {
    MemoryFs fs;
    std::map<std::string, std::string> cfgLines;  // "[section] key" -> value text

    Fixture()
    {
        std::string sounds, weapons, nobjects, sobjects;
        for (int i = 0; i < 21; ++i) {
            const std::string name = "s" + std::to_string(i);
            sounds += (i ? ", \"" : "\"") + name + "\"";
            // These bytes load as 0, 10 and -10, because 128 is the zero level of 8-bit WAV.
            fs.files["sounds/" + name + ".wav"] = Wav({128, 138, 118}, 3);
        }
        for (int i = 0; i < 40; ++i) {
            const std::string id = "w" + std::to_string(i);
            weapons += (i ? ", \"" : "\"") + id + "\"";
            // Names are padded to two digits so that bytewise order equals numeric order: W09
            // sorts before W10. The ammo line is needed because the loader refuses ammo 0.
            SetFile("weapons/" + id + ".cfg", "name = \"W" + std::string(i < 10 ? "0" : "") +
                                                  std::to_string(i) +
                                                  "\"\nammo = 1\nstartFrame = -1\ndirtEffect = -1\n");
        }
        for (int i = 0; i < 8; ++i) {
            const std::string id = "n" + std::to_string(i);
            nobjects += (i ? ", \"" : "\"") + id + "\"";
            SetFile("nobjects/" + id + ".cfg", "dirtEffect = -1\n");
            const std::string sid = "o" + std::to_string(i);
            sobjects += (i ? ", \"" : "\"") + sid + "\"";
            // The loader refuses an sobject without a valid animDelay, so the smallest file still
            // has to set it.
            SetFile("sobjects/" + sid + ".cfg", "animDelay = 1\ndirtEffect = -1\nstartSound = \"\"\n");
        }
        cfgLines["[types] sounds"] = "[" + sounds + "]";
        cfgLines["[types] weapons"] = "[" + weapons + "]";
        cfgLines["[types] nobjects"] = "[" + nobjects + "]";
        cfgLines["[types] sobjects"] = "[" + sobjects + "]";
        // A divisor of 0 is refused, so these are all set to 1.
        for (const char* d : {"WormFricDiv", "AimFricDiv", "NRForceDivX", "NRForceDivY", "BonusBounceDiv",
                              "SplinterLarpaVelDiv", "SplinterCracklerVelDiv"})
            cfgLines[std::string("[constants] ") + d] = "1";

        // Each sheet is one sprite wide with its sprites stacked downwards: 130 * 7 = 910 rows,
        // 110 * 16 = 1760 and 26 * 4 = 104.
        std::vector<uint8_t> small(7 * 7 * 130, 0), large(16 * 16 * 110, 0), text(4 * 4 * 26, 0);
        small[0] = 5;
        // Sprite 16 starts at 16 * 256, so this marks column 2 of its top row.
        large[16 * 256 + 2] = 31;
        text[3] = 9;
        fs.files["sprites/small.tga"] = Tga(7, 910, small);
        fs.files["sprites/large.tga"] = Tga(16, 1760, large);
        fs.files["sprites/text.tga"] = Tga(4, 104, text);
        std::vector<uint8_t> font(7 * 2000, 0);
        // Glyph 63 ('A' is code 65): ink at column 1 of row 0, width marker at column 4 of row 7.
        font[63 * 56 + 1] = 50;
        font[63 * 56 + 7 * 7 + 4] = 1;
        fs.files["sprites/font.tga"] = Tga(7, 2000, font);
        WriteConfig();
    }

    std::map<std::string, std::map<std::string, std::string>> typeKeys;  // file -> key -> value

    // Replaces a file with raw text.
    void SetFile(const std::string& path, const std::string& text)
    {
        fs.files[path] = Bytes(text);
        // Forgets the parsed keys; otherwise the next Append would bring back lines of the
        // replaced text.
        typeKeys.erase(path);
    }
    // Sets the "key = value" lines of `text` in a type file, replacing keys already there.
    void Append(const std::string& path, const std::string& text)
    {
        if (!typeKeys.count(path)) {
            // Indexing creates an empty file when the path is new, so Append can also add a file.
            const std::vector<uint8_t>& f = fs.files[path];
            Merge(path, std::string(f.begin(), f.end()));
        }
        Merge(path, text);
        std::string out;
        // The file is rebuilt from the key table, so whatever Merge did not recognise as a key
        // line is gone, section headers included.
        for (const auto& [k, v] : typeKeys[path])
            out += k + " = " + v + "\n";
        fs.files[path] = Bytes(out);
    }
    void Merge(const std::string& path, const std::string& text)
    {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(pos, end - pos);
            // Only " = " with a space on both sides counts; other lines are skipped without a
            // message.
            const size_t eq = line.find(" = ");
            if (eq != std::string::npos)
                typeKeys[path][line.substr(0, eq)] = line.substr(eq + 3);
            pos = end + 1;
        }
    }
    // Sets "[section] key" of tc.cfg to a TOML value text and rewrites the file.
    void Cfg(const std::string& sectionKey, const std::string& value)
    {
        cfgLines[sectionKey] = value;
        WriteConfig();
    }

    void WriteConfig()
    {
        std::map<std::string, std::string> sections;
        for (const auto& [sk, value] : cfgLines) {
            // For "[types] sounds" the space is at 7, so substr(1, 5) gives "types" and the rest
            // is the key. Lines are gathered per section so that each header is written once.
            const size_t sp = sk.find(' ');
            sections[sk.substr(1, sp - 2)] += sk.substr(sp + 1) + " = " + value + "\n";
        }
        std::string text;
        for (const auto& [name, body] : sections)
            text += "[" + name + "]\n" + body;
        SetFile("tc.cfg", text);
    }

    FsNode Root() const { return MakeMemoryFsRoot(fs); }
};

// Writes every file of a MemoryFs into a zip archive.
inline bool WriteZip(const std::string& path, const MemoryFs& fs)
{
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    for (const auto& [name, bytes] : fs.files) {
        // The last argument 0 leaves the bytes with the caller. libzip reads them in zip_close, so
        // fs must stay unchanged until then.
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!src || zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW) < 0) {
            // A source belongs to the archive only once zip_file_add has succeeded; before that it
            // has to be freed here.
            if (src)
                zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

}  // namespace tctest
