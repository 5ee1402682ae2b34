/*
 * Checks the sound effects, voices and music both through the game's sound layer and by decoding
 * them independently. Effects go through libmpg123 into plain samples, on which length, loudness,
 * silent ends and loop joins are measured. Voices go further: the samples are written as a WAV
 * file, resampled, given to a speech recogniser, and its words are compared with the expected
 * text. The music is rendered by libopenmpt for its first half minute. Sounds are opened by bare
 * file name, so the tests need the working directory to hold them.
 */
#include "shell/data/loaders.h"
#include "shell/sound/sound.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr int rate = 44100;
constexpr int frame_samples = 1152; // one MPEG layer II frame
// The size of the lowest 16-bit sample, -32768; the limits below are shares of it.
constexpr double full_scale = 32768;

struct Decoded {
    long rate = 0;
    int channels = 0;
    int layer = 0;
    std::vector<short> samples;
};

// The whole file as 16-bit samples, straight from libmpg123.
Decoded decode(const char *name) {
    // When the file can't be opened this goes back with zero rate and no samples, which the
    // callers' checks for emptiness or length turn into a failure.
    Decoded out;
    mpg123_init();
    int error = 0;
    mpg123_handle *h = mpg123_new(nullptr, &error);
    if (h == nullptr || mpg123_open(h, name) != MPG123_OK)
        return out;
    int encoding = 0;
    mpg123_getformat(h, &out.rate, &out.channels, &encoding);
    // Clearing the accepted formats and allowing just one keeps the file's own rate and channels
    // and makes the output 16-bit, as the cast below requires.
    mpg123_format_none(h);
    mpg123_format(h, out.rate, out.channels, MPG123_ENC_SIGNED_16);
    mpg123_frameinfo info;
    unsigned char buffer[16384];
    size_t done = 0;
    int result;
    do {
        result = mpg123_read(h, buffer, sizeof buffer, &done);
        const short *pcm = reinterpret_cast<const short *>(buffer);
        // `done` counts bytes, two to a sample. The append comes before the result is tested, so
        // data delivered with the last read is kept.
        out.samples.insert(out.samples.end(), pcm, pcm + done / 2);
    } while (result == MPG123_OK);
    // On failure `layer` stays 0, which no MPEG layer uses.
    if (mpg123_info(h, &info) == MPG123_OK)
        out.layer = info.layer;
    mpg123_close(h);
    mpg123_delete(h);
    return out;
}

struct ExpectedSound {
    const char *name;
    bool loop;
    double min_seconds, max_seconds;
};
const ExpectedSound sounds[] = {
    {"uhuhuhu.mp2", false, 2, 5}, {"news.mp2", false, 10, 13},    {"menusel.mp2", false, 0.02, 0.2},
    {"60s.mp2", false, 0.8, 3},   {"10secs.mp2", false, 0.8, 3},  {"menu.mp2", true, 4, 10},
    {"bzzt.mp2", true, 0.5, 4},   {"noenergy.mp2", true, 0.3, 3},
};

class Sounds : public testing::Test {
  protected:
    // Runs once, before the first test of the suite, so that the loaders find the sound layer
    // started.
    static void SetUpTestSuite() { ASSERT_NE(FSOUND_Init(rate, 32, FSOUND_INIT_GLOBALFOCUS), 0); }
};
} // namespace

TEST_F(Sounds, EverySoundLoadsThroughTheSoundLayerAndDecodesToItsLength) {
    for (const ExpectedSound &want : sounds) {
        SCOPED_TRACE(want.name);
        // Looping sounds take the other loader, so the flag in the table also decides which path
        // is tested.
        SampleHandle sample(want.loop ? load_loop_sample(want.name) : load_sample(want.name));
        EXPECT_NE(sample, nullptr);
        Decoded d = decode(want.name);
        EXPECT_EQ(d.rate, rate);
        EXPECT_EQ(d.channels, 1);
        EXPECT_EQ(d.layer, 2);
        double seconds = static_cast<double>(d.samples.size()) / rate;
        EXPECT_GE(seconds, want.min_seconds);
        EXPECT_LE(seconds, want.max_seconds);
        ASSERT_FALSE(d.samples.empty());
        int peak = 0;
        for (short s : d.samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 0.25 * full_scale); // clearly audible
    }
}

