/*
 * Checks the game's clock rules: the seconds left, when play stops, and when the closing warning
 * sounds. The warning tests step through the ticks as the game would and read the fake sound log.
 * The channel variable is the only memory between frames: while it is -1 the warning may still be
 * started.
 */
#include "game/countdown.h"

#include "fake_sound.h"
#include "shell/data/loaders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fake_sound::Op;

// The value is (6000 - now) / 100 in whole numbers. Tick 1 already shows 59, and 6099 still gives
// 0 because -99 / 100 is cut toward zero.
TEST(Countdown, WholeSecondsLeftTruncatedTowardZero) {
    struct Case {
        int32_t now, seconds;
    };
    const Case cases[] = {{0, 60},    {1, 59},   {100, 59}, {101, 58}, {4800, 12}, {4801, 11},
                          {4900, 11}, {5999, 0}, {6000, 0}, {6099, 0}, {6100, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(countdown_at(c.now), c.seconds);
    }
}

TEST(GameGoesOn, UntilSixThousandTicksOrAKey) {
    struct Case {
        bool key;
        int32_t now;
        bool goes_on;
    };
    const Case cases[] = {{false, 0, true},     {false, 5999, true}, {false, 6000, false},
                          {false, 6100, false}, {true, 0, false},    {true, 5999, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.now);
        EXPECT_EQ(game_goes_on(c.key, c.now), c.goes_on);
    }
}

class WarningTest : public testing::Test {
  protected:
    // Runs after the sample member is loaded, so the log begins empty for the frames.
    void SetUp() override { fake_sound::reset(); }

    // Runs the frames from `first` to 6000 ticks, one tick apart; returns the ticks at which
    // the warning was started.
    std::vector<int32_t> run_frames(int32_t first) {
        std::vector<int32_t> starts;
        for (int32_t now = first; now <= 6000; ++now) {
            // Failed starts are logged as well, so comparing the counts finds every attempt, not
            // just those that got a channel.
            const size_t before = fake_sound::calls_of(Op::play_sound).size();
            start_warning_if_due(countdown_at(now), warning_channel, warning.get());
            if (fake_sound::calls_of(Op::play_sound).size() != before)
                starts.push_back(now);
        }
        return starts;
    }

    SampleHandle warning{load_sample("10secs.mp2")};
    int warning_channel = -1;
};

// Tick 4801 is the first with 11 seconds left: 1199 / 100 is 11, while 4800 still gives 12.
TEST_F(WarningTest, PlaysOnceFromElevenSecondsLeft) {
    EXPECT_EQ(run_frames(0), std::vector<int32_t>{4801});
    EXPECT_NE(warning_channel, -1);
    EXPECT_EQ(fake_sound::calls_of(Op::play_sound)[0].name, "10secs.mp2");
}

TEST_F(WarningTest, AFailedStartIsTriedAgainNextFrame) {
    fake_sound::fail_next_plays(2);
    // Two refusals leave the channel at -1, so the third attempt is the one that holds.
    EXPECT_EQ(run_frames(4700), (std::vector<int32_t>{4801, 4802, 4803}));
    EXPECT_NE(warning_channel, -1);
}

TEST(WarningDue, OnlyWithElevenSecondsOrLessAndNoChannel) {
    EXPECT_FALSE(warning_due(12, -1));
    EXPECT_TRUE(warning_due(11, -1));
    EXPECT_TRUE(warning_due(-1, -1));
    // Channel 0 is a real channel; only -1 means that none is held.
    EXPECT_FALSE(warning_due(11, 0));
    EXPECT_FALSE(warning_due(3, 17));
}

} // namespace
