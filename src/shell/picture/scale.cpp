#include "shell/picture/scale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
constexpr int64_t full_weight = 256;

// 5-6-5 to 0x00RRGGBB, each field widened by repeating its top bits; red in the top five bits
// or the bottom five.
template <bool red_high> uint32_t plain_565_pixel(uint32_t pixel) {
    const uint32_t top = (pixel >> 11) & 0x1f;
    const uint32_t green = (pixel >> 5) & 0x3f;
    const uint32_t bottom = pixel & 0x1f;
    const uint32_t top8 = top << 3 | top >> 2;
    const uint32_t bottom8 = bottom << 3 | bottom >> 2;
    return ((red_high ? top8 : bottom8) << 16) | ((green << 2 | green >> 4) << 8) |
           (red_high ? bottom8 : top8);
}

#ifdef __SSE2__
// The same for four pixels, each in the low half of a 32-bit lane.
template <bool red_high>
inline __attribute__((always_inline)) __m128i plain_565_lanes(__m128i pixels) {
    const __m128i five = _mm_set1_epi32(0x1f);
    const __m128i top = _mm_and_si128(_mm_srli_epi32(pixels, 11), five);
    const __m128i green = _mm_and_si128(_mm_srli_epi32(pixels, 5), _mm_set1_epi32(0x3f));
    const __m128i bottom = _mm_and_si128(pixels, five);
    const __m128i top8 = _mm_or_si128(_mm_slli_epi32(top, 3), _mm_srli_epi32(top, 2));
    const __m128i green8 = _mm_or_si128(_mm_slli_epi32(green, 2), _mm_srli_epi32(green, 4));
    const __m128i bottom8 = _mm_or_si128(_mm_slli_epi32(bottom, 3), _mm_srli_epi32(bottom, 2));
    const __m128i red8 = red_high ? top8 : bottom8;
    const __m128i blue8 = red_high ? bottom8 : top8;
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(red8, 16), _mm_slli_epi32(green8, 8)), blue8);
}
#endif

template <bool red_high> void convert_plain_565(const uint16_t *from, uint32_t *out, int count) {
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x + 8 <= count; x += 8) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         plain_565_lanes<red_high>(_mm_unpacklo_epi16(pixels, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 4),
                         plain_565_lanes<red_high>(_mm_unpackhi_epi16(pixels, zero)));
    }
#endif
    for (; x < count; ++x)
        out[x] = plain_565_pixel<red_high>(from[x]);
}

// Pixels [0, count) of one row in the window's format.
void convert_row(const uint16_t *from, uint32_t *out, int count, const PixelColours &colours) {
    switch (colours.layout) {
    case PixelColours::Layout::red_high_565:
        convert_plain_565<true>(from, out, count);
        break;
    case PixelColours::Layout::red_low_565:
        convert_plain_565<false>(from, out, count);
        break;
    case PixelColours::Layout::tables:
        for (int x = 0; x < count; ++x)
            out[x] = colours.of(from[x]);
        break;
    }
}

template <bool red_high> bool tables_hold(const PixelColours &colours) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
        if (colours.low[byte] != plain_565_pixel<red_high>(byte) ||
            colours.high[byte] != plain_565_pixel<red_high>(byte << 8))
            return false;
    }
    return true;
}

// The blend of pixels a byte a field.
struct ByteBlend {
    uint32_t operator()(uint32_t a, uint32_t b, uint32_t weight) const {
        return blend_pixels(a, b, weight);
    }
};

// The blend of pixels of any fields, each on its own: a 10-bit field does not fit blend_pixels'
// bytes. A field in place times 256 needs up to 40 bits, hence the 64-bit sums.
struct FieldBlend {
    const uint32_t *fields;
    uint32_t operator()(uint32_t a, uint32_t b, uint32_t weight) const {
        const uint64_t keep = 256 - weight;
        uint32_t blended = 0;
        for (int i = 0; i < 3; ++i) {
            const uint32_t field = fields[i];
            blended |=
                static_cast<uint32_t>(((a & field) * keep + (b & field) * uint64_t{weight}) >> 8) &
                field;
        }
        return blended;
    }
};

// Target row `y`'s pixels from one source row, blended across columns as the plan says.
template <typename Blend>
void scale_row(const uint16_t *source_row, const AxisPlan &columns, const PixelColours &colours,
               const Blend &blend, int x0, int x1, uint32_t *out) {
    for (int x = x0; x < x1; ++x) {
        const int from = columns.from[x];
        const uint32_t weight = columns.weight[x];
        const uint32_t pixel = colours.of(source_row[from]);
        out[x] = weight == 0 ? pixel : blend(pixel, colours.of(source_row[from + 1]), weight);
    }
}

