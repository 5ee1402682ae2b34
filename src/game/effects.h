#pragma once

#include <allegro.h>

#include <array>

// The game's electric effects: fresh random shapes and colour on every call, no state kept.

// A bolt or burst has 4 to 7 jittered points.
constexpr int max_effect_segments = 7;

struct EffectPoint {
    int x;
    int y;
};

// The random part of one bolt or burst, drawn in this rand() order: the segment count, the
// grey level, then x and y jitter of each point.
struct EffectShape {
    int segments; // 4 to 7
    int level;    // 130 to 219: the colour is makecol(level, level, level + 10)
    std::array<EffectPoint, max_effect_segments> points; // the first `segments` are used
};

// Rolls the shape of an effect from (x1, y1) toward (x2, y2). By draw_bolt, draw_burst and
// tests.
EffectShape roll_effect(int x1, int y1, int x2, int y2);
// A jagged lightning bolt from (x1, y1) that ends exactly at (x2, y2): segments + 1 filled
// pieces. Three per firing frame, by run_game.
void draw_bolt(BITMAP *bitmap, int x1, int y1, int x2, int y2);
// A fan of one-pixel rays from (x1, y1) spread along the way toward (x2, y2). Three per dying
// UFO per frame, by update_fleet.
void draw_burst(BITMAP *bitmap, int x1, int y1, int x2, int y2);
