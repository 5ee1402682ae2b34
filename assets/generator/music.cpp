/*
 * Synthesises eight instruments and writes nine patterns for them, then has encode_it pack the
 * result into a module. Each instrument is computed as a float wave, converted to 16-bit and given
 * the playback rate that puts it in tune. A table of sections picks chords, drum and bass styles
 * and a melody for each pattern, and compose lets one writer after another fill its own channels.
 * Noise and phases come from generators with fixed seeds, so the music does not change from run to
 * run.
 */
#include "music.h"

#include "audio.h"
#include "it_module.h"
#include "random.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2 * pi;
// Pitch of tracker note C-5 (middle C).
constexpr double c5_hz = 261.6255653;
// D minor at 150 BPM: four rows a beat, sixteen a bar, four bars a pattern (6.4 s).
constexpr int tempo = 150;
// Rows per bar times bars per pattern must equal it_rows (16 * 4 = 64), because the writers
// address cells as bar * 16 + row.
constexpr int rows_per_bar = 16;
constexpr int bars_per_pattern = 4;

// Channels.
enum Channel { kick, snare, hat, bass, lead, arp, pad1, pad2, pad3, crash, channel_count };
// Sample numbers (1-based, as the patterns use them).
enum SampleId { s_kick = 1, s_snare, s_hat, s_crash, s_bass, s_lead, s_pluck, s_pad };

// Values beyond -1..1 are clamped before scaling, so an overshooting wave flattens at the peak
// instead of wrapping round to the opposite sign.
std::vector<int16_t> to_pcm(const Wave &wave) {
    std::vector<int16_t> out;
    out.reserve(wave.size());
    for (float v : wave)
        out.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)));
    return out;
}

// Gives the rate at which a wave recorded at base_hz sounds as C-5. A 250 Hz wave must play faster
// to reach 261.63 Hz: 44100 * 261.63 / 250 is about 46151.
int c5_speed_for(double base_hz) {
    return static_cast<int>(std::lround(sample_rate * c5_hz / base_hz));
}

// A band-limited sawtooth (sum of `harmonics` partials) at phase `cycles` (in periods).
double saw(double cycles, int harmonics, double rolloff = 1e9) {
    // Partial n has strength 1/n, damped further by exp(-n / rolloff); the huge default leaves
    // that factor at practically 1. The 0.55 brings the peak of the sum, about 1.85, down to about
    // 1.
    double sum = 0;
    for (int n = 1; n <= harmonics; ++n)
        sum += std::sin(two_pi * n * cycles) / n * std::exp(-n / rolloff);
    return sum * 0.55;
}

ItSample make_kick() {
    Wave wave(static_cast<size_t>(0.4 * sample_rate));
    Rng rng(1);
    double phase = 0;
    for (size_t i = 0; i < wave.size(); ++i) {
        double t = static_cast<double>(i) / sample_rate;
        // The pitch falls from 164 Hz towards 44 Hz, so the phase is summed step by step;
        // multiplying the current pitch by t would give a different sweep.
        phase += two_pi * (44 + 120 * std::exp(-t * 28)) / sample_rate;
        double body = std::sin(phase) * std::exp(-t * 6.5);
        double click = rng.range(-1, 1) * std::exp(-t * 900) * 0.5;
        wave[i] = static_cast<float>(std::tanh(1.8 * (body + click)) * 0.95);
    }
    // Drums are stored at C-5 speed sample_rate, so note 60, the one the patterns use for them,
    // plays them as computed. The -1 means no loop: they end by themselves.
    return {"kick", to_pcm(wave), sample_rate, -1, 0, 64, 64};
}

ItSample make_snare() {
    Wave wave(static_cast<size_t>(0.3 * sample_rate));
    Rng rng(2);
    SvFilter filter;
    for (size_t i = 0; i < wave.size(); ++i) {
        double t = static_cast<double>(i) / sample_rate;
        double tone = std::sin(two_pi * (180 + 40 * std::exp(-t * 40)) * t) * std::exp(-t * 22);
        float band = 0;
        // One filter call yields both outputs: the return value and, through the pointer, the band
        // that makes up most of the noise.
        float low = filter.run(static_cast<float>(rng.range(-1, 1)), 3800, 0.7f, &band);
        double noise = (band + 0.4 * low) * std::exp(-t * 13);
        wave[i] = static_cast<float>(std::tanh(1.5 * (0.55 * tone + 1.1 * noise)) * 0.9);
    }
    return {"snare", to_pcm(wave), sample_rate, -1, 0, 56, 64};
}

