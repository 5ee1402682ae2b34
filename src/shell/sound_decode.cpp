#include "shell/sound_internal.h"

#include <mpg123.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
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
    const long flags = MPG123_QUIET | (mono ? MPG123_MONO_MIX : 0);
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

// Decodes the whole stream into `sample`; an FSOUND error code, FMOD_ERR_NONE when it holds
// sound. A stream that breaks off after some sound keeps what came before the break.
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
                break;
            // A stream that changes between mono and stereo ends at the change.
            if (format_known && channels != sample->channels)
                break;
            sample->channels = channels;
            format_known = true;
        }
        if (got > 0 && format_known) {
            const size_t values = got / sizeof(int16_t);
            if ((sample->data.size() + values) / sample->channels > max_sample_frames)
                return FMOD_ERR_MEMORY;
            sample->data.insert(sample->data.end(), buffer.begin(), buffer.begin() + values);
            idle_reads = 0;
        } else if (++idle_reads > max_idle_reads) {
            break;
        }
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;
    }
    // A partial frame at a cut leaves no half frame behind.
    sample->data.resize(sample->frame_count() * sample->channels);
    if (!sample->data.empty())
        return FMOD_ERR_NONE;
    return format_known ? FMOD_ERR_FILE_BAD : FMOD_ERR_FILE_FORMAT;
}

} // namespace

FSOUND_SAMPLE *decode_sample(const unsigned char *bytes, size_t size, unsigned mode, int *error) {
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
        const int result = decode_stream(decoder.get(), sample.get());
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
