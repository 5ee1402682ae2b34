/*
 * Turns an ItModule into the bytes of a tracker module, built in one growing vector. The header,
 * order list, offset table and sample headers have a size known in advance, so they are allocated
 * zeroed and filled in place. Patterns and then sample data are appended, and the vector's length
 * at that moment is written back as their offset. Positions are kept as indexes, not pointers,
 * because appending can move the buffer.
 */
#include "it_module.h"

#include <algorithm>

namespace {
constexpr int header_size = 0xC0;
constexpr int sample_header_size = 80;
constexpr int max_channels = 64;
constexpr uint16_t tracker_version = 0x0214;
constexpr uint16_t flag_stereo = 0x01, flag_linear_slides = 0x08;
constexpr uint8_t sample_present = 0x01, sample_16bit = 0x02, sample_loop = 0x10;
// Each sample value is stored as its difference from the one before, which the loader adds back:
// the small steps of a sampled wave pack far better than the values themselves.
constexpr uint8_t convert_signed = 0x01, convert_delta = 0x04;
constexpr uint8_t channel_disabled = 0x80;

// Stores the low `bytes` bytes of the value, lowest first, over bytes that must already exist:
// 0x0214 in two bytes becomes 14 02.
void put(std::vector<uint8_t> &out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// Copies at most size - 1 characters and writes no terminator itself; the field ends in zero
// because the buffer was zeroed beforehand.
void put_text(std::vector<uint8_t> &out, size_t at, const std::string &text, size_t size) {
    for (size_t i = 0; i < size - 1 && i < text.size(); ++i)
        out[at + i] = static_cast<uint8_t>(text[i]);
}

// Each used cell becomes a channel byte, a mask of the fields present and then those fields in
// mask-bit order. Channel 3 with note 60, sample 4 and volume 54 gives 0x84, 0x07, 60, 4, 54.
std::vector<uint8_t> pack_pattern(const ItPattern &pattern) {
    std::vector<uint8_t> data;
    for (int row = 0; row < it_rows; ++row) {
        for (int channel = 0; channel < pattern.channels; ++channel) {
            const ItCell &cell =
                pattern.cells[static_cast<size_t>(row) * pattern.channels + channel];
            uint8_t mask = 0;
            if (cell.note >= 0)
                mask |= 1;
            if (cell.sample > 0)
                mask |= 2;
            if (cell.volume >= 0)
                mask |= 4;
            if (cell.command > 0)
                mask |= 8;
            if (mask == 0)
                continue;
            // The high bit announces that a mask byte follows; channels count from 1 since 0 ends
            // the row.
            data.push_back(static_cast<uint8_t>((channel + 1) | 0x80));
            data.push_back(mask);
            if (mask & 1)
                data.push_back(static_cast<uint8_t>(cell.note));
            if (mask & 2)
                data.push_back(static_cast<uint8_t>(cell.sample));
            if (mask & 4)
                data.push_back(static_cast<uint8_t>(std::clamp(cell.volume, 0, 64)));
            if (mask & 8) {
                data.push_back(static_cast<uint8_t>(cell.command));
                data.push_back(static_cast<uint8_t>(cell.parameter));
            }
        }
        data.push_back(0); // end of row
    }
    return data;
}
} // namespace

std::vector<uint8_t> encode_it(const ItModule &module) {
    std::vector<int> orders = module.orders;
    // The end marker goes onto a copy, so callers leave it out; the count stored in the header
    // includes it.
    orders.push_back(it_order_end);
    const size_t sample_count = module.samples.size(), pattern_count = module.patterns.size();
    // Sample offsets come first in the table, then pattern offsets. With 12 orders, 8 samples and
    // 9 patterns it starts at 204, the sample headers at 272 and the first pattern at 912.
    const size_t offsets_at = header_size + orders.size();
    const size_t samples_at = offsets_at + 4 * (sample_count + pattern_count);

    std::vector<uint8_t> out(samples_at + sample_header_size * sample_count, 0);
    out[0] = 'I', out[1] = 'M', out[2] = 'P', out[3] = 'M';
    put_text(out, 4, module.title, 26);
    out[0x1E] = 4;  // row highlight: beat
    out[0x1F] = 16; // row highlight: bar
    put(out, 0x20, static_cast<uint32_t>(orders.size()), 2);
    put(out, 0x22, 0, 2); // no instruments
    put(out, 0x24, static_cast<uint32_t>(sample_count), 2);
    put(out, 0x26, static_cast<uint32_t>(pattern_count), 2);
    put(out, 0x28, tracker_version, 2);
    put(out, 0x2A, tracker_version, 2);
    put(out, 0x2C, flag_stereo | flag_linear_slides, 2);
    put(out, 0x2E, 0, 2);
    out[0x30] = 128; // global volume
    out[0x31] = static_cast<uint8_t>(module.mix_volume);
    out[0x32] = static_cast<uint8_t>(module.speed);
    out[0x33] = static_cast<uint8_t>(module.tempo);
    out[0x34] = 128; // stereo separation
    out[0x35] = 0;   // pitch wheel depth
    for (int c = 0; c < max_channels; ++c) {
        bool used = c < static_cast<int>(module.channel_pan.size());
        out[0x40 + c] =
            used ? static_cast<uint8_t>(module.channel_pan[c]) : (32 | channel_disabled);
        out[0x80 + c] = 64;
    }
    for (size_t i = 0; i < orders.size(); ++i)
        out[header_size + i] = static_cast<uint8_t>(orders[i]);

    // Patterns follow the sample headers, then the sample data.
    for (size_t p = 0; p < pattern_count; ++p) {
        std::vector<uint8_t> packed = pack_pattern(module.patterns[p]);
        // The offset is the length before the pattern's 8-byte header is added; the length field
        // below leaves that header out.
        put(out, offsets_at + 4 * (sample_count + p), static_cast<uint32_t>(out.size()), 4);
        size_t at = out.size();
        out.resize(at + 8, 0);
        put(out, at, static_cast<uint32_t>(packed.size()), 2);
        put(out, at + 2, it_rows, 2);
        out.insert(out.end(), packed.begin(), packed.end());
    }
    for (size_t s = 0; s < sample_count; ++s) {
        const ItSample &sample = module.samples[s];
        size_t at = samples_at + sample_header_size * s;
        put(out, offsets_at + 4 * s, static_cast<uint32_t>(at), 4);
        out[at] = 'I', out[at + 1] = 'M', out[at + 2] = 'P', out[at + 3] = 'S';
        put_text(out, at + 4, sample.name, 12);
        out[at + 0x11] = static_cast<uint8_t>(sample.global_volume);
        uint8_t flags = sample_present | sample_16bit;
        if (sample.loop_begin >= 0)
            flags |= sample_loop;
        out[at + 0x12] = flags;
        out[at + 0x13] = static_cast<uint8_t>(sample.default_volume);
        put_text(out, at + 0x14, sample.name, 26);
        out[at + 0x2E] = convert_signed | convert_delta;
        out[at + 0x2F] = 32; // default pan, not used
        put(out, at + 0x30, static_cast<uint32_t>(sample.data.size()), 4);
        // A sample without a loop stores 0 for both points, since its -1 would turn into a huge
        // unsigned number.
        put(out, at + 0x34, static_cast<uint32_t>(std::max(sample.loop_begin, 0)), 4);
        put(out, at + 0x38, static_cast<uint32_t>(sample.loop_begin >= 0 ? sample.loop_end : 0), 4);
        put(out, at + 0x3C, static_cast<uint32_t>(sample.c5_speed), 4);
        // The data starts at the present end of the vector, so this must run before the loop below
        // appends anything.
        put(out, at + 0x48, static_cast<uint32_t>(out.size()), 4);
        out[at + 0x4C] = static_cast<uint8_t>(sample.vibrato_speed);
        out[at + 0x4D] = static_cast<uint8_t>(sample.vibrato_depth);
        out[at + 0x4E] = static_cast<uint8_t>(sample.vibrato_sweep);
        out[at + 0x4F] = 0; // sine
        // Starting from 0 for each sample makes the first step the first value itself: 100, 103,
        // 98 become 100, 3 and 65531, which is -5 in 16 bits.
        uint16_t previous = 0;
        for (int16_t v : sample.data) {
            const auto value = static_cast<uint16_t>(v);
            const auto step = static_cast<uint16_t>(value - previous); // wraps, as the sum does
            out.push_back(static_cast<uint8_t>(step & 0xFF));
            out.push_back(static_cast<uint8_t>(step >> 8));
            previous = value;
        }
    }
    return out;
}
