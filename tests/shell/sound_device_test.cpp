// The library on a real audio device: SDL's dummy driver (set for every test by the build)
// mixes on its own thread at the pace of a sound card, the disk driver writes what it mixes
// to a file. Waits here are bounded and only wait for the audio thread to get going.

#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace {

constexpr int game_rate = 44100;
constexpr int game_channels = 32;
constexpr unsigned game_flags = FSOUND_INIT_GLOBALFOCUS;

// Waits until `done` holds, for at most ten seconds; whether it holds in the end.
bool wait_for(const std::function<bool()> &done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool device_has_mixed(uint64_t frames) {
    return wait_for([frames] { return sound_frames_mixed() >= frames; });
}

} // namespace

TEST(SoundDevice, StartsTheOutputWhichPlaysSoundsToTheirEndByItself) {
    ASSERT_EQ(FSOUND_Init(game_rate, 1, game_flags), 1) << FSOUND_GetError();
    EXPECT_EQ(FSOUND_Init(game_rate, 1, game_flags), 0);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);

    FSOUND_SAMPLE *beep = make_sample(std::vector<int16_t>(output_rate / 10, 1000));
    ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, beep), 0);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, beep), -1) << "its one channel plays";
    // Once the device has played it through, the channel is free again.
    EXPECT_TRUE(wait_for([beep] { return FSOUND_PlaySound(FSOUND_FREE, beep) >= 0; }));
    EXPECT_GE(sound_frames_mixed(), uint64_t{output_rate / 10});
    FSOUND_Sample_Free(beep);
    sound_close();
}

// Built with -DZODI_SANITIZE=thread this shows that every call is safe against the mix.
TEST(SoundDevice, TheGameCanPlayStopAndFreeWhileTheDeviceMixes) {
    ASSERT_EQ(FSOUND_Init(game_rate, game_channels, game_flags), 1) << FSOUND_GetError();
    FSOUND_SAMPLE *loop = make_sample(std::vector<int16_t>(5000, 200), true);
    FSOUND_SAMPLE *once = make_sample(std::vector<int16_t>(700, -300));
    FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("song.mod").c_str());
    ASSERT_NE(song, nullptr);

    // Go on until the device has mixed a good number of buffers during the calls, or until it
    // is clear that it has stopped.
    const uint64_t goal = sound_frames_mixed() + 20 * mix_chunk_frames;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int handles[4] = {-1, -1, -1, -1};
    for (int round = 0;
         round < 200 || (sound_frames_mixed() < goal && std::chrono::steady_clock::now() < give_up);
         ++round) {
        int &handle = handles[round % 4];
        if (handle != -1)
            FSOUND_StopSound(handle); // stale or not: either is fine
        handle = FSOUND_PlaySound(FSOUND_FREE, round % 2 ? loop : once);
        if (handle == -1) {
            EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_CHANNEL_ALLOC);
        }
        if (round % 7 == 0) {
            FSOUND_Sample_Free(once); // while it may play
            once = make_sample(std::vector<int16_t>(700, -300));
        }
        if (round % 11 == 0) {
            FMUSIC_PlaySong(song);
            FMUSIC_SetMasterVolume(song, round % 256);
            FSOUND_SetSFXMasterVolume(255 - round % 256);
        }
        if (round % 13 == 0)
            FMUSIC_StopSong(song);
        if (round % 101 == 0) {
            FMUSIC_FreeSong(song); // while it may play
            song = FMUSIC_LoadSong(fixture("song.mod").c_str());
            ASSERT_NE(song, nullptr);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GE(sound_frames_mixed(), goal) << "the device stopped mixing during the calls";
    EXPECT_TRUE(device_has_mixed(sound_frames_mixed() + 4 * mix_chunk_frames))
        << "the device stopped mixing after them";
    FSOUND_Sample_Free(loop);
    FSOUND_Sample_Free(once);
    FMUSIC_FreeSong(song);
    sound_close();
}

