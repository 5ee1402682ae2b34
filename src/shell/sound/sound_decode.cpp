#include "shell/sound/sound_internal.h"

#include <mpg123.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Longest sound that a sample may hold once decoded (frames at output_rate): ten minutes.
constexpr size_t max_sample_frames = size_t{output_rate} * 60 * 10;
// Decoder calls in a row that give no sound before a file counts as broken.
constexpr int max_idle_reads = 64;
// Bytes asked of the decoder per call.
constexpr size_t read_size = 16384;
// How far the length that a file states may lie from the length of its frames (ms): less than
// the shortest MPEG frame (384 samples at 48 kHz, 8 ms), more than the rounding to whole ms.
constexpr double length_tolerance_ms = 4;

// The file image that the decoder reads through its replaced reader.
struct MemoryStream {
    const unsigned char *bytes;
    size_t size;
    size_t position;
};

ssize_t read_memory(void *handle, void *buffer, size_t count) {
    auto *stream = static_cast<MemoryStream *>(handle);
    const size_t n = std::min(count, stream->size - stream->position);
    if (n == 0)
        return 0; // the end, or an empty file whose bytes may be null
    std::memcpy(buffer, stream->bytes + stream->position, n);
    stream->position += n;
    return static_cast<ssize_t>(n);
}

off_t seek_memory(void *handle, off_t offset, int whence) {
    auto *stream = static_cast<MemoryStream *>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off_t>(stream->position);
    else if (whence == SEEK_END)
        base = static_cast<off_t>(stream->size);
    else if (whence != SEEK_SET)
        return -1;
    if (offset < -base || offset > static_cast<off_t>(stream->size) - base)
        return -1;
    stream->position = static_cast<size_t>(base + offset);
    return static_cast<off_t>(stream->position);
}

struct DecoderRelease {
    void operator()(mpg123_handle *decoder) const { mpg123_delete(decoder); }
};
using DecoderHandle = std::unique_ptr<mpg123_handle, DecoderRelease>;

// A decoder that delivers signed 16-bit frames at output_rate, mixed to mono if asked.
DecoderHandle make_decoder(bool mono) {
    static const bool library_ready = mpg123_init() == MPG123_OK;
    if (!library_ready)
        return nullptr;
    DecoderHandle decoder(mpg123_new(nullptr, nullptr));
    if (!decoder)
        return nullptr;
    // No resync: a frame that the decoder cannot take fails the file instead of being skipped.
    const long flags = MPG123_QUIET | MPG123_NO_RESYNC | (mono ? MPG123_MONO_MIX : 0);
    if (mpg123_param(decoder.get(), MPG123_ADD_FLAGS, flags, 0) != MPG123_OK ||
        mpg123_param(decoder.get(), MPG123_FORCE_RATE, output_rate, 0) != MPG123_OK ||
        mpg123_format_none(decoder.get()) != MPG123_OK ||
        mpg123_format(decoder.get(), output_rate, MPG123_MONO | MPG123_STEREO,
                      MPG123_ENC_SIGNED_16) != MPG123_OK)
        return nullptr;
    return decoder;
}

// Keeps 8 bits of each value, rounded, as the 8-bit mode stores it.
void reduce_to_8_bits(std::vector<int16_t> *data) {
    for (int16_t &value : *data) {
        const int high = std::min((value + 128) >> 8, INT8_MAX);
        value = static_cast<int16_t>(high * 256);
    }
}

// MPEG audio frame headers: 4 bytes, the first 11 bits set.
constexpr size_t frame_header_size = 4;
// Bit rates (kbit/s) by bit rate index; index 0 (free format) gives no frame length.
constexpr int bit_rates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1, layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1, layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1, layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2 and 2.5, I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}, // MPEG 2 and 2.5, II, III
};
// Sample rates (Hz) of MPEG 1 by rate index; MPEG 2 halves them, MPEG 2.5 quarters them.
constexpr int mpeg1_rates[3] = {44100, 48000, 32000};
// An ID3v2 tag: "ID3", version, flags, then its size in four 7-bit bytes, after 10 bytes of
// header (and 10 of footer when flagged).
constexpr size_t id3v2_header_size = 10;
constexpr unsigned char id3v2_footer_flag = 0x10;
// An ID3v1 tag: the last 128 bytes, starting with "TAG".
constexpr size_t id3v1_size = 128;

// What a frame header says: the frame's length in bytes with the header, and its sound.
struct FrameHeader {
    size_t bytes;
    int samples; // per channel
    int rate;    // Hz
    int version; // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    int layer;
};

