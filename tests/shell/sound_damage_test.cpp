/*
 * Feeds whole, cut, noisy and field-edited MPEG audio and Impulse Tracker data to the sample and
 * song loaders, and checks that each input loads or fails with the expected error code. Small
 * builders make the bytes: a fixture file, a tag put before it, a module built in memory, and
 * edits at given offsets. sample_error and song_error go through a file on disk and the public
 * load calls; other tests hand memory straight to decode_sample or open_module, which spares
 * thousands of cuts a file each. None of these tests starts the sound library. An expected error
 * of 0 means the input loads.
 */
#include "sound_test_support.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// Damaged sound files: a loaded sound is always the whole file, never the part before a cut.

namespace {

constexpr unsigned once_mode = 0x130; // 16-bit signed mono, plays once
constexpr unsigned loop_mode = 0x2A;  // 8-bit mono, forward loop
constexpr unsigned stereo_mode = FSOUND_16BITS | FSOUND_SIGNED;

// tone_32k_mono.mp2: 64 kbit/s at 32 kHz, so every frame is 288 bytes of 1152 samples.
constexpr size_t tone_frame_bytes = 288;

// A file that can't be opened gives an empty vector, not an error, so a test has to check the
// result before it relies on it.
std::vector<unsigned char> file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string &path, const std::vector<unsigned char> &bytes) {
    // An existing file is replaced. The stream closes when the function returns, so the bytes are
    // on their way out of the buffer before a loader opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// `count` must not exceed the size of `bytes`; there is no check.
std::vector<unsigned char> first(const std::vector<unsigned char> &bytes, size_t count) {
    return std::vector<unsigned char>(bytes.begin(), bytes.begin() + count);
}

// The stream after an ID3v2.3 tag whose TLEN field states `ms` milliseconds.
std::vector<unsigned char> with_stated_length(const std::vector<unsigned char> &stream, long ms) {
    // The text of an ID3v2.3 field starts with a byte for its encoding, so 1008 ms takes five
    // bytes: a zero and four digits.
    const std::string text = std::string(1, '\0') + std::to_string(ms); // ISO-8859-1 text
    // A field header is ten bytes: the name, a four-byte size with the high byte first, and two
    // flag bytes. Only the lowest size byte is filled in, so the text must stay under 256 bytes.
    std::vector<unsigned char> field = {
        'T', 'L', 'E', 'N', 0, 0, 0, static_cast<unsigned char>(text.size()), 0, 0};
    field.insert(field.end(), text.begin(), text.end());
    // The tag's size leaves out its own ten-byte header and has seven bits to a byte. Only the
    // last byte is set, so the field must stay under 128 bytes. For 1008 ms the field is 10 + 5 =
    // 15 bytes and the whole tag 25.
    std::vector<unsigned char> tag = {'I', 'D', '3', 3, 0,
                                      0,   0,   0,   0, static_cast<unsigned char>(field.size())};
    tag.insert(tag.end(), field.begin(), field.end());
    tag.insert(tag.end(), stream.begin(), stream.end());
    return tag;
}

// Length in ms of whole frames of tone_32k_mono.mp2.
long tone_ms(size_t frames) {
    // A frame lasts 1152 / 32000 s = 36 ms, so 28 frames give 1008 ms.
    return std::lround(frames * 1152 * 1000.0 / 32000);
}

// Writes the lowest byte first, as the Impulse Tracker format wants: 0x0214 in two bytes becomes
// 0x14, 0x02. It overwrites in place and does not grow `out`, so the range must exist already.
void put(std::vector<unsigned char> &out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A small Impulse Tracker module: one channel, one pattern playing one 16-bit sample. The
// header, two orders, the offsets of the sample header and of the pattern, the sample header,
// the pattern, the sample's data.
constexpr size_t it_tables_at = 0xC0 + 2;
// The tables hold two four-byte offsets, one for the sample header and one for the pattern, so the
// sample header starts at 192 + 2 + 8 = 202.
constexpr size_t it_sample_header_at = it_tables_at + 8;
std::vector<unsigned char> it_module() {
    // The header, orders, tables and the 80-byte sample header are laid out first, 282 bytes of
    // zeros to be filled in. The pattern and the sample's data are appended after them, so every
    // offset has to be noted just before its block is added.
    std::vector<unsigned char> out(it_sample_header_at + 80, 0);
    out[0] = 'I', out[1] = 'M', out[2] = 'P', out[3] = 'M';
    put(out, 0x20, 2, 2);            // orders: pattern 0, end
    put(out, 0x24, 1, 2);            // samples
    put(out, 0x26, 1, 2);            // patterns
    put(out, 0x28, 0x0214, 2);       // made by
    put(out, 0x2A, 0x0214, 2);       // compatible with
    put(out, 0x2C, 0x09, 2);         // stereo, linear slides
    out[0x30] = 128, out[0x31] = 48; // global and mix volume
    out[0x32] = 6, out[0x33] = 125;  // speed, tempo
    out[0x34] = 128;                 // separation
    for (int c = 0; c < 64; ++c) {
        // 32 is the middle of the stereo field, and the top bit switches a channel off.
        out[0x40 + c] = c == 0 ? 32 : 32 | 0x80; // only the first channel plays
        out[0x80 + c] = 64;
    }
    out[0xC0] = 0, out[0xC1] = 255;
    const size_t s = it_sample_header_at;
    out[s] = 'I', out[s + 1] = 'M', out[s + 2] = 'P', out[s + 3] = 'S';
    out[s + 0x11] = 64, out[s + 0x12] = 0x03, out[s + 0x13] = 64; // present, 16-bit
    out[s + 0x2E] = 1;                                            // signed
    constexpr uint32_t sample_length = 4000;
    // The length counts samples, not bytes: 4000 samples of 16 bits take 8000 bytes of data.
    put(out, s + 0x30, sample_length, 4);
    put(out, s + 0x3C, 8363, 4);
    put(out, it_tables_at, static_cast<uint32_t>(s), 4);
    // The pattern is appended next, so the present size, 282, is its offset. Taken after the
    // insert below, it would point behind the pattern.
    put(out, it_tables_at + 4, static_cast<uint32_t>(out.size()), 4);
    // 0x81 names channel 1 and says that a mask follows; mask 0x03 announces a note and a sample
    // number. The closing 0 ends the row.
    const std::vector<unsigned char> rows = {0x81, 0x03, 60, 1, 0}; // C-5, sample 1
    std::vector<unsigned char> pattern(8, 0);
    // The stated length leaves out the pattern's own eight-byte header: 5 bytes for the first row
    // and 63 for the others make 68.
    put(pattern, 0, static_cast<uint32_t>(rows.size() + 63), 2);
    put(pattern, 2, 64, 2);
    pattern.insert(pattern.end(), rows.begin(), rows.end());
    // A single 0 is an empty row, so these fill rows 2 to 64.
    pattern.insert(pattern.end(), 63, 0);
    out.insert(out.end(), pattern.begin(), pattern.end());
    // The data follows the pattern: 282 + 8 + 68 = 358. With its 8000 bytes the module is 8358
    // bytes long.
    put(out, s + 0x48, static_cast<uint32_t>(out.size()), 4);
    for (uint32_t i = 0; i < sample_length; ++i) {
        const auto v = static_cast<int16_t>(8000 * std::sin(i * 0.05));
        out.push_back(static_cast<unsigned char>(v & 0xFF));
        out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    return out;
}

// A file name of the running test's own: the tests run side by side in one folder.
std::string scratch_file(const char *extension) {
    // A test has to be running, since current_test_info() is null outside one. Calls within one
    // test share the name, so a file must be removed before the next use.
    return std::string("sound_damage_") +
           testing::UnitTest::GetInstance()->current_test_info()->name() + extension;
}

// FSOUND_GetError after loading `bytes` as a sample from a file, 0 when it loaded.
int sample_error(const std::vector<unsigned char> &bytes, unsigned mode) {
    const std::string name = scratch_file(".mp2");
    write_file(name, bytes);
    FSOUND_SAMPLE *sample = FSOUND_Sample_Load(FSOUND_FREE, name.c_str(), mode, 0);
    // The error is read straight after the load, before the calls below can replace it.
    const int error = sample ? 0 : FSOUND_GetError();
    // A failed load passes null here, which the call accepts.
    FSOUND_Sample_Free(sample);
    std::remove(name.c_str());
    return error;
}

// Works like sample_error, but through the song loader.
int song_error(const std::vector<unsigned char> &bytes) {
    const std::string name = scratch_file(".it");
    write_file(name, bytes);
    FMUSIC_MODULE *song = FMUSIC_LoadSong(name.c_str());
    const int error = song ? 0 : FSOUND_GetError();
    FMUSIC_FreeSong(song);
    std::remove(name.c_str());
    return error;
}

} // namespace

TEST(SoundDamage, DamagedFilesFailWithTheirErrorCode) {
    const std::vector<unsigned char> stereo = file_bytes(fixture("tone_44k_stereo.mp2"));
    const std::vector<unsigned char> tone = file_bytes(fixture("tone_32k_mono.mp2"));
    ASSERT_FALSE(stereo.empty());
    // The stated lengths and the cuts are worked out in whole frames, so the fixture must not have
    // a partial one at its end.
    ASSERT_EQ(tone.size() % tone_frame_bytes, 0u);
    const std::vector<unsigned char> stated =
        with_stated_length(tone, tone_ms(tone.size() / tone_frame_bytes));
    const std::vector<unsigned char> song = it_module();
    // The module built by hand has to load whole; otherwise the failures below would prove nothing
    // about the damage.
    ASSERT_EQ(song_error(song), 0);
    // Half of 8358 bytes is 4179, past the pattern's end at 358, so the cut falls in the sample's
    // data.
    EXPECT_EQ(song_error(first(song, song.size() / 2)), FMOD_ERR_FILE_BAD);
    EXPECT_EQ(song_error(noise(song.size(), 5)), FMOD_ERR_FILE_FORMAT);
    EXPECT_EQ(song_error({}), FMOD_ERR_FILE_FORMAT);
    EXPECT_EQ(FMUSIC_LoadSong("sound_damage_missing.it"), nullptr);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_FILE_NOTFOUND);

    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        int error;
    };
    // The tone has 28 frames, 1008 ms. One frame more or less states 1044 or 972 ms, and a length
    // that disagrees with the frames fails in either direction.
    const Case cases[] = {
        {"whole stereo", stereo, 0},
        {"whole, with its length", stated, 0},
        {"stereo cut to half, inside a frame", first(stereo, stereo.size() / 2), FMOD_ERR_FILE_BAD},
        {"cut to half between frames, with its length", first(stated, stated.size() / 2),
         FMOD_ERR_FILE_BAD},
        {"random bytes", noise(tone.size(), 11), FMOD_ERR_FILE_FORMAT},
        {"empty", {}, FMOD_ERR_FILE_FORMAT},
        {"a stated length one frame too long", with_stated_length(tone, tone_ms(29)),
         FMOD_ERR_FILE_BAD},
        {"a stated length one frame too short", with_stated_length(tone, tone_ms(27)),
         FMOD_ERR_FILE_BAD},
    };
    for (const Case &c : cases) {
        // The mode decides the form of the loaded sample but must not change whether a file is
        // accepted, so every case runs in all three.
        for (unsigned mode : {once_mode, loop_mode, stereo_mode}) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
            EXPECT_EQ(sample_error(c.bytes, mode), c.error);
        }
    }
    EXPECT_EQ(FSOUND_Sample_Load(FSOUND_FREE, "sound_damage_missing.mp2", once_mode, 0), nullptr);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_FILE_NOTFOUND);
}

