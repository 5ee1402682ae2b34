#include "shell/picture/fit.h"
#include "shell/picture/scale.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

struct FitCase {
    int width, height;
    PictureArea expected;
};

TEST(PictureFit, LargestCentredFourByThree) {
    const FitCase cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1024, 768, {0, 0, 1024, 768}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {3840, 2160, {480, 0, 2880, 2160}},
        {1280, 1024, {0, 32, 1280, 960}}, // taller than 4:3: black above and below
        {600, 450, {0, 0, 600, 450}},     // smaller than the picture
        {641, 480, {0, 0, 640, 480}},     // an odd pixel left over
        {0, 0, {0, 0, 1, 1}},             // never empty
    };
    for (const FitCase &c : cases) {
        const PictureArea area = fit_picture(c.width, c.height);
        EXPECT_EQ(area.x, c.expected.x) << c.width << "x" << c.height;
        EXPECT_EQ(area.y, c.expected.y) << c.width << "x" << c.height;
        EXPECT_EQ(area.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(area.height, c.expected.height) << c.width << "x" << c.height;
    }
}

TEST(PictureFit, WindowOpensAtTheLargestWholeMultipleThatFits) {
    EXPECT_EQ(window_scale(1024, 740), 1);
    EXPECT_EQ(window_scale(1920, 1050), 2);
    EXPECT_EQ(window_scale(3840, 2130), 4);
    EXPECT_EQ(window_scale(1280, 959), 1); // the height decides
    EXPECT_EQ(window_scale(600, 400), 1);  // never below 1
}

