#pragma once

#include "shell/draw/tiles.h"
#include "shell/picture/scale.h"

#include <allegro.h>

#include <cstdint>

// The record of the frame being drawn over a base, of the frame presented last, and of what the
// window shows: what the new frame restores from its base, what it has drawn over it, where its
// pointer and kept pictures are, and so which tiles the present must compare. Within draw/.

// A pointer picture at a place; a null picture for none.
struct PointerPlace {
    BITMAP *picture = nullptr;
    int x = 0;
    int y = 0;
    bool operator==(const PointerPlace &other) const {
        return picture == other.picture && x == other.x && y == other.y;
    }
};

// Starts a frame over a base: restores what the last frame over a base drew, or the whole
// base when there was none or it was another, and remembers where the pointer will be.
void begin_layered_frame(BITMAP *base, uint64_t base_serial, const PointerPlace &pointer);
// Whether a frame over a base is being drawn (false once it has been presented).
bool drawing_layered_frame();
// The base of a serial is gone, or drawn anew: no later frame may take the last one's pixels
// for it.
void forget_base(uint64_t base_serial);

// Notes tiles about to be drawn over in the frame (after restoring the kept pictures' tiles
// among them).
void note_drawn(const TileMask &tiles);
// Draws a picture the last frame also drew at this place, masked, where the frame was restored
// or drawn over so far; elsewhere backbuffer holds it already.
void draw_over_damage(BITMAP *picture, int x, int y);
// Whether the last frame over this base drew the same fixed picture at this place; records
// that this frame does.
bool fixed_as_before(BITMAP *picture, int x, int y);
// The pointer that begin_layered_frame was given.
void draw_placed_pointer();

// Kept pictures, by slot: a free slot (or -1 when all are taken), given back at the end.
int take_kept_slot();
void give_back_kept_slot(int slot);
void draw_kept(int slot, BITMAP *picture, int x, int y, bool changed);

// Completes the frame for the present (what a kept picture left undrawn is restored), finds the
// tiles of `frame` that differ from what the window shows, among those the frame may have changed
// (any, for a frame drawn whole), and takes them into the record of the window's frame. The
// frame becomes the last one presented. Every frame, by the present.
const TileMask &compare_with_window(BITMAP *frame);
// The same for a frame that will not be shown (the player has asked to close): it becomes the
// last frame, and the record of the window's frame stays as it is.
void pass_over_frame();
// What the window shows: the last frame presented, 640x480 at 16 bits. By the present, for the
// window's repaints, and by tests.
SourcePixels shown_frame_pixels();
