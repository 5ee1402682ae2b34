/*
 * Plays samples and songs and compares the mixed output, value by value, with sums worked out
 * beforehand. Sound advances when a test calls capture, which mixes that many frames and returns
 * two values for each, so a test decides exactly when a sound ends and its channel comes free. The
 * library is one shared state: the fixture starts it with 32 channels before each test and closes
 * it after. Tests that need fewer channels close and reopen it, since a second start is refused
 * while one runs. The last test has no fixture because it checks the state before a start.
 */
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The library started without a device: the tests pull the mix through the capture path.
class SoundChannels : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(sound_open_capture(game_channels), 1); }
    void TearDown() override { sound_close(); }
    static constexpr int game_channels = 32;
};

// The left side of each frame.
std::vector<int16_t> left_side(const std::vector<int16_t> &frames) {
    // Frames are interleaved left, right, so the even indices hold the left side: {1, 1, 2, 2}
    // gives {1, 2}.
    std::vector<int16_t> left;
    for (size_t i = 0; i < frames.size(); i += 2)
        left.push_back(frames[i]);
    return left;
}

// An empty vector counts as silent too, so a caller has to capture at least one frame for the
// answer to mean something.
bool silent(const std::vector<int16_t> &frames) {
    for (int16_t value : frames) {
        if (value != 0)
            return false;
    }
    return true;
}

// The song's first frames at full volume with nothing else playing, from its start.
std::vector<int16_t> song_alone(FMUSIC_MODULE *song, int frames) {
    // The volume is set before the start so that the first captured frame is already at full
    // volume. The song is left playing on return, so a caller can go on capturing from where this
    // stopped.
    FMUSIC_SetMasterVolume(song, max_volume);
    FMUSIC_PlaySong(song);
    return capture(frames);
}

// One song length of the fixture: 4 rows x 6 ticks x 20 ms.
constexpr int song_frames = 4 * 6 * output_rate / 50;

} // namespace

TEST_F(SoundChannels, AllChannelsTakenGivesMinusOneUntilOneIsFreed) {
    // A looping sample of one frame holds its channel and gives a constant 100, so neither the
    // channel count nor the sum depends on timing.
    FSOUND_SAMPLE *sample = make_sample({100}, true);
    std::set<int> handles;
    for (int i = 0; i < game_channels; ++i) {
        const int handle = FSOUND_PlaySound(FSOUND_FREE, sample);
        ASSERT_GE(handle, 0) << i;
        handles.insert(handle);
    }
    EXPECT_EQ(handles.size(), size_t{game_channels});
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, sample), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_CHANNEL_ALLOC);
    // All 32 play at once: 32 x 100 on each side.
    EXPECT_EQ(capture(4), std::vector<int16_t>(8, 3200));

    EXPECT_TRUE(FSOUND_StopSound(*handles.begin()));
    const int again = FSOUND_PlaySound(FSOUND_FREE, sample);
    EXPECT_GE(again, 0);
    EXPECT_EQ(handles.count(again), 0u) << "a new sound gets a new handle";
    FSOUND_Sample_Free(sample);
}

TEST_F(SoundChannels, AOneShotFreesItsChannelWhenItEndsALoopDoesNot) {
    // With a single channel, each start shows whether the sound before it has ended.
    sound_close();
    ASSERT_EQ(sound_open_capture(1), 1);
    FSOUND_SAMPLE *once = make_sample({1, 2, 3, 4, 5});
    FSOUND_SAMPLE *loop = make_sample({7, 8});
    loop->loop = true;

    ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, once), 0);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, loop), -1) << "the one channel still plays";
    EXPECT_EQ(left_side(capture(3)), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, loop), -1);
    // Two of the five frames are left, so the third is silence, and the channel is free by the
    // time the loop starts below.
    EXPECT_EQ(left_side(capture(3)), (std::vector<int16_t>{4, 5, 0}));

    const int looping = FSOUND_PlaySound(FSOUND_FREE, loop);
    ASSERT_GE(looping, 0);
    EXPECT_EQ(left_side(capture(5)), (std::vector<int16_t>{7, 8, 7, 8, 7}));
    // 10000 frames are 5000 rounds of the two-frame loop.
    capture(10000);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, once), -1) << "a loop holds its channel";
    EXPECT_TRUE(FSOUND_StopSound(looping));
    EXPECT_TRUE(silent(capture(10)));
    EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, once), 0);
    FSOUND_Sample_Free(once);
    FSOUND_Sample_Free(loop);
}