TEST_F(Sounds, OneShotsStartAndEndInSilence) {
    for (const ExpectedSound &want : sounds) {
        if (want.loop)
            continue;
        SCOPED_TRACE(want.name);
        Decoded d = decode(want.name);
        ASSERT_GT(d.samples.size(), 64u);
        EXPECT_LT(std::abs(d.samples.front()), 0.01 * full_scale);
        EXPECT_LT(std::abs(d.samples.back()), 0.01 * full_scale);
    }
}

TEST_F(Sounds, LoopsAreWholeFramesAndJoinWithoutAClick) {
    for (const ExpectedSound &want : sounds) {
        if (!want.loop)
            continue;
        SCOPED_TRACE(want.name);
        Decoded d = decode(want.name);
        const size_t n = d.samples.size();
        // Also keeps the two windows of 32 samples below inside the data.
        ASSERT_GT(n, 2u * frame_samples);
        // A layer II frame decodes to 1152 samples, so a loop of other length would be cut off or
        // padded at its join.
        EXPECT_EQ(n % frame_samples, 0u);
        // Across the join the wave moves no more than within a quiet stretch.
        int jump = std::abs(d.samples.back() - d.samples.front());
        EXPECT_LT(jump, 0.01 * full_scale);
        // Adds up 32 samples from each end, 64 in all, so the mean level on both sides of the join
        // is judged and not just the two samples that touch.
        double around = 0;
        for (size_t i = 0; i < 32; ++i)
            around += std::abs(d.samples[i]) + std::abs(d.samples[n - 1 - i]);
        EXPECT_LT(around / 64, 0.01 * full_scale);
    }
}

