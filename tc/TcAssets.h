#pragma once
// Readers of the TC's binary assets: 8-bit mono WAV sounds, 8-bit colour-mapped TGA sheets
// and font glyph rows.
#include <cstdint>
#include <string>
#include <vector>

#include "tc/Common.h"

namespace io {
class Reader;
}

// Reads an 8-bit mono 22050 Hz PCM WAV with the plain 44-byte header into signed samples.
// Returns false (with a warning naming `name`) for any other header; the samples stay as they
// were. A sample count larger than the data present keeps the samples that are there.
bool ReadWav(io::Reader& reader, std::vector<int8_t>& samples, const std::string& name);

// Reads an uncompressed colour-mapped 8-bit TGA of exactly width x height into `pixels`
// (top row first). `colourMap`, when given, receives the 256 B, G, R entries. Returns false
// (with a warning) when the header does not match; nothing is written then. A file shorter
// than its map or pixels raises io::EndOfStream.
bool ReadTga(io::Reader& reader, int width, int height, uint8_t* pixels, uint8_t* colourMap,
             const std::string& name);

// One glyph from 56 sheet bytes (8 rows of 7): 0 is blank, 50 is ink; any other value ends its
// row and gives the glyph width (the last row with such a marker decides).
void DecodeGlyph(const uint8_t* rows, FontGlyph& glyph);
