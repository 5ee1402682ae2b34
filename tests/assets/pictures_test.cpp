/*
 * Checks each picture for its size, its transparent pixels and the places where screen positions
 * must meet artwork. One table of expected pictures drives both the check of the single pictures
 * and the check of the names in gfx.dat. The later tests load pictures by name and inspect them
 * pixel by pixel, mostly by counting mask pixels in a rectangle. Several turn screen coordinates
 * into picture coordinates first, so their numbers depend on where the picture is drawn.
 */
#include "shell/data/loaders.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {
// Both ends of a size range are allowed, so equal minimum and maximum demand an exact size.
struct ExpectedPicture {
    const char *name;
    int min_w, max_w, min_h, max_h;
    bool masked; // drawn with masked_blit: has transparent pixels
};
const ExpectedPicture pictures[] = {
    {"starfield.tga", 640, 640, 480, 480, false}, {"starfield1.tga", 640, 640, 480, 480, false},
    {"ufo0.tga", 256, 256, 109, 109, true},       {"speaker.tga", 640, 640, 1, 240, false},
    {"head.tga", 1, 205, 1, 180, false},          {"menu.tga", 640, 640, 480, 480, true},
    {"cursor.tga", 8, 64, 8, 64, true},           {"scene.tga", 640, 2048, 480, 2048, false},
    {"console.tga", 640, 640, 100, 130, true},    {"cursor2.tga", 64, 64, 64, 64, true},
};

BitmapHandle gfx(const char *name) {
    return BitmapHandle(load_gfx(name));
}

// Allegro's getpixel gives -1 outside the bitmap, which is not the mask colour: a point off the
// picture counts as drawn.
bool is_mask(BITMAP *bmp, int x, int y) {
    return getpixel(bmp, x, y) == bitmap_mask_color(bmp);
}

// The right and bottom edges are left out, so (0, y, w, y + 1) covers exactly one row.
int count_mask(BITMAP *bmp, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += is_mask(bmp, x, y);
    return count;
}

// The weights add up to 1000, so the result stays within 0 to 255, as the channels do.
int luminance(int colour) {
    return (getr(colour) * 299 + getg(colour) * 587 + getb(colour) * 114) / 1000;
}
} // namespace

TEST(Pictures, EveryPictureLoadsAtItsSizeWithMaskPixelsOnlyWhereDrawnMasked) {
    for (const ExpectedPicture &want : pictures) {
        SCOPED_TRACE(want.name);
        BitmapHandle bmp = gfx(want.name);
        EXPECT_EQ(bitmap_color_depth(bmp.get()), 16);
        EXPECT_GE(bmp->w, want.min_w);
        EXPECT_LE(bmp->w, want.max_w);
        EXPECT_GE(bmp->h, want.min_h);
        EXPECT_LE(bmp->h, want.max_h);
        int transparent = count_mask(bmp.get(), 0, 0, bmp->w, bmp->h);
        if (want.masked) {
            EXPECT_GT(transparent, 0);
            EXPECT_LT(transparent, bmp->w * bmp->h);
        } else {
            EXPECT_EQ(transparent, 0); // a blitted picture would show pink holes
        }
    }
}

TEST(Pictures, DataFileHoldsOneObjectPerPictureNamedByItsFileName) {
    DatafileHandle file(load_datafile("gfx.dat"));
    ASSERT_NE(file, nullptr);
    std::set<std::string> names;
    int count = 0;
    // The object array has no stored length; an entry of type DAT_END closes it.
    for (DATAFILE *d = file.get(); d->type != DAT_END; ++d, ++count)
        names.insert(get_datafile_property(d, DAT_ID('N', 'A', 'M', 'E')));
    std::set<std::string> expected;
    for (const ExpectedPicture &want : pictures)
        expected.insert(want.name);
    // The set alone would hide a name that occurs twice, so the objects are counted as well.
    EXPECT_EQ(count, 10);
    EXPECT_EQ(names, expected);
}

