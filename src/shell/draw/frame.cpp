/*
 * Draws the parts of a frame into a bitmap and, when that is backbuffer in a frame over a base,
 * tells the frame records which tiles each drawing may touch. The note comes before the pixels,
 * because noting can copy the base back over tiles of a kept picture and would wipe out anything
 * drawn there first. start_frame opens the frame, moving things follow, then fixed sprites, and
 * the pointer goes last. Serials tie the records to one drawing of a base, so a base redrawn or
 * destroyed is never taken for the old one.
 */
#include "shell/draw/frame.h"

#include "shell/draw/frame_record.h"
#include "shell/globals.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Raised before use, so serials start at 1 and 0 stays the mark of an empty frame record.
uint64_t last_serial = 0;

// A frame over a base notes where it draws; a frame drawn whole, or another bitmap, does not.
bool noting(BITMAP *target) {
    return target == backbuffer && drawing_layered_frame();
}

void note_box(int x, int y, int width, int height) {
    TileMask tiles{};
    mark_tiles(tiles, x, y, width, height);
    note_drawn(tiles);
}

// Adds the tiles a polygon (x0, y0, x1, y1, ...) may touch, a pixel to spare: in each tile row,
// from its edges' leftmost to rightmost point there. A line (two points) marks only its tiles.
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
        // The band reaches a pixel beyond the row on both sides: row 2 holds y 32 to 47 and looks
        // at 31 to 48.
        const int band_top = row * tile_size - 1;
        const int band_bottom = row * tile_size + tile_size;
        int left = screen_width;
        int right = -1;
        for (int i = 0; i < vertex_count; ++i) {
            int x1 = points[2 * i];
            int y1 = points[2 * i + 1];
            int x2 = points[2 * ((i + 1) % vertex_count)];
            int y2 = points[2 * ((i + 1) % vertex_count) + 1];
            // Edges run downwards from here on, which keeps the divisor below positive.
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
            // A level edge has no slope to divide by, so its whole span counts. For a sloping one
            // from (0, 0) to (100, 50), row 1 cuts y 15 to 32, giving x 30 to 64; the marked box
            // is then x 29 to 65.
            if (y1 != y2) {
                x_from =
                    x1 + static_cast<int>(static_cast<int64_t>(x2 - x1) * (from - y1) / (y2 - y1));
                x_to = x1 + static_cast<int>(static_cast<int64_t>(x2 - x1) * (to - y1) / (y2 - y1));
            }
            left = std::min({left, x_from, x_to});
            right = std::max({right, x_from, x_to});
        }
        // Still crossed over when no edge enters this row, as for a shape wholly above the screen.
        if (left <= right)
            mark_tiles(mask, left - 1, row * tile_size, right - left + 3, tile_size);
    }
}
} // namespace

FrameBase::FrameBase()
    : picture_(create_bitmap(screen_width, screen_height)), owned_(true), serial_(++last_serial) {}

FrameBase::FrameBase(BITMAP *picture) : picture_(picture), owned_(false), serial_(++last_serial) {}

FrameBase::~FrameBase() {
    // Must come before the bitmap goes, since the records hold a pointer to it.
    forget_base(serial_);
    if (owned_)
        destroy_bitmap(picture_);
}

// Call it between frames: during a frame over this base it drops that frame's record too, and
// later drawings go unnoted. The new serial also keeps remembered differences between bases from
// matching the old picture.
BITMAP *FrameBase::redraw() {
    forget_base(serial_);
    serial_ = ++last_serial;
    return picture_;
}

void start_frame(const FrameBase &base, BITMAP *pointer, int pointer_x, int pointer_y) {
    begin_layered_frame(base.picture(), base.serial(), {pointer, pointer_x, pointer_y});
}

void frame_sprite(BITMAP *target, BITMAP *sprite, int x, int y) {
    if (noting(target))
        note_box(x, y, sprite->w, sprite->h);
    masked_blit(sprite, target, 0, 0, x, y, sprite->w, sprite->h);
}

