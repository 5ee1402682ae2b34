/*
 * Checks firing from the pure rules up to whole frames. The mouse buttons and the energy give a
 * state; the state decides the energy after the frame, whether a bolt is drawn and which of two
 * loops plays. The fixture sets the mouse globals, runs fire_control on a cleared back buffer and
 * then looks at the pixels, the Firing fields and the fake sound log. Firing carries the energy,
 * the beam point and both channels from one frame to the next.
 */
#include "game/firing.h"

#include "fake_sound.h"
#include "game_test_support.h"
#include "shell/data/loaders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fake_sound::Op;

// Any nonzero button mask counts as a press. A shot costs 5 and needs more than that, so 6 fires
// and 5 is empty; without a button the state is idle even at low energy.
TEST(FireState, AnyButtonFiresWhileEnergyIsAboveFive) {
    struct Case {
        int buttons;
        int32_t energy;
        FireState state;
    };
    const Case cases[] = {
        {0, 100, FireState::idle},  {0, 3, FireState::idle},    {1, 100, FireState::firing},
        {2, 50, FireState::firing}, {4, 50, FireState::firing}, {1, 6, FireState::firing},
        {1, 5, FireState::empty},   {3, 1, FireState::empty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons << " " << c.energy);
        EXPECT_EQ(fire_state(c.buttons, c.energy), c.state);
    }
}

// The empty state neither spends nor regains, so holding the button at 5 keeps it there until the
// release.
TEST(EnergyAfter, SpendsFiveRegainsOneUpToFull) {
    struct Case {
        FireState state;
        int32_t before, after;
    };
    const Case cases[] = {
        {FireState::firing, 100, 95}, {FireState::firing, 6, 1},  {FireState::empty, 5, 5},
        {FireState::idle, 5, 6},      {FireState::idle, 99, 100}, {FireState::idle, 100, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(energy_after(c.state, c.before), c.after);
    }
}

class FireControlTest : public testing::Test {
  protected:
    void SetUp() override {
        fake_sound::reset();
        mouse_b = 0;
        mouse_x = 300;
        mouse_y = 200;
    }
    // mouse_b is a global, so a button left down would reach the tests that follow.
    void TearDown() override { mouse_b = 0; }

    // Runs one frame and says whether anything was drawn.
    bool frame() {
        // Cleared first, so that any pixel found afterwards was drawn by this one frame.
        clear_to_color(backbuffer, 0);
        fire_control(firing, sounds);
        for (int y = 0; y < backbuffer->h; ++y) {
            for (int x = 0; x < backbuffer->w; ++x) {
                if (getpixel(backbuffer, x, y) != 0)
                    return true;
            }
        }
        return false;
    }

    MemoryBackbuffer screen_;
    SampleHandle beam_loop{load_loop_sample("bzzt.mp2")};
    SampleHandle empty_loop{load_loop_sample("noenergy.mp2")};
    // Holds plain pointers into the two handles, so it must be declared after them: members are
    // initialised in order and destroyed in reverse.
    FiringSounds sounds{beam_loop.get(), empty_loop.get()};
    Firing firing;
};

// Nineteen shots take 95 of the 100, leaving 5, which is too little for a twentieth.
TEST_F(FireControlTest, HeldFromFullFiresNineteenFramesThenPlaysTheEmptyLoop) {
    fake_sound::reset();
    mouse_b = 1;
    for (int shot = 1; shot <= 19; ++shot) {
        SCOPED_TRACE(shot);
        EXPECT_TRUE(frame());
        EXPECT_EQ(firing.energy, 100 - 5 * shot);
        EXPECT_EQ(firing.beam_x, 300);
        EXPECT_EQ(firing.beam_y, 200);
    }
    const std::vector<fake_sound::Call> plays = fake_sound::calls_of(Op::play_sound);
    // One start in nineteen frames: a loop that already has its channel is left playing.
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].name, "bzzt.mp2");
    // Kept because the swap below sets firing.beam_channel to -1, and the stop must name the old
    // channel.
    const int beam_channel = plays[0].value;
    EXPECT_EQ(firing.beam_channel, beam_channel);

    // Empty: no bolt, no energy back, the beam point kept, the loops swapped.
    fake_sound::reset();
    // The pointer moves away so that a beam point still at 300 proves that empty frames do not
    // follow it.
    mouse_x = 10;
    for (int frame_count = 0; frame_count < 3; ++frame_count) {
        EXPECT_FALSE(frame());
        EXPECT_EQ(firing.energy, 5);
        EXPECT_EQ(firing.beam_x, 300);
    }
    const std::vector<fake_sound::Call> &swap = fake_sound::calls();
    // Three empty frames make just two calls, the stop before the start; the later two frames
    // change nothing.
    ASSERT_EQ(swap.size(), 2u);
    EXPECT_EQ(swap[0].op, Op::stop_sound);
    EXPECT_EQ(swap[0].value, beam_channel);
    EXPECT_EQ(swap[1].op, Op::play_sound);
    EXPECT_EQ(swap[1].name, "noenergy.mp2");
    EXPECT_EQ(firing.beam_channel, -1);
    EXPECT_EQ(firing.empty_channel, swap[1].value);

    // Released: the no-energy loop stops, the beam point clears, energy comes back.
    fake_sound::reset();
    const int empty_channel = firing.empty_channel;
    mouse_b = 0;
    EXPECT_FALSE(frame());
    EXPECT_EQ(firing.energy, 6);
    EXPECT_EQ(firing.beam_x, -1);
    EXPECT_EQ(firing.beam_y, -1);
    EXPECT_EQ(firing.empty_channel, -1);
    ASSERT_EQ(fake_sound::calls().size(), 1u);
    EXPECT_EQ(fake_sound::calls()[0].op, Op::stop_sound);
    EXPECT_EQ(fake_sound::calls()[0].value, empty_channel);
    // Idle frames stop nothing more and refill to 100 at most.
    for (int frame_count = 0; frame_count < 100; ++frame_count)
        frame();
    // 94 idle frames bring 6 up to 100; the remaining six show that it goes no higher.
    EXPECT_EQ(firing.energy, 100);
    EXPECT_EQ(fake_sound::calls().size(), 1u);
}