TEST_F(Sounds, NoSoundReachesFullScale) {
    for (const ExpectedSound &want : sounds) {
        SCOPED_TRACE(want.name);
        Decoded d = decode(want.name);
        // Without samples the peak would stay 0 and pass the limit below.
        ASSERT_FALSE(d.samples.empty());
        int peak = 0;
        for (short s : d.samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        // Some room below full scale: a decoded peak there is a clipped one.
        EXPECT_LT(peak, 0.97 * full_scale);
    }
}

namespace {
struct SpokenSound {
    const char *name;
    const char *words; // what is said, in lower-case words, numbers spelled out
};
const SpokenSound spoken[] = {
    {"news.mp2", "good evening this is city news twenty four strange lights have been seen over "
                 "the city tonight witnesses report flying saucers above the skyline police urge "
                 "everyone to stay indoors"},
    {"60s.mp2", "sixty seconds"},
    {"10secs.mp2", "ten seconds left"},
};
// Share of the words a speech recogniser must find, in order: a stand-in for a listener who
// does not know the text, kept modest because the recogniser errs on clear speech too.
constexpr double min_words_recognised = 0.6;

// Splits at whatever is neither a letter nor an apostrophe and lowers the case: "Ten, seconds"
// gives "ten" and "seconds". Digits separate words too, which is why the expected texts spell
// numbers out.
std::vector<std::string> words_of(const std::string &text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise not be stored.
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// How many words of `said` appear in `heard` in the same order (longest common subsequence).
size_t words_in_order(const std::vector<std::string> &said, const std::vector<std::string> &heard) {
    // best[i][j] is the answer for the first i words said and the first j heard; the extra row and
    // column of zeros stand for no words. Said "ten seconds left" and heard "ten second left" give
    // 2.
    std::vector<std::vector<size_t>> best(said.size() + 1,
                                          std::vector<size_t>(heard.size() + 1, 0));
    for (size_t i = 0; i < said.size(); ++i)
        for (size_t j = 0; j < heard.size(); ++j)
            best[i + 1][j + 1] =
                said[i] == heard[j] ? best[i][j] + 1 : std::max(best[i][j + 1], best[i + 1][j]);
    return best[said.size()][heard.size()];
}

// Writes 16-bit mono samples at `rate` as a WAV file.
void write_wav(const std::string &path, const std::vector<short> &samples, int sample_rate) {
    std::ofstream out(path, std::ios::binary);
    // Writes the low byte first, as WAV wants: 36 in four bytes becomes 36, 0, 0, 0.
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const uint32_t data_size = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own eight-byte start: 4 bytes for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header make 36.
    put(36 + data_size, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(static_cast<uint32_t>(sample_rate), 4);
    // Bytes per second: 44100 samples of two bytes give 88200. The next two fields are the bytes
    // per sample frame and the bits per sample.
    put(static_cast<uint32_t>(sample_rate * 2), 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(data_size, 4);
    out.write(reinterpret_cast<const char *>(samples.data()), data_size);
}

// What pocketsphinx hears in a decoded sound (resampled by sox to its model's 16 kHz).
std::string recognise(const Decoded &sound, const std::string &stem) {
    const std::string wav = stem + ".wav", narrow = stem + "-16k.wav";
    // The output stream closes when write_wav returns, so sox reads a complete file.
    write_wav(wav, sound.samples, static_cast<int>(sound.rate));
    std::string heard;
    // If sox or the recogniser can't run, the text stays empty, no words are found and the
    // caller's check fails.
    if (std::system(("sox '" + wav + "' -r 16000 '" + narrow + "'").c_str()) == 0) {
        FILE *pipe =
            popen(("pocketsphinx_continuous -infile '" + narrow + "' 2>/dev/null").c_str(), "r");
        if (pipe != nullptr) {
            char line[4096];
            while (std::fgets(line, sizeof line, pipe) != nullptr)
                heard += std::string(line) + " ";
            pclose(pipe);
        }
    }
    std::remove(wav.c_str());
    std::remove(narrow.c_str());
    return heard;
}
} // namespace

TEST_F(Sounds, VoicesAreAudibleAndASpeechRecogniserFindsMostOfTheirWords) {
    for (const SpokenSound &voice : spoken) {
        SCOPED_TRACE(voice.name);
        Decoded d = decode(voice.name);
        ASSERT_FALSE(d.samples.empty());
        // Not silent: the words carry some loudness, not only a peak.
        double sum = 0;
        for (short s : d.samples)
            sum += static_cast<double>(s) * s;
        // Root mean square: each sample is squared as a double, so long sounds don't overflow the
        // sum.
        EXPECT_GT(std::sqrt(sum / d.samples.size()), 0.04 * full_scale);

        const std::vector<std::string> said = words_of(voice.words);
        const std::string heard =
            recognise(d, (std::filesystem::temp_directory_path() /
                          ("zodi-voice-" + std::to_string(getpid()) + "-" + voice.name))
                             .string());
        const size_t found = words_in_order(said, words_of(heard));
        // The share is not rounded: of three words 1.8 are asked for, so two must be found, and of
        // "sixty seconds" 1.2, so both.
        EXPECT_GE(found, min_words_recognised * said.size()) << "heard: " << heard;
    }
}

TEST_F(Sounds, MusicLoadsCleanlyAndPlaysLongEnough) {
    SongHandle song(load_song("qm_enemy.it"));
    EXPECT_NE(song, nullptr);

    std::ifstream in("qm_enemy.it", std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty());
    std::vector<std::string> messages;
    // The library takes a plain C callback, so the lambda captures nothing and gets the vector
    // through the user pointer.
    auto log = [](const char *message, void *user) {
        static_cast<std::vector<std::string> *>(user)->push_back(message);
    };
    int error = 0;
    openmpt_module *module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), log, &messages, nullptr, nullptr, &error, nullptr, nullptr);
    ASSERT_NE(module, nullptr);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_STREQ(openmpt_module_get_metadata(module, "type"), "it");
    EXPECT_GE(openmpt_module_get_duration_seconds(module), 60);
    EXPECT_GE(openmpt_module_get_num_channels(module), 4);
    EXPECT_GE(openmpt_module_get_num_samples(module), 4);
    // The first half minute is loud enough and never clips.
    std::vector<short> buffer(2 * 4410);
    double sum = 0;
    long count = 0;
    int peak = 0;
    for (int block = 0; block < 300; ++block) {
        size_t frames = openmpt_module_read_interleaved_stereo(module, rate, 4410, buffer.data());
        // Only the frames actually rendered count, two values each, as a block may come back short
        // at the end of the song.
        for (size_t i = 0; i < 2 * frames; ++i) {
            sum += static_cast<double>(buffer[i]) * buffer[i];
            peak = std::max(peak, std::abs(static_cast<int>(buffer[i])));
        }
        count += static_cast<long>(2 * frames);
    }
    openmpt_module_destroy(module);
    EXPECT_GT(std::sqrt(sum / count), 0.05 * full_scale);
    // 32767 is the highest 16-bit sample, and a lowest one counts as 32768, so a sample at either
    // limit fails.
    EXPECT_LT(peak, 32767);
}