// Metal: square waves at clashing pitches, high-passed, with noise.
Wave metal(double length, double decay, uint64_t seed) {
    Wave wave(static_cast<size_t>(length * sample_rate));
    Rng rng(seed);
    const double partials[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    SvFilter filter;
    for (size_t i = 0; i < wave.size(); ++i) {
        double t = static_cast<double>(i) / sample_rate;
        // Noise of up to 0.8 and six squares of 0.25 each can reach 2.3 in total; to_pcm clamps
        // whatever is still above 1 after filtering and decay.
        double sum = rng.range(-1, 1) * 0.8;
        for (double p : partials)
            sum += std::sin(two_pi * p * 2.6 * t) > 0 ? 0.25 : -0.25;
        // Subtracting the low-passed signal from the input leaves the high part, which gives the
        // metallic hiss.
        float low = filter.run(static_cast<float>(sum), 7000, 0.8f);
        wave[i] = static_cast<float>((sum - low) * std::exp(-t * decay) * 0.6);
    }
    return wave;
}

ItSample make_hat() {
    return {"hat", to_pcm(metal(0.08, 55, 3)), sample_rate, -1, 0, 34, 64};
}
ItSample make_crash() {
    return {"crash", to_pcm(metal(1.4, 2.6, 4)), sample_rate, -1, 0, 36, 64};
}

ItSample make_bass() {
    // A filtered saw with a plucked start that settles into a steady, looped tone.
    const int period = 400; // 110.25 Hz
    // Both lengths are whole numbers of periods, so the loop's end meets its start in phase. By
    // frame 16000 (0.36 s) the cutoff is within 4 Hz of 420 and the level within 0.01 of 0.75, so
    // the jump back is not heard as a change of tone.
    const int settle = period * 40, loop = period * 25;
    Wave wave(static_cast<size_t>(settle + loop));
    SvFilter filter;
    for (size_t i = 0; i < wave.size(); ++i) {
        double t = static_cast<double>(i) / sample_rate;
        double cycles = static_cast<double>(i) / period;
        float cutoff = static_cast<float>(420 + 2600 * std::exp(-t * 18));
        float tone = filter.run(static_cast<float>(saw(cycles, 60)), cutoff, 1.6f);
        double sub = std::sin(two_pi * cycles) * 0.35;
        double level = 0.75 + 0.25 * std::exp(-t * 10);
        wave[i] = static_cast<float>(std::tanh(1.4 * (tone + sub)) * level);
    }
    return {"bass", to_pcm(wave),  c5_speed_for(sample_rate / double(period)),
            settle, settle + loop, 52,
            64};
}

ItSample make_lead() {
    // Two pulse waves, 100 and 101 periods in the loop, so they beat gently.
    const int length = 17640; // 0.4 s: 250 Hz and 252.5 Hz
    Wave wave(length);
    for (int i = 0; i < length; ++i) {
        double sum = 0;
        for (int osc = 0; osc < 2; ++osc) {
            // A whole number of periods fits the buffer for each oscillator, so the loop joins
            // without a seam. The 2.5 Hz between them is the rate of the beating.
            double cycles = static_cast<double>(i) * (100 + osc) / length;
            double duty = osc == 0 ? 0.3 : 0.42;
            // Fourier series of a pulse wave of the given duty, without its constant part. The
            // exponential softens the upper partials, and 24 of them reach only 6060 Hz, far below
            // half the sample rate.
            for (int n = 1; n <= 24; ++n)
                sum += 2 / (n * pi) * std::sin(n * pi * duty) * std::cos(two_pi * n * cycles) *
                       std::exp(-n / 14.0);
        }
        wave[i] = static_cast<float>(sum * 0.42);
    }
    normalize(wave, 0.9f);
    // Start the loop on an upward zero crossing, so notes begin without a click.
    int start = 0;
    // Stops at a frame at or below zero whose successor is above it. The bound keeps start + 1
    // inside the wave.
    while (start + 1 < length && !(wave[start] <= 0 && wave[start + 1] > 0))
        ++start;
    // The whole buffer is the loop, so rotating it changes only where the note begins, not how it
    // sounds.
    std::rotate(wave.begin(), wave.begin() + start, wave.end());
    ItSample sample{"lead", to_pcm(wave), c5_speed_for(250), 0, length, 40, 64};
    sample.vibrato_speed = 10;
    sample.vibrato_depth = 6;
    sample.vibrato_sweep = 40;
    return sample;
}

ItSample make_pluck() {
    const int period = 100; // 441 Hz
    Wave wave(static_cast<size_t>(0.35 * sample_rate));
    SvFilter filter;
    for (size_t i = 0; i < wave.size(); ++i) {
        double t = static_cast<double>(i) / sample_rate;
        float cutoff = static_cast<float>(700 + 6000 * std::exp(-t * 25));
        float tone =
            filter.run(static_cast<float>(saw(static_cast<double>(i) / period, 24)), cutoff, 1.8f);
        // The first 2 ms ramp up from zero to avoid a click, while the exponential fades the note
        // to about 4% by its end.
        wave[i] = tone * static_cast<float>(std::exp(-t * 9) * std::min(1.0, t / 0.002));
    }
    normalize(wave, 0.9f);
    return {"pluck", to_pcm(wave), c5_speed_for(sample_rate / double(period)), -1, 0, 30, 64};
}

ItSample make_pad() {
    // Three saws, 109, 110 and 111 periods a second: a one-second loop after a soft swell.
    const int length = sample_rate;
    // Random starting phases keep the partials from peaking together. They are drawn once, before
    // the wave is computed, because the looped second needs the same phases as the first.
    Rng rng(5);
    double phases[3][40];
    for (auto &voice : phases)
        for (double &p : voice)
            p = rng.uniform();
    Wave wave(static_cast<size_t>(2 * length));
    for (size_t i = 0; i < wave.size(); ++i) {
        // All the frequencies are whole numbers of hertz, so the sum repeats after one second and
        // the second half continues the first without a break.
        double t = static_cast<double>(i % length) / sample_rate;
        double sum = 0;
        for (int v = 0; v < 3; ++v)
            for (int n = 1; n <= 40; ++n)
                sum += std::sin(two_pi * (n * (109 + v) * t + phases[v][n - 1])) / n *
                       std::exp(-n / 6.0);
        // The swell is complete after 0.45 s, well before the loop begins at one second, so it is
        // heard only once per note.
        double swell = std::min(1.0, static_cast<double>(i) / (0.45 * sample_rate));
        wave[i] = static_cast<float>(sum * 0.3 * swell);
    }
    normalize(wave, 0.85f);
    return {"pad", to_pcm(wave), c5_speed_for(110), length, 2 * length, 26, 64};
}

// A note by name: "D5" is MIDI 74, "C#4" 61, "Bb3" 58.
int note(const std::string &name) {
    // Semitones above C, indexed from 'A'. Octave numbers change at C, so A and B are the highest
    // steps, 9 and 11.
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    // Expects a capital letter, at most one accidental and a one-digit octave. A rest, "r", must
    // not get here; write_melody handles it first. The result goes straight into a cell, since
    // MIDI 60 and tracker note 60 are both middle C.
    int value = steps[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#')
        ++value, ++at;
    else if (name[at] == 'b')
        --value, ++at;
    return value + 12 * (name[at] - '0' + 1);
}

struct Chord {
    int root;                 // bass note
    std::array<int, 3> tones; // pad voicing
};
Chord chord(const std::string &root, const std::string &a, const std::string &b,
            const std::string &c) {
    return {note(root), {note(a), note(b), note(c)}};
}
// Chords must stay above the progressions: file-level constants are initialised from top to
// bottom, and the progressions copy them.
const Chord d_minor = chord("D2", "D4", "F4", "A4");
const Chord b_flat = chord("Bb1", "Bb3", "D4", "F4");
const Chord c_major = chord("C2", "C4", "E4", "G4");
const Chord a_major = chord("A1", "A3", "C#4", "E4");
const Chord g_minor = chord("G1", "G3", "Bb3", "D4");
using Progression = std::array<Chord, bars_per_pattern>;
// One chord per bar, so a progression covers exactly one pattern.
const Progression verse = {d_minor, b_flat, c_major, a_major};
const Progression chorus = {g_minor, d_minor, b_flat, a_major};
const Progression rise = {b_flat, c_major, d_minor, a_major};

// A melody: notes and their lengths in rows; "r" rests.
using Melody = std::vector<std::pair<std::string, int>>;
// The lengths in each melody add up to 64 rows, 16 to a bar, which keeps the phrases on their
// chords. The first bar here is 4 + 2 + 2 + 4 + 2 + 2.
const Melody melody_a1 = {{"A4", 4}, {"D5", 2},  {"E5", 2}, {"F5", 4}, {"E5", 2}, {"D5", 2},
                          {"D5", 4}, {"F5", 2},  {"G5", 2}, {"F5", 4}, {"D5", 2}, {"Bb4", 2},
                          {"C5", 4}, {"E5", 2},  {"G5", 2}, {"F5", 2}, {"E5", 2}, {"C5", 4},
                          {"E5", 6}, {"C#5", 2}, {"A4", 4}, {"r", 4}};
const Melody melody_a2 = {{"A5", 4}, {"G5", 2},  {"F5", 2},  {"E5", 4}, {"F5", 2}, {"D5", 2},
                          {"F5", 4}, {"D5", 2},  {"Bb4", 2}, {"D5", 4}, {"F5", 2}, {"Bb5", 2},
                          {"G5", 4}, {"E5", 2},  {"C5", 2},  {"E5", 2}, {"G5", 2}, {"C6", 4},
                          {"A5", 8}, {"G#5", 4}, {"E5", 4}};
const Melody melody_b1 = {{"G5", 6},  {"A5", 2}, {"Bb5", 4}, {"A5", 2}, {"G5", 2}, {"F5", 6},
                          {"E5", 2},  {"D5", 4}, {"E5", 2},  {"F5", 2}, {"D5", 4}, {"F5", 4},
                          {"Bb5", 4}, {"A5", 2}, {"G5", 2},  {"A5", 4}, {"E5", 2}, {"F5", 2},
                          {"G5", 2},  {"F5", 2}, {"E5", 2},  {"C#5", 2}};
// The closing rest matters. The lead sample loops, and the breakdown that follows this melody has
// no lead notes, so without the cut the E5 would go on sounding through it.
const Melody melody_b2 = {{"Bb5", 4}, {"A5", 2}, {"G5", 2}, {"D5", 4},  {"G5", 4},
                          {"A5", 4},  {"G5", 2}, {"F5", 2}, {"A4", 4},  {"D5", 4},
                          {"F5", 4},  {"G5", 2}, {"A5", 2}, {"Bb5", 4}, {"C6", 4},
                          {"C#6", 8}, {"A5", 4}, {"E5", 2}, {"r", 2}};
const Melody melody_rise = {{"D5", 14}, {"r", 2},  {"E5", 14}, {"r", 2}, {"F5", 14},
                            {"r", 2},   {"E5", 8}, {"G5", 4},  {"A5", 4}};

enum class Drums { intro, main, driving, breakdown, roll };
enum class Bass { pedal, pulse, gallop, hold };

// What one pattern is made of. The pointers refer to the file-level constants above and own
// nothing.
struct Section {
    const Progression *chords;
    Drums drums;
    Bass bass;
    const Melody *melody; // may be null
    bool arpeggio;
    bool crash_first;
    bool fill;
};

// Replaces note, sample and volume, so a later call wins over an earlier one in the same cell. Cut
// and off notes carry no sample, and volume -1 leaves that field unwritten.
void set(ItPattern &p, int row, int channel, int note_value, int sample, int volume) {
    ItCell &cell = p.at(row, channel);
    cell.note = note_value;
    cell.sample = note_value >= it_note_cut ? 0 : sample;
    cell.volume = volume;
}

void write_drums(ItPattern &p, Drums style, bool fill) {
    for (int bar = 0; bar < bars_per_pattern; ++bar) {
        int base = bar * rows_per_bar;
        for (int beat = 0; beat < 4; ++beat) {
            int row = base + beat * 4;
            bool kick_here = style != Drums::breakdown || beat == 0;
            if (kick_here && style != Drums::roll)
                set(p, row, kick, 60, s_kick, beat == 0 ? 64 : 58);
            if ((style == Drums::main || style == Drums::driving) && (beat == 1 || beat == 3))
                set(p, row, snare, 60, s_snare, 56);
        }
        // Extra kicks between the beats: row 10 of the second and fourth bars, and row 14 of the
        // fourth as well, to push into the next pattern.
        if (style == Drums::main || style == Drums::driving) {
            if (bar % 2 == 1)
                set(p, base + 10, kick, 60, s_kick, 50);
            if (bar == 3)
                set(p, base + 14, kick, 60, s_kick, 50);
        }
        if (style == Drums::roll) {
            // A snare roll that speeds up bar by bar: quarters, eighths, sixteenths.
            int step = bar == 0 ? 4 : bar == 1 ? 2 : 1;
            // Volume climbs steadily across the whole pattern, from 24 on row 0 through 42 on row
            // 32 to 59 on row 63.
            for (int r = 0; r < rows_per_bar; r += step)
                set(p, base + r, snare, 60, s_snare, 24 + (bar * 16 + r) * 36 / 64);
            set(p, base, kick, 60, s_kick, 60);
            set(p, base + 8, kick, 60, s_kick, 56);
        }
        // The hat is loudest between the beats, on row 2 of every four. Driving adds the odd rows
        // quietly, breakdown keeps only the offbeats, and the intro and roll share the plain
        // eighths of the default case.
        for (int r = 0; r < rows_per_bar; ++r) {
            bool offbeat = r % 4 == 2;
            switch (style) {
            case Drums::breakdown:
                if (r % 4 == 2)
                    set(p, base + r, hat, 60, s_hat, 18);
                break;
            case Drums::driving:
                set(p, base + r, hat, 60, s_hat, offbeat ? 34 : r % 2 == 0 ? 26 : 16);
                break;
            default:
                if (r % 2 == 0)
                    set(p, base + r, hat, 60, s_hat, offbeat ? 34 : 22);
                break;
            }
        }
    }
    // The fill must come last, as it overwrites the final beat: the snare on row 60 drops from 56
    // to 40, then rises to 60, and the hats there are cleared. Kicks already set remain.
    if (fill) {
        const int volumes[4] = {40, 46, 52, 60};
        for (int r = 0; r < 4; ++r) {
            set(p, 60 + r, snare, 60, s_snare, volumes[r]);
            p.at(60 + r, hat) = ItCell{};
        }
    }
}

void write_bass(ItPattern &p, const Progression &chords, Bass style) {
    for (int bar = 0; bar < bars_per_pattern; ++bar) {
        int base = bar * rows_per_bar;
        // A pedal ignores the chords and stays on D2 for the whole pattern.
        int root = style == Bass::pedal ? d_minor.root : chords[bar].root;
        for (int r = 0; r < rows_per_bar; ++r) {
            int row = base + r;
            switch (style) {
            case Bass::pedal:
            case Bass::pulse:
                // Eighth notes that jump an octave up between the beats: over D2 the rows 0, 2, 4,
                // 6 play 38, 50, 38, 50.
                if (r % 2 == 0)
                    set(p, row, bass, r % 4 == 2 ? root + 12 : root, s_bass, r % 4 == 0 ? 64 : 50);
                break;
            case Bass::gallop:
                // Skipping the second row of each beat leaves the galloping rhythm of one long and
                // two short notes. In the second half of the bar the beats themselves go up an
                // octave.
                if (r % 4 != 1)
                    set(p, row, bass, r >= 8 && r % 4 == 0 ? root + 12 : root, s_bass,
                        r % 4 == 0 ? 64 : 48);
                break;
            case Bass::hold:
                if (r == 0)
                    set(p, row, bass, root, s_bass, 60);
                // The bass sample loops and would ring on, so the held note is cut on the last row
                // of the bar.
                if (r == rows_per_bar - 1)
                    set(p, row, bass, it_note_cut, 0, -1);
                break;
            }
        }
    }
}

void write_melody(ItPattern &p, const Melody &melody) {
    int row = 0;
    for (const auto &[name, length] : melody) {
        // Drops notes that would start past the pattern's end. A length only sets where the next
        // entry starts; the looped lead sounds until another note or a cut arrives.
        if (row >= it_rows)
            break;
        if (name == "r")
            set(p, row, lead, it_note_cut, 0, -1);
        else
            set(p, row, lead, note(name), s_lead, 48);
        row += length;
    }
}

void write_harmony(ItPattern &p, const Progression &chords, bool arpeggio) {
    // Steps of the arpeggio, played twice a bar: 0 to 2 are the chord tones an octave up, 3 is the
    // first tone two octaves up. D minor gives 74, 77, 81, 86, 81, 77, 86, 77.
    static const int order[8] = {0, 1, 2, 3, 2, 1, 3, 1};
    for (int bar = 0; bar < bars_per_pattern; ++bar) {
        int base = bar * rows_per_bar;
        const Chord &c = chords[bar];
        // Needs pad1, pad2 and pad3 to stay next to each other in the Channel enum.
        for (int v = 0; v < 3; ++v)
            set(p, base, pad1 + v, c.tones[v], s_pad, 30);
        if (!arpeggio)
            continue;
        for (int r = 0; r < rows_per_bar; ++r) {
            int pick = order[r % 8];
            int value = pick == 3 ? c.tones[0] + 24 : c.tones[pick] + 12;
            set(p, base + r, arp, value, s_pluck, r % 4 == 0 ? 34 : 24);
        }
    }
}

// The writers touch separate channels, so their order is free; cells nobody sets stay empty and
// are not written to the module.
ItPattern compose(const Section &section) {
    ItPattern p(channel_count);
    write_drums(p, section.drums, section.fill);
    write_bass(p, *section.chords, section.bass);
    write_harmony(p, *section.chords, section.arpeggio);
    if (section.melody != nullptr)
        write_melody(p, *section.melody);
    if (section.crash_first)
        set(p, 0, crash, 60, s_crash, 54);
    return p;
}
} // namespace

std::vector<uint8_t> make_music() {
    ItModule module;
    module.title = "Enemy Quarters";
    // At 6 ticks a row and tempo 150 a tick lasts 2.5 / 150 s, so a row takes 0.1 s and a pattern
    // 6.4 s.
    module.speed = 6;
    module.tempo = tempo;
    module.mix_volume = 72;
    // One entry per channel in the order of the Channel enum, 32 being the centre. encode_it
    // disables channels beyond the end of this list, so a new channel needs an entry here.
    module.channel_pan = {32, 28, 40, 32, 26, 42, 18, 32, 46, 36};
    // Must follow the order of SampleId, whose numbers start at 1: s_kick is the first entry,
    // s_pad the eighth.
    module.samples = {make_kick(), make_snare(), make_hat(),   make_crash(),
                      make_bass(), make_lead(),  make_pluck(), make_pad()};
    const Section sections[] = {
        {&verse, Drums::intro, Bass::pedal, nullptr, false, false, true},        // 0 intro
        {&verse, Drums::main, Bass::pulse, &melody_a1, false, true, false},      // 1 verse
        {&verse, Drums::main, Bass::pulse, &melody_a2, true, false, true},       // 2 answer
        {&chorus, Drums::driving, Bass::gallop, &melody_b1, false, true, false}, // 3 chorus
        {&chorus, Drums::driving, Bass::gallop, &melody_b2, true, false, true},  // 4
        {&verse, Drums::breakdown, Bass::hold, nullptr, true, true, false},      // 5 breakdown
        {&rise, Drums::roll, Bass::pulse, &melody_rise, true, false, false},     // 6 build-up
        {&verse, Drums::driving, Bass::gallop, &melody_a1, true, true, false},   // 7 verse again
        {&verse, Drums::driving, Bass::gallop, &melody_a2, true, false, true},   // 8
    };
    for (const Section &s : sections)
        module.patterns.push_back(compose(s));
    // Numbers are positions in the sections table, so inserting a section shifts those after it.
    // The two chorus patterns return at the end, making 11 patterns or 70.4 s; encode_it appends
    // the end marker.
    module.orders = {0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 4};
    return encode_it(module);
}