TEST_F(SoundChannels, AHandleStopsOnlyTheSoundThatItStarted) {
    sound_close();
    ASSERT_EQ(sound_open_capture(1), 1);
    FSOUND_SAMPLE *once = make_sample({10, 10});
    FSOUND_SAMPLE *loop = make_sample({20}, true);

    const int old_handle = FSOUND_PlaySound(FSOUND_FREE, once);
    ASSERT_GE(old_handle, 0);
    // Mixing exactly the two frames ends the sound; its handle is dead without any further
    // capture.
    capture(2);
    EXPECT_FALSE(FSOUND_StopSound(old_handle)) << "its sound has ended";
    // The same slot now plays another sound, which the old handle must not stop.
    const int new_handle = FSOUND_PlaySound(FSOUND_FREE, loop);
    ASSERT_GE(new_handle, 0);
    EXPECT_NE(new_handle, old_handle);
    EXPECT_FALSE(FSOUND_StopSound(old_handle));
    EXPECT_EQ(left_side(capture(2)), (std::vector<int16_t>{20, 20}));

    EXPECT_FALSE(FSOUND_StopSound(-1));
    EXPECT_FALSE(FSOUND_StopSound(new_handle + 1)) << "another slot's number";
    EXPECT_EQ(left_side(capture(1)), (std::vector<int16_t>{20}));
    EXPECT_TRUE(FSOUND_StopSound(new_handle));
    EXPECT_FALSE(FSOUND_StopSound(new_handle)) << "stopped already";
    EXPECT_TRUE(silent(capture(4)));
    FSOUND_Sample_Free(once);
    FSOUND_Sample_Free(loop);
}

TEST_F(SoundChannels, HandlesStayDistinctAndNonNegativeOverManyReuses) {
    sound_close();
    ASSERT_EQ(sound_open_capture(2), 1);
    FSOUND_SAMPLE *once = make_sample({1});
    std::set<int> seen;
    // The captured frame ends the one-frame sample, so two channels serve 5000 starts. The set
    // keeps every handle given so far, which catches one that comes round again.
    for (int i = 0; i < 5000; ++i) {
        const int handle = FSOUND_PlaySound(FSOUND_FREE, once);
        ASSERT_GE(handle, 0);
        ASSERT_TRUE(seen.insert(handle).second) << "handle " << handle << " given twice";
        capture(1);
    }
    FSOUND_Sample_Free(once);
}

TEST_F(SoundChannels, FreeingASampleThatPlaysStopsItsChannelsFirst) {
    // Three channels at 300 and one at 5 sum to 905, so the mix tells how many of each still play.
    // With constant values the position in the sample does not matter.
    FSOUND_SAMPLE *doomed = make_sample(std::vector<int16_t>(50000, 300), true);
    FSOUND_SAMPLE *other = make_sample(std::vector<int16_t>(50000, 5), true);
    int handles[3];
    for (int &handle : handles)
        handle = FSOUND_PlaySound(FSOUND_FREE, doomed);
    ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, other), 0);
    EXPECT_EQ(capture(1), (std::vector<int16_t>{905, 905}));

    // No stop call comes before this. Freeing has to take the sample off its three channels, or
    // the next capture would read released memory.
    FSOUND_Sample_Free(doomed);
    // Only the other sample sounds; its channel and the freed ones are as they should be.
    EXPECT_EQ(left_side(capture(3)), (std::vector<int16_t>{5, 5, 5}));
    for (int handle : handles)
        EXPECT_FALSE(FSOUND_StopSound(handle));
    // One channel already plays `other`, so 31 more starts succeed only if the three freed
    // channels can be used again.
    for (int i = 0; i < game_channels - 1; ++i)
        ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, other), 0) << i;
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, other), -1);
    // The sample is on all 32 channels at this point.
    FSOUND_Sample_Free(other);
    EXPECT_TRUE(silent(capture(4)));
}

TEST_F(SoundChannels, ANullSampleOrAChosenChannelStartsNothing) {
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, nullptr), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    FSOUND_SAMPLE *sample = make_sample({1});
    // Channel 3 is idle, but a start that names a channel is refused all the same.
    EXPECT_EQ(FSOUND_PlaySound(3, sample), -1);
    FSOUND_Sample_Free(sample);
    FSOUND_Sample_Free(nullptr);
    EXPECT_TRUE(silent(capture(4)));
}

TEST_F(SoundChannels, EffectsVolumeScalesEffectsButNotTheSong) {
    FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("song.mod").c_str());
    ASSERT_NE(song, nullptr);
    const std::vector<int16_t> alone = song_alone(song, 3000);
    ASSERT_FALSE(silent(alone));

    FSOUND_SAMPLE *hum = make_sample({1000}, true);
    // The hum comes out as 1000 x 51 / 255 = 200, the amount added to the song below.
    FSOUND_SetSFXMasterVolume(51); // a fifth
    // Playing the song again puts it back at its first frame; otherwise the mix would not line up
    // with `alone`.
    FMUSIC_PlaySong(song);
    ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, hum), 0);
    const std::vector<int16_t> mixed = capture(3000);
    // The sum is clipped to 16 bits and does not wrap: a song value of 32700 plus 200 gives 32767.
    for (size_t i = 0; i < alone.size(); ++i)
        ASSERT_EQ(mixed[i], std::clamp(alone[i] + 200, -32768, 32767)) << i;

    // The hum goes on looping but adds 0, so the mix must equal the song alone exactly.
    FSOUND_SetSFXMasterVolume(0);
    FMUSIC_PlaySong(song);
    EXPECT_EQ(capture(3000), alone);

    FSOUND_SetSFXMasterVolume(300); // taken as 255
    // With the song at 0 only the hum is left. Unlimited, a level of 300 would turn its 1000 into
    // 1176.
    FMUSIC_SetMasterVolume(song, 0);
    EXPECT_EQ(capture(100), std::vector<int16_t>(200, 1000));
    FSOUND_Sample_Free(hum);
    FMUSIC_FreeSong(song);
}

