#pragma once

#include <allegro.h>

#include <cstdint>

// The UFOs of one game: a doubly linked list ordered by sprite width, narrowest at the head, so
// that drawing from head to tail puts wider UFOs in front.

// One UFO. Created zero-filled by spawn_ufo, owned by the fleet from insert_ufo to remove_ufo.
struct Ufo {
    int32_t x;        // left edge of the sprite, screen pixels
    int32_t y;        // top edge of the sprite
    BITMAP *sprite;   // own scaled copy of the UFO picture; its size is the UFO's size
    int32_t target_x; // where x moves toward, one pixel per movement step
    int32_t target_y;
    int32_t dying;  // 0 alive; 1 to 30 frames since the hit; removed once it passes 30
    int32_t points; // 100 (full size) to 1000 (a tenth)
    Ufo *next;      // toward the tail: wider or equal, drawn later
    Ufo *prev;      // toward the head: narrower or equal, drawn earlier
};

// A game begins with more than the spawn gap, so the first UFO comes in the first frame.
constexpr int32_t first_steps_since_spawn = 21;

// The fleet of one game, a local of run_game from its start to its clean-up.
struct Fleet {
    Ufo *head = nullptr; // narrowest, drawn first
    Ufo *tail = nullptr; // widest, drawn last
    int32_t count = 0;   // UFOs in the list, dying ones included
    int32_t steps_since_spawn = first_steps_since_spawn;
    int32_t last_step_tick = 0; // ticks when the last movement step was completed
    bool step_taken = false;    // during the current pass
};

// A new UFO above the screen, with its own copy of `picture` (still the caller's), scaled to a
// random size, not yet linked. Five rand() calls: size, x, y, target x, target y. By
// spawn_if_due, and by tests.
Ufo *spawn_ufo(BITMAP *picture);
// Links a UFO in before the first UFO at least as wide; count is not changed. By spawn_if_due.
void insert_ufo(Fleet &fleet, Ufo *ufo);
// Spawns and inserts at most one UFO. Every frame, by run_game, before update_fleet.
void spawn_if_due(Fleet &fleet, BITMAP *picture);
// The fleet pass: draws into backbuffer, hit-tests (beam_x < 0: no beam point), bursts, moves,
// ends dying UFOs. Returns the frontmost UFO under the beam point, or null. Every frame, by
// run_game.
Ufo *update_fleet(Fleet &fleet, int32_t beam_x, int32_t beam_y);
// Unlinks a UFO from its neighbours and releases it; the caller has already updated head, tail
// and count. Returns the UFO that followed it, or null. By update_fleet.
Ufo *remove_ufo(Ufo *ufo);
// Releases every UFO and leaves the fleet empty. By the end of a game.
void release_fleet(Fleet &fleet);

// The rules of the fleet, over plain values (called by the functions above and by tests).

// The most UFOs allowed at `now`: 5, one more every 500 ticks.
int32_t population_limit(int32_t now);
// A spawn is due after more than 20 movement steps, below the population limit.
bool spawn_due(int32_t steps_since_spawn, int32_t count, int32_t now);
// Whether the beam point lies strictly inside the rectangle; beam_x < 0 is no point.
bool beam_hits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t beam_x, int32_t beam_y);
