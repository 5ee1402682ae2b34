/*
 * Moves sound between sample arrays, WAV files and MP2 streams, with outside programs doing the
 * speech, effects and encoding. The speaking and effect functions run their tools on files in a
 * WorkFolder and read the result back as a Wave; the two encoders write a WAV, run twolame on it
 * and put a length tag before the frames. File names derive from the name argument, so reusing one
 * overwrites earlier files. Failures in the tools end the program instead of being returned. The
 * last functions are small helpers for synthesis and mixing.
 */
#include "audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {
constexpr double pi = 3.14159265358979323846;
// Encoder plus decoder delay of MPEG layer II, in samples.
constexpr int codec_delay = 481;
// A decoder that starts cold needs about this many samples to settle.
constexpr int decoder_settle = 580;
// Samples either side of a loop's wrap point that stay silent.
constexpr int loop_quiet = 300;
constexpr const char *mp2_options = "--quiet -m m -b 128";

// A file that cannot be opened yields an empty vector, not an error; read_wav then stops with its
// own message.
std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the low byte first whatever the machine's byte order: 0x1234 in 2 bytes becomes 34 12.
void put_le(std::vector<uint8_t> &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

// at() throws when the data ends early, so a cut header cannot be read past its end.
uint32_t get_le(const std::vector<uint8_t> &in, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(in.at(at + i)) << (8 * i);
    return value;
}

std::string shell_quoted(const std::string &text) {
    return "'" + text + "'";
}
} // namespace

WorkFolder::WorkFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zodi-assets-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why it needs the string's own buffer
    // and why pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    folder_ = pattern;
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor.
    std::filesystem::remove_all(folder_, ignored);
}

