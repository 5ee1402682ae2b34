/*
 * Opens one font face through FreeType and turns characters into coverage bitmaps, which are
 * measured or composed into a line image. Measuring and rendering load glyphs the same way, so
 * their advances agree. Each load overwrites the face's single glyph slot, so the pixels are
 * copied out before the next one. Text is taken byte by byte, without kerning.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>

struct Typeface::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Typeface::Typeface(const char *path, int pixel_size) : library_(std::make_unique<Library>()) {
    // Each step needs the handle made by the one before, and || stops at the first failure.
    if (FT_Init_FreeType(&library_->library) != 0 ||
        FT_New_Face(library_->library, path, 0, &library_->face) != 0 ||
        FT_Set_Pixel_Sizes(library_->face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
        std::fprintf(stderr, "cannot open the font %s\n", path);
        std::exit(1);
    }
}

Typeface::~Typeface() {
    // The face goes first, because closing the library would free it too.
    FT_Done_Face(library_->face);
    FT_Done_FreeType(library_->library);
}

GlyphCoverage Typeface::glyph(char c, bool mono) const {
    FT_Face face = library_->face;
    FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    GlyphCoverage out;
    // The unsigned cast keeps bytes above 127 from turning into huge codes. A failed load yields
    // an empty glyph with zero advance.
    if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(c)), flags) != 0)
        return out;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    // Advances are in 1/64 pixel; adding 32 rounds to nearest, so 680 (10.6 pixels) gives 11.
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    out.coverage.resize(static_cast<size_t>(out.width) * out.rows);
    for (int y = 0; y < out.rows; ++y) {
        const uint8_t *row = bitmap.buffer + y * bitmap.pitch;
        for (int x = 0; x < out.width; ++x) {
            // Mono rows pack eight pixels per byte, leftmost in the high bit: x = 10 tests 0x20 in
            // byte 1.
            uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0)
                                : row[x];
            out.coverage[static_cast<size_t>(y) * out.width + x] = value;
        }
    }
    return out;
}

int Typeface::measure(const std::string &text, int tracking) const {
    int width = 0;
    for (char c : text)
        width += glyph(c, false).advance + tracking;
    return text.empty() ? 0 : width - tracking;
}

Image Typeface::render(const std::string &text, int tracking, int *baseline) const {
    std::vector<GlyphCoverage> glyphs;
    int top = 0, bottom = 0, width = 0;
    for (char c : text) {
        glyphs.push_back(glyph(c, false));
        top = std::max(top, glyphs.back().top);
        // Depth below the baseline: 12 rows with top 9 reach 3 down.
        bottom = std::max(bottom, glyphs.back().rows - glyphs.back().top);
        width += glyphs.back().advance + tracking;
    }
    const int margin = 2;
    Image out(width + 2 * margin, top + bottom + 2 * margin, Color{1, 1, 1}, 0);
    int pen = margin;
    for (const GlyphCoverage &g : glyphs) {
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.width; ++x) {
                int px = pen + g.left + x, py = margin + top - g.top + y;
                if (px < 0 || px >= out.width() || py < 0 || py >= out.height())
                    continue;
                float a = g.coverage[static_cast<size_t>(y) * g.width + x] / 255.0f;
                // Taking the maximum keeps an overlapping neighbour's pixels from being erased.
                out.alpha(px, py) = std::max(out.alpha(px, py), a);
            }
        }
        pen += g.advance + tracking;
    }
    *baseline = margin + top;
    return out;
}
