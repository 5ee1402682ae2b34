#pragma once

// Writer for the game library's datafile format (uncompressed): big-endian objects, each
// with its NAME property, in the order given.

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t datafile_id(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) |
           (static_cast<uint32_t>(c) << 8) | static_cast<uint32_t>(d);
}
constexpr uint32_t dat_data = datafile_id('D', 'A', 'T', 'A');
constexpr uint32_t dat_font = datafile_id('F', 'O', 'N', 'T');

struct DatafileObject {
    uint32_t type;
    std::string name;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> encode_datafile(const std::vector<DatafileObject> &objects);

// One character of a font: `pixels` holds width x height bytes, row by row: palette indices
// for a colour font (0 is transparent), 0 or 1 for a mono font.
struct Glyph {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The data of a FONT object: one range of consecutive characters from `first`.
std::vector<uint8_t> encode_font(int first, const std::vector<Glyph> &glyphs, bool mono);