TEST(Pictures, NamesAreFoundWhateverTheirCase) {
    BitmapHandle upper = gfx("STARFIELD.TGA"), mixed = gfx("Cursor2.Tga");
    EXPECT_EQ(upper->w, 640);
    EXPECT_EQ(mixed->w, 64);
}

TEST(Pictures, SaucerVanishesAtTheEndOfTheIntroFlightAndFitsTheGamesTargetRange) {
    BitmapHandle ufo = gfx("ufo0.tga");
    // The intro's shrink factors (single precision) at its last steps.
    auto drawn_width = [&](int s) { return static_cast<int>(ufo->w - 1.3473685f * s); };
    auto drawn_height = [&](int s) { return static_cast<int>(ufo->h - 0.5736842f * s); };
    // The casts cut towards zero. With a width of 256, step 189 leaves about 1.35, drawn as 1, and
    // step 190 leaves 0. The height of 109 runs out one step sooner: about 1.15 at step 188 but
    // 0.57, drawn as 0, at step 189, hence the different step in the next check.
    EXPECT_GT(drawn_width(189), 0);
    EXPECT_GT(drawn_height(188), 0);
    EXPECT_LE(drawn_width(190), 0);
    EXPECT_LE(drawn_height(190), 0);
    EXPECT_GT(640 - 2 * ufo->w, 0);
}

TEST(Pictures, SaucerStillReadsAsASaucerAtATenthOfItsSize) {
    BitmapHandle ufo = gfx("ufo0.tga");
    int w = ufo->w / 10, h = ufo->h / 10;
    BitmapHandle small(create_bitmap(w, h));
    // A plain stretch copies mask pixels like others, so they can still be counted in the small
    // copy. From 256 by 109 it is 25 by 10 pixels, so the widest row needs at least 22 drawn
    // pixels and the top one may have at most 12.
    stretch_blit(ufo.get(), small.get(), 0, 0, ufo->w, ufo->h, 0, 0, w, h);
    // A wide hull under a narrow dome: the widest row spans most of the width, the top row
    // much less; and most of the copy is drawn.
    int widest = 0, widest_row = 0, top_width = -1;
    for (int y = 0; y < h; ++y) {
        int width = w - count_mask(small.get(), 0, y, w, y + 1);
        // Only a wider row replaces the last one, so among equally wide rows the topmost is kept.
        if (width > widest)
            widest = width, widest_row = y;
        // The -1 marks that no drawn row was met yet; empty rows above the dome are skipped.
        if (top_width < 0 && width > 0)
            top_width = width;
    }
    EXPECT_GE(widest, w * 9 / 10);
    EXPECT_LE(top_width, w / 2);
    EXPECT_GT(widest_row, h / 3);
    EXPECT_GT(w * h - count_mask(small.get(), 0, 0, w, h), w * h / 2);
}

TEST(Pictures, PointersHaveTheirHotSpotsDrawn) {
    BitmapHandle arrow = gfx("cursor.tga"), reticle = gfx("cursor2.tga");
    EXPECT_FALSE(is_mask(arrow.get(), 0, 0)); // the arrow's tip
    EXPECT_TRUE(is_mask(arrow.get(), arrow->w - 1, 0));
    EXPECT_FALSE(is_mask(reticle.get(), 32, 32));
    // The reticle is centred on (32, 32): the centroid of its drawn pixels lies there.
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < reticle->h; ++y)
        for (int x = 0; x < reticle->w; ++x)
            if (!is_mask(reticle.get(), x, y))
                sx += x, sy += y, ++n;
    ASSERT_GT(n, 0);
    EXPECT_NEAR(static_cast<double>(sx) / n, 32, 1.0);
    EXPECT_NEAR(static_cast<double>(sy) / n, 32, 1.0);
    EXPECT_TRUE(is_mask(reticle.get(), 0, 0));
}

