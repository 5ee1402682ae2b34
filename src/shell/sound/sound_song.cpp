#include "shell/sound/sound_internal.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Impulse Tracker modules: where the header keeps its counts and tables.
constexpr size_t it_header_size = 0xC0;
constexpr size_t it_order_count_at = 0x20; // four 16-bit counts: orders, instruments, samples,
                                           // patterns
constexpr size_t it_special_at = 0x2E;
constexpr unsigned it_special_message = 0x01;
constexpr size_t it_message_length_at = 0x36;
constexpr size_t it_message_at = 0x38;
constexpr size_t it_instrument_size = 554;
constexpr size_t it_sample_header_size = 80;
constexpr size_t it_pattern_header_size = 8;
// In a sample header: flags, conversion, length in samples and where the data is.
constexpr size_t it_sample_flags_at = 0x12;
constexpr size_t it_sample_convert_at = 0x2E;
constexpr size_t it_sample_length_at = 0x30;
constexpr size_t it_sample_data_at = 0x48;
constexpr unsigned it_sample_present = 0x01;
constexpr unsigned it_sample_16_bits = 0x02;
constexpr unsigned it_sample_stereo = 0x04;
constexpr unsigned it_sample_compressed = 0x08;
constexpr unsigned it_convert_adpcm = 0xFF; // 4-bit deltas after a 16-byte table
constexpr size_t it_adpcm_table_size = 16;
// Compressed samples come in blocks of at most this many samples, each after its byte count.
constexpr uint32_t it_block_samples_8 = 0x8000;
constexpr uint32_t it_block_samples_16 = 0x4000;

struct Image {
    const std::vector<unsigned char> &bytes;

    // Whether [at, at + length) lies inside the file.
    bool holds(uint64_t at, uint64_t length) const {
        return at <= bytes.size() && length <= bytes.size() - at;
    }
    unsigned u8(size_t at) const { return bytes[at]; }
    unsigned u16(size_t at) const { return bytes[at] | bytes[at + 1] << 8; }
    uint32_t u32(size_t at) const { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }
};

// Whether the data of the sample whose header is at `at` lies inside the file.
bool it_sample_data_whole(const Image &image, size_t at) {
    const unsigned flags = image.u8(at + it_sample_flags_at);
    const uint64_t length = image.u32(at + it_sample_length_at);
    uint64_t data = image.u32(at + it_sample_data_at);
    if (!(flags & it_sample_present) || length == 0)
        return true;
    const uint64_t channels = (flags & it_sample_stereo) ? 2 : 1;
    if (image.u8(at + it_sample_convert_at) == it_convert_adpcm)
        return image.holds(data, it_adpcm_table_size + (length + 1) / 2);
    if (!(flags & it_sample_compressed)) {
        const uint64_t width = (flags & it_sample_16_bits) ? 2 : 1;
        return image.holds(data, length * width * channels);
    }
    const uint32_t block_samples =
        (flags & it_sample_16_bits) ? it_block_samples_16 : it_block_samples_8;
    for (uint64_t channel = 0; channel < channels; ++channel) {
        for (uint64_t left = length; left > 0; left -= std::min<uint64_t>(left, block_samples)) {
            if (!image.holds(data, 2))
                return false;
            data += 2 + image.u16(static_cast<size_t>(data));
            if (data > image.bytes.size())
                return false;
        }
    }
    return true;
}

// Whether every part of an Impulse Tracker module that its header points at lies inside the
// file. The library takes a cut module as it finds it, without a word; a cut shows here.
bool it_module_whole(const std::vector<unsigned char> &bytes) {
    const Image image{bytes};
    if (!image.holds(0, it_header_size))
        return false;
    const size_t orders = image.u16(it_order_count_at);
    const size_t instruments = image.u16(it_order_count_at + 2);
    const size_t samples = image.u16(it_order_count_at + 4);
    const size_t patterns = image.u16(it_order_count_at + 6);
    const size_t tables = it_header_size + orders;
    if (!image.holds(tables, 4 * (instruments + samples + patterns)))
        return false;
    if ((image.u16(it_special_at) & it_special_message) &&
        !image.holds(image.u32(it_message_at), image.u16(it_message_length_at)))
        return false;
    for (size_t i = 0; i < instruments; ++i) {
        if (!image.holds(image.u32(tables + 4 * i), it_instrument_size))
            return false;
    }
    for (size_t i = 0; i < samples; ++i) {
        const uint32_t at = image.u32(tables + 4 * (instruments + i));
        if (!image.holds(at, it_sample_header_size) || !it_sample_data_whole(image, at))
            return false;
    }
    for (size_t i = 0; i < patterns; ++i) {
        const uint32_t at = image.u32(tables + 4 * (instruments + samples + i));
        if (at == 0)
            continue; // an empty pattern has no data
        if (!image.holds(at, it_pattern_header_size) ||
            !image.holds(at + uint64_t{it_pattern_header_size}, image.u16(at)))
            return false;
    }
    return true;
}

// Notes that the library had something to say while it loaded.
void note_log_line(const char *, void *user) {
    *static_cast<bool *>(user) = true;
}

} // namespace

openmpt_module *open_module(const std::vector<unsigned char> &bytes, int *error) {
    // The library's log goes nowhere (the game writes nothing), but any line in it, a warning
    // or an error, fails the load.
    bool logged = false;
    openmpt_module *module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), note_log_line, &logged, openmpt_error_func_ignore, nullptr,
        nullptr, nullptr, nullptr);
    if (!module) {
        *error = FMOD_ERR_FILE_FORMAT;
        return nullptr;
    }
    const bool is_it = bytes.size() >= 4 && std::memcmp(bytes.data(), "IMPM", 4) == 0;
    if (logged || (is_it && !it_module_whole(bytes))) {
        openmpt_module_destroy(module);
        *error = FMOD_ERR_FILE_BAD;
        return nullptr;
    }
    // At its end the song stops dead, and render_song takes it back to its start: it repeats
    // whole, whatever jumps its patterns make.
    openmpt_module_set_repeat_count(module, 0);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    // No dither noise: the same song renders to the same frames every time.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    // Linear interpolation between the song's sample points: the library's default eight-tap
    // filter costs the audio thread about 1.7 times as much, and the song plays all game long.
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    return module;
}

void render_song(openmpt_module *module, int16_t *out, int frames) {
    int done = 0;
    bool from_start = false;
    while (done < frames) {
        const size_t got = openmpt_module_read_interleaved_stereo(
            module, output_rate, static_cast<size_t>(frames - done), out + 2 * done);
        if (got > 0) {
            done += static_cast<int>(got);
            from_start = false;
        } else if (!from_start) {
            openmpt_module_set_position_seconds(module, 0.0);
            from_start = true;
        } else {
            // Nothing even from the start: a song without length plays as silence.
            std::fill(out + 2 * done, out + 2 * frames, int16_t{0});
            return;
        }
    }
}
