#include "shell/draw/frame_record.h"

#include "shell/globals.h"
#include "shell/platform/prefault.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// One row of a tile, `bytes` long (a multiple of 16), compared.
bool tile_row_differs(const unsigned char *now, const unsigned char *before, int bytes) {
#ifdef __SSE2__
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

// Kept pictures: where one was drawn (its size kept, for the picture may be gone since).
struct KeptPlace {
    bool drawn = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool covers_same(const KeptPlace &other) const {
        return drawn && other.drawn && x == other.x && y == other.y && width == other.width &&
               height == other.height;
    }
};
constexpr int kept_slots = 4;

// A fixed picture at a place.
struct FixedPlace {
    BITMAP *picture = nullptr;
    int x = 0;
    int y = 0;
};
constexpr int fixed_places = 4;

// What one frame was: its base, what it drew over it, its pointer, kept and fixed pictures.
struct FrameRecord {
    BITMAP *base = nullptr; // null: drawn whole, or not begun
    uint64_t base_serial = 0;
    TileMask drawn{};
    PointerPlace pointer;       // as placed
    PointerPlace drawn_pointer; // as drawn where it was placed
    std::array<KeptPlace, kept_slots> kept{};
    std::array<FixedPlace, fixed_places> fixed{};
    int fixed_count = 0;
};

// Where two bases differ, worked out once for each pair: the menu flickers between two.
struct BaseDifference {
    uint64_t first = 0;
    uint64_t second = 0;
    TileMask tiles{};
};

// The records, from one frame to the next.
struct FrameRecords {
    FrameRecord frame;      // the one being drawn
    FrameRecord last_frame; // the one presented last
    // The tiles of the frame being drawn that may differ from the last: restored or drawn over.
    TileMask damage{};
    // Tiles of the last frame's kept pictures that the restore left alone and nothing has drawn
    // over since: they still hold the last frame's pixels.
    TileMask kept_pending{};
    std::array<bool, kept_slots> slot_taken{};
    // What the window shows: the frames' pixels where they differed from it.
    BITMAP *window_frame = nullptr;
    TileMask unlike_window{}; // the tiles the last compare found changed
    std::array<BaseDifference, 4> base_differences{};
    int next_difference = 0;
};
FrameRecords records;

TileMask tiles_where_bases_differ(BITMAP *base, uint64_t serial, BITMAP *other,
                                  uint64_t other_serial) {
    for (const BaseDifference &known : records.base_differences) {
        if ((known.first == serial && known.second == other_serial) ||
            (known.first == other_serial && known.second == serial))
            return known.tiles;
    }
    BaseDifference &fresh = records.base_differences[records.next_difference];
    records.next_difference =
        (records.next_difference + 1) % static_cast<int>(records.base_differences.size());
    fresh = {serial, other_serial, changed_tiles(base, other, all_tiles())};
    return fresh.tiles;
}

// Copies back from the base the pending tiles among `due`, before they are drawn over.
void restore_pending(TileMask due) {
    due.keep_only(records.kept_pending);
    if (due.empty())
        return;
    records.kept_pending.remove(due);
    records.damage.add(due);
    for_each_tile_run(due, [](int x, int y, int width, int height) {
        blit(records.frame.base, backbuffer, x, y, x, y, width, height);
    });
}

TileMask tiles_of(const KeptPlace &place) {
    TileMask tiles{};
    if (place.drawn)
        mark_tiles(tiles, place.x, place.y, place.width, place.height);
    return tiles;
}

// A kept picture of the last frame that this one did not draw leaves its place to the base.
void restore_kept_not_drawn() {
    for (int slot = 0; slot < kept_slots; ++slot) {
        if (records.last_frame.kept[slot].drawn && !records.frame.kept[slot].drawn)
            restore_pending(tiles_of(records.last_frame.kept[slot]));
    }
}

// Completes the frame (what a kept picture left undrawn restored) and makes it the last; whether
// it was over a base, `damage` then holding what it may have changed (a whole frame leaves none).
bool end_frame() {
    const bool over_base = records.frame.base != nullptr;
    if (over_base)
        restore_kept_not_drawn();
    records.last_frame = records.frame;
    records.frame = FrameRecord{};
    return over_base;
}

// The record of the window's frame, black until a frame is presented, made at its first use.
void make_window_frame() {
    if (records.window_frame)
        return;
    records.window_frame = create_bitmap(screen_width, screen_height);
    prefault_pages(records.window_frame);
    clear_bitmap(records.window_frame);
}

// Masked, whole, and noted as changed.
void draw_whole(BITMAP *picture, int x, int y) {
    masked_blit(picture, backbuffer, 0, 0, x, y, picture->w, picture->h);
    mark_tiles(records.damage, x, y, picture->w, picture->h);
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
    const uint64_t columns = (~uint64_t{0} >> (63 - last_column)) & (~uint64_t{0} << first_column);
    for (int row = top / tile_size; row <= (bottom - 1) / tile_size; ++row)
        mask.rows[row] |= columns;
}

TileMask changed_tiles(BITMAP *frame, BITMAP *shown, const TileMask &candidates) {
    const int tile_bytes = tile_size * ((bitmap_color_depth(frame) + 7) / 8); // 16s at any depth
    TileMask changed{};
    for (int band = 0; band < tile_rows; ++band) {
        const uint64_t wanted = candidates.rows[band] & ((uint64_t{1} << tile_columns) - 1);
        uint64_t &found = changed.rows[band];
        const int bottom = std::min((band + 1) * tile_size, screen_height);
        for (int y = band * tile_size; y < bottom && found != wanted; ++y) {
            const auto *now = static_cast<const unsigned char *>(frame->line[y]);
            const auto *before = static_cast<const unsigned char *>(shown->line[y]);
            for (uint64_t left = wanted & ~found; left != 0; left &= left - 1) {
                const int offset = __builtin_ctzll(left) * tile_bytes;
                if (tile_row_differs(now + offset, before + offset, tile_bytes))
                    found |= left & (~left + 1);
            }
        }
    }
    return changed;
}

void begin_layered_frame(BITMAP *base, uint64_t base_serial, const PointerPlace &pointer) {
    records.frame = FrameRecord{};
    records.frame.pointer = pointer;
    if (records.last_frame.base) {
        records.damage = records.last_frame.drawn;
        if (base_serial != records.last_frame.base_serial)
            records.damage.add(tiles_where_bases_differ(base, base_serial, records.last_frame.base,
                                                        records.last_frame.base_serial));
        // The last frame's pointer stays only where this frame draws the same one again.
        const PointerPlace &last = records.last_frame.drawn_pointer;
        if (last.picture && !(pointer == last))
            mark_tiles(records.damage, last.x, last.y, last.picture->w, last.picture->h);
        for_each_tile_run(records.damage, [base](int x, int y, int width, int height) {
            blit(base, backbuffer, x, y, x, y, width, height);
        });
        // The kept pictures stay where nothing was restored.
        records.kept_pending = TileMask{};
        for (const KeptPlace &place : records.last_frame.kept)
            records.kept_pending.add(tiles_of(place));
        records.kept_pending.remove(records.damage);
    } else {
        blit(base, backbuffer, 0, 0, 0, 0, screen_width, screen_height);
        records.damage = all_tiles();
        records.kept_pending = TileMask{};
    }
    records.frame.base = base;
    records.frame.base_serial = base_serial;
}

bool drawing_layered_frame() {
    return records.frame.base != nullptr;
}

void forget_base(uint64_t base_serial) {
    if (records.last_frame.base_serial == base_serial)
        records.last_frame = FrameRecord{};
    if (records.frame.base_serial == base_serial)
        records.frame = FrameRecord{};
}

void note_drawn(const TileMask &tiles) {
    restore_pending(tiles);
    records.frame.drawn.add(tiles);
    records.damage.add(tiles);
}

void draw_over_damage(BITMAP *picture, int x, int y) {
    TileMask under{};
    mark_tiles(under, x, y, picture->w, picture->h);
    under.keep_only(records.damage);
    for_each_tile_run(under, [&](int run_x, int run_y, int run_width, int run_height) {
        const int left = std::max(run_x, x);
        const int top = std::max(run_y, y);
        const int right = std::min(run_x + run_width, x + picture->w);
        const int bottom = std::min(run_y + run_height, y + picture->h);
        masked_blit(picture, backbuffer, left - x, top - y, left, top, right - left, bottom - top);
    });
}

bool fixed_as_before(BITMAP *picture, int x, int y) {
    if (records.frame.fixed_count < fixed_places)
        records.frame.fixed[records.frame.fixed_count++] = {picture, x, y};
    for (int i = 0; i < records.last_frame.fixed_count; ++i) {
        const FixedPlace &place = records.last_frame.fixed[i];
        if (place.picture == picture && place.x == x && place.y == y)
            return true;
    }
    return false;
}

void draw_placed_pointer() {
    restore_kept_not_drawn();
    const PointerPlace &place = records.frame.pointer;
    if (!place.picture)
        return;
    if (place == records.last_frame.drawn_pointer)
        draw_over_damage(place.picture, place.x, place.y);
    else
        draw_whole(place.picture, place.x, place.y);
    records.frame.drawn_pointer = place;
}

int take_kept_slot() {
    for (int slot = 0; slot < kept_slots; ++slot) {
        if (!records.slot_taken[slot]) {
            records.slot_taken[slot] = true;
            return slot;
        }
    }
    return -1;
}

void give_back_kept_slot(int slot) {
    if (slot >= 0)
        records.slot_taken[slot] = false;
}

void draw_kept(int slot, BITMAP *picture, int x, int y, bool changed) {
    const KeptPlace place = {true, x, y, picture->w, picture->h};
    if (slot < 0) {
        // No slot: drawn as any other drawing.
        TileMask tiles{};
        mark_tiles(tiles, x, y, picture->w, picture->h);
        note_drawn(tiles);
        masked_blit(picture, backbuffer, 0, 0, x, y, picture->w, picture->h);
        return;
    }
    const KeptPlace &last = records.last_frame.kept[slot];
    const bool same = !changed && place.covers_same(last);
    if (same) {
        draw_over_damage(picture, x, y);
    } else {
        TileMask old_and_new = tiles_of(last);
        old_and_new.add(tiles_of(place));
        restore_pending(old_and_new);
        draw_whole(picture, x, y);
    }
    records.frame.kept[slot] = place;
}

void pass_over_frame() {
    end_frame();
}

const TileMask &compare_with_window(BITMAP *drawn) {
    make_window_frame();
    const bool over_base = end_frame();
    records.unlike_window =
        changed_tiles(drawn, records.window_frame, over_base ? records.damage : all_tiles());
    // Row by row: runs of a tile or two, where a blit's work for each row costs more than a copy.
    for_each_tile_run(records.unlike_window, [drawn](int x, int y, int width, int height) {
        const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint16_t);
        for (int row = y; row < y + height; ++row)
            std::memcpy(reinterpret_cast<uint16_t *>(records.window_frame->line[row]) + x,
                        reinterpret_cast<const uint16_t *>(drawn->line[row]) + x, row_bytes);
    });
    return records.unlike_window;
}

SourcePixels shown_frame_pixels() {
    make_window_frame();
    return {reinterpret_cast<const uint16_t *const *>(records.window_frame->line), screen_width,
            screen_height};
}
