#include "game/effects.h"

#include "shell/draw/frame.h"
#include "shell/globals.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int min_segments = 4;
constexpr int segment_choices = max_effect_segments - min_segments + 1;
constexpr int level_base = 130;
constexpr int level_choices = 90;
constexpr int blue_tint = 10; // the grey leans a little toward blue
constexpr int jitter_choices = 60;
constexpr int jitter_offset = 30;  // jitter from -30 to +29 pixels
constexpr int bolt_half_width = 2; // each piece is 4 pixels wide along x at its ends
constexpr int quad_vertices = 4;

// One vertex array filled afresh by every piece of every bolt: x0, y0, ..., x3, y3.
int bolt_vertices[2 * quad_vertices];

int effect_colour(const EffectShape &shape) {
    return makecol(shape.level, shape.level, shape.level + blue_tint);
}

void fill_bolt_piece(const EffectPoint &p, int qx_left, int qx_right, int qy) {
    bolt_vertices[0] = p.x - bolt_half_width;
    bolt_vertices[1] = p.y;
    bolt_vertices[2] = p.x + bolt_half_width;
    bolt_vertices[3] = p.y;
    bolt_vertices[4] = qx_right;
    bolt_vertices[5] = qy;
    bolt_vertices[6] = qx_left;
    bolt_vertices[7] = qy;
}
} // namespace

EffectShape roll_effect(int x1, int y1, int x2, int y2) {
    EffectShape shape{};
    shape.segments = std::rand() % segment_choices + min_segments;
    // Whole-number steps, truncated toward zero, then carried as floats.
    const float step_x = static_cast<float>((x2 - x1) / shape.segments);
    const float step_y = static_cast<float>((y2 - y1) / shape.segments);
    shape.level = std::rand() % level_choices + level_base;
    for (int i = 0; i < shape.segments; ++i) {
        EffectPoint &q = shape.points[i];
        q.x = static_cast<int>(static_cast<float>(x1) + static_cast<float>(i) * step_x +
                               static_cast<float>(std::rand() % jitter_choices - jitter_offset));
        q.y = static_cast<int>(static_cast<float>(y1) + static_cast<float>(i) * step_y +
                               static_cast<float>(std::rand() % jitter_choices - jitter_offset));
    }
    return shape;
}

void draw_bolt(BITMAP *bitmap, int x1, int y1, int x2, int y2) {
    const EffectShape shape = roll_effect(x1, y1, x2, y2);
    const int colour = effect_colour(shape);
    EffectPoint p{x1, y1};
    for (int i = 0; i < shape.segments; ++i) {
        const EffectPoint &q = shape.points[i];
        fill_bolt_piece(p, q.x - bolt_half_width, q.x + bolt_half_width, q.y);
        frame_polygon(bitmap, quad_vertices, bolt_vertices, colour);
        p = q;
    }
    // The last piece narrows to the exact end point.
    fill_bolt_piece(p, x2, x2, y2);
    frame_polygon(bitmap, quad_vertices, bolt_vertices, colour);
}

void draw_burst(BITMAP *bitmap, int x1, int y1, int x2, int y2) {
    const EffectShape shape = roll_effect(x1, y1, x2, y2);
    const int colour = effect_colour(shape);
    for (int i = 0; i < shape.segments; ++i) {
        frame_line(bitmap, x1, y1, shape.points[i].x, shape.points[i].y, colour);
    }
}