TEST_F(SoundChannels, SongVolumeIsLinear) {
    FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("song.mod").c_str());
    ASSERT_NE(song, nullptr);
    const std::vector<int16_t> alone = song_alone(song, 5000);
    for (int volume : {200, 128, 64, 1, 0}) {
        SCOPED_TRACE(volume);
        FMUSIC_SetMasterVolume(song, volume);
        FMUSIC_PlaySong(song);
        const std::vector<int16_t> quieter = capture(5000);
        // Integer division drops the fraction toward zero, for negative values as well. At volume
        // 1 every value smaller in size than max_volume becomes 0.
        for (size_t i = 0; i < alone.size(); ++i)
            ASSERT_EQ(quieter[i], alone[i] * volume / max_volume) << i;
    }
    FMUSIC_FreeSong(song);
}

TEST_F(SoundChannels, PlayingASongAgainStartsItOverAndItRepeatsUntilStopped) {
    FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("song.mod").c_str());
    ASSERT_NE(song, nullptr);
    const std::vector<int16_t> first = song_alone(song, song_frames);
    ASSERT_FALSE(silent(first));
    // The second and third times round sound like the first.
    EXPECT_EQ(capture(song_frames), first);
    EXPECT_EQ(capture(song_frames), first);

    // Started again a third of the way through, it begins from its start.
    const size_t third = 2 * (song_frames / 3);
    // `third` counts values, two to a frame, so this compares the first third of the song with the
    // second.
    ASSERT_NE(std::vector<int16_t>(first.begin(), first.begin() + third),
              std::vector<int16_t>(first.begin() + third, first.begin() + 2 * third))
        << "the song must change over time for this test to see a restart";
    // This leaves the fourth round a third of the way in.
    capture(song_frames / 3);
    EXPECT_TRUE(FMUSIC_PlaySong(song));
    EXPECT_EQ(capture(song_frames), first);

    EXPECT_TRUE(FMUSIC_StopSong(song));
    EXPECT_TRUE(silent(capture(1000)));
    EXPECT_TRUE(FMUSIC_StopSong(song)) << "stopping a stopped song is fine";
    EXPECT_TRUE(FMUSIC_FreeSong(song));
}

TEST_F(SoundChannels, SongCallsAreSafeOnNullAndFreeingAPlayingSongSilencesIt) {
    EXPECT_FALSE(FMUSIC_PlaySong(nullptr));
    EXPECT_FALSE(FMUSIC_StopSong(nullptr));
    EXPECT_FALSE(FMUSIC_FreeSong(nullptr));
    EXPECT_FALSE(FMUSIC_SetMasterVolume(nullptr, 100));

    FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("song.mod").c_str());
    ASSERT_NE(song, nullptr);
    EXPECT_TRUE(FMUSIC_StopSong(song)) << "never played";
    FMUSIC_PlaySong(song);
    EXPECT_FALSE(silent(capture(2000)));
    // The song is still in the mix here, so freeing it has to take it out before the next capture.
    EXPECT_TRUE(FMUSIC_FreeSong(song));
    EXPECT_TRUE(silent(capture(2000)));
}

TEST(SoundStart, NothingPlaysBeforeTheLibraryStartsAndItStartsOnce) {
    // A sample can be made before the library starts, and the same one plays once it has.
    FSOUND_SAMPLE *sample = make_sample({1});
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, sample), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);

    // Refused starts leave the library closed, which is why the start with 32 channels below still
    // works.
    EXPECT_EQ(sound_open_capture(0), 0);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    // Only the rate differs from the later FSOUND_Init call, which gets as far as the busy error.
    EXPECT_EQ(FSOUND_Init(22050, 32, FSOUND_INIT_GLOBALFOCUS), 0);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);

    ASSERT_EQ(sound_open_capture(32), 1);
    // A second start of either kind fails and leaves the first one running, so the sample can
    // still be played.
    EXPECT_EQ(sound_open_capture(32), 0);
    EXPECT_EQ(FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS), 0);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);
    EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, sample), 0);
    FSOUND_Sample_Free(sample);
    sound_close();
}
