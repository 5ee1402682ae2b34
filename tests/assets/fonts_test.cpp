/*
 * Checks the fonts in zombie.fnt and ocr.fnt against the screen space and the colours they are
 * used with. Sizes come from Allegro's text measurements; colours come from drawing a text on a
 * blank canvas and reading the pixels back. The tests that look at colours set the game's palette
 * before they load and draw the fonts.
 */
#include "shell/data/loaders.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

namespace {
const char *const captions[4] = {"Zodi Vod Odido", "Watch Intro", "Credits", "Exit"};

// The font stays part of the loaded datafile, so the handle must outlive the returned pointer.
FONT *font_at(const DatafileHandle &file, int entry) {
    return static_cast<FONT *>(file.get()[entry].dat);
}

std::string name_of(const DatafileHandle &file, int entry) {
    return get_datafile_property(&file.get()[entry], DAT_ID('N', 'A', 'M', 'E'));
}

// The palette that start-up takes from pal.bmp.
void set_game_palette() {
    PALETTE palette;
    // Loading the picture fills `palette` as a side effect; the bitmap itself only serves to show
    // that the load worked.
    BitmapHandle swatch(load_bitmap("pal.bmp", palette));
    ASSERT_NE(swatch, nullptr);
    set_palette(palette);
}

struct Ink {
    int pixels = 0;
    double mean_level = 0; // average of red, green and blue over the drawn pixels
    int other_colours = 0; // drawn pixels not of `expected`
};

// Draws the text and measures its pixels. A `colour` of -1 makes Allegro use a colour font's own
// colours, and a negative `expected` turns off the count of other colours.
Ink draw(FONT *f, const char *text, int colour, int expected = -1) {
    BitmapHandle canvas(create_bitmap(640, 60));
    clear_to_color(canvas.get(), 0);
    // The background of -1 leaves the canvas untouched around the letters, so a pixel that is
    // still 0 counts as not drawn.
    textout_ex(canvas.get(), f, text, 0, 0, colour, -1);
    Ink ink;
    long sum = 0;
    for (int y = 0; y < canvas->h; ++y) {
        for (int x = 0; x < canvas->w; ++x) {
            int c = getpixel(canvas.get(), x, y);
            if (c == 0)
                continue;
            ++ink.pixels;
            sum += getr(c) + getg(c) + getb(c);
            ink.other_colours += expected >= 0 && c != expected;
        }
    }
    // The sum holds three channels per pixel: two pixels adding up to 900 give 900 / 6 = 150.
    // Without any drawn pixel the mean is 0 instead of a division by zero.
    ink.mean_level = ink.pixels ? sum / (3.0 * ink.pixels) : 0;
    return ink;
}
} // namespace

TEST(Fonts, ZombieFontsSitAtTheirEntriesAndFitTheMenuRows) {
    DatafileHandle file(load_font_file("zombie.fnt", 2));
    EXPECT_EQ(name_of(file, 0), "font_main");
    EXPECT_EQ(name_of(file, 1), "font_alt");
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        FONT *f = font_at(file, entry);
        EXPECT_TRUE(is_color_font(f));
        EXPECT_GE(text_height(f), 24);
        EXPECT_LE(text_height(f), 38); // the captions' rows are 38 pixels apart
        for (const char *caption : captions) {
            // Captions are taken as centred on x 320: one 300 pixels wide runs from 170 to 470,
            // within 131 to 599.
            int half = text_length(f, caption) / 2;
            EXPECT_GE(320 - half, 131) << caption;
            EXPECT_LE(320 + half, 599) << caption;
        }
        for (int c = ' '; c <= '~'; ++c) {
            char text[2] = {static_cast<char>(c), 0};
            EXPECT_GT(text_length(f, text), 0) << "character " << c;
        }
    }
}

TEST(Fonts, MainFontIsTheBrighterOneInItsOwnColours) {
    set_game_palette();
    DatafileHandle file(load_font_file("zombie.fnt", 2));
    Ink main_ink = draw(font_at(file, 0), "Zodi Vod Odido", -1);
    Ink alt_ink = draw(font_at(file, 1), "Zodi Vod Odido", -1);
    ASSERT_GT(main_ink.pixels, 500);
    ASSERT_GT(alt_ink.pixels, 500);
    EXPECT_GT(main_ink.mean_level, 100);
    EXPECT_GT(alt_ink.mean_level, 80);
    // Highlighting must show: the main font's letters are brighter or bolder.
    EXPECT_GT(main_ink.mean_level * main_ink.pixels, 1.15 * alt_ink.mean_level * alt_ink.pixels);
}

TEST(Fonts, GivenAColourEveryFontDrawsInThatColourAlone) {
    set_game_palette();
    DatafileHandle zombie(load_font_file("zombie.fnt", 2));
    DatafileHandle ocr(load_font_file("ocr.fnt", 1));
    const int grey = makecol(222, 222, 222);
    for (FONT *f : {font_at(zombie, 0), font_at(zombie, 1), font_at(ocr, 0)}) {
        Ink ink = draw(f, "Final Score 12345", grey, grey);
        EXPECT_GT(ink.pixels, 100);
        EXPECT_EQ(ink.other_colours, 0);
    }
}

TEST(Fonts, HudFontFitsTheStatusLineSideBySide) {
    DatafileHandle file(load_font_file("ocr.fnt", 1));
    EXPECT_EQ(name_of(file, 0), "font_hud");
    FONT *hud = font_at(file, 0);
    EXPECT_GE(text_height(hud), 10);
    EXPECT_LE(text_height(hud), 30);
    // "Score: %07i" from x 0, "Countdown: %02i" ending at x 630, with a clear gap between.
    int score = text_length(hud, "Score: 0000000");
    int countdown = text_length(hud, "Countdown: 60");
    // Widths of 200 and 180, for example, would compare 220 with 450.
    EXPECT_LT(score + 20, 630 - countdown);
    EXPECT_LT(text_length(hud, "16 hit Combo!"), 600);
    for (int c = ' '; c <= '~'; ++c) {
        char text[2] = {static_cast<char>(c), 0};
        EXPECT_GT(text_length(hud, text), 0) << "character " << c;
    }
}
