#pragma once

// Scaling the 16-bit picture to 32-bit window pixels, sharp: each pixel a solid block, blended
// only where two blocks meet (as if scaled by the whole multiple below, then fitted smoothly).

#include <cstddef>
#include <cstdint>
#include <vector>

// Each target pixel along an axis: source pixel `from`, blended with the next by `weight`.
struct AxisPlan {
    std::vector<int> from;
    std::vector<uint8_t> weight;
};

AxisPlan plan_axis(int source_size, int target_size);

// The target pixels [*target_first, *target_last) that read source pixels [first, last).
void target_span(const AxisPlan &plan, int first, int last, int *target_first, int *target_last);

// Blends two 32-bit pixels byte by byte; weight 0 gives a, 256 gives b.
inline uint32_t blend_pixels(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t low =
        (((a & 0x00ff00ffu) * keep + (b & 0x00ff00ffu) * weight) >> 8) & 0x00ff00ffu;
    const uint32_t high =
        ((((a >> 8) & 0x00ff00ffu) * keep + ((b >> 8) & 0x00ff00ffu) * weight)) & 0xff00ff00u;
    return low | high;
}

// The 32-bit window pixel of each 16-bit one: low[pixel & 0xff] | high[pixel >> 8], since each
// byte's bits map on their own in both 16-bit layouts.
struct PixelColours {
    uint32_t low[256];
    uint32_t high[256];
    // Where red, green and blue lie in the window pixel: a byte each, or ten bits each.
    uint32_t fields[3] = {0x00ff0000u, 0x0000ff00u, 0x000000ffu};
    // By note_layout: 5-6-5 bits to 0x00RRGGBB, converted without the tables, or not.
    enum class Layout { tables, red_high_565, red_low_565 } layout = Layout::tables;
    // By note_layout: every field a whole byte, as blend_pixels blends.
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

// A 16-bit source picture, and a 32-bit target.
struct SourcePixels {
    const uint16_t *const *rows; // row pointers, as a memory bitmap holds them
    int width;
    int height;
};
struct TargetPixels {
    uint32_t *pixels; // the picture's top left corner
    int pitch;        // bytes from one row to the next
    uint32_t *row(int y) const {
        return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(pixels) +
                                            std::ptrdiff_t{y} * pitch);
    }
};

// Writes target pixels [x0, x1) x [y0, y1) of the scaled picture; `row_cache` holds two rows.
void scale_area(const SourcePixels &source, const TargetPixels &target, const AxisPlan &columns,
                const AxisPlan &rows, const PixelColours &colours, int x0, int y0, int x1, int y1,
                std::vector<uint32_t> &row_cache);
