#include "shell/draw/frame_record.h"

#include "shell/globals.h"
#include "shell/platform/pages.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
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
TileMask changed{}; // by the last compare

// Where two bases differ, worked out once for each pair: the menu flickers between two.
struct BaseDifference {
    uint64_t first = 0;
    uint64_t second = 0;
    TileMask tiles{};
};
std::array<BaseDifference, 4> base_differences{};
int next_difference = 0;

TileMask tiles_where_bases_differ(BITMAP *base, uint64_t serial, BITMAP *other,
                                  uint64_t other_serial) {
    for (const BaseDifference &known : base_differences) {
        if ((known.first == serial && known.second == other_serial) ||
            (known.first == other_serial && known.second == serial))
            return known.tiles;
    }
    BaseDifference &fresh = base_differences[next_difference];
    next_difference = (next_difference + 1) % static_cast<int>(base_differences.size());
    fresh = {serial, other_serial, changed_tiles(base, other, all_tiles())};
    return fresh.tiles;
}

// Copies back from the base the pending tiles among `tiles`: before anything else is drawn
// there, or a kept picture there changes.
void restore_pending(const TileMask &tiles) {
    TileMask due = tiles;
    due.keep_only(kept_pending);
    if (due.empty())
        return;
    kept_pending.remove(due);
    damage.add(due);
    for_each_tile_run(due, [](int x, int y, int width, int height) {
        blit(frame.base, backbuffer, x, y, x, y, width, height);
    });
}

TileMask tiles_of(const KeptPlace &place) {
    TileMask tiles{};
    if (place.drawn)
        mark_tiles(tiles, place.x, place.y, place.width, place.height);
    return tiles;
}

// A kept picture of the last frame that this one did not draw leaves its place to the base: by
// the time the pointer is drawn, which comes last.
void restore_kept_not_drawn() {
    for (int slot = 0; slot < kept_slots; ++slot) {
        if (last_frame.kept[slot].drawn && !frame.kept[slot].drawn)
            restore_pending(tiles_of(last_frame.kept[slot]));
    }
}

// The record of the window's frame, black until a frame is presented, made at its first use.
void make_window_frame() {
    if (window_frame)
        return;
    window_frame = create_bitmap(screen_width, screen_height);
    populate_pages(window_frame);
    clear_bitmap(window_frame);
}

// Masked, whole, and noted as changed.
void draw_whole(BITMAP *picture, int x, int y) {
    masked_blit(picture, backbuffer, 0, 0, x, y, picture->w, picture->h);
    mark_tiles(damage, x, y, picture->w, picture->h);
}
} // namespace

void begin_layered_frame(BITMAP *base, uint64_t base_serial, const PointerPlace &pointer) {
    frame = FrameRecord{};
    frame.pointer = pointer;
    if (last_frame.base) {
        damage = last_frame.drawn;
        if (base_serial != last_frame.base_serial)
            damage.add(tiles_where_bases_differ(base, base_serial, last_frame.base,
                                                last_frame.base_serial));
        // The last frame's pointer stays only where this frame draws the same one again.
        const PointerPlace &last = last_frame.drawn_pointer;
        if (last.picture && !(pointer == last))
            mark_tiles(damage, last.x, last.y, last.picture->w, last.picture->h);
        for_each_tile_run(damage, [base](int x, int y, int width, int height) {
            blit(base, backbuffer, x, y, x, y, width, height);
        });
        // The kept pictures stay where nothing was restored.
        kept_pending = TileMask{};
        for (const KeptPlace &place : last_frame.kept)
            kept_pending.add(tiles_of(place));
        kept_pending.remove(damage);
    } else {
        blit(base, backbuffer, 0, 0, 0, 0, screen_width, screen_height);
        damage = all_tiles();
        kept_pending = TileMask{};
    }
    frame.base = base;
    frame.base_serial = base_serial;
}

bool drawing_layered_frame() {
    return frame.base != nullptr;
}

void forget_base(uint64_t base_serial) {
    if (last_frame.base_serial == base_serial)
        last_frame = FrameRecord{};
    if (frame.base_serial == base_serial)
        frame = FrameRecord{};
}

void note_drawn(const TileMask &tiles) {
    restore_pending(tiles);
    frame.drawn.add(tiles);
    damage.add(tiles);
}

void draw_over_damage(BITMAP *picture, int x, int y) {
    TileMask under{};
    mark_tiles(under, x, y, picture->w, picture->h);
    under.keep_only(damage);
    for_each_tile_run(under, [&](int run_x, int run_y, int run_width, int run_height) {
        const int left = std::max(run_x, x);
        const int top = std::max(run_y, y);
        const int right = std::min(run_x + run_width, x + picture->w);
        const int bottom = std::min(run_y + run_height, y + picture->h);
        masked_blit(picture, backbuffer, left - x, top - y, left, top, right - left, bottom - top);
    });
}

bool fixed_as_before(BITMAP *picture, int x, int y) {
    if (frame.fixed_count < fixed_places)
        frame.fixed[frame.fixed_count++] = {picture, x, y};
    for (int i = 0; i < last_frame.fixed_count; ++i) {
        const FixedPlace &place = last_frame.fixed[i];
        if (place.picture == picture && place.x == x && place.y == y)
            return true;
    }
    return false;
}

void draw_placed_pointer() {
    restore_kept_not_drawn();
    const PointerPlace &place = frame.pointer;
    if (!place.picture)
        return;
    if (place == last_frame.drawn_pointer)
        draw_over_damage(place.picture, place.x, place.y);
    else
        draw_whole(place.picture, place.x, place.y);
    frame.drawn_pointer = place;
}

int take_kept_slot() {
    for (int slot = 0; slot < kept_slots; ++slot) {
        if (!slot_taken[slot]) {
            slot_taken[slot] = true;
            return slot;
        }
    }
    return -1;
}

void give_back_kept_slot(int slot) {
    if (slot >= 0)
        slot_taken[slot] = false;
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
    const KeptPlace &last = last_frame.kept[slot];
    const bool same = !changed && place.covers_same(last);
    if (same) {
        draw_over_damage(picture, x, y);
    } else {
        TileMask old_and_new = tiles_of(last);
        old_and_new.add(tiles_of(place));
        restore_pending(old_and_new);
        draw_whole(picture, x, y);
    }
    frame.kept[slot] = place;
}

void pass_over_frame() {
    if (frame.base)
        restore_kept_not_drawn();
    // A frame drawn whole leaves no base for the next to restore from.
    last_frame = frame;
    frame = FrameRecord{};
}

const TileMask &compare_with_window(BITMAP *drawn) {
    make_window_frame();
    const TileMask *candidates = frame.base ? &damage : nullptr;
    if (candidates)
        restore_kept_not_drawn();
    changed = changed_tiles(drawn, window_frame, candidates ? *candidates : all_tiles());
    // Row by row: the runs are mostly a tile or two wide, where a blit's own work for each row
    // costs more than the copy.
    for_each_tile_run(changed, [drawn](int x, int y, int width, int height) {
        const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint16_t);
        for (int row = y; row < y + height; ++row)
            std::memcpy(reinterpret_cast<uint16_t *>(window_frame->line[row]) + x,
                        reinterpret_cast<const uint16_t *>(drawn->line[row]) + x, row_bytes);
    });
    last_frame = frame;
    frame = FrameRecord{};
    return changed;
}

SourcePixels shown_frame_pixels() {
    make_window_frame();
    return {reinterpret_cast<const uint16_t *const *>(window_frame->line), screen_width,
            screen_height};
}
