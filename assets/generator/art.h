#pragma once

// Motifs that several pictures share: the night sky, the saucer and the city skyline.

#include "image.h"

#include <cstdint>

// Dark space with a faint nebula over the whole canvas.
void paint_deep_space(Image &image, uint32_t seed, float nebula_strength);

// Stars over the canvas, from the seed; `twinkle` picks one of several brightness sets of
// the same stars (0, 1, ...), so pictures that alternate make them twinkle. Stars fade out
// over the 60 rows below row `horizon`.
void paint_stars(Image &image, uint32_t seed, int count, int twinkle, double horizon);

// The saucer: metal hull, glass dome and a row of lights, centred on (cx, top + height / 2),
// `width` pixels wide; its height is 109/256 of its width.
void paint_saucer(Image &image, double cx, double top, double width);

// City blocks standing on the bottom edge; `layer` 0 is the far haze, 2 the nearest row.
// Their tops lie between `min_top` and `max_top`.
void paint_skyline(Image &image, uint32_t seed, int layer, double min_top, double max_top);
