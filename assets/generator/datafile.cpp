/*
 * Serialises named objects into one byte buffer, and a font's glyphs into the bytes that one such
 * object carries. Both encoders append through put16 and put32, high byte first, to a vector they
 * return. A font is encoded first and then passed to encode_datafile as an object's data, because
 * each length is written ahead of the bytes it counts.
 */
#include "datafile.h"

namespace {
constexpr uint32_t pack_magic_none = datafile_id('s', 'l', 'h', '.');
constexpr uint32_t datafile_magic = datafile_id('A', 'L', 'L', '.');
constexpr uint32_t property_magic = datafile_id('p', 'r', 'o', 'p');
constexpr uint32_t name_property = datafile_id('N', 'A', 'M', 'E');
// A FONT object of the current format starts with this "size".
constexpr int font_format_ranges = 0;
constexpr uint8_t range_mono = 1;
constexpr uint8_t range_colour = 8;

void put16(std::vector<uint8_t> &out, int value) {
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void put32(std::vector<uint8_t> &out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}
} // namespace

std::vector<uint8_t> encode_datafile(const std::vector<DatafileObject> &objects) {
    std::vector<uint8_t> out;
    put32(out, pack_magic_none);
    put32(out, datafile_magic);
    put32(out, static_cast<uint32_t>(objects.size()));
    for (const DatafileObject &object : objects) {
        put32(out, property_magic);
        put32(out, name_property);
        put32(out, static_cast<uint32_t>(object.name.size()));
        out.insert(out.end(), object.name.begin(), object.name.end());
        put32(out, object.type);
        // The length goes out twice, as packed and unpacked size; the two are equal because the
        // data is stored uncompressed.
        put32(out, static_cast<uint32_t>(object.data.size()));
        put32(out, static_cast<uint32_t>(object.data.size()));
        out.insert(out.end(), object.data.begin(), object.data.end());
    }
    return out;
}

std::vector<uint8_t> encode_font(int first, const std::vector<Glyph> &glyphs, bool mono) {
    std::vector<uint8_t> out;
    put16(out, font_format_ranges);
    put16(out, 1);
    out.push_back(mono ? range_mono : range_colour);
    put32(out, static_cast<uint32_t>(first));
    // The end of the range is inclusive: 95 glyphs from 32 give 32 + 95 - 1 = 126.
    put32(out, static_cast<uint32_t>(first + static_cast<int>(glyphs.size()) - 1));
    for (const Glyph &glyph : glyphs) {
        put16(out, glyph.width);
        put16(out, glyph.height);
        if (!mono) {
            out.insert(out.end(), glyph.pixels.begin(), glyph.pixels.end());
            continue;
        }
        // Mono rows are padded to whole bytes with the leftmost pixel in the top bit: at width 10
        // the stride is 2, and x = 9 becomes 0x40 in byte 1.
        int stride = (glyph.width + 7) / 8;
        for (int y = 0; y < glyph.height; ++y) {
            for (int b = 0; b < stride; ++b) {
                uint8_t bits = 0;
                for (int i = 0; i < 8; ++i) {
                    int x = b * 8 + i;
                    // The width test has to come first, or the padding bits would pick up pixels
                    // of the next row.
                    if (x < glyph.width && glyph.pixels[y * glyph.width + x])
                        bits |= static_cast<uint8_t>(0x80 >> i);
                }
                out.push_back(bits);
            }
        }
    }
    return out;
}
