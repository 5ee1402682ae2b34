/*
 * Runs end_game on a prepared game and checks what it does to sound, screen and memory. load fills
 * the assets and spawns three UFOs; end_game fades the song, stops the channels still held, shows
 * the score and releases what load made. The sound calls go into one record shared by the tests,
 * so it has to be cleared before the part that is to be compared. The final picture is read from
 * the shown window, not from the backbuffer.
 */
#include "game/game_end.h"

#include "fake_sound.h"
#include "game_test_support.h"
#include "shown_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using fake_sound::Call;
using fake_sound::Op;

// A font file as unload_datafile expects it, holding no object: the tests draw with the
// library's own font.
DATAFILE *empty_font_file() {
    // An entry of type DAT_END marks the end of a datafile, so having it first means there are no
    // objects to unload. unload_datafile also frees the array itself, which is why the memory
    // comes from calloc and not from new.
    auto *file = static_cast<DATAFILE *>(std::calloc(1, sizeof(DATAFILE)));
    file->type = DAT_END;
    return file;
}

// end_game has normally emptied the fleet before TearDown runs; the release here matters when a
// test stops before that call.
class GameEndTest : public testing::Test {
  protected:
    void TearDown() override { release_fleet(fleet); }

    // A game's assets and three UFOs, as a game leaves them; the sound record starts after.
    void load() {
        load_game_sounds(assets);
        assets.hud_font_file.reset(empty_font_file());
        assets.main_font_file.reset(empty_font_file());
        // Both fonts are the library's own and do not point into the font files, so unloading
        // those files leaves the font usable afterwards.
        assets.font_hud = font;
        assets.font_main = font;
        assets.scene.reset(create_bitmap(screen_width, screen_height));
        assets.console.reset(create_bitmap(screen_width, 60));
        assets.pointer.reset(create_bitmap(64, 64));
        assets.ufo_picture.reset(create_bitmap(100, 50));
        // Three spawns in the first five seconds, each as due as a game's first.
        ticks = 0;
        for (int i = 0; i < 3; ++i) {
            fleet.steps_since_spawn = first_steps_since_spawn;
            spawn_if_due(fleet, assets.ufo_picture.get());
        }
        EXPECT_EQ(fleet.count, 3);
        // Drops the calls made by load_game_sounds, so that a test's record holds those of
        // end_game alone.
        fake_sound::reset();
    }

    MemoryBackbuffer back_;
    ShownWindow shown; // where the frame is presented
    GameAssets assets;
    Fleet fleet;
    Firing firing;
    int warning_channel = -1;
    int light_grey = makecol(222, 222, 222);
};

TEST_F(GameEndTest, FadesTheMusicThenStopsAndReleasesEverythingInOrder) {
    load();
    // The counts are compared as differences, so sounds held elsewhere do not disturb the test.
    const int samples_before = fake_sound::live_samples();
    const int songs_before = fake_sound::live_songs();
    warning_channel = 9;
    firing.beam_channel = 4;
    end_game(assets, fleet, 12345, firing, warning_channel, light_grey);

    // The volume is set to 255 twice: once before the song starts and again as the first step of
    // the fade.
    std::vector<Call> expected{{Op::set_song_volume, "qm_enemy.it", 255},
                               {Op::play_song, "qm_enemy.it", 0}};
    // The fade goes down to 1 and the song is then stopped, so volume 0 is not set. That makes 255
    // steps and, with the 2 calls before and the 8 after, 265 calls in all.
    for (int volume = 255; volume >= 1; --volume)
        expected.push_back({Op::set_song_volume, "qm_enemy.it", volume});
    // The channels are stopped before the samples are freed, the warning first and then the beam.
    // The samples go in the order in which they were loaded.
    const std::vector<Call> tail{{Op::stop_song, "qm_enemy.it", 0},
                                 {Op::free_song, "qm_enemy.it", 0},
                                 {Op::stop_sound, "", 9},
                                 {Op::stop_sound, "", 4},
                                 {Op::sample_free, "60s.mp2", 0},
                                 {Op::sample_free, "bzzt.mp2", 0},
                                 {Op::sample_free, "noenergy.mp2", 0},
                                 {Op::sample_free, "10secs.mp2", 0}};
    expected.insert(expected.end(), tail.begin(), tail.end());

    const std::vector<Call> &got = fake_sound::calls();
    // The loop below indexes both vectors, so unequal lengths have to end the test here.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].op, expected[i].op);
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].value, expected[i].value);
    }

    EXPECT_EQ(fake_sound::live_samples(), samples_before - 4);
    EXPECT_EQ(fake_sound::live_songs(), songs_before - 1);
    // end_game changes the caller's own variables: -1 marks a channel as no longer held.
    EXPECT_EQ(warning_channel, -1);
    EXPECT_EQ(firing.beam_channel, -1);
    EXPECT_FALSE(assets.start_sound || assets.beam_loop || assets.empty_loop || assets.warning);
    EXPECT_FALSE(assets.song);
    EXPECT_FALSE(assets.hud_font_file || assets.main_font_file);
    EXPECT_EQ(assets.font_hud, nullptr);
    EXPECT_EQ(assets.font_main, nullptr);
    EXPECT_FALSE(assets.scene || assets.console || assets.pointer || assets.ufo_picture);
    EXPECT_EQ(fleet.head, nullptr);
    EXPECT_EQ(fleet.tail, nullptr);
    EXPECT_EQ(fleet.count, 0);
}

