/*
 * Checks the intro's rules as functions of the tick count, so no screen, sound or clock is needed.
 * Ticks choose the phase, the formation's step, the starfield picture and the head's flashes; the
 * step and the picture size give a Formation, from which come each UFO's position and whether
 * anything is drawn. Only the starfield offset carries over from frame to frame, so its test
 * replays the ticks in order. Most cases sit in pairs on either side of a change.
 */
#include "frontend/intro_rules.h"

#include <gtest/gtest.h>

namespace {

// A UFO picture of this size shrinks to nothing at the end of the flight.
constexpr int ufo_w = 256;
constexpr int ufo_h = 109;

TEST(IntroTiming, PhasesAndSounds) {
    EXPECT_FALSE(in_second_phase(499));
    EXPECT_TRUE(in_second_phase(500));
    EXPECT_FALSE(intro_time_up(1859));
    EXPECT_TRUE(intro_time_up(1860));
    EXPECT_FALSE(uhuhuhu_due(false, 140));
    EXPECT_TRUE(uhuhuhu_due(false, 141));
    // With true as the first argument the sound is not due, however late the tick.
    EXPECT_FALSE(uhuhuhu_due(true, 141));
}

// The step is (ticks - 120) / 2 in whole numbers, so it grows on even ticks: 123 gives 1 and 124
// gives 2. From tick 500 it stays at 190, which keeps the size from going below zero.
TEST(IntroFormation, StepFollowsTicks) {
    EXPECT_FALSE(formation_shown(120));
    EXPECT_TRUE(formation_shown(121));
    const struct {
        int ticks;
        int step;
    } cases[] = {{121, 0},   {122, 1},   {123, 1},   {124, 2},
                 {498, 189}, {499, 189}, {500, 190}, {900, 190}};
    for (const auto &c : cases)
        EXPECT_EQ(formation_step(c.ticks), c.step) << "at tick " << c.ticks;
}

struct GeometryCase {
    int step;
    int width; // of the picture
    int height;
    Formation expected;
};

// Per step the centre moves 4 pixels right and the top rises 1.2 pixels, cut to whole pixels: step
// 1 gives 478.8, hence 478. The size shrinks by 1/190 of the full picture.
TEST(IntroFormation, GeometryPerStep) {
    const GeometryCase cases[] = {
        {0, ufo_w, ufo_h, {480, -300, 256, 109}},
        {1, ufo_w, ufo_h, {478, -296, 254, 108}},
        {189, ufo_w, ufo_h, {253, 456, 1, 0}},
        {190, ufo_w, ufo_h, {252, 460, 0, 0}},
        // The single-precision shrink factors, multiplied in double precision, land just past
        // a whole number where the exact fractions would hit it.
        {95, ufo_w, ufo_h, {366, 80, 127, 54}},
        {190, 257, 110, {252, 460, 0, 0}},
    };
    for (const GeometryCase &c : cases) {
        const Formation f = formation_at(c.step, c.width, c.height);
        EXPECT_EQ(f.top, c.expected.top) << "step " << c.step;
        EXPECT_EQ(f.centre_x, c.expected.centre_x) << "step " << c.step;
        EXPECT_EQ(f.ufo_width, c.expected.ufo_width) << "step " << c.step;
        EXPECT_EQ(f.ufo_height, c.expected.ufo_height) << "step " << c.step;
    }
}

// UFOs stand their width plus 10 apart, and a row starts half that spacing left of the centre per
// UFO in it. Row 2 at the start: -300 - 2 * 266 / 2 = -566, then -566 + 266 = -300.
TEST(IntroFormation, UfosOfTheTriangle) {
    struct Place {
        int row;
        int column;
        int x;
        int y;
    };
    const Formation start = formation_at(0, ufo_w, ufo_h);
    EXPECT_TRUE(formation_visible(start));
    const Place at_start[] = {
        {1, 0, -433, 480}, {2, 0, -566, 589}, {2, 1, -300, 589},
        {3, 0, -699, 698}, {3, 1, -433, 698}, {3, 2, -167, 698},
    };
    for (const Place &p : at_start) {
        const ScreenPoint at = formation_ufo_position(start, p.row, p.column);
        EXPECT_EQ(at.x, p.x) << "row " << p.row << " column " << p.column;
        EXPECT_EQ(at.y, p.y) << "row " << p.row << " column " << p.column;
    }

    // Near the end the UFOs are one pixel wide and have no height: nothing is drawn.
    const Formation late = formation_at(189, ufo_w, ufo_h);
    EXPECT_FALSE(formation_visible(late));
    // The spacing is now 11 and halves are cut: row 1 starts at 456 - 5 = 451, row 3 at 456 - 16 =
    // 440. With height 0 all rows share one y.
    const Place at_189[] = {{1, 0, 451, 253}, {3, 0, 440, 253}, {3, 2, 462, 253}};
    for (const Place &p : at_189) {
        const ScreenPoint at = formation_ufo_position(late, p.row, p.column);
        EXPECT_EQ(at.x, p.x) << "row " << p.row << " column " << p.column;
        EXPECT_EQ(at.y, p.y) << "row " << p.row << " column " << p.column;
    }
    EXPECT_FALSE(formation_visible(formation_at(190, ufo_w, ufo_h)));
    // Step 188 is the last with a whole pixel of height: 109 * 2 / 190 is 1.1.
    EXPECT_TRUE(formation_visible(formation_at(188, ufo_w, ufo_h)));
}

TEST(IntroStarfield, PicturesAlternateSixteenAndFourteenTicks) {
    const struct {
        int ticks;
        int index;
    } cases[] = {{0, 1}, {15, 1}, {16, 0}, {29, 0}, {30, 1}, {45, 1}, {46, 0}, {499, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(next_starfield_index(c.ticks), c.index) << "at tick " << c.ticks;

    int starfield1_ticks = 0;
    // Tick 300 starts a 30-tick cycle, so the loop covers exactly one.
    for (int t = 300; t < 330; ++t)
        starfield1_ticks += next_starfield_index(t);
    EXPECT_EQ(starfield1_ticks, 16);
}

TEST(IntroStarfield, OffsetIsThreeRowsFromTheFrameAfterTheFormationAppears) {
    // One frame per tick through the first phase; each frame draws with the offset that the
    // frames before it left.
    int offset = 0;
    for (int t = 0; t <= first_phase_last_tick; ++t) {
        const int expected = t <= 121 ? 0 : 3;
        // Stops at the first wrong frame, because each offset is built from the one before.
        ASSERT_EQ(offset, expected) << "frame at tick " << t;
        offset = next_background_offset(offset, formation_shown(t));
    }
}

// The head shows while ticks % 30 is 21 to 29: 530 leaves 20 and is dark, 531 leaves 21.
TEST(IntroHead, FlashesNineTicksOfThirty) {
    const struct {
        int ticks;
        bool shown;
    } cases[] = {{510, false}, {530, false},  {531, true},  {539, true},
                 {540, false}, {1850, false}, {1851, true}, {1859, true}};
    for (const auto &c : cases)
        EXPECT_EQ(head_shown(c.ticks), c.shown) << "at tick " << c.ticks;

    int shown_ticks = 0;
    for (int t = 600; t < 630; ++t)
        shown_ticks += head_shown(t) ? 1 : 0;
    EXPECT_EQ(shown_ticks, 9);
}

} // namespace