// Reads the header at `at`; false when those bytes are no header whose frame length is known.
bool read_frame_header(const unsigned char *at, FrameHeader *header) {
    if (at[0] != 0xFF || (at[1] & 0xE0) != 0xE0)
        return false;
    const int version = (at[1] >> 3) & 3;     // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
    const int layer = 4 - ((at[1] >> 1) & 3); // 4: reserved
    const int rate_index = (at[2] >> 2) & 3;
    const int bit_rate_index = at[2] >> 4;
    if (version == 1 || layer == 4 || rate_index == 3 || bit_rate_index == 0 ||
        bit_rate_index == 15)
        return false;
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const long bit_rate = bit_rates[table][bit_rate_index] * 1000L;
    const int rate = mpeg1_rates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int padding = (at[2] >> 1) & 1;
    if (layer == 1) {
        header->bytes = static_cast<size_t>((12 * bit_rate / rate + padding) * 4);
        header->samples = 384;
    } else if (layer == 3 && !mpeg1) {
        header->bytes = static_cast<size_t>(72 * bit_rate / rate + padding);
        header->samples = 576;
    } else {
        header->bytes = static_cast<size_t>(144 * bit_rate / rate + padding);
        header->samples = 1152;
    }
    header->rate = rate;
    header->version = version;
    header->layer = layer;
    return true;
}

// Length of the ID3v2 tag at the start of the file, 0 when there is none; false when the
// tag is broken or runs past the end.
bool id3v2_length(const unsigned char *bytes, size_t size, size_t *length) {
    *length = 0;
    if (size < 3 || std::memcmp(bytes, "ID3", 3) != 0)
        return true;
    if (size < id3v2_header_size)
        return false;
    size_t body = 0;
    for (size_t i = 6; i < id3v2_header_size; ++i) {
        if (bytes[i] & 0x80)
            return false;
        body = body << 7 | bytes[i];
    }
    *length = id3v2_header_size + body + ((bytes[5] & id3v2_footer_flag) ? id3v2_header_size : 0);
    return *length <= size;
}

// Checks that the file is whole: an optional ID3v2 tag, then frames back to back up to the
// end or to an ID3v1 tag, all of one MPEG version and layer at one sample rate (the bit rate
// may change from frame to frame); a frame of another is a damaged header. FMOD_ERR_FILE_FORMAT
// when it does not start as MPEG audio, FMOD_ERR_FILE_BAD when the frames break off or something
// else comes between them. `seconds`: the length of the sound that the frames hold.
int check_frames(const unsigned char *bytes, size_t size, double *seconds) {
    size_t position = 0;
    if (!id3v2_length(bytes, size, &position))
        return FMOD_ERR_FILE_BAD;
    *seconds = 0;
    bool first = true;
    FrameHeader first_header{};
    while (position < size) {
        const size_t left = size - position;
        if (!first && left == id3v1_size && std::memcmp(bytes + position, "TAG", 3) == 0)
            break;
        FrameHeader header;
        if (left < frame_header_size || !read_frame_header(bytes + position, &header))
            return first ? FMOD_ERR_FILE_FORMAT : FMOD_ERR_FILE_BAD;
        if (header.bytes > left)
            return FMOD_ERR_FILE_BAD; // cut inside this frame
        if (first)
            first_header = header;
        else if (header.version != first_header.version || header.layer != first_header.layer ||
                 header.rate != first_header.rate)
            return FMOD_ERR_FILE_BAD;
        *seconds += static_cast<double>(header.samples) / header.rate;
        position += header.bytes;
        first = false;
    }
    return first ? FMOD_ERR_FILE_FORMAT : FMOD_ERR_NONE;
}

// The length in milliseconds that an ID3v2 TLEN field gives for the file, -1 without one.
long stated_length_ms(mpg123_handle *decoder) {
    mpg123_id3v1 *v1 = nullptr;
    mpg123_id3v2 *v2 = nullptr;
    if (!(mpg123_meta_check(decoder) & MPG123_ID3) || mpg123_id3(decoder, &v1, &v2) != MPG123_OK ||
        !v2)
        return -1;
    for (size_t i = 0; i < v2->texts; ++i) {
        const mpg123_text &field = v2->text[i];
        if (std::memcmp(field.id, "TLEN", 4) != 0 || !field.text.p || field.text.fill == 0)
            continue;
        char *end = nullptr;
        const long ms = std::strtol(field.text.p, &end, 10);
        return end != field.text.p && ms >= 0 ? ms : 0;
    }
    return -1;
}