void frame_stretched_sprite(BITMAP *target, BITMAP *sprite, int x, int y, int width, int height) {
    if (noting(target))
        note_box(x, y, width, height);
    masked_stretch_blit(sprite, target, 0, 0, sprite->w, sprite->h, x, y, width, height);
}

void frame_line(BITMAP *target, int x1, int y1, int x2, int y2, int colour) {
    if (noting(target)) {
        const int ends[] = {x1, y1, x2, y2};
        TileMask tiles{};
        mark_polygon_tiles(tiles, 2, ends);
        note_drawn(tiles);
    }
    line(target, x1, y1, x2, y2, colour);
}

void frame_polygon(BITMAP *target, int vertex_count, const int *points, int colour) {
    if (noting(target)) {
        TileMask tiles{};
        mark_polygon_tiles(tiles, vertex_count, points);
        note_drawn(tiles);
    }
    polygon(target, vertex_count, points, colour);
}

void frame_fill(BITMAP *target, int x1, int y1, int x2, int y2, int colour) {
    // The corners may come in either order and both are drawn: x from 10 to 5 gives a box at 5, 6
    // wide.
    if (noting(target))
        note_box(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
    rectfill(target, x1, y1, x2, y2, colour);
}

void frame_text(BITMAP *target, FONT *font, int x, int y, int colour, const char *text) {
    if (noting(target))
        note_box(x, y, text_length(font, text), text_height(font));
    textprintf(target, font, x, y, colour, "%s", text);
}

void frame_text_centre(BITMAP *target, FONT *font, int x, int y, int colour, const char *text) {
    if (noting(target)) {
        const int width = text_length(font, text);
        // The spare pixel on each side covers an odd width halved either way: 21 wide gives x - 11
        // to x + 11.
        note_box(x - width / 2 - 1, y, width + 2, text_height(font));
    }
    textprintf_centre(target, font, x, y, colour, "%s", text);
}

void frame_text_right(BITMAP *target, FONT *font, int x, int y, int colour, const char *text) {
    if (noting(target)) {
        const int width = text_length(font, text);
        note_box(x - width, y, width, text_height(font));
    }
    textprintf_right(target, font, x, y, colour, "%s", text);
}

void frame_fixed_sprite(BITMAP *sprite, int x, int y) {
    if (!drawing_layered_frame()) {
        masked_blit(sprite, backbuffer, 0, 0, x, y, sprite->w, sprite->h);
        return;
    }
    // Asking also records the sprite for the next frame. A sprite found in place is not noted as
    // drawn, so the next frame does not restore its tiles on its account.
    if (fixed_as_before(sprite, x, y)) {
        draw_over_damage(sprite, x, y);
    } else {
        note_box(x, y, sprite->w, sprite->h);
        masked_blit(sprite, backbuffer, 0, 0, x, y, sprite->w, sprite->h);
    }
}

void frame_pointer() {
    draw_placed_pointer();
}

// The slot is -1 when all are taken; the picture is then noted and drawn whole each time.
KeptPicture::KeptPicture() : slot_(take_kept_slot()) {}

KeptPicture::~KeptPicture() {
    give_back_kept_slot(slot_);
    if (picture_)
        destroy_bitmap(picture_);
}

void KeptPicture::change(BITMAP *picture) {
    if (picture_)
        destroy_bitmap(picture_);
    picture_ = picture;
    // Needed even for a picture of the same size, because the records compare place and size, not
    // the bitmap.
    changed_ = true;
}

// Needs a picture from change() first, as its size is read here.
void KeptPicture::draw(int x, int y) {
    if (!drawing_layered_frame())
        masked_blit(picture_, backbuffer, 0, 0, x, y, picture_->w, picture_->h);
    else
        draw_kept(slot_, picture_, x, y, changed_);
    // Can be cleared after a whole frame too: that leaves no kept place behind, so the next frame
    // over a base draws the picture whole anyway.
    changed_ = false;
}