// Without a stated length nothing tells a cut between two frames from a shorter file.
TEST(SoundDamage, EveryCutFailsButOneBetweenFramesOfAFileThatStatesNoLength) {
    const std::vector<unsigned char> tone = file_bytes(fixture("tone_32k_mono.mp2"));
    const std::vector<unsigned char> stated =
        with_stated_length(tone, tone_ms(tone.size() / tone_frame_bytes));
    // Lets a cut be counted in bytes of the stream for both inputs, with the tag kept whole.
    const size_t tag_size = stated.size() - tone.size();
    int error = 0;
    // The caller owns the decoded sample. It is not on a channel, so deleting it is enough.
    std::unique_ptr<FSOUND_SAMPLE> whole(
        decode_sample(tone.data(), tone.size(), once_mode, &error));
    ASSERT_NE(whole, nullptr) << error;
    std::unique_ptr<FSOUND_SAMPLE> tagged(
        decode_sample(stated.data(), stated.size(), once_mode, &error));
    ASSERT_NE(tagged, nullptr) << error;
    // The tag must add no sound and take none away.
    EXPECT_EQ(tagged->data, whole->data);

    for (size_t cut = 1; cut < tone.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Cleared for each decode, so that a code left from the one before can't pass for a new
        // one.
        error = 0;
        std::unique_ptr<FSOUND_SAMPLE> part(decode_sample(tone.data(), cut, once_mode, &error));
        // The decoder takes no stream of a single frame (as before).
        if (cut % tone_frame_bytes == 0 && cut > tone_frame_bytes) {
            // A cut at 576 bytes leaves two frames, 72 ms of sound, and loads as a shorter file. A
            // cut at 288 leaves one frame and fails.
            ASSERT_NE(part, nullptr) << error;
            const double frames = cut / tone_frame_bytes * 1152 * double{output_rate} / 32000;
            // The two frames of slack allow for rounding when 32 kHz is turned into the output
            // rate.
            EXPECT_NEAR(static_cast<double>(part->frame_count()), frames, 2);
        } else {
            EXPECT_EQ(part, nullptr);
            EXPECT_EQ(error, cut < 4 ? FMOD_ERR_FILE_FORMAT : FMOD_ERR_FILE_BAD);
        }
        error = 0;
        // Here a cut between frames fails as well, because the tag still states the length of the
        // whole tone.
        part.reset(decode_sample(stated.data(), tag_size + cut, once_mode, &error));
        EXPECT_EQ(part, nullptr);
        // Less than a frame header is not yet recognisably MPEG audio.
        EXPECT_EQ(error, cut < 4 ? FMOD_ERR_FILE_FORMAT : FMOD_ERR_FILE_BAD);
    }
}