// A channel of -1 must not lead to a stop call, and those that are held must be stopped once each.
TEST_F(GameEndTest, StopsOnlyTheChannelsStillHeld) {
    struct Case {
        int warning, beam, empty;
        std::vector<int> stopped;
    };
    const Case cases[] = {
        {-1, -1, -1, {}},   // ended by a key before the warning, no button held
        {-1, -1, 6, {6}},   // a button held without energy
        {9, 4, -1, {9, 4}}, // firing when the time ran out
    };
    // load can be repeated because end_game leaves the assets and the fleet empty. It also clears
    // the sound record, so each round sees its own stops only.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stopped.size());
        load();
        warning_channel = c.warning;
        firing.beam_channel = c.beam;
        firing.empty_channel = c.empty;
        end_game(assets, fleet, 0, firing, warning_channel, light_grey);
        std::vector<int> stopped;
        for (const Call &call : fake_sound::calls_of(Op::stop_sound))
            stopped.push_back(call.value);
        EXPECT_EQ(stopped, c.stopped);
    }
}

TEST_F(GameEndTest, FinalScoreIsShownOverTheLastFrame) {
    load();
    const int marker = makecol(0, 0, 255);
    clear_to_color(backbuffer, marker);
    end_game(assets, fleet, 0, firing, warning_channel, light_grey);
    // Presented, not cleared: the last frame shows around the two centred lines.
    EXPECT_EQ(shown.pixel(5, 5), marker);
    EXPECT_EQ(shown.pixel(320, 100), marker);
    for (const int top : {200, 240}) {
        SCOPED_TRACE(top);
        int grey = 0;
        int shadow = 0;
        for (int y = top; y < top + text_height(font) + 1; ++y) {
            for (int x = 250; x < 390; ++x) {
                // The frame was filled with the marker colour, so a pixel of 0 here can only come
                // from the dark shadow of the text.
                const int pixel = shown.pixel(x, y);
                grey += pixel == light_grey ? 1 : 0;
                shadow += pixel == 0 ? 1 : 0;
            }
        }
        EXPECT_GT(grey, 0);
        EXPECT_GT(shadow, 0);
    }
    // The score 0 is one narrow glyph: the second line is no wider than a few characters.
    for (int x = 250; x < 390; ++x) {
        // One 8-pixel glyph centred on 320 stays within 8 pixels of it. Padded to seven digits,
        // the score would be 56 pixels wide, from about 292 to 347, and would fail here.
        if (std::abs(x - 320) > 8) {
            EXPECT_NE(shown.pixel(x, 243), light_grey) << x;
        }
    }
}

// The five loads must be the only calls, so loading may not start a sound. No fixture is used,
// which is why the test first clears the record of what earlier tests left in it.
TEST(GameSounds, LoadInOrderWithTheirModes) {
    fake_sound::reset();
    GameAssets assets;
    load_game_sounds(assets);
    const std::vector<Call> &got = fake_sound::calls();
    ASSERT_EQ(got.size(), 5u);
    const std::vector<Call> expected{{Op::sample_load, "60s.mp2", 0x130},
                                     {Op::sample_load, "bzzt.mp2", 0x2A},
                                     {Op::sample_load, "noenergy.mp2", 0x2A},
                                     {Op::sample_load, "10secs.mp2", 0x130},
                                     {Op::load_song, "qm_enemy.it", 0}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].op, expected[i].op);
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].value, expected[i].value);
    }
}

} // namespace
