/*
 * Checks how sample and song files are decoded into memory, without any test here calling
 * FSOUND_Init, so loading has to work with no output opened. Samples come from fixture files
 * through a small owning handle, and their decoded 16-bit data is measured by counting zero
 * crossings for pitch and taking the peak for loudness. The failure tests write their own bad
 * files to the working directory, read the error code after each load and remove the files at the
 * end.
 */
#include "sound_test_support.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

constexpr unsigned once_mode = 0x130; // 16-bit signed mono, plays once
constexpr unsigned loop_mode = 0x2A;  // 8-bit mono, forward loop

// Frees the sample when a handle goes out of scope, also when a failing ASSERT leaves the test
// early. unique_ptr does not call it for null, so a failed load needs no special case.
struct SampleRelease {
    void operator()(FSOUND_SAMPLE *sample) const { FSOUND_Sample_Free(sample); }
};
using SampleHandle = std::unique_ptr<FSOUND_SAMPLE, SampleRelease>;

SampleHandle load(const std::string &path, unsigned mode) {
    return SampleHandle(FSOUND_Sample_Load(FSOUND_FREE, path.c_str(), mode, 0));
}

// The stream closes on return, so the bytes are in the file before a load opens it. An empty
// vector still creates the file, with length zero.
void write_file(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Rising zero crossings of one side (0 left, 1 right) over frames [from, to).
int rising_crossings(const FSOUND_SAMPLE &sample, int side, size_t from, size_t to) {
    // Sides are interleaved, so frame f of a side is at f * channels + side. Zero counts as
    // already risen: -5, 0, 5 is one crossing, not two.
    int count = 0;
    for (size_t f = from + 1; f < to; ++f) {
        const int before = sample.data[(f - 1) * sample.channels + side];
        const int now = sample.data[f * sample.channels + side];
        if (before < 0 && now >= 0)
            ++count;
    }
    return count;
}

int peak(const FSOUND_SAMPLE &sample) {
    // Widening to int lets -32768 count as 32768, which int16_t cannot hold. A sample without data
    // gives 0.
    int highest = 0;
    for (int16_t value : sample.data)
        highest = std::max(highest, std::abs(int{value}));
    return highest;
}

} // namespace

// Each fixture is one second of 440 Hz at half scale (880 Hz on the right of the stereo one).
TEST(SoundLoad, DecodesOneSecondToOneSecondAt44100WhateverTheFileRate) {
    struct Case {
        const char *name;
        int rate;         // of the file
        int frame_length; // samples per MPEG frame at that rate
    };
    const Case cases[] = {
        {"tone_32k_mono.mp2", 32000, 1152},
        {"tone_48k_mono.mp2", 48000, 1152},
        {"tone_22k_mono.mp2", 22050, 576},
        {"tone_44k_stereo.mp2", 44100, 1152},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SampleHandle sample = load(fixture(c.name), once_mode);
        ASSERT_NE(sample, nullptr) << FSOUND_GetError();
        EXPECT_EQ(sample->channels, 1);
        EXPECT_FALSE(sample->loop);
        // The encoder fills up the last MPEG frame and may add one more.
        const size_t padding = 2 * c.frame_length * output_rate / c.rate;
        // The slack is two MPEG frames converted to the output rate: for the 32000 Hz file 2 *
        // 1152 * 44100 / 32000 gives 3175 frames.
        EXPECT_GE(sample->frame_count(), size_t{output_rate});
        EXPECT_LE(sample->frame_count(), output_rate + padding);
        // Played at 44100 Hz the tone keeps its pitch: 220 periods in the middle half second.
        EXPECT_NEAR(rising_crossings(*sample, 0, output_rate / 4, output_rate * 3 / 4), 220, 2);
        // Half of full scale is 32768 / 2 = 16384; the tolerance leaves room for lossy coding.
        EXPECT_NEAR(peak(*sample), 16384, 2000);
    }
}

TEST(SoundLoad, WithoutTheMonoBitAStereoFileKeepsBothSides) {
    SampleHandle stereo = load(fixture("tone_44k_stereo.mp2"), FSOUND_16BITS | FSOUND_SIGNED);
    ASSERT_NE(stereo, nullptr);
    ASSERT_EQ(stereo->channels, 2);
    const size_t from = output_rate / 4;
    const size_t to = output_rate * 3 / 4;
    EXPECT_NEAR(rising_crossings(*stereo, 0, from, to), 220, 2);
    // The right side has 880 Hz, so half a second holds 440 periods against 220 on the left.
    // Swapped or duplicated sides would fail here.
    EXPECT_NEAR(rising_crossings(*stereo, 1, from, to), 440, 2);

    SampleHandle mono = load(fixture("tone_44k_stereo.mp2"), once_mode);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->channels, 1);
    EXPECT_EQ(mono->frame_count(), stereo->frame_count());
}