void run_tool(const std::string &command) {
    // A non-zero status ends the program, so callers go on to read the output without checking
    // whether the tool succeeded.
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void write_wav(const std::string &path, const Wave &wave, int rate) {
    std::vector<uint8_t> out;
    uint32_t data_size = static_cast<uint32_t>(wave.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows this field: 36 bytes of header plus the samples. 1000
    // samples give 2000 data bytes, 2036 here and a file of 2044.
    put_le(out, 36 + data_size, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(out, 16, 4);
    put_le(out, 1, 2); // PCM
    put_le(out, 1, 2); // mono
    put_le(out, static_cast<uint32_t>(rate), 4);
    put_le(out, static_cast<uint32_t>(rate * 2), 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_le(out, data_size, 4);
    for (float v : wave) {
        // Clamping comes first because a louder sample would wrap to the opposite sign in 16 bits.
        // -1 becomes -32767, so the scale is symmetrical.
        long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        put_le(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(s))), 2);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(out.data()),
               static_cast<std::streamsize>(out.size()));
}

// Walks the chunks until it meets 16-bit data and averages the channels to mono. The format chunk
// has to precede the data, whose layout depends on it. rate may be null if the caller does not
// need it.
Wave read_wav(const std::string &path, int *rate) {
    std::vector<uint8_t> in = read_file(path);
    int channels = 1, bits = 16;
    size_t at = 12;
    while (at + 8 <= in.size()) {
        uint32_t size = get_le(in, at + 4, 4);
        std::string id(in.begin() + at, in.begin() + at + 4);
        if (id == "fmt ") {
            // Offsets count from the chunk's start, so its 8-byte head is included: channels at 8
            // + 2, rate at 8 + 4, bits at 8 + 14.
            channels = static_cast<int>(get_le(in, at + 10, 2));
            if (rate != nullptr)
                *rate = static_cast<int>(get_le(in, at + 12, 4));
            bits = static_cast<int>(get_le(in, at + 22, 2));
        } else if (id == "data" && bits == 16) {
            // A stated size larger than the file is cut to the bytes that are really there.
            size = std::min<uint32_t>(size, static_cast<uint32_t>(in.size() - at - 8));
            Wave wave(size / 2 / channels);
            for (size_t i = 0; i < wave.size(); ++i) {
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += static_cast<int16_t>(get_le(in, at + 8 + (i * channels + c) * 2, 2));
                wave[i] = sum / channels / 32768.0f;
            }
            return wave;
        }
        // Chunks are padded to an even length, so one of 5 bytes moves the position by 14.
        at += 8 + size + (size & 1);
    }
    std::fprintf(stderr, "no 16-bit PCM data in %s\n", path.c_str());
    std::exit(1);
}

Wave speak(const WorkFolder &work, const std::string &name, const std::string &voice, int speed,
           int pitch, const std::string &text, const std::string &sox_effects) {
    std::string raw = work.path(name + "-voice.wav"), shaped = work.path(name + "-shaped.wav");
    run_tool("espeak-ng -v " + voice + " -s " + std::to_string(speed) + " -p " +
             std::to_string(pitch) + " -w " + shell_quoted(raw) + " " + shell_quoted(text));
    // -R makes sox repeat the same dither on each run. The effects stay unquoted because the shell
    // must split them into separate arguments.
    run_tool("sox -R -V1 " + shell_quoted(raw) + " -r 44100 -c 1 -b 16 " + shell_quoted(shaped) +
             " " + sox_effects);
    return read_wav(shaped);
}

Wave speak_flite(const WorkFolder &work, const std::string &name, const std::string &voice,
                 double stretch, const std::string &text, const std::string &sox_effects) {
    std::string raw = work.path(name + "-voice.wav"), shaped = work.path(name + "-shaped.wav");
    char stretch_text[32];
    std::snprintf(stretch_text, sizeof stretch_text, "%.3f", stretch);
    run_tool("flite -voice " + voice + " --setf duration_stretch=" + stretch_text + " -t " +
             shell_quoted(text) + " -o " + shell_quoted(raw));
    run_tool("sox -R -V1 " + shell_quoted(raw) + " -r 44100 -c 1 -b 16 " + shell_quoted(shaped) +
             " " + sox_effects);
    return read_wav(shaped);
}

// The wave passes through a 16-bit file on its way in, so values beyond 1 are clipped before the
// effects see them.
Wave sox_process(const WorkFolder &work, const std::string &name, const Wave &wave,
                 const std::string &sox_effects) {
    std::string in = work.path(name + "-in.wav"), out = work.path(name + "-out.wav");
    write_wav(in, wave);
    run_tool("sox -R -V1 " + shell_quoted(in) + " -r 44100 -c 1 -b 16 " + shell_quoted(out) + " " +
             sox_effects);
    return read_wav(out);
}

std::vector<std::vector<uint8_t>> mp2_frames(const std::vector<uint8_t> &stream) {
    static const int bitrates[16] = {0,   32,  48,  56,  64,  80,  96,  112,
                                     128, 160, 192, 224, 256, 320, 384, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    std::vector<std::vector<uint8_t>> frames;
    size_t at = 0;
    while (at + 4 <= stream.size()) {
        // A frame starts with eleven set bits. Cutting stops at the first place that does not look
        // like one, keeping the frames found so far.
        if (stream[at] != 0xFF || (stream[at + 1] & 0xE0) != 0xE0)
            break;
        int bitrate = bitrates[stream[at + 2] >> 4], rate = rates[(stream[at + 2] >> 2) & 3];
        int padding = (stream[at + 2] >> 1) & 1;
        // Indexes with a 0 in the tables leave the frame's length unknown, so there is no way to
        // find the next one.
        if (bitrate == 0 || rate == 0)
            break;
        // At 128 kbit/s and 44100 Hz the division gives 417 bytes, or 418 with the padding bit. A
        // last frame that is cut short is dropped by the next test.
        size_t length = static_cast<size_t>(144000 * bitrate / rate + padding);
        if (at + length > stream.size())
            break;
        frames.emplace_back(stream.begin() + at, stream.begin() + at + length);
        at += length;
    }
    return frames;
}

// Puts an ID3v2.3 tag with the stream's length (TLEN, in milliseconds) in front of it. A file
// cut between two frames is still a valid stream; the stated length is what tells the game's
// loader that something is missing.
namespace {
std::vector<uint8_t> with_length_tag(const std::vector<uint8_t> &stream) {
    const size_t frames = mp2_frames(stream).size();
    const long length_ms = std::lround(frames * mp2_frame_samples * 1000.0 / 44100.0);
    std::string text = std::string(1, '\0') + std::to_string(length_ms); // ISO-8859-1, digits
    std::vector<uint8_t> frame = {'T', 'L', 'E', 'N'};
    // This size is plain big-endian with 8 bits per byte, unlike the tag size below, and leaves
    // out the frame's own 10-byte header. A five-digit length has size 6 and makes a 16-byte
    // frame.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<uint8_t>((text.size() >> shift) & 0xFF));
    frame.push_back(0); // no frame flags
    frame.push_back(0);
    frame.insert(frame.end(), text.begin(), text.end());
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7) // the tag size in 7-bit bytes
        tagged.push_back(static_cast<uint8_t>((frame.size() >> shift) & 0x7F));
    tagged.insert(tagged.end(), frame.begin(), frame.end());
    tagged.insert(tagged.end(), stream.begin(), stream.end());
    return tagged;
}
} // namespace

std::vector<uint8_t> encode_mp2(const WorkFolder &work, const std::string &name, const Wave &wave) {
    Wave padded = wave;
    // Decoded sound lags by codec_delay, 481 samples, so 580 zeros leave room for the real ending
    // to come out.
    padded.resize(wave.size() + decoder_settle, 0.0f);
    std::string in = work.path(name + ".wav"), out = work.path(name + ".mp2");
    write_wav(in, padded);
    run_tool(std::string("twolame ") + mp2_options + " " + shell_quoted(in) + " " +
             shell_quoted(out));
    return with_length_tag(read_file(out));
}

// Gain for a sample by its distance from the nearer end of the loop: silent up to loop_quiet, then
// a smooth rise over fade samples, which must be above 0. With fade = 1000, index 300 gives 0 and
// index 800 gives 0.5.
float loop_gap(int index, int length, int fade) {
    int distance = std::min(index, length - index);
    double t = std::clamp((distance - loop_quiet) / static_cast<double>(fade), 0.0, 1.0);
    return static_cast<float>(t * t * (3 - 2 * t));
}

std::vector<uint8_t> encode_loop_mp2(const WorkFolder &work, const std::string &name,
                                     const Wave &wave) {
    const int length = static_cast<int>(wave.size());
    // The loop is cut from the stream between frames, so its ends can only fall on frame
    // boundaries.
    if (length % mp2_frame_samples != 0) {
        std::fprintf(stderr, "%s: a loop must be whole MP2 frames long\n", name.c_str());
        std::exit(1);
    }
    // Decoded sample n of the kept frames is input sample n - codec_delay of a period; turn
    // the period so that the decoder's settling time lies in the silence around the wrap.
    const int turn = codec_delay - (loop_quiet - 10);
    // Only the middle period is kept: the first gives the encoder its history, and the third
    // supplies the sound that follows the cut.
    Wave periods(static_cast<size_t>(length) * 3);
    for (size_t i = 0; i < periods.size(); ++i)
        periods[i] = wave[(i + turn) % length];
    std::string in = work.path(name + ".wav"), out = work.path(name + ".mp2");
    write_wav(in, periods);
    run_tool(std::string("twolame ") + mp2_options + " " + shell_quoted(in) + " " +
             shell_quoted(out));
    std::vector<std::vector<uint8_t>> frames = mp2_frames(read_file(out));
    const size_t per_period = static_cast<size_t>(length / mp2_frame_samples);
    if (frames.size() < 2 * per_period + 1) {
        std::fprintf(stderr, "%s: the encoder gave too few frames\n", name.c_str());
        std::exit(1);
    }
    std::vector<uint8_t> result;
    for (size_t f = per_period; f < 2 * per_period; ++f)
        result.insert(result.end(), frames[f].begin(), frames[f].end());
    return with_length_tag(result);
}

double note_hz(double note) {
    // Note 69 is 440 Hz and 12 steps double it, so 81 gives 880. Fractions are allowed and detune
    // the note.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// low and band carry over between calls, so a signal needs its own filter and its samples in
// order. Higher resonance means less damping: q is its inverse and at most 2.
float SvFilter::run(float input, float cutoff_hz, float resonance, float *band_out) {
    float f = static_cast<float>(2 * std::sin(pi * std::min(cutoff_hz, 16000.0f) / sample_rate));
    float q = 1.0f / std::max(resonance, 0.5f);
    // Two passes for stability at high cut-offs.
    for (int pass = 0; pass < 2; ++pass) {
        // The order matters: high needs the low value just updated, and band needs that new high.
        // Each pass takes half of f, so both together make one full step.
        low += f * 0.5f * band;
        float high = input - low - q * band;
        band += f * 0.5f * high;
    }
    if (band_out != nullptr)
        *band_out = band;
    return low;
}

// offset must not be negative. The target grows with silence when the source reaches past its end,
// and sums are not limited, so they may exceed 1.
void mix_into(Wave &target, const Wave &source, int offset, float gain) {
    if (target.size() < source.size() + offset)
        target.resize(source.size() + offset, 0.0f);
    for (size_t i = 0; i < source.size(); ++i)
        target[i + offset] += source[i] * gain;
}

void normalize(Wave &wave, float peak) {
    float top = 0;
    for (float v : wave)
        top = std::max(top, std::abs(v));
    // A silent wave is left as it is, since its peak of 0 cannot be divided by. Otherwise quiet
    // waves are raised as well: a top of 0.5 with peak 0.9 multiplies by 1.8.
    if (top > 0)
        for (float &v : wave)
            v *= peak / top;
}