// Noise written over the frames either breaks a header and fails the file, or lands in the
// sound and decodes as noise: the sample is then still the whole length.
TEST(SoundDamage, NoiseOverTheFramesFailsTheFileOrKeepsItsLength) {
    const std::vector<unsigned char> tone = file_bytes(fixture("tone_32k_mono.mp2"));
    int error = 0;
    std::unique_ptr<FSOUND_SAMPLE> whole(
        decode_sample(tone.data(), tone.size(), once_mode, &error));
    ASSERT_NE(whole, nullptr);
    int failed = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<unsigned char> damaged = tone;
        const std::vector<unsigned char> patch = noise(8 + seed * 13, seed + 1000);
        // The patch grows and moves with the seed. Seed 1 writes 21 bytes at 2688 + 41 = 2729,
        // between the headers at 2592 and 2880. Seed 40 writes 528 bytes at 4328, longer than a
        // frame, so it has to cross a header. The last patch ends at 4856, well inside the 8064
        // bytes of the tone.
        std::copy(patch.begin(), patch.end(), damaged.begin() + tone.size() / 3 + seed * 41);
        std::unique_ptr<FSOUND_SAMPLE> sample(
            decode_sample(damaged.data(), damaged.size(), once_mode, &error));
        // Both outcomes are allowed for a single seed, but a failure has to carry the code for a
        // damaged file, not for an unknown format.
        if (!sample) {
            EXPECT_EQ(error, FMOD_ERR_FILE_BAD);
            ++failed;
            continue;
        }
        EXPECT_EQ(sample->frame_count(), whole->frame_count());
    }
    // Patches over a header are among them.
    EXPECT_GT(failed, 0);
    // With the check above, this makes sure that both outcomes really occurred; if every patch
    // failed, the length check would not have run.
    EXPECT_LT(failed, 40);
}

