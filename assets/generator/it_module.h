#pragma once

// Writer for Impulse Tracker modules in sample mode (no instruments): 16-bit samples stored as
// differences, packed patterns, one order list.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int it_rows = 64;
constexpr uint8_t it_note_cut = 254;
constexpr uint8_t it_note_off = 255;
constexpr uint8_t it_order_end = 255;

struct ItSample {
    std::string name;
    std::vector<int16_t> data;
    int c5_speed = 44100; // playback rate of note C-5
    int loop_begin = -1;  // -1: no loop
    int loop_end = 0;
    int global_volume = 64;  // 0..64
    int default_volume = 64; // 0..64
    // Auto-vibrato.
    int vibrato_speed = 0, vibrato_depth = 0, vibrato_sweep = 0;
};

// One cell of a pattern. A field left at its default is not written.
struct ItCell {
    int note = -1;   // 0..119 (C-0..B-9; 60 is C-5), it_note_cut or it_note_off
    int sample = 0;  // 1-based; 0: none
    int volume = -1; // 0..64
    int command = 0; // 1 = 'A' ... 26 = 'Z'; 0: none
    int parameter = 0;
};

struct ItPattern {
    int channels;
    std::vector<ItCell> cells; // it_rows x channels
    explicit ItPattern(int channel_count)
        : channels(channel_count), cells(static_cast<size_t>(it_rows) * channel_count) {}
    ItCell &at(int row, int channel) {
        return cells[static_cast<size_t>(row) * channels + channel];
    }
};

struct ItModule {
    std::string title;
    int speed = 6;   // ticks per row
    int tempo = 125; // BPM-style tempo
    int mix_volume = 48;
    std::vector<int> channel_pan; // 0..64 per used channel
    std::vector<ItSample> samples;
    std::vector<ItPattern> patterns;
    std::vector<int> orders;
};

std::vector<uint8_t> encode_it(const ItModule &module);

// Letter of an effect command: it_command('A') is 1.
constexpr int it_command(char letter) {
    return letter - 'A' + 1;
}