TEST(SoundDevice, InitFailsWithCode3WhenTheOutputCannotOpen) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // In a child process: the audio driver is chosen once per process.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "nonexistent", 1);
            std::exit(FSOUND_Init(game_rate, game_channels, game_flags) == 0 ? FSOUND_GetError()
                                                                             : 100);
        },
        testing::ExitedWithCode(FMOD_ERR_INIT), "");
}

// The game never closes the library: it ends with exit() while the device plays.
TEST(SoundDevice, TheProcessEndsCleanlyWhileTheDevicePlays) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            if (FSOUND_Init(game_rate, game_channels, game_flags) == 0)
                std::exit(100);
            FSOUND_SAMPLE *loop = make_sample(std::vector<int16_t>(5000, 200), true);
            FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("song.mod").c_str());
            FSOUND_PlaySound(FSOUND_FREE, loop);
            FMUSIC_PlaySong(song);
            if (!device_has_mixed(4 * mix_chunk_frames))
                std::exit(101);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// What the device gets is the mix, frame for frame, in S16 stereo.
TEST(SoundDevice, TheOutputCarriesTheMixFrameForFrame) {
    const char *output = "sound_test_disk_output.raw";
    std::remove(output);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output, 1);
    ASSERT_EQ(FSOUND_Init(game_rate, game_channels, game_flags), 1) << FSOUND_GetError();
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    constexpr int length = output_rate / 10;
    std::vector<int16_t> ramp(length);
    for (int i = 0; i < length; ++i)
        ramp[i] = static_cast<int16_t>(1 + i % 2000);
    FSOUND_SAMPLE *sample = make_sample(ramp);
    const uint64_t start = sound_frames_mixed();
    ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, sample), 0);
    // The sound starts at the next device buffer; one more buffer and it is all written.
    ASSERT_TRUE(device_has_mixed(start + length + 2 * mix_chunk_frames));
    sound_close();
    FSOUND_Sample_Free(sample);

    std::ifstream in(output, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> frames(bytes.size() / sizeof(int16_t));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(int16_t));
    size_t first = 0;
    while (first < frames.size() && frames[first] == 0)
        ++first;
    ASSERT_EQ(first % 2, 0u) << "frames start on the left";
    ASSERT_GE(frames.size(), first + 2 * (length + 1));
    for (int i = 0; i < length; ++i) {
        ASSERT_EQ(frames[first + 2 * i], ramp[i]) << i;
        ASSERT_EQ(frames[first + 2 * i + 1], ramp[i]) << i;
    }
    EXPECT_EQ(frames[first + 2 * length], 0) << "it played once";
    std::remove(output);
}

// An output that goes away (here every write fails, as when the sound server has gone): the
// sounds and the song move on unheard at the pace of the clock, so that they are where they
// would be once the output comes back, also while a new device is opened in the lost one's
// place (here once a second, each lost again at once). Sound coming back is the end-to-end
// test e2e_sound_server.
TEST(SoundDevice, WhileTheOutputIsLostTheSoundsMoveOnAtThePaceOfTheClock) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
    ASSERT_EQ(FSOUND_Init(game_rate, game_channels, game_flags), 1) << FSOUND_GetError();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FSOUND_SAMPLE *once = make_sample(std::vector<int16_t>(output_rate / 2, 1000));
    FSOUND_SAMPLE *loop = make_sample(std::vector<int16_t>(5000, 200), true);
    const auto started = std::chrono::steady_clock::now();
    const int once_channel = FSOUND_PlaySound(FSOUND_FREE, once);
    ASSERT_GE(once_channel, 0);
    const int loop_channel = FSOUND_PlaySound(FSOUND_FREE, loop);
    ASSERT_GE(loop_channel, 0);

    // A second and a half of sound, though nothing can be written.
    ASSERT_TRUE(device_has_mixed(output_rate * 3 / 2));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(seconds, 1.2) << "no faster than the clock";
    EXPECT_FALSE(FSOUND_StopSound(once_channel)) << "the half-second sound has ended";
    EXPECT_TRUE(FSOUND_StopSound(loop_channel)) << "the loop plays on";
    sound_close();
    FSOUND_Sample_Free(once);
    FSOUND_Sample_Free(loop);
}
