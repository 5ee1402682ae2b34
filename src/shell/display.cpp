#include "shell/display.h"

#include "shell/desktop.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
using Clock = std::chrono::steady_clock;

// The slot of the last frame presented.
Clock::time_point frame_slot;

void wait_for_frame_slot() {
    frame_slot = next_frame_slot(frame_slot, Clock::now());
    // Until that moment on the steady clock itself, not for a span worked out before sleeping.
    const auto since_epoch = frame_slot.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    timespec until{};
    until.tv_sec = seconds.count();
    until.tv_nsec =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count();
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Layered frames: the base of the frame being drawn (null when it has none), the base of the
// frame presented last, and the tiles each drew over its base.
BITMAP *frame_base = nullptr;
BITMAP *last_frame_base = nullptr;
bool layered_frames_live = false; // a LayeredFrames is held
TileMask drawn{};
TileMask last_frame_drawn{};
// The tiles of the frame being drawn that may differ from the last: restored or drawn over.
TileMask damage{};

// A pointer picture at a place: the one placed for the frame being drawn, and the one the
// last frame drew where it was placed (its tiles are not in last_frame_drawn).
struct PointerPlace {
    BITMAP *picture = nullptr; // null: none
    int x = 0;
    int y = 0;
    bool operator==(const PointerPlace &other) const {
        return picture == other.picture && x == other.x && y == other.y;
    }
};
PointerPlace placed_pointer;
PointerPlace drawn_pointer;
PointerPlace last_frame_pointer;

// Kept pictures (draw_kept_masked): where each slot drew in the last frame and in this one, and
// the tiles of the last frame's that the restore left alone and nothing has drawn over since.
constexpr int kept_slots = 4;
struct KeptPlace {
    BITMAP *picture = nullptr; // null: none; may have been released since (its size is kept)
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
KeptPlace last_frame_kept[kept_slots];
KeptPlace kept[kept_slots];
TileMask kept_pending{};

// Calls draw(x, y, width, height) for the runs of `mask`'s tiles that the rectangle (x, y,
// width, height) covers, clipped to it.
template <typename Draw>
void for_each_run_within(const TileMask &mask, int x, int y, int width, int height, Draw draw) {
    TileMask within{};
    mark_tiles(within, x, y, width, height);
    for (int row = 0; row < tile_rows; ++row)
        within.rows[row] &= mask.rows[row];
    for_each_tile_run(within, [&](int run_x, int run_y, int run_width, int run_height) {
        const int left = std::max(run_x, x);
        const int top = std::max(run_y, y);
        const int right = std::min(run_x + run_width, x + width);
        const int bottom = std::min(run_y + run_height, y + height);
        draw(left, top, right - left, bottom - top);
    });
}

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

// Copies back from the base the pending tiles of a kept picture that the rectangle (x, y, width,
// height) touches: before anything else is drawn there, or the picture changes.
void restore_pending(int x, int y, int width, int height) {
    TileMask tiles{};
    mark_tiles(tiles, x, y, width, height);
    bool any = false;
    for (int row = 0; row < tile_rows; ++row) {
        tiles.rows[row] &= kept_pending.rows[row];
        kept_pending.rows[row] &= ~tiles.rows[row];
        damage.rows[row] |= tiles.rows[row];
        any = any || tiles.rows[row] != 0;
    }
    if (!any)
        return;
    for_each_tile_run(tiles, [](int run_x, int run_y, int run_width, int run_height) {
        blit(frame_base, backbuffer, run_x, run_y, run_x, run_y, run_width, run_height);
    });
}

// The present of a frame: a layered frame sends only what it may have changed, and is the
// base the next frame restores from. The window's picture is made before the slot, so that
// what goes out in the slot is only the put: how long making it takes, which varies from frame
// to frame, does not move the frame on screen.
void send_frame(bool on_retrace, bool in_slot) {
    prepare_picture(frame_base ? &damage : nullptr);
    if (in_slot)
        wait_for_frame_slot();
    show_picture(on_retrace);
    last_frame_base = frame_base;
    last_frame_drawn = drawn;
    last_frame_pointer = drawn_pointer;
    frame_base = nullptr;
    placed_pointer = PointerPlace{};
    drawn_pointer = PointerPlace{};
    for (int slot = 0; slot < kept_slots; ++slot) {
        last_frame_kept[slot] = kept[slot];
        kept[slot] = KeptPlace{};
    }
}
} // namespace

std::chrono::steady_clock::time_point
next_frame_slot(std::chrono::steady_clock::time_point last_slot,
                std::chrono::steady_clock::time_point now) {
    const auto slot = last_slot + frame_period;
    return slot < now ? now : slot;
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

uint64_t changed_tiles(BITMAP *frame, BITMAP *shown, int top, int rows, uint64_t candidates) {
    const int pixel_bytes = (bitmap_color_depth(frame) + 7) / 8;
    const int tile_bytes = tile_size * pixel_bytes; // a multiple of 16 at every depth
    const int tiles = (frame->w + tile_size - 1) / tile_size;
    const int whole_tiles = frame->w / tile_size;
    if (tiles < 64)
        candidates &= (uint64_t{1} << tiles) - 1;
    uint64_t changed = 0;
    for (int y = top; y < top + rows && changed != candidates; ++y) {
        const auto *now = static_cast<const unsigned char *>(frame->line[y]);
        const auto *before = static_cast<const unsigned char *>(shown->line[y]);
        for (uint64_t left = candidates & ~changed; left != 0; left &= left - 1) {
            const int tile = __builtin_ctzll(left);
            const int offset = tile * tile_bytes;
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

void draw_base_picture(BITMAP *base, const TileMask *base_changes) {
    drawn = TileMask{};
    if (layered_frames_live && last_frame_base) {
        damage = last_frame_drawn;
        if (base_changes || base != last_frame_base) {
            for (int row = 0; row < tile_rows; ++row)
                damage.rows[row] |= base_changes ? base_changes->rows[row] : ~uint64_t{0};
        }
        // The last frame's pointer stays only where this frame draws the same one again.
        const PointerPlace &last = last_frame_pointer;
        if (last.picture && !(placed_pointer == last))
            mark_tiles(damage, last.x, last.y, last.picture->w, last.picture->h);
        for_each_tile_run(damage, [base](int x, int y, int width, int height) {
            blit(base, backbuffer, x, y, x, y, width, height);
        });
        // The kept pictures stay where nothing was restored.
        kept_pending = TileMask{};
        for (const KeptPlace &place : last_frame_kept) {
            if (place.picture)
                mark_tiles(kept_pending, place.x, place.y, place.width, place.height);
        }
        for (int row = 0; row < tile_rows; ++row)
            kept_pending.rows[row] &= ~damage.rows[row];
    } else {
        blit(base, backbuffer, 0, 0, 0, 0, screen_width, screen_height);
        mark_tiles(damage, 0, 0, screen_width, screen_height);
        kept_pending = TileMask{};
    }
    frame_base = base;
}

namespace {
void forget_last_frame() {
    last_frame_base = nullptr;
    last_frame_pointer = PointerPlace{};
    for (KeptPlace &place : last_frame_kept)
        place = KeptPlace{};
}
} // namespace

LayeredFrames::LayeredFrames() {
    layered_frames_live = true;
    forget_last_frame();
}

LayeredFrames::~LayeredFrames() {
    layered_frames_live = false;
    frame_base = nullptr;
    forget_last_frame();
}

TileMask see_through_tiles(BITMAP *picture) {
    TileMask mask{};
    const int see_through = bitmap_mask_color(picture);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            if (x >= picture->w || y >= picture->h || getpixel(picture, x, y) == see_through)
                mask.rows[y / tile_size] |= uint64_t{1} << (x / tile_size);
        }
    }
    return mask;
}

void note_drawn(int x, int y, int width, int height) {
    if (!frame_base)
        return;
    restore_pending(x, y, width, height);
    mark_tiles(drawn, x, y, width, height);
    mark_tiles(damage, x, y, width, height);
}

void note_drawn_line(int x1, int y1, int x2, int y2, int reach) {
    if (!frame_base)
        return;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int first_row = std::max(y1 - reach, 0) / tile_size;
    const int last_row = std::min(y2 + reach, screen_height - 1) / tile_size;
    for (int row = first_row; row <= last_row; ++row) {
        // The part of the line within this row of tiles, and where it runs across.
        const int top = std::max(y1, row * tile_size - reach);
        const int bottom = std::min(y2, row * tile_size + tile_size - 1 + reach);
        int left = std::min(x1, x2);
        int right = std::max(x1, x2);
        if (y1 != y2) {
            const int x_top =
                x1 + static_cast<int>(static_cast<int64_t>(x2 - x1) * (top - y1) / (y2 - y1));
            const int x_bottom =
                x1 + static_cast<int>(static_cast<int64_t>(x2 - x1) * (bottom - y1) / (y2 - y1));
            left = std::min(x_top, x_bottom);
            right = std::max(x_top, x_bottom);
        }
        const int y = row * tile_size;
        note_drawn(left - reach, y, right - left + 2 * reach + 1, tile_size);
    }
}

void draw_fixed_masked(BITMAP *picture, int x, int y) {
    if (!frame_base) {
        masked_blit(picture, backbuffer, 0, 0, x, y, picture->w, picture->h);
        return;
    }
    for_each_run_within(damage, x, y, picture->w, picture->h,
                        [picture, x, y](int left, int top, int width, int height) {
                            masked_blit(picture, backbuffer, left - x, top - y, left, top, width,
                                        height);
                        });
}

namespace {
// A picture the last frame drew at the same place (`same`): where nothing changed, backbuffer
// holds it already. Otherwise drawn whole, for the present to compare.
void draw_again_masked(BITMAP *picture, int x, int y, bool same) {
    if (same) {
        draw_fixed_masked(picture, x, y);
        return;
    }
    masked_blit(picture, backbuffer, 0, 0, x, y, picture->w, picture->h);
    mark_tiles(damage, x, y, picture->w, picture->h);
}
} // namespace

void draw_kept_masked(int slot, BITMAP *picture, int x, int y, bool changed) {
    if (!frame_base) {
        masked_blit(picture, backbuffer, 0, 0, x, y, picture->w, picture->h);
        return;
    }
    const KeptPlace &last = last_frame_kept[slot];
    const bool same = !changed && last.picture == picture && last.x == x && last.y == y;
    if (!same) {
        if (last.picture)
            restore_pending(last.x, last.y, last.width, last.height);
        restore_pending(x, y, picture->w, picture->h);
    }
    draw_again_masked(picture, x, y, same);
    kept[slot] = {picture, x, y, picture->w, picture->h};
}

void place_pointer(BITMAP *picture, int x, int y) {
    placed_pointer = {picture, x, y};
}

void draw_pointer(BITMAP *picture, int x, int y) {
    const PointerPlace place = {picture, x, y};
    if (!frame_base || !(place == placed_pointer)) {
        note_drawn(x, y, picture->w, picture->h);
        masked_blit(picture, backbuffer, 0, 0, x, y, picture->w, picture->h);
        return;
    }
    draw_again_masked(picture, x, y, place == last_frame_pointer);
    drawn_pointer = place;
}

void show_frame() {
    send_frame(false, false);
}

void present_frame() {
    send_frame(false, true);
}

void present_same_frame(std::chrono::milliseconds longest_wait) {
    // Nothing to send: one wait for an event or the end of the wait, whichever comes first.
    // The next frame sent keeps to its slot.
    show_same_picture(longest_wait);
}

void present_frame_on_retrace() {
    send_frame(true, true);
}