TEST(PictureFit, PointerMapsBackIntoThePictureClampedAtItsEdges) {
    const PictureArea area = fit_picture(1920, 1080); // 240, 0, 1440 x 1080: 2.25 times
    int x = -1;
    int y = -1;
    window_to_picture(area, 240, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    window_to_picture(area, 240 + 1439, 1079, &x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    window_to_picture(area, 960, 540, &x, &y); // the centre
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    window_to_picture(area, 10, 2000, &x, &y); // on the black, and below the window
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 479);
    window_to_picture(area, 1900, -5, &x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(on_picture(area, 240, 0));
    EXPECT_FALSE(on_picture(area, 239, 0));
    EXPECT_FALSE(on_picture(area, 1680, 500));
}

// On a scaled output the picture is fitted to the window's real pixels, and the pointer comes in
// the window's points: a point lands on the picture's pixel that shows under it.
TEST(PictureFit, OnAScaledOutputThePointerLandsOnThePixelUnderIt) {
    struct ScaledCase {
        int pixel_width, pixel_height, point_width, point_height;
        PictureArea expected;
    };
    const ScaledCase cases[] = {
        {1920, 1080, 960, 540, {120, 0, 720, 540}},     // scale 2
        {2880, 1620, 1920, 1080, {240, 0, 1440, 1080}}, // scale 1.5
        {1920, 1080, 1920, 1080, {240, 0, 1440, 1080}}, // a point is a pixel
        {1282, 962, 641, 481, {0, 0, 641, 480}},        // an odd point left over
    };
    for (const ScaledCase &c : cases) {
        const PictureArea drawn = fit_picture(c.pixel_width, c.pixel_height);
        const PictureArea area =
            area_in_points(drawn, c.pixel_width, c.pixel_height, c.point_width, c.point_height);
        EXPECT_EQ(area.x, c.expected.x) << c.point_width;
        EXPECT_EQ(area.y, c.expected.y) << c.point_width;
        EXPECT_EQ(area.width, c.expected.width) << c.point_width;
        EXPECT_EQ(area.height, c.expected.height) << c.point_width;
    }
    // Scale 2: the centre point, and the corners' points, as their real pixels map.
    const PictureArea area = area_in_points(fit_picture(1920, 1080), 1920, 1080, 960, 540);
    int x = -1;
    int y = -1;
    window_to_picture(area, 480, 270, &x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    window_to_picture(area, 120, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    window_to_picture(area, 839, 539, &x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    EXPECT_FALSE(on_picture(area, 119, 270));
    EXPECT_FALSE(on_picture(area, 840, 270));
}

TEST(PictureScale, WholeMultiplesCopyEveryPixelIntoASolidBlock) {
    for (const int scale : {1, 2, 3}) {
        const AxisPlan plan = plan_axis(640, 640 * scale);
        for (int i = 0; i < 640 * scale; ++i) {
            ASSERT_EQ(plan.from[i], i / scale) << scale << " " << i;
            ASSERT_EQ(plan.weight[i], 0) << scale << " " << i;
        }
    }
}

TEST(PictureScale, BetweenMultiplesOnlyTheSeamsAreBlended) {
    // 2.25 times: every source pixel keeps a solid block of at least one plain pixel; at most
    // two blended pixels join two blocks.
    const AxisPlan plan = plan_axis(640, 1440);
    std::vector<int> plain(640, 0);
    int blended = 0;
    int blended_in_a_row = 0;
    for (int i = 0; i < 1440; ++i) {
        if (i > 0) {
            EXPECT_GE(plan.from[i], plan.from[i - 1]);
            EXPECT_LE(plan.from[i] - plan.from[i - 1], 1);
        }
        if (plan.weight[i] != 0) {
            ++blended;
            EXPECT_LE(++blended_in_a_row, 2) << i;
            EXPECT_LT(plan.from[i] + 1, 640);
        } else {
            blended_in_a_row = 0;
            ++plain[plan.from[i]];
        }
    }
    for (int source = 0; source < 640; ++source)
        EXPECT_GE(plain[source], 1) << source;
    EXPECT_EQ(plan.from.front(), 0);
    EXPECT_EQ(plan.from.back(), 639);
    EXPECT_GT(blended, 100);
    EXPECT_LE(blended, 2 * 639); // one seam between each two source pixels
    // Smaller than the picture: every target pixel still reads inside it.
    const AxisPlan smaller = plan_axis(480, 450);
    for (int i = 0; i < 450; ++i)
        EXPECT_LT(smaller.from[i] + (smaller.weight[i] != 0 ? 1 : 0), 480);
}

TEST(PictureScale, TargetSpanCoversEveryPixelThatReadsTheSources) {
    const AxisPlan plan = plan_axis(640, 1440);
    for (const auto &[first, last] : {std::array<int, 2>{0, 64}, {64, 128}, {600, 640}, {7, 8}}) {
        int begin = 0;
        int end = 0;
        target_span(plan, first, last, &begin, &end);
        for (int i = 0; i < 1440; ++i) {
            const bool reads =
                plan.from[i] < last && plan.from[i] + (plan.weight[i] != 0 ? 1 : 0) >= first;
            EXPECT_EQ(reads, i >= begin && i < end) << first << "-" << last << " at " << i;
        }
    }
}

TEST(PictureScale, BlendIsByteWise) {
    EXPECT_EQ(blend_pixels(0x00000000u, 0x00ffffffu, 0), 0x00000000u);
    EXPECT_EQ(blend_pixels(0x00102030u, 0x00ffffffu, 256), 0x00ffffffu);
    EXPECT_EQ(blend_pixels(0x00000000u, 0x00ff80ffu, 128), 0x007f407fu);
    EXPECT_EQ(blend_pixels(0xff000000u, 0x00000000u, 128), 0x7f000000u);
}

TEST(PictureScale, ScaledAreaHoldsEachSourcePixelAndBlendsAtTheSeams) {
    // A 4x2 picture of four colours (their colours in the low table), scaled to 9x4 (2.25x2).
    const uint16_t row0[4] = {0, 1, 2, 3};
    const uint16_t row1[4] = {3, 2, 1, 0};
    const uint16_t *rows[2] = {row0, row1};
    PixelColours colours = {};
    colours.low[1] = 0x0000ffu;
    colours.low[2] = 0x00ff00u;
    colours.low[3] = 0xff0000u;
    const auto colour = [&](uint16_t pixel) { return colours.of(pixel); };
    const AxisPlan columns = plan_axis(4, 9);
    const AxisPlan row_plan = plan_axis(2, 4);
    std::vector<uint32_t> out(9 * 4, 0xdeadbeefu);
    std::vector<uint32_t> cache;
    scale_area({rows, 4, 2}, {out.data(), 9 * 4}, columns, row_plan, colours, 0, 0, 9, 4, cache);
    // Rows: a whole multiple (2), so rows 0-1 come from source row 0 and 2-3 from row 1.
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(out[x], out[9 + x]);
        EXPECT_EQ(out[18 + x], out[27 + x]);
        const uint32_t expected0 =
            columns.weight[x] == 0
                ? colour(row0[columns.from[x]])
                : blend_pixels(colour(row0[columns.from[x]]), colour(row0[columns.from[x] + 1]),
                               columns.weight[x]);
        EXPECT_EQ(out[x], expected0) << x;
    }
    EXPECT_EQ(out[0], colour(0));
    EXPECT_EQ(out[8], colour(3));
    EXPECT_EQ(out[27], colour(3));
    // Only a part: pixels outside it stay as they were.
    std::vector<uint32_t> part(9 * 4, 0xdeadbeefu);
    scale_area({rows, 4, 2}, {part.data(), 9 * 4}, columns, row_plan, colours, 2, 1, 5, 3, cache);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(part[y * 9 + x], inside ? out[y * 9 + x] : 0xdeadbeefu) << x << "," << y;
        }
    }
}

// A 30-bit screen's window pixel has ten bits a colour: seams blend each field on its own,
// with nothing carried into a neighbour's bits.
TEST(PictureScale, TenBitFieldsBlendFieldByField) {
    PixelColours colours = {};
    colours.fields[0] = 0x3ff00000u;
    colours.fields[1] = 0x000ffc00u;
    colours.fields[2] = 0x000003ffu;
    colours.low[1] = 0x3ff00000u; // full red
    colours.low[2] = 0x000003ffu; // full blue
    note_layout(colours);
    EXPECT_FALSE(colours.byte_fields);
    const uint16_t row[2] = {1, 2};
    const uint16_t *rows[1] = {row};
    // 2 to 7 columns: several seams of different weights.
    const AxisPlan columns = plan_axis(2, 7);
    const AxisPlan row_plan = plan_axis(1, 1);
    std::vector<uint32_t> out(7);
    std::vector<uint32_t> cache;
    scale_area({rows, 2, 1}, {out.data(), 7 * 4}, columns, row_plan, colours, 0, 0, 7, 1, cache);
    int seams = 0;
    for (int x = 0; x < 7; ++x) {
        // Source column 0 is all red, column 1 all blue.
        const int from = columns.from[x];
        const double weight = columns.weight[x] / 256.0;
        const double towards_blue = from == 0 ? weight : 1.0;
        const int red = static_cast<int>(out[x] >> 20 & 0x3ff);
        const int green = static_cast<int>(out[x] >> 10 & 0x3ff);
        const int blue = static_cast<int>(out[x] & 0x3ff);
        EXPECT_NEAR(red, 1023 * (1 - towards_blue), 1.5) << x;
        EXPECT_EQ(green, 0) << x;
        EXPECT_NEAR(blue, 1023 * towards_blue, 1.5) << x;
        EXPECT_EQ(out[x] >> 30, 0u) << x;
        seams += columns.weight[x] != 0;
    }
    EXPECT_GT(seams, 0);
}

// Tables as the window makes them: each 5- or 6-bit field widened to 8 by repeating its top
// bits, red at bit `red_shift`, blue at `blue_shift`, into 0x00RRGGBB.
PixelColours colours_565(int red_shift, int blue_shift) {
    const auto widen = [](uint32_t value, int bits) {
        return (value << (8 - bits)) | (value >> (2 * bits - 8));
    };
    const auto pixel = [&](uint32_t p) {
        return widen((p >> red_shift) & 0x1f, 5) << 16 | widen((p >> 5) & 0x3f, 6) << 8 |
               widen((p >> blue_shift) & 0x1f, 5);
    };
    PixelColours colours;
    for (uint32_t byte = 0; byte < 256; ++byte) {
        colours.low[byte] = pixel(byte);
        colours.high[byte] = pixel(byte << 8);
    }
    return colours;
}

TEST(PictureScale, AtItsOwnSizeEveryPixelIsConvertedAsTheTablesSay) {
    using Layout = PixelColours::Layout;
    // The two common layouts take the fast path; a table changed in one entry does not.
    PixelColours odd = colours_565(11, 0);
    odd.high[0x80] ^= 1;
    const struct {
        PixelColours colours;
        Layout layout;
    } cases[] = {
        {colours_565(11, 0), Layout::red_high_565},
        {colours_565(0, 11), Layout::red_low_565},
        {odd, Layout::tables},
    };
    // Every 16-bit value, in rows of an odd width; written from an odd column on.
    constexpr int width = 257;
    constexpr int height = 256;
    std::vector<uint16_t> pixels(width * height);
    std::vector<const uint16_t *> rows(height);
    for (int i = 0; i < width * height; ++i)
        pixels[i] = static_cast<uint16_t>(i * 40503u);
    for (int y = 0; y < height; ++y)
        rows[y] = &pixels[y * width];
    const AxisPlan columns = plan_axis(width, width);
    const AxisPlan row_plan = plan_axis(height, height);
    for (auto &c : cases) {
        PixelColours colours = c.colours;
        note_layout(colours);
        EXPECT_EQ(colours.layout, c.layout);
        std::vector<uint32_t> out(width * height, 0xdeadbeefu);
        std::vector<uint32_t> cache;
        scale_area({rows.data(), width, height}, {out.data(), width * 4}, columns, row_plan,
                   colours, 3, 0, width, height, cache);
        for (int i = 0; i < width * height; ++i) {
            const uint32_t expected = i % width < 3 ? 0xdeadbeefu : colours.of(pixels[i]);
            ASSERT_EQ(out[i], expected) << i;
        }
    }
}

} // namespace
