#include "shell/sound/sound.h"
#include "shell/sound/sound_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Mixes `frames` frames of the voices (and the song, if any) into a fresh buffer, through a
// fresh limiter unless one is given.
std::vector<int16_t> mix(std::vector<Voice> &voices, int frames, int sfx_volume = max_volume,
                         const std::vector<int16_t> *song = nullptr, int song_volume = max_volume,
                         Limiter *limiter = nullptr) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames), int16_t{-1});
    Limiter fresh;
    mix_voices(voices.data(), static_cast<int>(voices.size()), sfx_volume,
               song ? song->data() : nullptr, song_volume, limiter ? limiter : &fresh, out.data(),
               frames);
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

namespace {
// A sine of `amplitude` with `period` frames per cycle, `frames` long.
std::vector<int16_t> sine(double amplitude, double period, size_t frames) {
    std::vector<int16_t> wave(frames);
    for (size_t i = 0; i < frames; ++i)
        wave[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(6.283185307 * i / period)));
    return wave;
}

// The same sine on both sides of a stereo song.
std::vector<int16_t> stereo(const std::vector<int16_t> &mono) {
    std::vector<int16_t> both;
    for (int16_t value : mono) {
        both.push_back(value);
        both.push_back(value);
    }
    return both;
}
} // namespace

