/*
 * Draws the console, background, pointer and status line into a memory bitmap and reads single
 * pixels back. The drawing goes to the global backbuffer, and the pointer follows Allegro's
 * mouse_x and mouse_y, so the fixture sets these before each test. Its pictures start out almost
 * wholly see-through, which lets a small coloured mark show where a picture was placed.
 */
#include "game/game_display.h"

#include "game_test_support.h"

#include <gtest/gtest.h>

namespace {

class GameDisplayTest : public testing::Test {
  protected:
    void SetUp() override {
        clear_to_color(console, bitmap_mask_color(console)); // all see-through
        clear_to_color(pointer, bitmap_mask_color(pointer));
        // The one visible pixel is the centre of the 64x64 picture, so it lands on the mouse
        // position only if the picture is drawn 32 pixels up and left of it.
        putpixel(pointer, 32, 32, red);
        mouse_x = 100;
        mouse_y = 120;
    }
    void TearDown() override {
        destroy_bitmap(console);
        destroy_bitmap(pointer);
    }

    MemoryBackbuffer back_;
    BITMAP *console = create_bitmap(screen_width, 60);
    BITMAP *pointer = create_bitmap(64, 64);
    int light_grey = makecol(222, 222, 222);
    int dark_grey = makecol(64, 64, 64);
    int red = makecol(255, 0, 0);
};

// The fill runs from x 270 to 270 + energy inclusive: energy 50 ends at 320, which is 51 pixels.
// The rest up to the frame's edge at 371 stays dark grey, so at 100 the fill touches the frame.
TEST_F(GameDisplayTest, EnergyBarFillIsEnergyPlusOnePixelsInsideItsFrame) {
    struct Case {
        int32_t energy;
        int last_fill_x;
    };
    for (const Case c : {Case{100, 370}, Case{1, 271}, Case{50, 320}}) {
        SCOPED_TRACE(c.energy);
        clear_to_color(backbuffer, 0);
        draw_console(console, c.energy, light_grey, dark_grey);
        EXPECT_EQ(getpixel(backbuffer, 269, 451), dark_grey);
        EXPECT_EQ(getpixel(backbuffer, 270, 451), light_grey);
        EXPECT_EQ(getpixel(backbuffer, c.last_fill_x, 451), light_grey);
        EXPECT_EQ(getpixel(backbuffer, c.last_fill_x + 1, 451), dark_grey);
        EXPECT_EQ(getpixel(backbuffer, 371, 451), dark_grey);
        EXPECT_EQ(getpixel(backbuffer, 372, 451), 0);
        // One-pixel frame above and below the fill.
        EXPECT_EQ(getpixel(backbuffer, 300, 446), dark_grey);
        EXPECT_EQ(getpixel(backbuffer, 300, 456), dark_grey);
        EXPECT_EQ(getpixel(backbuffer, 300, 445), 0);
        EXPECT_EQ(getpixel(backbuffer, 300, 457), 0);
    }
}

// The console is 60 high, so on a 480-pixel screen its top row is y 420 and the blue square shows
// at y 420 to 429.
TEST_F(GameDisplayTest, ConsoleSitsOnTheBottomEdgeAndPointerMarksTheMouse) {
    const int blue = makecol(0, 0, 255);
    rectfill(console, 0, 0, 9, 9, blue);
    BITMAP *black = create_bitmap(screen_width, screen_height);
    clear_to_color(black, 0);
    FrameBase scene(black);
    draw_background(scene, pointer);
    draw_console(console, 100, light_grey, dark_grey);
    EXPECT_EQ(getpixel(backbuffer, 0, 420), blue);
    EXPECT_EQ(getpixel(backbuffer, 9, 429), blue);
    EXPECT_EQ(getpixel(backbuffer, 10, 420), 0); // see-through elsewhere
    EXPECT_EQ(getpixel(backbuffer, 100, 120), red);
    EXPECT_EQ(getpixel(backbuffer, 99, 119), 0);
    // Near the corner the pointer picture lies partly off the screen.
    mouse_x = 0;
    mouse_y = 0;
    draw_background(scene, pointer);
    draw_console(console, 100, light_grey, dark_grey);
    EXPECT_EQ(getpixel(backbuffer, 0, 0), red);
    // Drawing the background again has to wipe the pointer of the frame before.
    EXPECT_EQ(getpixel(backbuffer, 100, 120), 0);
    destroy_bitmap(black);
}

TEST_F(GameDisplayTest, BackgroundCoversTheWholeFrame) {
    BITMAP *scene = create_bitmap(700, 500);
    clear_to_color(scene, red);
    // A picture shrunk to fit would bring this grey strip into the bottom-right corner; one that
    // is cut off keeps it out.
    rectfill(scene, 640, 0, 699, 499, light_grey); // beyond 640x480: never shown
    {
        FrameBase base(scene);
        draw_background(base, pointer);
    }
    EXPECT_EQ(getpixel(backbuffer, 0, 0), red);
    EXPECT_EQ(getpixel(backbuffer, 639, 479), red);
    destroy_bitmap(scene);
}

TEST_F(GameDisplayTest, StatusLineHasScoreLeftAndCountdownRight) {
    // With the library's 8-pixel font: "Score: 0000000" spans x 0 to 111 from y 10,
    // "Countdown: 60" ends at x 629.
    StatusLine status_line(font, light_grey);
    status_line.draw(0, 60);
    // Looks for a text pixel in the columns from left to right, both included, over the font's
    // eight rows.
    auto grey_in = [&](int left, int right) {
        for (int y = 10; y < 18; ++y) {
            for (int x = left; x <= right; ++x) {
                if (getpixel(backbuffer, x, y) == light_grey)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(grey_in(0, 7));      // "S"
    EXPECT_TRUE(grey_in(104, 111));  // the seventh digit
    EXPECT_FALSE(grey_in(112, 400)); // nothing between
    EXPECT_TRUE(grey_in(622, 629));  // the last digit of the countdown
    EXPECT_FALSE(grey_in(630, 639));
    // Wider numbers widen the texts.
    clear_to_color(backbuffer, 0);
    // Seven digits are a minimum: the eight here make 15 characters, so the text reaches x 119
    // instead of being cut.
    status_line.draw(12345678, 5);
    EXPECT_TRUE(grey_in(112, 119));
}

} // namespace