// Decodes the whole stream into `sample`; an FSOUND error code, FMOD_ERR_NONE when all of it
// decoded. Anything that stops the decoder before the end fails the whole file.
int decode_stream(mpg123_handle *decoder, FSOUND_SAMPLE *sample) {
    std::vector<int16_t> buffer(read_size / sizeof(int16_t));
    bool format_known = false;
    int idle_reads = 0;
    for (;;) {
        size_t got = 0;
        const int result =
            mpg123_read(decoder, reinterpret_cast<unsigned char *>(buffer.data()), read_size, &got);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK ||
                rate != output_rate || encoding != MPG123_ENC_SIGNED_16)
                return FMOD_ERR_FILE_BAD;
            // A sample is all mono or all stereo.
            if (format_known && channels != sample->channels)
                return FMOD_ERR_FILE_BAD;
            sample->channels = channels;
            format_known = true;
        }
        if (got > 0) {
            if (!format_known)
                return FMOD_ERR_FILE_BAD;
            const size_t values = got / sizeof(int16_t);
            if ((sample->data.size() + values) / sample->channels > max_sample_frames)
                return FMOD_ERR_MEMORY;
            sample->data.insert(sample->data.end(), buffer.begin(), buffer.begin() + values);
            idle_reads = 0;
        } else if (++idle_reads > max_idle_reads) {
            return FMOD_ERR_FILE_BAD;
        }
        if (result == MPG123_DONE)
            break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            return FMOD_ERR_FILE_BAD;
    }
    if (sample->data.empty() || sample->data.size() % sample->channels != 0)
        return FMOD_ERR_FILE_BAD;
    return FMOD_ERR_NONE;
}

} // namespace

FSOUND_SAMPLE *decode_sample(const unsigned char *bytes, size_t size, unsigned mode, int *error) {
    double seconds = 0;
    const int framing = check_frames(bytes, size, &seconds);
    if (framing != FMOD_ERR_NONE) {
        *error = framing;
        return nullptr;
    }
    if (seconds * output_rate > max_sample_frames) {
        *error = FMOD_ERR_MEMORY;
        return nullptr;
    }
    try {
        DecoderHandle decoder = make_decoder((mode & FSOUND_MONO) != 0);
        if (!decoder) {
            *error = FMOD_ERR_MEMORY;
            return nullptr;
        }
        MemoryStream stream{bytes, size, 0};
        if (mpg123_replace_reader_handle(decoder.get(), read_memory, seek_memory, nullptr) !=
                MPG123_OK ||
            mpg123_open_handle(decoder.get(), &stream) != MPG123_OK) {
            *error = FMOD_ERR_FILE_FORMAT;
            return nullptr;
        }
        auto sample = std::make_unique<FSOUND_SAMPLE>();
        // Room for the whole sound at once (with a read's slack): growing as it decodes would
        // copy it over and over, into fresh memory each time.
        const size_t channels = (mode & FSOUND_MONO) != 0 ? 1 : 2;
        sample->data.reserve(static_cast<size_t>(seconds * output_rate) * channels + read_size);
        int result = decode_stream(decoder.get(), sample.get());
        // A file that states its length must hold all of it: a cut between two frames leaves
        // whole frames behind, and only the stated length shows what is missing.
        const long stated_ms = stated_length_ms(decoder.get());
        if (result == FMOD_ERR_NONE && stated_ms >= 0 &&
            std::abs(seconds * 1000 - static_cast<double>(stated_ms)) > length_tolerance_ms)
            result = FMOD_ERR_FILE_BAD;
        mpg123_close(decoder.get());
        if (result != FMOD_ERR_NONE) {
            *error = result;
            return nullptr;
        }
        if (mode & FSOUND_8BITS)
            reduce_to_8_bits(&sample->data);
        sample->loop = (mode & FSOUND_LOOP_NORMAL) != 0;
        sample->data.shrink_to_fit();
        return sample.release();
    } catch (const std::bad_alloc &) {
        *error = FMOD_ERR_MEMORY;
        return nullptr;
    }
}

bool read_sound_file(const char *name, size_t max_size, std::vector<unsigned char> *bytes,
                     int *error) {
    std::FILE *file = std::fopen(name, "rb");
    if (!file) {
        *error = FMOD_ERR_FILE_NOTFOUND;
        return false;
    }
    struct stat info;
    bool ok = false;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = FMOD_ERR_FILE_NOTFOUND;
    } else if (static_cast<unsigned long long>(info.st_size) > max_size) {
        *error = FMOD_ERR_MEMORY;
    } else {
        try {
            bytes->resize(static_cast<size_t>(info.st_size));
            // A file that shrinks while it is read fails; one that grows is cut at its size.
            ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
            if (!ok)
                *error = FMOD_ERR_FILE_BAD;
        } catch (const std::bad_alloc &) {
            *error = FMOD_ERR_MEMORY;
        }
    }
    std::fclose(file);
    return ok;
}
