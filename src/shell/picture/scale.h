#pragma once

// Scaling the 16-bit picture to 32-bit window pixels, sharp: as if drawn at the whole multiple
// nearest below the target size with nearest pixels, then fitted smoothly. A pixel of the
// picture stays one solid block; only the rows and columns where two blocks meet are blended.
// No display: by the window code, tests and benchmarks.

#include <cstdint>
#include <vector>

// How each target pixel along one axis is made: from source pixel `from`, blended with the
// next one by `weight` (0 to 255, 0 for a plain copy).
struct AxisPlan {
    std::vector<int> from;
    std::vector<uint8_t> weight;
};

AxisPlan plan_axis(int source_size, int target_size);

// The first and one past the last target pixel that read source pixels [first, last).
void target_span(const AxisPlan &plan, int first, int last, int *target_first, int *target_last);

// Blends two 32-bit pixels byte by byte; weight 0 gives a, 256 gives b. The common window
// pixel's blend; scale_area blends other fields field by field.
inline uint32_t blend_pixels(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t low =
        (((a & 0x00ff00ffu) * keep + (b & 0x00ff00ffu) * weight) >> 8) & 0x00ff00ffu;
    const uint32_t high =
        ((((a >> 8) & 0x00ff00ffu) * keep + ((b >> 8) & 0x00ff00ffu) * weight)) & 0xff00ff00u;
    return low | high;
}

// The 32-bit window pixel of each 16-bit one. In both 16-bit layouts each byte's bits map on
// their own (green's six bits widen to eight or ten without mixing its two bytes' parts), so
// two tables of 256 entries say it: low[pixel & 0xff] | high[pixel >> 8].
struct PixelColours {
    uint32_t low[256];
    uint32_t high[256];
    // Where red, green and blue lie in the window pixel: a byte each on most screens, ten bits
    // each on a 30-bit one. Blends go field by field.
    uint32_t fields[3] = {0x00ff0000u, 0x0000ff00u, 0x000000ffu};
    // Set by note_layout when the tables say the common case, 5-6-5 bits (red at either end)
    // to 0x00RRGGBB: then whole rows convert without the tables, several pixels at a time.
    enum class Layout { tables, red_high_565, red_low_565 } layout = Layout::tables;
    // Set by note_layout: every field is a whole byte, so that blend_pixels blends them.
    bool byte_fields = true;
    uint32_t of(uint16_t pixel) const { return low[pixel & 0xff] | high[pixel >> 8]; }
};

// Sets colours.layout from what the tables hold, and colours.byte_fields from its fields.
void note_layout(PixelColours &colours);

// A rectangle of the 640x480 picture's pixels.
struct PixelRect {
    int x;
    int y;
    int width;
    int height;
};

// A 16-bit source picture and a 32-bit target.
struct SourcePixels {
    const uint16_t *const *rows; // row pointers, as a memory bitmap holds them
    int width;
    int height;
};
struct TargetPixels {
    uint32_t *pixels; // the picture's top left corner
    int pitch;        // bytes from one row to the next
};

// Writes target pixels [x0, x1) x [y0, y1) of the scaled picture, each source pixel mapped
// through `colours` and blended in its fields. `row_cache` holds two rows of target width.
void scale_area(const SourcePixels &source, const TargetPixels &target, const AxisPlan &columns,
                const AxisPlan &rows, const PixelColours &colours, int x0, int y0, int x1, int y1,
                std::vector<uint32_t> &row_cache);