TEST(SoundDamage, JunkBetweenFramesOrAChangeBetweenMonoAndStereoFails) {
    const std::vector<unsigned char> tone = file_bytes(fixture("tone_32k_mono.mp2"));
    const std::vector<unsigned char> stereo = file_bytes(fixture("tone_44k_stereo.mp2"));
    std::vector<unsigned char> junk = tone;
    // Seven zero bytes go in after the fourth frame, at 1152. Both neighbours stay whole, so a
    // decoder that searched for the next header would play on without a sign of the damage.
    junk.insert(junk.begin() + 4 * tone_frame_bytes, 7, 0);
    EXPECT_EQ(sample_error(junk, once_mode), FMOD_ERR_FILE_BAD);

    std::vector<unsigned char> mixed = stereo;
    // Every frame is whole here; the stream changes from 44.1 kHz stereo to 32 kHz mono where the
    // files meet.
    mixed.insert(mixed.end(), tone.begin(), tone.end());
    EXPECT_EQ(sample_error(mixed, stereo_mode), FMOD_ERR_FILE_BAD);
}

TEST(SoundDamage, EveryCutOfAnImpulseTrackerSongFails) {
    const std::vector<unsigned char> song = it_module();
    // Steps of 7 bytes keep the number of files written to about 1200. Cut 0 is the empty file.
    for (size_t cut = 0; cut < song.size(); cut += 7) {
        SCOPED_TRACE(cut);
        const int error = song_error(first(song, cut));
        // The smallest cuts leave no module the library knows.
        if (cut >= it_sample_header_at)
            EXPECT_EQ(error, FMOD_ERR_FILE_BAD);
        else
            EXPECT_TRUE(error == FMOD_ERR_FILE_FORMAT || error == FMOD_ERR_FILE_BAD) << error;
    }
    // Whole, but with a sample or a pattern said to lie past the end.
    std::vector<unsigned char> far_sample = song;
    // The data needs 8000 bytes but has only 100 left from its new offset.
    put(far_sample, it_sample_header_at + 0x48, static_cast<uint32_t>(song.size() - 100), 4);
    EXPECT_EQ(song_error(far_sample), FMOD_ERR_FILE_BAD);
    std::vector<unsigned char> far_pattern = song;
    // Four bytes are left at the new offset, less than a pattern's eight-byte header.
    put(far_pattern, it_tables_at + 4, static_cast<uint32_t>(song.size() - 4), 4);
    EXPECT_EQ(song_error(far_pattern), FMOD_ERR_FILE_BAD);
}