TEST(SoundLoad, TheEightBitLoopModeKeepsEightBitsOfTheSameSoundAndLoops) {
    SampleHandle wide = load(fixture("tone_32k_mono.mp2"), once_mode);
    SampleHandle narrow = load(fixture("tone_32k_mono.mp2"), loop_mode);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    EXPECT_TRUE(narrow->loop);
    EXPECT_FALSE(wide->loop);
    ASSERT_EQ(narrow->frame_count(), wide->frame_count());
    // Shows that the 16-bit load has detail to lose; otherwise the comparison below would prove
    // little.
    const bool wide_uses_low_bits =
        std::any_of(wide->data.begin(), wide->data.end(), [](int16_t v) { return v % 256 != 0; });
    EXPECT_TRUE(wide_uses_low_bits);
    for (size_t i = 0; i < wide->data.size(); ++i) {
        // The 8-bit sound is still held in 16-bit values, as multiples of 256. For 1000 both 768
        // and 1024 pass, so rounding down and rounding to nearest are equally accepted.
        ASSERT_EQ(narrow->data[i] % 256, 0) << i;
        ASSERT_LE(std::abs(narrow->data[i] - wide->data[i]), 256) << i;
    }
}

TEST(SoundLoad, FailuresGiveNullAndTheirErrorCode) {
    write_file("sound_test_empty.mp2", {});
    write_file("sound_test_noise.mp2", noise(20000, 7));
    struct Case {
        int index;
        const char *name;
        unsigned mode;
        int length;
        int error;
    };
    // Must outlive the table, which keeps pointers into this string.
    const std::string tone = fixture("tone_32k_mono.mp2");
    const Case cases[] = {
        {FSOUND_FREE, "sound_test_missing.mp2", once_mode, 0, FMOD_ERR_FILE_NOTFOUND},
        {FSOUND_FREE, ".", once_mode, 0, FMOD_ERR_FILE_NOTFOUND}, // a folder
        {FSOUND_FREE, "sound_test_empty.mp2", once_mode, 0, FMOD_ERR_FILE_FORMAT},
        {FSOUND_FREE, "sound_test_noise.mp2", once_mode, 0, FMOD_ERR_FILE_FORMAT},
        {FSOUND_FREE, nullptr, once_mode, 0, FMOD_ERR_INVALID_PARAM},
        {3, tone.c_str(), once_mode, 0, FMOD_ERR_INVALID_PARAM},
        {FSOUND_FREE, tone.c_str(), once_mode, 4096, FMOD_ERR_INVALID_PARAM},
        {FSOUND_FREE, tone.c_str(), FSOUND_8BITS | FSOUND_16BITS, 0, FMOD_ERR_INVALID_PARAM},
        {FSOUND_FREE, tone.c_str(), FSOUND_LOOP_OFF | FSOUND_LOOP_NORMAL, 0,
         FMOD_ERR_INVALID_PARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        FSOUND_SAMPLE *sample = FSOUND_Sample_Load(c.index, c.name, c.mode, c.length);
        EXPECT_EQ(sample, nullptr);
        // Normally frees null, and the check after it requires that this leaves the error code of
        // the load in place.
        FSOUND_Sample_Free(sample);
        EXPECT_EQ(FSOUND_GetError(), c.error);
    }
    // The loop uses only EXPECT, so a failing case still reaches this cleanup.
    std::remove("sound_test_empty.mp2");
    std::remove("sound_test_noise.mp2");
}

TEST(SoundLoad, SongsLoadFromModulesAndFailAsNull) {
    FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("song.mod").c_str());
    ASSERT_NE(song, nullptr);
    EXPECT_NEAR(openmpt_module_get_duration_seconds(song->module), 0.48, 0.001);
    EXPECT_TRUE(FMUSIC_FreeSong(song));

    write_file("sound_test_noise.it", noise(5000, 3));
    write_file("sound_test_empty.it", {});
    struct Case {
        const char *name;
        int error;
    };
    const Case cases[] = {
        {"sound_test_missing.it", FMOD_ERR_FILE_NOTFOUND},
        {"sound_test_noise.it", FMOD_ERR_FILE_FORMAT},
        {"sound_test_empty.it", FMOD_ERR_FILE_FORMAT},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FMUSIC_LoadSong(c.name), nullptr) << c.name;
        // Song loading reports its failures through the same error call as samples.
        EXPECT_EQ(FSOUND_GetError(), c.error) << c.name;
    }
    std::remove("sound_test_noise.it");
    std::remove("sound_test_empty.it");
}