TEST(Pictures, ConsoleCarriesTheEmittersAndTheEnergySlotAndIsOpenAboveItsOutline) {
    BitmapHandle console = gfx("console.tga");
    // The console stands on the bottom of a 480-row screen, so screen row y is picture row y -
    // top. At a height of 120, `top` is 360 and the emitter at 385 lies in row 25.
    const int top = 480 - console->h;
    EXPECT_TRUE(is_mask(console.get(), 0, 0));
    EXPECT_TRUE(is_mask(console.get(), console->w - 1, 0));
    const int emitters[3][2] = {{320, 385}, {280, 410}, {345, 400}};
    for (const auto &e : emitters) {
        SCOPED_TRACE(e[0]);
        // A row above the picture must fail here, since is_mask would report it as drawn and let
        // the next check pass.
        ASSERT_GE(e[1] - top, 0);
        EXPECT_FALSE(is_mask(console.get(), e[0], e[1] - top));
    }
    // The slot under the energy bar, and the bottom rows, are solid.
    EXPECT_EQ(count_mask(console.get(), 269, 446 - top, 372, 457 - top), 0);
    EXPECT_EQ(count_mask(console.get(), 0, console->h - 10, console->w, console->h), 0);
}

TEST(Pictures, MenuKeepsTheCaptionColumnCalmAndLetsTheGreyShowThrough) {
    BitmapHandle menu = gfx("menu.tga");
    // The right and bottom limits are exclusive: the column is 469 by 161 pixels, and more than a
    // third of them must be transparent.
    const int x0 = 131, y0 = 150, x1 = 600, y1 = 311;
    int area = (x1 - x0) * (y1 - y0);
    int open = count_mask(menu.get(), x0, y0, x1, y1);
    EXPECT_GT(open, area / 3);
    long sum = 0;
    int brightest = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!is_mask(menu.get(), x, y)) {
                int l = luminance(getpixel(menu.get(), x, y));
                sum += l;
                brightest = std::max(brightest, l);
            }
    // The mean covers drawn pixels only; the lower limit of 1 avoids a division by zero when the
    // whole column is open.
    EXPECT_LT(sum / std::max(1, area - open), 40);
    EXPECT_LT(brightest, 90);
    // Outside the column there is artwork, bright in places.
    int bright = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 640; ++x)
            bright += !is_mask(menu.get(), x, y) && luminance(getpixel(menu.get(), x, y)) > 150;
    EXPECT_GT(bright, 2000);
}

TEST(Pictures, HeadMatchesThePresenterInTheStudioButForTheMouth) {
    BitmapHandle speaker = gfx("speaker.tga"), head = gfx("head.tga");
    const int at_x = 435, at_row = 60; // drawn at screen (435, 120) on doubled rows
    // With the head inside the speaker picture, the loop compares real pixels and not getpixel's
    // -1 for points outside.
    ASSERT_LE(at_x + head->w, speaker->w);
    ASSERT_LE(at_row + head->h, speaker->h);
    // The box starts inside out, so the first differing pixel sets all four limits.
    int differ = 0, min_x = head->w, max_x = -1, min_y = head->h, max_y = -1;
    for (int y = 0; y < head->h; ++y) {
        for (int x = 0; x < head->w; ++x) {
            if (getpixel(head.get(), x, y) == getpixel(speaker.get(), at_x + x, at_row + y))
                continue;
            ++differ;
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    }
    // Also catches two equal pictures, whose box would stay inside out and pass the size checks
    // below.
    EXPECT_GT(differ, 40);
    // Only a mouth-sized patch changes.
    EXPECT_LT(max_x - min_x, 60);
    EXPECT_LT(max_y - min_y, 30);
}

TEST(Pictures, TheTwoStarfieldsDifferOnlyInTheirTwinklingStars) {
    BitmapHandle a = gfx("starfield.tga"), b = gfx("starfield1.tga");
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differ += getpixel(a.get(), x, y) != getpixel(b.get(), x, y);
    // More than 1536 and fewer than 61440 of the 307200 pixels may differ.
    EXPECT_GT(differ, 640 * 480 / 200);
    EXPECT_LT(differ, 640 * 480 / 5);
}