TEST_F(FireControlTest, PressAtSixFiresOnceAndAtFiveNotAtAll) {
    struct Case {
        int32_t energy;
        bool fires;
        int32_t after;
    };
    for (const Case c : {Case{6, true, 1}, Case{5, false, 5}}) {
        SCOPED_TRACE(c.energy);
        // A new state for each case: no channel held and no beam point left over.
        firing = Firing{};
        firing.energy = c.energy;
        mouse_b = 2; // the right button fires like the left
        EXPECT_EQ(frame(), c.fires);
        EXPECT_EQ(firing.energy, c.after);
        EXPECT_EQ(firing.beam_x, c.fires ? 300 : -1);
        // Exactly one loop gets a channel, the beam's when the shot fires and the empty one when
        // it does not.
        EXPECT_EQ(firing.beam_channel != -1, c.fires);
        EXPECT_EQ(firing.empty_channel != -1, !c.fires);
        // The next frame with the button still held is empty either way.
        EXPECT_FALSE(frame());
    }
}

// A refused start leaves the channel at -1, and the next firing frame takes that as a loop still
// to be started.
TEST_F(FireControlTest, ALoopThatGetsNoChannelIsTriedAgainNextFrame) {
    mouse_b = 1;
    fake_sound::fail_next_plays(1);
    frame();
    EXPECT_EQ(firing.beam_channel, -1);
    frame();
    EXPECT_NE(firing.beam_channel, -1);
    // The refused attempt is logged too, hence two calls for one playing loop.
    EXPECT_EQ(fake_sound::calls_of(Op::play_sound).size(), 2u);
    // Stops only ever go to channels that were held.
    mouse_b = 0;
    frame();
    frame();
    const std::vector<fake_sound::Call> stops = fake_sound::calls_of(Op::stop_sound);
    // Two idle frames give a single stop, since the first one clears the channel.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NE(stops[0].value, -1);
}

} // namespace
