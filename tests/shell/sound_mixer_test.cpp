#include "shell/sound_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Mixes `frames` frames of the voices (and the song, if any) into a fresh buffer.
std::vector<int16_t> mix(std::vector<Voice> &voices, int frames, int sfx_volume = max_volume,
                         const std::vector<int16_t> *song = nullptr, int song_volume = max_volume) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames), int16_t{-1});
    mix_voices(voices.data(), static_cast<int>(voices.size()), sfx_volume,
               song ? song->data() : nullptr, song_volume, out.data(), frames);
    return out;
}

FSOUND_SAMPLE constant_sample(int16_t value, size_t frames, bool loop) {
    FSOUND_SAMPLE sample;
    sample.data.assign(frames, value);
    sample.loop = loop;
    return sample;
}

} // namespace

// Effects and song are scaled each by its own volume (0..255), added, and rounded toward zero.
TEST(SoundMixer, ScalesEffectsAndSongByTheirOwnVolumes) {
    struct Case {
        int16_t first;  // value of the first voice
        int16_t second; // value of the second voice
        int16_t song;   // value of the song on both sides
        int sfx_volume;
        int song_volume;
        int16_t expected;
    };
    const Case cases[] = {
        {1000, 500, 0, 255, 255, 1500},  // full volumes add the values as they are
        {1000, 500, 700, 255, 0, 1500},  // a silent song adds nothing
        {1000, 500, 700, 0, 255, 700},   // silent effects leave the song alone
        {1000, 500, 700, 51, 255, 1000}, // 1500 x 51 / 255 = 300
        {0, 0, 1000, 255, 51, 200},      // song 1000 x 51 / 255
        {1000, 0, 0, 128, 0, 501},       // 1000 x 128 / 255 = 501.96, toward zero
        {-1000, 0, 0, 128, 0, -501},     // the same below zero
        {1000, -1000, 0, 255, 255, 0},   // opposite values cancel
        {200, 0, 200, 1, 1, 1},          // scaled together (400 / 255), not each to 0
    };
    for (const Case &c : cases) {
        FSOUND_SAMPLE first = constant_sample(c.first, 4, false);
        FSOUND_SAMPLE second = constant_sample(c.second, 4, false);
        std::vector<Voice> voices{Voice{&first, 0}, Voice{&second, 0}};
        const std::vector<int16_t> song(8, c.song);
        const std::vector<int16_t> out = mix(voices, 4, c.sfx_volume, &song, c.song_volume);
        for (int16_t value : out)
            ASSERT_EQ(value, c.expected) << c.first << "+" << c.second << " song " << c.song
                                         << " volumes " << c.sfx_volume << "/" << c.song_volume;
    }
}

TEST(SoundMixer, ClipsSumsBeyondFullScaleInsteadOfWrapping) {
    struct Case {
        int16_t voice_value;
        int voice_count;
        int16_t song;
        int16_t expected;
    };
    const Case cases[] = {
        {30000, 2, 0, 32767},
        {-30000, 2, 0, -32768},
        {32767, 0, 32767, 32767},
        {32767, 1, 32767, 32767},
        {-32768, 1, -32768, -32768},
        {-32768, 64, -32768, -32768}, // every channel and the song at the bottom
        {32767, 64, 32767, 32767},
        {20000, 1, 12767, 32767}, // exactly full scale still fits
        {-20000, 1, -12768, -32768},
    };
    for (const Case &c : cases) {
        FSOUND_SAMPLE sample = constant_sample(c.voice_value, 16, false);
        std::vector<Voice> voices(c.voice_count, Voice{&sample, 0});
        const std::vector<int16_t> song(32, c.song);
        const std::vector<int16_t> out = mix(voices, 16, max_volume, &song, max_volume);
        for (int16_t value : out)
            ASSERT_EQ(value, c.expected)
                << c.voice_count << " x " << c.voice_value << " + " << c.song;
    }
}