namespace {

// Takes a copy, so the source stays whole for the next case, and keeps the length. The replacement
// must fit between `at` and the end.
std::vector<unsigned char> with(std::vector<unsigned char> bytes, size_t at,
                                const std::vector<unsigned char> &replacement) {
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<long>(at));
    return bytes;
}

// The byte at `at` with the bits of `mask` replaced by `bits`.
std::vector<unsigned char> with_bits(std::vector<unsigned char> bytes, size_t at, unsigned mask,
                                     unsigned bits) {
    // `bits` has to lie within `mask`, or it would set others too. Byte 0xFD with mask 0x06 and
    // bits 0x06 becomes 0xFF.
    bytes[at] = static_cast<unsigned char>((bytes[at] & ~mask) | bits);
    return bytes;
}

// An ID3v2.3 tag stating `size` bytes (four 7-bit bytes), with `body` after it.
std::vector<unsigned char> id3v2_tag(const std::vector<unsigned char> &size_bytes,
                                     const std::vector<unsigned char> &body) {
    // The size bytes go in as given and are not checked against `body`, so a case can state a size
    // that is wrong or not even valid.
    std::vector<unsigned char> tag = {'I', 'D', '3', 3, 0, 0};
    tag.insert(tag.end(), size_bytes.begin(), size_bytes.end());
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

std::vector<unsigned char> joined(std::vector<unsigned char> a,
                                  const std::vector<unsigned char> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Frame headers and tags of a whole-length file with a field at an extreme value or off by a
// few: the file fails with the error its damage calls for, or loads with every frame.
TEST(SoundDamage, HeaderFieldsAtExtremeValues) {
    const std::vector<unsigned char> tone = file_bytes(fixture("tone_32k_mono.mp2"));
    const size_t frames = tone.size() / tone_frame_bytes;
    // The cases change single bits of the header and rely on the others having these values, so a
    // different fixture has to stop the test here.
    ASSERT_EQ(tone[1], 0xFD); // MPEG 1 layer II without CRC: 64 kbit/s, 32 kHz, mono
    int error = 0;
    std::unique_ptr<FSOUND_SAMPLE> whole(
        decode_sample(tone.data(), tone.size(), once_mode, &error));
    ASSERT_NE(whole, nullptr);
    // Byte offsets of the first frame's header and of one in the middle.
    const size_t middle = 5 * tone_frame_bytes;
    // An ID3v1 tag is exactly 128 bytes: three letters and 125 more.
    const std::vector<unsigned char> v1_tag =
        joined({'T', 'A', 'G'}, std::vector<unsigned char>(125, 'x'));
    // Takes the place of an error code in the table, so one column holds both outcomes.
    constexpr int loads = 0;
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        int error;
        size_t frames_lost = 0; // MPEG frames of the tone that a loaded file lacks
    };
    // Damage in the first header leaves no known format, while damage further in makes a bad file.
    // At 384 kbit/s a frame is 144 x 384000 / 32000 = 1728 bytes, six of the tone's, so five
    // frames vanish but the next header is still found. Padding makes the frame 289 bytes and
    // misses it by one. A tag size of 1 swallows the first sync byte; a size of 3 before six zeros
    // leaves three of them in front. The stated lengths show a tolerance: 1011 ms loads, 1013 ms
    // fails.
    const Case cases[] = {
        {"free format first", with_bits(tone, 2, 0xF0, 0x00), FMOD_ERR_FILE_FORMAT},
        {"bit rate index 15 first", with_bits(tone, 2, 0xF0, 0xF0), FMOD_ERR_FILE_FORMAT},
        {"reserved sample rate first", with_bits(tone, 2, 0x0C, 0x0C), FMOD_ERR_FILE_FORMAT},
        {"reserved layer first", with_bits(tone, 1, 0x06, 0x00), FMOD_ERR_FILE_FORMAT},
        {"reserved version first", with_bits(tone, 1, 0x18, 0x08), FMOD_ERR_FILE_FORMAT},
        {"no frame sync first", with(tone, 0, {0x7F}), FMOD_ERR_FILE_FORMAT},
        {"free format in the middle", with_bits(tone, middle + 2, 0xF0, 0x00), FMOD_ERR_FILE_BAD},
        {"bit rate index 15 in the middle", with_bits(tone, middle + 2, 0xF0, 0xF0),
         FMOD_ERR_FILE_BAD},
        // 384 kbit/s: the frame takes the bytes of six; the bit rate may change between frames.
        {"a higher bit rate in the middle", with_bits(tone, middle + 2, 0xF0, 0xE0), loads, 5},
        {"48 kHz in the middle", with_bits(tone, middle + 2, 0x0C, 0x04), FMOD_ERR_FILE_BAD},
        {"padding in the middle", with_bits(tone, middle + 2, 0x02, 0x02), FMOD_ERR_FILE_BAD},
        {"layer I in the middle", with_bits(tone, middle + 1, 0x06, 0x06), FMOD_ERR_FILE_BAD},
        {"MPEG 2 in the middle", with_bits(tone, middle + 1, 0x18, 0x10), FMOD_ERR_FILE_BAD},
        {"a CRC in the middle", with_bits(tone, middle + 1, 0x01, 0x00), loads},
        {"reserved emphasis in the middle", with_bits(tone, middle + 3, 0x03, 0x02), loads},
        {"a frame 3 bytes short",
         joined(first(tone, middle + 3), {tone.begin() + middle + 6, tone.end()}),
         FMOD_ERR_FILE_BAD},
        {"the last frame a byte short", first(tone, tone.size() - 1), FMOD_ERR_FILE_BAD},
        {"a byte after the last frame", joined(tone, {0}), FMOD_ERR_FILE_BAD},
        {"an ID3v1 tag after the frames", joined(tone, v1_tag), loads},
        {"an ID3v1 tag a byte short", joined(tone, first(v1_tag, 127)), FMOD_ERR_FILE_BAD},
        {"an empty ID3v2 tag", id3v2_tag({0, 0, 0, 0}, tone), loads},
        {"an ID3v2 tag of 0x0FFFFFFF bytes", id3v2_tag({0x7F, 0x7F, 0x7F, 0x7F}, tone),
         FMOD_ERR_FILE_BAD},
        {"an ID3v2 tag 1 byte long over the first frame", id3v2_tag({0, 0, 0, 1}, tone),
         FMOD_ERR_FILE_FORMAT},
        {"an ID3v2 tag 3 bytes short", id3v2_tag({0, 0, 0, 3}, joined({0, 0, 0, 0, 0, 0}, tone)),
         FMOD_ERR_FILE_FORMAT},
        {"an ID3v2 size byte over 0x7F", id3v2_tag({0, 0, 0, 0x80}, tone), FMOD_ERR_FILE_BAD},
        {"an ID3v2 tag of version 0xFF", with(id3v2_tag({0, 0, 0, 0}, tone), 3, {0xFF}), loads},
        {"an ID3v2 tag with a footer it lacks", with(id3v2_tag({0, 0, 0, 0}, tone), 5, {0x10}),
         FMOD_ERR_FILE_FORMAT},
        {"a stated length of 0 ms", with_stated_length(tone, 0), FMOD_ERR_FILE_BAD},
        {"a stated length of 1 ms", with_stated_length(tone, 1), FMOD_ERR_FILE_BAD},
        {"a stated length of 0x7FFFFFFF ms", with_stated_length(tone, 0x7FFFFFFF),
         FMOD_ERR_FILE_BAD},
        {"a stated length of -1 ms", with_stated_length(tone, -1), FMOD_ERR_FILE_BAD},
        {"a stated length 3 ms long", with_stated_length(tone, tone_ms(frames) + 3), loads},
        {"a stated length 5 ms long", with_stated_length(tone, tone_ms(frames) + 5),
         FMOD_ERR_FILE_BAD},
    };
    for (const Case &c : cases) {
        for (unsigned mode : {once_mode, stereo_mode}) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
            error = 0;
            std::unique_ptr<FSOUND_SAMPLE> sample(
                decode_sample(c.bytes.data(), c.bytes.size(), mode, &error));
            EXPECT_EQ(sample ? loads : error, c.error);
            // The length is compared only in the mode in which `whole` was decoded.
            if (sample && mode == once_mode) {
                // Converts lost frames to the output rate: five frames are 5760 samples at 32 kHz,
                // 180 ms.
                const double lost = c.frames_lost * 1152.0 * output_rate / 32000;
                EXPECT_NEAR(static_cast<double>(sample->frame_count()),
                            static_cast<double>(whole->frame_count()) - lost, 2);
            }
        }
    }
}