// scale_area's work where the picture is scaled, blending as `blend` does.
template <typename Blend>
void scale_blended(const SourcePixels &source, const TargetPixels &target, const AxisPlan &columns,
                   const AxisPlan &rows, const PixelColours &colours, const Blend &blend, int x0,
                   int y0, int x1, int y1, std::vector<uint32_t> &row_cache) {
    const size_t width = columns.from.size();
    if (row_cache.size() < 2 * width)
        row_cache.resize(2 * width);
    // Two source rows, scaled across, as the last rows asked for them.
    uint32_t *cached[2] = {row_cache.data(), row_cache.data() + width};
    int cached_row[2] = {-1, -1};
    auto scaled_row = [&](int row) -> const uint32_t * {
        for (int slot = 0; slot < 2; ++slot) {
            if (cached_row[slot] == row)
                return cached[slot];
        }
        // Replaces the row that is not the one just before it.
        const int slot = cached_row[0] == row - 1 ? 1 : 0;
        scale_row(source.rows[row], columns, colours, blend, x0, x1, cached[slot]);
        cached_row[slot] = row;
        return cached[slot];
    };
    for (int y = y0; y < y1; ++y) {
        uint32_t *out = target.row(y);
        const int from = rows.from[y];
        const uint32_t weight = rows.weight[y];
        const uint32_t *upper = scaled_row(from);
        if (weight == 0) {
            std::memcpy(out + x0, upper + x0, sizeof(uint32_t) * (x1 - x0));
            continue;
        }
        const uint32_t *lower = scaled_row(from + 1);
        for (int x = x0; x < x1; ++x)
            out[x] = blend(upper[x], lower[x], weight);
    }
}

bool whole_byte(uint32_t field) {
    return field == 0xffu || field == 0xff00u || field == 0xff0000u || field == 0xff000000u;
}
} // namespace

void note_layout(PixelColours &colours) {
    using Layout = PixelColours::Layout;
    colours.layout = tables_hold<true>(colours)    ? Layout::red_high_565
                     : tables_hold<false>(colours) ? Layout::red_low_565
                                                   : Layout::tables;
    colours.byte_fields = whole_byte(colours.fields[0]) && whole_byte(colours.fields[1]) &&
                          whole_byte(colours.fields[2]);
}

AxisPlan plan_axis(int source_size, int target_size) {
    AxisPlan plan;
    plan.from.resize(target_size);
    plan.weight.resize(target_size);
    const int64_t scale = std::max(1, target_size / source_size);
    const int64_t scaled = source_size * scale;
    for (int i = 0; i < target_size; ++i) {
        // The target pixel's centre in the whole-multiple picture, in units of 1 / (2 * target):
        // (i + 0.5) * scaled / target - 0.5, kept inside the picture.
        const int64_t denominator = 2 * int64_t{target_size};
        int64_t position = (2 * int64_t{i} + 1) * scaled - target_size;
        position = std::clamp<int64_t>(position, 0, (scaled - 1) * denominator);
        const int64_t pixel = position / denominator;
        const int64_t fraction = position % denominator;
        const int from = static_cast<int>(pixel / scale);
        const int next = static_cast<int>(std::min(pixel + 1, scaled - 1) / scale);
        int64_t weight = (fraction * full_weight + denominator / 2) / denominator;
        if (next == from || weight == 0) {
            plan.from[i] = from;
            plan.weight[i] = 0;
        } else if (weight >= full_weight) {
            plan.from[i] = next;
            plan.weight[i] = 0;
        } else {
            plan.from[i] = from;
            plan.weight[i] = static_cast<uint8_t>(weight);
        }
    }
    return plan;
}

void target_span(const AxisPlan &plan, int first, int last, int *target_first, int *target_last) {
    const int size = static_cast<int>(plan.from.size());
    // The plan only moves forward, and a blended pixel also reads the source pixel after `from`.
    int low = 0;
    int high = size;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (plan.from[middle] + (plan.weight[middle] != 0 ? 1 : 0) < first)
            low = middle + 1;
        else
            high = middle;
    }
    *target_first = low;
    high = size;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (plan.from[middle] < last)
            low = middle + 1;
        else
            high = middle;
    }
    *target_last = low;
}

void scale_area(const SourcePixels &source, const TargetPixels &target, const AxisPlan &columns,
                const AxisPlan &rows, const PixelColours &colours, int x0, int y0, int x1, int y1,
                std::vector<uint32_t> &row_cache) {
    const size_t width = columns.from.size();
    if (width == static_cast<size_t>(source.width) &&
        rows.from.size() == static_cast<size_t>(source.height)) {
        // The picture at its own size: each pixel only changes its format.
        for (int y = y0; y < y1; ++y) {
            convert_row(source.rows[y] + x0, target.row(y) + x0, x1 - x0, colours);
        }
        return;
    }
    if (colours.byte_fields)
        scale_blended(source, target, columns, rows, colours, ByteBlend{}, x0, y0, x1, y1,
                      row_cache);
    else
        scale_blended(source, target, columns, rows, colours, FieldBlend{colours.fields}, x0, y0,
                      x1, y1, row_cache);
}