TEST(SoundMixer, AOneShotVoiceEndsAndFreesItsChannelALoopStartsOver) {
    FSOUND_SAMPLE once;
    once.data = {10, 20, 30, 40, 50};
    FSOUND_SAMPLE loop;
    loop.data = {1, 2, 3};
    loop.loop = true;
    std::vector<Voice> voices{Voice{&once, 0}, Voice{&loop, 0}};

    // Three frames at a time, so that both ends fall inside a call and across calls.
    std::vector<int16_t> left;
    for (int call = 0; call < 3; ++call) {
        const std::vector<int16_t> out = mix(voices, 3);
        for (size_t i = 0; i < out.size(); i += 2) {
            EXPECT_EQ(out[i], out[i + 1]) << "a mono voice sounds the same on both sides";
            left.push_back(out[i]);
        }
    }
    const std::vector<int16_t> expected{11, 22, 33, 41, 52, 3, 1, 2, 3};
    EXPECT_EQ(left, expected);
    EXPECT_EQ(voices[0].sample, nullptr);
    EXPECT_EQ(voices[1].sample, &loop);
    EXPECT_EQ(mix(voices, 1)[0], 1) << "the loop goes on from its start";
}

TEST(SoundMixer, AOneShotThatEndsExactlyAtTheEndOfAMixIsFreedAtOnce) {
    FSOUND_SAMPLE once;
    once.data = {7, 7, 7, 7};
    std::vector<Voice> voices{Voice{&once, 0}};
    mix(voices, 4);
    EXPECT_EQ(voices[0].sample, nullptr);
}

TEST(SoundMixer, StereoSamplesKeepTheirSides) {
    FSOUND_SAMPLE stereo;
    stereo.channels = 2;
    stereo.data = {100, -100, 200, -200};
    FSOUND_SAMPLE mono;
    mono.data = {5, 5};
    std::vector<Voice> voices{Voice{&stereo, 0}, Voice{&mono, 0}};
    const std::vector<int16_t> expected{105, -95, 205, -195};
    EXPECT_EQ(mix(voices, 2), expected);
    EXPECT_EQ(voices[0].sample, nullptr);
}

// A device buffer longer than the mixer's piece is mixed piece by piece, without seams.
TEST(SoundMixer, LongBuffersMatchTheSamplesFrameByFrame) {
    FSOUND_SAMPLE loop;
    loop.loop = true;
    for (int i = 0; i < 1000; ++i)
        loop.data.push_back(static_cast<int16_t>(i * 3 - 1500));
    FSOUND_SAMPLE once;
    for (int i = 0; i < 1500; ++i)
        once.data.push_back(static_cast<int16_t>(i));
    std::vector<Voice> voices{Voice{&loop, 0}, Voice{&once, 0}};
    const int frames = 3 * mix_chunk_frames + 17;
    std::vector<int16_t> song(2 * frames);
    for (int i = 0; i < 2 * frames; ++i)
        song[i] = static_cast<int16_t>(i % 2 ? -(i % 300) : i % 500);
    const std::vector<int16_t> out = mix(voices, frames, max_volume, &song, max_volume);
    for (int f = 0; f < frames; ++f) {
        const int effects = loop.data[f % 1000] + (f < 1500 ? once.data[f] : 0);
        ASSERT_EQ(out[2 * f], effects + song[2 * f]) << "frame " << f;
        ASSERT_EQ(out[2 * f + 1], effects + song[2 * f + 1]) << "frame " << f;
    }
}

TEST(SoundMixer, NoVoicesAndNoSongGiveSilence) {
    std::vector<Voice> voices(32);
    const std::vector<int16_t> out = mix(voices, 100);
    EXPECT_EQ(out, std::vector<int16_t>(200, 0));
}

// With every channel free the song comes through alone, at its own volume, whatever the
// effects volume.
TEST(SoundMixer, BetweenSoundsTheSongComesThroughAtItsOwnVolume) {
    struct Case {
        int sfx_volume;
        int song_volume;
        int scale_num; // expected value = song value * scale_num / 255
    };
    const Case cases[] = {{255, 255, 255}, {0, 255, 255}, {255, 51, 51}, {17, 0, 0}};
    const std::vector<int16_t> song = {-32768, 32767, 1000, -1000, 7, -7, 0, 12345};
    for (const Case &c : cases) {
        std::vector<Voice> voices(32);
        const std::vector<int16_t> out = mix(voices, 4, c.sfx_volume, &song, c.song_volume);
        for (size_t i = 0; i < song.size(); ++i)
            ASSERT_EQ(out[i], song[i] * c.scale_num / 255)
                << "sample " << i << " volumes " << c.sfx_volume << "/" << c.song_volume;
    }
}