// Fields of an Impulse Tracker module's header, sample header and pattern at extreme values:
// the song fails with FMOD_ERR_FILE_BAD, or loads and plays.
TEST(SoundDamage, ImpulseTrackerFieldsAtExtremeValues) {
    const std::vector<unsigned char> song = it_module();
    ASSERT_EQ(song_error(song), 0);
    const size_t s = it_sample_header_at;
    // The pattern follows the 80-byte sample header, at 282; its length field comes first and its
    // row count two bytes later.
    const size_t pattern_at = s + 80;
    constexpr int plays = 0;
    // These two give the bytes of a field lowest first, in the order in which the module stores
    // them.
    const auto u16 = [](unsigned v) {
        return std::vector<unsigned char>{static_cast<unsigned char>(v),
                                          static_cast<unsigned char>(v >> 8)};
    };
    const auto u32 = [](uint32_t v) {
        return std::vector<unsigned char>{
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    };
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        int error;
    };
    // The counts also place the tables that follow them. With 0 orders the offsets are read from
    // 0xC0, where the bytes 00 FF CA 00 give 0x00CAFF00, far past the end of 8358 bytes. A sample
    // of 4003 needs 6 bytes more than there are, and a stereo one twice the 8000. A pattern stated
    // a byte longer reads into the sample's data, which exists, so it plays. Values that point
    // nowhere outside the file, such as loops, rates and speeds, are accepted.
    const Case cases[] = {
        {"0 orders", with(song, 0x20, u16(0)), FMOD_ERR_FILE_BAD},
        {"1 order", with(song, 0x20, u16(1)), FMOD_ERR_FILE_BAD},
        {"0x7FFF orders", with(song, 0x20, u16(0x7FFF)), FMOD_ERR_FILE_FORMAT},
        {"0xFFFF orders", with(song, 0x20, u16(0xFFFF)), FMOD_ERR_FILE_FORMAT},
        {"0x8000 instruments", with(song, 0x22, u16(0x8000)), FMOD_ERR_FILE_FORMAT},
        {"0xFFFF instruments", with(song, 0x22, u16(0xFFFF)), FMOD_ERR_FILE_FORMAT},
        {"0 samples", with(song, 0x24, u16(0)), FMOD_ERR_FILE_BAD},
        {"0xFFFF samples", with(song, 0x24, u16(0xFFFF)), FMOD_ERR_FILE_FORMAT},
        {"0 patterns", with(song, 0x26, u16(0)), plays},
        {"0x7FFF patterns", with(song, 0x26, u16(0x7FFF)), FMOD_ERR_FILE_FORMAT},
        {"a message 0xFFFF long at 0x7FFFFFFF",
         with(with(with(song, 0x2E, u16(1)), 0x36, u16(0xFFFF)), 0x38, u32(0x7FFFFFFF)),
         FMOD_ERR_FILE_BAD},
        {"a message 0xFFFF long at 0", with(with(song, 0x2E, u16(1)), 0x36, u16(0xFFFF)),
         FMOD_ERR_FILE_BAD},
        {"speed 0", with(song, 0x32, {0}), plays},
        {"tempo 0", with(song, 0x33, {0}), plays},
        {"speed and tempo 0xFF", with(song, 0x32, {0xFF, 0xFF}), plays},
        {"global volume 0xFF", with(song, 0x30, {0xFF}), plays},
        {"the order of pattern 0xFE (a marker)", with(song, 0xC0, {0xFE}), plays},
        {"the order of pattern 0x7F (missing)", with(song, 0xC0, {0x7F}), plays},
        {"a sample header at 0xFFFFFFFF", with(song, it_tables_at, u32(0xFFFFFFFF)),
         FMOD_ERR_FILE_BAD},
        {"a sample header 3 bytes short of the end",
         with(song, it_tables_at, u32(static_cast<uint32_t>(song.size() - 77))), FMOD_ERR_FILE_BAD},
        {"a sample of 0 samples", with(song, s + 0x30, u32(0)), plays},
        {"a sample of 1 sample", with(song, s + 0x30, u32(1)), plays},
        {"a sample a few samples longer", with(song, s + 0x30, u32(4003)), FMOD_ERR_FILE_BAD},
        {"a sample of 0x7FFFFFFF samples", with(song, s + 0x30, u32(0x7FFFFFFF)),
         FMOD_ERR_FILE_BAD},
        {"a sample of 0xFFFFFFFF samples", with(song, s + 0x30, u32(0xFFFFFFFF)),
         FMOD_ERR_FILE_BAD},
        {"sample data at 0xFFFFFFFF", with(song, s + 0x48, u32(0xFFFFFFFF)), FMOD_ERR_FILE_BAD},
        {"a stereo sample", with_bits(song, s + 0x12, 0x04, 0x04), FMOD_ERR_FILE_BAD},
        {"a compressed sample", with_bits(song, s + 0x12, 0x08, 0x08), plays},
        {"a compressed sample of 0x7FFFFFFF samples",
         with(with_bits(song, s + 0x12, 0x08, 0x08), s + 0x30, u32(0x7FFFFFFF)), FMOD_ERR_FILE_BAD},
        {"ADPCM samples", with(song, s + 0x2E, {0xFF}), plays},
        {"a loop of 0xFFFFFFFF to 0xFFFFFFFF",
         with(with_bits(song, s + 0x12, 0x10, 0x10), s + 0x34,
              joined(u32(0xFFFFFFFF), u32(0xFFFFFFFF))),
         plays},
        {"a sustain loop of 0x7FFFFFFF to 0",
         with(with_bits(song, s + 0x12, 0x20, 0x20), s + 0x40, joined(u32(0x7FFFFFFF), u32(0))),
         plays},
        {"a rate of 0 Hz", with(song, s + 0x3C, u32(0)), plays},
        {"a rate of 0xFFFFFFFF Hz", with(song, s + 0x3C, u32(0xFFFFFFFF)), plays},
        {"a pattern at 0xFFFFFFFF", with(song, it_tables_at + 4, u32(0xFFFFFFFF)),
         FMOD_ERR_FILE_BAD},
        {"a pattern of 0xFFFF bytes", with(song, pattern_at, u16(0xFFFF)), FMOD_ERR_FILE_BAD},
        {"a pattern a byte longer", with(song, pattern_at, u16(69)), plays},
        {"a pattern of 0 rows", with(song, pattern_at + 2, u16(0)), plays},
        {"a pattern of 0xFFFF rows", with(song, pattern_at + 2, u16(0xFFFF)), plays},
        {"a pattern of 0 bytes", with(song, pattern_at, u16(0)), plays},
    };
    // Room for 1024 stereo frames, two values each.
    std::array<int16_t, 2 * 1024> frames;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(song_error(c.bytes), c.error);
        int error = 0;
        // Opened a second time, from memory, because song_error frees its song without playing it.
        // Both ways have to agree on the outcome.
        openmpt_module *module = open_module(c.bytes, &error);
        EXPECT_EQ(module ? plays : error, c.error);
        if (module) {
            // Renders 8192 frames, so an accepted module has to get through playback with its
            // extreme field too. The sound itself is not compared.
            for (int i = 0; i < 8; ++i)
                render_song(module, frames.data(), 1024);
            // The test owns the module that open_module returned.
            openmpt_module_destroy(module);
        }
    }
}
