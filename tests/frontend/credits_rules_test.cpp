#include "frontend/credits_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fake font heights, different so that a mix-up shows.
constexpr int heading_h = 7;
constexpr int name_h = 11;

TEST(CreditsLayout, FirstFrameDrawsNothingAndSecondTheFirstHeadingAtTheBottomRow) {
    const CreditsLayout first = lay_out_credits(credits_start_top, heading_h, name_h);
    EXPECT_EQ(first.count, 0);
    EXPECT_EQ(first.end_y, 480);

    const CreditsLayout second = lay_out_credits(credits_start_top - 1, heading_h, name_h);
    ASSERT_EQ(second.count, 1);
    EXPECT_EQ(std::string(second.lines[0].text), "Coding & Graphics");
    EXPECT_EQ(second.lines[0].kind, CreditKind::heading);
    EXPECT_EQ(second.lines[0].x, 40);
    EXPECT_EQ(second.lines[0].y, 479);
    EXPECT_EQ(second.end_y, 479 + heading_h);
}

TEST(CreditsLayout, LinesBelowTheBottomRowAreLeftOut) {
    // Heading at 460, name at 467, empty line at 478; the next would start at 489.
    const CreditsLayout frame = lay_out_credits(460, heading_h, name_h);
    ASSERT_EQ(frame.count, 3);
    EXPECT_EQ(frame.lines[2].y, 478);
    EXPECT_EQ(frame.end_y, 489);
}

TEST(CreditsLayout, WholeBlock) {
    const CreditsLayout frame = lay_out_credits(0, heading_h, name_h);
    ASSERT_EQ(frame.count, credit_line_count);
    EXPECT_EQ(frame.end_y, 5 * heading_h + 18 * name_h);

    int headings = 0;
    for (int i = 0; i < frame.count; ++i) {
        const PlacedCredit &line = frame.lines[i];
        const bool heading = line.kind == CreditKind::heading;
        headings += heading ? 1 : 0;
        EXPECT_EQ(line.x, heading ? 40 : 80) << "line " << i;
        EXPECT_NE(line.text[0], '-') << "line " << i;
    }
    EXPECT_EQ(headings, 5);

    // Empty lines are name lines: the one after "Tobin Marrasck" moves the next down by a
    // name's height.
    EXPECT_EQ(std::string(frame.lines[2].text), "");
    EXPECT_EQ(frame.lines[2].kind, CreditKind::name);
    EXPECT_EQ(frame.lines[2].y, heading_h + name_h);
    EXPECT_EQ(frame.lines[3].y, heading_h + 2 * name_h);
    EXPECT_EQ(std::string(frame.lines[4].text), "Voice Talents");
    EXPECT_EQ(frame.lines[4].y, heading_h + 3 * name_h);

    // "-and" shows as "and" at x 40, after four headings and seventeen name lines.
    EXPECT_EQ(std::string(frame.lines[21].text), "and");
    EXPECT_EQ(frame.lines[21].kind, CreditKind::heading);
    EXPECT_EQ(frame.lines[21].y, 4 * heading_h + 17 * name_h);
    EXPECT_EQ(std::string(frame.lines[22].text), "Vintra");
    EXPECT_EQ(frame.lines[22].x, 80);
    EXPECT_EQ(frame.lines[22].y, 5 * heading_h + 17 * name_h);
}

// Runs the roll without a key; returns the number of the frame after which it ends (the first
// frame is 1).
int frames_until_roll_ends(int heading_height, int name_height) {
    int scroll_top = credits_start_top;
    for (int frame = 1; frame < 100000; ++frame) {
        const CreditsLayout laid_out = lay_out_credits(scroll_top, heading_height, name_height);
        --scroll_top;
        if (!credits_roll_goes_on(false, laid_out.end_y))
            return frame;
    }
    return -1;
}

TEST(CreditsRoll, EndsWhenTheBlockIsAHundredPixelsAboveTheScreen) {
    const struct {
        int heading_height;
        int name_height;
    } heights[] = {{heading_h, name_h}, {30, 20}, {1, 1}, {40, 40}};
    for (const auto &h : heights) {
        const int block = 5 * h.heading_height + 18 * h.name_height;
        EXPECT_EQ(frames_until_roll_ends(h.heading_height, h.name_height), 581 + block)
            << "heights " << h.heading_height << ", " << h.name_height;
    }
}

TEST(CreditsRoll, AWaitingKeyEndsItAfterTheFrame) {
    EXPECT_FALSE(credits_roll_goes_on(true, credits_start_top));
    EXPECT_TRUE(credits_roll_goes_on(false, -99));
    EXPECT_FALSE(credits_roll_goes_on(false, -100));
}

} // namespace