// However many loud sounds overlap, with the song under them, the output stays below full scale
// and never wraps to the other sign; the limiter turns the mix down, not off.
TEST(SoundMixer, LoudOverlapsNeverReachFullScale) {
    struct Case {
        const char *what;
        int voice_count;
        double voice_amplitude; // constant when voice_period is 0
        double voice_period;    // frames; each further voice a little longer
        double song_amplitude;
        double song_period;
    };
    const Case cases[] = {
        {"32 channels and the song at the top", 32, 32767, 0, 32767, 0},
        {"32 channels and the song at the bottom", 32, -32768, 0, -32768, 0},
        {"every channel and the song at the bottom", max_channels, -32768, 0, -32768, 0},
        {"32 full-scale tones over a full-scale song", 32, 32767, 50, 32767, 441},
        {"two loud tones, no song", 2, 30000, 100, 0, 0},
        {"a sound and the song that just reach full scale", 1, 20000, 0, 12767, 0},
        {"a sound and a quiet song", 1, 29000, 80, 6000, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        constexpr int frames_per_call = 1000, calls = 12;
        constexpr size_t length = size_t{frames_per_call} * calls;
        std::vector<FSOUND_SAMPLE> samples(c.voice_count);
        std::vector<Voice> voices;
        for (int v = 0; v < c.voice_count; ++v) {
            samples[v].data =
                c.voice_period == 0
                    ? std::vector<int16_t>(length, static_cast<int16_t>(c.voice_amplitude))
                    : sine(c.voice_amplitude, c.voice_period + 3 * v, length);
            voices.push_back(Voice{&samples[v], 0});
        }
        const std::vector<int16_t> song =
            stereo(c.song_period == 0
                       ? std::vector<int16_t>(length, static_cast<int16_t>(c.song_amplitude))
                       : sine(c.song_amplitude, c.song_period, length));
        Limiter limiter;
        int peak = 0;
        for (int call = 0; call < calls; ++call) {
            const std::vector<int16_t> piece(song.begin() + 2 * frames_per_call * call,
                                             song.begin() + 2 * frames_per_call * (call + 1));
            const std::vector<int16_t> out =
                mix(voices, frames_per_call, max_volume, &piece, max_volume, &limiter);
            for (int f = 0; f < frames_per_call; ++f) {
                const size_t at = size_t{frames_per_call} * call + f;
                long sum = piece[2 * f];
                for (const FSOUND_SAMPLE &sample : samples)
                    sum += sample.data[at];
                for (int side = 0; side < 2; ++side) {
                    const int value = out[2 * f + side];
                    ASSERT_LT(std::abs(value), 32767) << "frame " << at;
                    ASSERT_LE(std::abs(value), limiter_ceiling) << "frame " << at;
                    ASSERT_GE(value * sum, 0) << "frame " << at << ": wrapped";
                    peak = std::max(peak, std::abs(value));
                }
            }
        }
        EXPECT_GE(peak, 0.9 * limiter_ceiling);
    }
}

// The limiter turns the whole mix down at once: a sound twice as loud on the left as on the
// right stays so.
TEST(SoundMixer, LimitingKeepsTheLevelsOfTheSoundsToEachOther) {
    FSOUND_SAMPLE loud;
    loud.channels = 2;
    for (int16_t value : sine(30000, 90, 4000)) {
        loud.data.push_back(value);
        loud.data.push_back(static_cast<int16_t>(value / 2));
    }
    std::vector<Voice> voices{Voice{&loud, 0}, Voice{&loud, 0}};
    const std::vector<int16_t> out = mix(voices, 4000);
    int left_peak = 0;
    for (size_t f = 0; f < 4000; ++f) {
        left_peak = std::max(left_peak, std::abs(static_cast<int>(out[2 * f])));
        ASSERT_NEAR(out[2 * f], 2 * out[2 * f + 1], 2) << "frame " << f;
    }
    EXPECT_GT(left_peak, 30000);
}

// A sound or a song that stays within the ceiling comes out exactly as it went in, also after
// the limiter has worked on something loud and has had time to recover.
TEST(SoundMixer, AMixWithinTheCeilingPassesUnchanged) {
    struct Case {
        const char *what;
        std::vector<int16_t> voice; // mono; empty: none
        std::vector<int16_t> song;  // mono, played on both sides; empty: none
        bool after_loud;            // a second of something loud first, then a second of quiet
    };
    std::vector<int16_t> square(3000);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = static_cast<int16_t>((i / 37) % 2 ? limiter_ceiling : -limiter_ceiling);
    const Case cases[] = {
        {"a sound at 0.9 of full scale", sine(29491, 100, 3000), {}, false},
        {"a square wave at the ceiling", square, {}, false},
        {"the song alone", {}, sine(30000, 441, 3000), false},
        {"a sound over the song", sine(20000, 60, 3000), sine(11000, 441, 3000), false},
        {"a sound after a loud overlap", sine(29491, 100, 3000), {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Limiter limiter;
        if (c.after_loud) {
            FSOUND_SAMPLE loud;
            loud.data = sine(32767, 77, output_rate);
            std::vector<Voice> overlap(8, Voice{&loud, 0});
            mix(overlap, output_rate, max_volume, nullptr, max_volume, &limiter);
            ASSERT_GT(limiter.reduction, 0.5f);
            const std::vector<int16_t> quiet = stereo(sine(1000, 441, output_rate));
            std::vector<Voice> none(1);
            mix(none, output_rate, max_volume, &quiet, max_volume, &limiter);
        }
        FSOUND_SAMPLE sample;
        sample.data = c.voice;
        std::vector<Voice> voices{Voice{c.voice.empty() ? nullptr : &sample, 0}};
        const std::vector<int16_t> song = stereo(c.song);
        const std::vector<int16_t> out =
            mix(voices, 3000, max_volume, c.song.empty() ? nullptr : &song, max_volume, &limiter);
        for (size_t f = 0; f < 3000; ++f) {
            const int expected =
                (c.voice.empty() ? 0 : c.voice[f]) + (c.song.empty() ? 0 : c.song[f]);
            ASSERT_EQ(out[2 * f], expected) << "frame " << f;
            ASSERT_EQ(out[2 * f + 1], expected) << "frame " << f;
        }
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
    const std::vector<int16_t> song = {
        -limiter_ceiling, limiter_ceiling, 1000, -1000, 7, -7, 0, 12345};
    for (const Case &c : cases) {
        std::vector<Voice> voices(32);
        const std::vector<int16_t> out = mix(voices, 4, c.sfx_volume, &song, c.song_volume);
        for (size_t i = 0; i < song.size(); ++i)
            ASSERT_EQ(out[i], song[i] * c.scale_num / 255)
                << "sample " << i << " volumes " << c.sfx_volume << "/" << c.song_volume;
    }
}
