#include "fonts.h"

#include "datafile.h"
#include "image.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {
constexpr int first_char = ' ';
constexpr int last_char = '~';
// The menu's captions stand in rows 38 pixels apart: the tallest cell that leaves a pixel.
constexpr int caption_height = 37;
constexpr int caption_largest_size = 48;
// OCR-A at this size puts "Score: 0000000" and "Countdown: 00" side by side with room to spare.
constexpr int hud_pixel_size = 20;

// Palette layout: 0 is black (transparent in a glyph), then one block of shades per font.
constexpr int shade_count = 24;
struct FontShades {
    int body;      // first of shade_count entries, top of the letters to bottom
    int highlight; // the top edge of every stroke
    int edge;      // the bottom edge of every stroke
    Color top, bottom, light, dark;
};
const FontShades main_shades{
    1, 25, 26, rgb(236, 255, 214), rgb(60, 200, 70), rgb(255, 255, 255), rgb(14, 82, 30)};
const FontShades alt_shades{
    33, 57, 58, rgb(206, 216, 232), rgb(104, 122, 160), rgb(236, 240, 250), rgb(40, 50, 78)};

std::array<Color, 256> palette() {
    std::array<Color, 256> colors{};
    for (int i = 0; i < 256; ++i) {
        float level = i / 255.0f; // everything unused is a grey ramp
        colors[i] = {level, level, level};
    }
    colors[0] = {};
    for (const FontShades *s : {&main_shades, &alt_shades}) {
        for (int i = 0; i < shade_count; ++i)
            colors[s->body + i] = mix(s->top, s->bottom, i / float(shade_count - 1));
        colors[s->highlight] = s->light;
        colors[s->edge] = s->dark;
    }
    return colors;
}

// The rows that the ink of every printable character needs above and below the baseline.
void ink_extent(const Typeface &face, bool mono, int *above, int *below) {
    *above = *below = 0;
    for (int c = first_char; c <= last_char; ++c) {
        GlyphCoverage g = face.glyph(static_cast<char>(c), mono);
        if (g.rows == 0)
            continue;
        *above = std::max(*above, g.top);
        *below = std::max(*below, g.rows - g.top);
    }
}

// Coverage of one character in a cell of the font's height; the cell is as wide as the pen
// advance (or the ink, if it sticks out).
std::vector<bool> ink_cell(const GlyphCoverage &g, int above, int height, int *width) {
    int left = std::max(0, g.left);
    *width = std::max(g.advance, left + g.width);
    std::vector<bool> ink(static_cast<size_t>(*width) * height, false);
    for (int y = 0; y < g.rows; ++y) {
        for (int x = 0; x < g.width; ++x) {
            int cx = left + x, cy = above - g.top + y;
            if (cy < 0 || cy >= height || cx >= *width)
                continue;
            ink[static_cast<size_t>(cy) * *width + cx] =
                g.coverage[static_cast<size_t>(y) * g.width + x] >= 128;
        }
    }
    return ink;
}

std::vector<Glyph> colour_glyphs(const char *path, const FontShades &shades) {
    const int pad_top = 1, pad_bottom = 1;
    int size = caption_largest_size, above = 0, below = 0;
    for (;; --size) {
        ink_extent(Typeface(path, size), false, &above, &below);
        if (pad_top + above + below + pad_bottom <= caption_height)
            break;
    }
    Typeface face(path, size);
    int height = pad_top + above + below + pad_bottom;
    // Letters are shaded from the top of a capital to the baseline.
    int cap_top = pad_top + above - face.glyph('H', false).top;
    int baseline = pad_top + above;
    std::vector<Glyph> glyphs;
    for (int c = first_char; c <= last_char; ++c) {
        GlyphCoverage g = face.glyph(static_cast<char>(c), false);
        int width = 0;
        std::vector<bool> ink = ink_cell(g, pad_top + above, height, &width);
        auto inked = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < width && y < height && ink[y * width + x];
        };
        Glyph glyph{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!inked(x, y))
                    continue;
                int index;
                if (!inked(x, y + 1))
                    index = shades.edge;
                else if (!inked(x, y - 1))
                    index = shades.highlight;
                else {
                    float t = std::clamp((y - cap_top) / float(baseline - cap_top), 0.0f, 1.0f);
                    index = shades.body + static_cast<int>(std::lround(t * (shade_count - 1)));
                }
                glyph.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index);
            }
        }
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

std::vector<Glyph> mono_glyphs(const char *path, int pixel_size) {
    Typeface face(path, pixel_size);
    int above = 0, below = 0;
    ink_extent(face, true, &above, &below);
    int height = above + below + 1;
    std::vector<Glyph> glyphs;
    for (int c = first_char; c <= last_char; ++c) {
        GlyphCoverage g = face.glyph(static_cast<char>(c), true);
        int width = 0;
        std::vector<bool> ink = ink_cell(g, above, height, &width);
        Glyph glyph{width, height, {}};
        for (bool on : ink)
            glyph.pixels.push_back(on ? 1 : 0);
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

void put_le(std::vector<uint8_t> &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}
} // namespace

std::vector<uint8_t> make_zombie_fonts() {
    return encode_datafile({
        {dat_font, "font_main",
         encode_font(first_char, colour_glyphs(bebas_bold_path, main_shades), false)},
        {dat_font, "font_alt",
         encode_font(first_char, colour_glyphs(bebas_regular_path, alt_shades), false)},
    });
}

std::vector<uint8_t> make_ocr_font() {
    return encode_datafile(
        {{dat_font, "font_hud",
          encode_font(first_char, mono_glyphs(ocr_a_path, hud_pixel_size), true)}});
}

std::vector<uint8_t> make_palette_bmp() {
    // A 16x16 swatch of the palette, one pixel per entry.
    constexpr int side = 16;
    constexpr int header_size = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put_le(out, header_size + side * side, 4);
    put_le(out, 0, 4);
    put_le(out, header_size, 4);
    put_le(out, 40, 4); // info header size
    put_le(out, side, 4);
    put_le(out, side, 4);
    put_le(out, 1, 2); // planes
    put_le(out, 8, 2); // bits per pixel
    put_le(out, 0, 4); // no compression
    put_le(out, side * side, 4);
    put_le(out, 2835, 4); // 72 dpi
    put_le(out, 2835, 4);
    put_le(out, 256, 4);
    put_le(out, 0, 4);
    for (Color c : palette()) {
        auto level = [](float v) {
            return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        };
        out.push_back(level(c.b));
        out.push_back(level(c.g));
        out.push_back(level(c.r));
        out.push_back(0);
    }
    for (int y = side - 1; y >= 0; --y) // rows from the bottom
        for (int x = 0; x < side; ++x)
            out.push_back(static_cast<uint8_t>(y * side + x));
    return out;
}
