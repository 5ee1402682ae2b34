// Writes the small tracker song that the sound tests and the benchmark play: a four-channel
// module of one pattern cut to four rows by a pattern break, so that it lasts 4 rows x 6 ticks
// x 20 ms = 0.48 s, with a different note on each of its first three rows.

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int sample_slots = 31;
constexpr int order_slots = 128;
constexpr int pattern_rows = 64;
constexpr int pattern_channels = 4;
constexpr int wave_length = 64; // bytes of the looped wave
constexpr int full_volume = 64;

// Amiga periods of the notes played.
constexpr int period_c2 = 428;
constexpr int period_e2 = 339;
constexpr int period_g2 = 285;
constexpr int effect_pattern_break = 0xD;

void put_word(std::vector<uint8_t> *out, int value) {
    out->push_back(static_cast<uint8_t>(value >> 8));
    out->push_back(static_cast<uint8_t>(value & 0xFF));
}

void put_text(std::vector<uint8_t> *out, const char *text, size_t size) {
    for (size_t i = 0; i < size; ++i)
        out->push_back(static_cast<uint8_t>(*text ? *text++ : 0));
}

struct Cell {
    int sample;
    int period;
    int effect;
    int parameter;
};

std::vector<uint8_t> make_module() {
    std::vector<uint8_t> out;
    put_text(&out, "zodi test song", 20);
    for (int s = 0; s < sample_slots; ++s) {
        const bool used = s == 0;
        put_text(&out, used ? "wave" : "", 22);
        put_word(&out, used ? wave_length / 2 : 0); // length in words
        out.push_back(0);                           // finetune
        out.push_back(used ? full_volume : 0);
        put_word(&out, 0);                          // loop start
        put_word(&out, used ? wave_length / 2 : 1); // loop length; 1 means none
    }
    out.push_back(1);   // orders in the song
    out.push_back(127); // no restart position
    for (int o = 0; o < order_slots; ++o)
        out.push_back(0);
    put_text(&out, "M.K.", 4);

    std::array<std::array<Cell, pattern_channels>, pattern_rows> pattern{};
    pattern[0][0] = Cell{1, period_c2, 0, 0};
    pattern[1][1] = Cell{1, period_g2, 0, 0};
    pattern[2][0] = Cell{1, period_e2, 0, 0};
    pattern[3][2] = Cell{0, 0, effect_pattern_break, 0};
    for (const auto &row : pattern) {
        for (const Cell &cell : row) {
            out.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | (cell.period >> 8)));
            out.push_back(static_cast<uint8_t>(cell.period & 0xFF));
            out.push_back(static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | cell.effect));
            out.push_back(static_cast<uint8_t>(cell.parameter));
        }
    }
    // A saw wave, signed 8 bits.
    for (int i = 0; i < wave_length; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<int8_t>(i * 4 - 128)));
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_make_module OUTPUT\n");
        return 2;
    }
    const std::vector<uint8_t> module = make_module();
    std::FILE *file = std::fopen(argv[1], "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(module.data(), 1, module.size(), file) == module.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
