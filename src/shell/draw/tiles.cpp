/*
 * Turns drawn shapes into sets of 16x16 tiles, and finds which tiles differ between two bitmaps.
 * Rectangles are clipped and become column bits in each tile row; polygons are cut into one
 * rectangle per tile row and go through the same marking. The comparison walks pixel rows within a
 * band of tiles and looks only at candidate tiles not yet known to differ. Marking may include too
 * many tiles, since comparing pixels then drops the unchanged ones.
 */
#include "shell/draw/tiles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// One row of a tile, `bytes` long (a multiple of 16), compared.
bool tile_row_differs(const unsigned char *now, const unsigned char *before, int bytes) {
#ifdef __SSE2__
    // A byte stays 0xFF only while every 16-byte block matches there, so one test after the loop
    // covers the whole row.
    __m128i equal = _mm_set1_epi8(-1);
    for (int i = 0; i < bytes; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(now + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(before + i));
        equal = _mm_and_si128(equal, _mm_cmpeq_epi8(a, b));
    }
    return _mm_movemask_epi8(equal) != 0xFFFF;
#else
    return std::memcmp(now, before, bytes) != 0;
#endif
}
} // namespace

TileMask all_tiles() {
    TileMask all{};
    mark_tiles(all, 0, 0, screen_width, screen_height);
    return all;
}

void mark_tiles(TileMask &mask, int x, int y, int width, int height) {
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, screen_width); // exclusive
    const int bottom = std::min(y + height, screen_height);
    if (left >= right || top >= bottom)
        return;
    const int first_column = left / tile_size;
    const int last_column = (right - 1) / tile_size;
    // The first factor keeps bits up to last_column, the second drops those below first_column.
    // Pixels 20 to 49 give columns 1 to 3: 0xF & ~1 = 0xE.
    const uint64_t columns = (~uint64_t{0} >> (63 - last_column)) & (~uint64_t{0} << first_column);
    for (int row = top / tile_size; row <= (bottom - 1) / tile_size; ++row)
        mask.rows[row] |= columns;
}

void mark_polygon_tiles(TileMask &mask, int vertex_count, const int *points) {
    if (vertex_count <= 0)
        return;
    int top = points[1];
    int bottom = points[1];
    for (int i = 1; i < vertex_count; ++i) {
        top = std::min(top, points[2 * i + 1]);
        bottom = std::max(bottom, points[2 * i + 1]);
    }
    // A pixel to spare on every side, for the rasteriser's rounding.
    const int first_row = std::max(top - 1, 0) / tile_size;
    const int last_row = std::min(bottom + 1, screen_height - 1) / tile_size;
    for (int row = first_row; row <= last_row; ++row) {
        // The band reaches one pixel past the tile row on both sides, so an edge ending just
        // outside it still counts.
        const int band_top = row * tile_size - 1;
        const int band_bottom = row * tile_size + tile_size;
        // An inverted span: it stays empty when no edge crosses this band.
        int left = screen_width;
        int right = -1;
        for (int i = 0; i < vertex_count; ++i) {
            int x1 = points[2 * i];
            int y1 = points[2 * i + 1];
            int x2 = points[2 * ((i + 1) % vertex_count)];
            int y2 = points[2 * ((i + 1) % vertex_count) + 1];
            if (y1 > y2) {
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
            // The part of the edge within this row of tiles, and where it runs across.
            const int from = std::max(y1, band_top);
            const int to = std::min(y2, band_bottom);
            if (from > to)
                continue;
            int x_from = x1;
            int x_to = x2;
            if (y1 != y2) {
                // Multiplied in 64 bits before dividing, to keep precision without overflow. A
                // level edge skips this, as its height would divide by zero.
                x_from =
                    x1 + static_cast<int>(static_cast<int64_t>(x2 - x1) * (from - y1) / (y2 - y1));
                x_to = x1 + static_cast<int>(static_cast<int64_t>(x2 - x1) * (to - y1) / (y2 - y1));
            }
            left = std::min({left, x_from, x_to});
            right = std::max({right, x_from, x_to});
        }
        if (left <= right)
            mark_tiles(mask, left - 1, row * tile_size, right - left + 3, tile_size);
    }
}

uint64_t changed_tiles(BITMAP *frame, BITMAP *shown, int top, int rows, uint64_t candidates) {
    const int pixel_bytes = (bitmap_color_depth(frame) + 7) / 8;
    const int tile_bytes = tile_size * pixel_bytes; // a multiple of 16 at every depth
    const int tiles = (frame->w + tile_size - 1) / tile_size;
    const int whole_tiles = frame->w / tile_size;
    // Bits past the bitmap's width would read beyond its rows and keep the early exit from being
    // reached. At 64 tiles the shift would be undefined, and no bit needs dropping.
    if (tiles < 64)
        candidates &= (uint64_t{1} << tiles) - 1;
    uint64_t changed = 0;
    // Stops once every candidate has changed; a tile found different is not compared again in
    // later rows.
    for (int y = top; y < top + rows && changed != candidates; ++y) {
        const auto *now = static_cast<const unsigned char *>(frame->line[y]);
        const auto *before = static_cast<const unsigned char *>(shown->line[y]);
        for (uint64_t left = candidates & ~changed; left != 0; left &= left - 1) {
            const int tile = __builtin_ctzll(left);
            const int offset = tile * tile_bytes;
            // A last tile cut by the bitmap's edge compares only its remaining pixels: a width of
            // 40 leaves 8.
            const bool differs =
                tile < whole_tiles ? tile_row_differs(now + offset, before + offset, tile_bytes)
                                   : std::memcmp(now + offset, before + offset,
                                                 (frame->w - tile * tile_size) * pixel_bytes) != 0;
            if (differs)
                changed |= uint64_t{1} << tile;
        }
    }
    return changed;
}

TileMask changed_tiles(BITMAP *frame, BITMAP *shown, const TileMask &candidates) {
    TileMask changed{};
    for (int band = 0; band < tile_rows; ++band) {
        const int top = band * tile_size;
        // A band without candidates reads no pixels and stays zero.
        if (candidates.rows[band] != 0)
            changed.rows[band] = changed_tiles(
                frame, shown, top, std::min(screen_height - top, tile_size), candidates.rows[band]);
    }
    return changed;
}
