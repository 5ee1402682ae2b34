#include "sounds.h"

#include "audio.h"
#include "random.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2 * pi;

int seconds(double s) {
    return static_cast<int>(s * sample_rate);
}

// Whole MP2 frames nearest to a duration.
int frames_of(double s) {
    return static_cast<int>(std::lround(s * sample_rate / mp2_frame_samples)) * mp2_frame_samples;
}

float envelope(double t, double attack, double hold, double release) {
    if (t < 0)
        return 0;
    if (t < attack)
        return static_cast<float>(t / attack);
    if (t < attack + hold)
        return 1;
    return static_cast<float>(std::exp(-(t - attack - hold) / release));
}

// The radio squelch of a dispatcher's channel: a short hiss, filtered like the voice.
Wave squelch(Rng &rng, double length) {
    Wave wave(seconds(length));
    SvFilter filter;
    for (size_t i = 0; i < wave.size(); ++i) {
        double t = static_cast<double>(i) / wave.size();
        float band = 0;
        filter.run(static_cast<float>(rng.range(-1, 1)), 1800, 2.5f, &band);
        wave[i] = band * static_cast<float>(0.5 * std::sin(pi * t));
    }
    return wave;
}

// A dispatcher's call over the radio: squelch, the voice, squelch.
Wave radio_call(const WorkFolder &work, const std::string &name, const std::string &text,
                uint64_t seed) {
    Rng rng(seed);
    // A handset's narrow band and a little grit; no more, so every word stays clear.
    // The grit has no even harmonics (colour 0), so it adds no offset that would click.
    const std::string radio = "highpass 300 overdrive 4 0 lowpass 3400 compand 0.01,0.15 "
                              "-70,-70,-40,-16,-10,-6,0,-3 -4 pad 0 0.2 reverb 8 50 15 norm -2";
    Wave voice = speak_flite(work, name, "rms", 1.0, text, radio);
    // The squelch stays short, soft and apart from the words, so it never masks one.
    Wave call;
    mix_into(call, squelch(rng, 0.08), 0, 0.35f);
    mix_into(call, voice, seconds(0.12));
    mix_into(call, squelch(rng, 0.07), static_cast<int>(call.size()), 0.3f);
    // A little under the other one-shots: a radio call is loud enough well below full scale.
    normalize(call, 0.7f);
    return call;
}

Wave alien_moan(const WorkFolder &work) {
    // A voice pitched down into an eerie wail, with a low theremin drone under it.
    // espeak-ng phonemes: two short "uh" and a long one.
    Wave voice = speak(work, "uhuhuhu", "en-us+m3", 95, 28, "[[V]], [[V]], [[V:::::]]",
                       "pad 0 1.2 pitch -650 tremolo 5.5 35 chorus 0.6 0.9 55 0.4 0.25 2 -t "
                       "reverb 75 50 90 norm -3");
    Wave wave = voice;
    wave.resize(voice.size() + seconds(0.3), 0.0f);
    double phase = 0, phase2 = 0;
    for (size_t i = 0; i < wave.size(); ++i) {
        double t = static_cast<double>(i) / sample_rate;
        double hz = 110 * (1 + 0.02 * std::sin(two_pi * 4.7 * t)) * (1 - 0.12 * t / 3);
        phase += two_pi * hz / sample_rate;
        phase2 += two_pi * hz * 1.503 / sample_rate;
        float swell = static_cast<float>(std::sin(pi * t / (wave.size() / double(sample_rate))));
        wave[i] += 0.12f * swell * static_cast<float>(std::sin(phase) + 0.4 * std::sin(phase2));
    }
    normalize(wave, 0.9f);
    return wave;
}

// A short brass-like chord stab for the news opener.
Wave stab(const std::vector<int> &notes, double length, double brightness) {
    Wave wave(seconds(length));
    for (int note : notes) {
        for (double detune : {-0.06, 0.06}) {
            double hz = note_hz(note + detune), phase = 0;
            SvFilter filter;
            for (size_t i = 0; i < wave.size(); ++i) {
                double t = static_cast<double>(i) / sample_rate;
                phase += hz / sample_rate;
                float saw = static_cast<float>(2 * (phase - std::floor(phase)) - 1);
                float cutoff = static_cast<float>(400 + brightness * 4000 * std::exp(-t * 5));
                float tone = filter.run(saw, cutoff, 1.2f);
                wave[i] += 0.12f * tone * envelope(t, 0.012, length * 0.4, length * 0.25);
            }
        }
    }
    return wave;
}

Wave news_report(const WorkFolder &work) {
    // Opener: three rising stabs and a timpani-like thump, then the anchor.
    Wave wave;
    mix_into(wave, stab({55, 62, 67, 71}, 0.16, 0.8), 0);
    mix_into(wave, stab({57, 64, 69, 72}, 0.16, 0.8), seconds(0.18));
    mix_into(wave, stab({50, 57, 62, 66, 69, 74}, 0.9, 1.0), seconds(0.36));
    Wave thump(seconds(0.6));
    for (size_t i = 0; i < thump.size(); ++i) {
        double t = static_cast<double>(i) / sample_rate;
        thump[i] =
            static_cast<float>(0.6 * std::sin(two_pi * (70 * t - 20 * t * t)) * std::exp(-t * 6));
    }
    mix_into(wave, thump, seconds(0.36));
    // The anchor: a man at a studio microphone, close and a little bright, in a small dry room.
    // A touch quicker than the voice's own pace, so the report ends before the picture does.
    const std::string studio = "highpass 90 equalizer 3000 1q +3 "
                               "compand 0.01,0.2 -70,-70,-40,-18,-10,-7,0,-4 -5 "
                               "pad 0 0.3 reverb 10 40 20 norm -2";
    Wave voice = speak_flite(work, "news", "rms", 0.9,
                             "Good evening. This is City News 24. Strange lights have been seen "
                             "over the city tonight. Witnesses report flying saucers above the "
                             "skyline. Police urge everyone to stay indoors.",
                             studio);
    mix_into(wave, voice, seconds(1.25), 0.95f);
    normalize(wave, 0.9f);
    return wave;
}

Wave selection_blip() {
    Wave wave(seconds(0.085));
    double phase = 0;
    for (size_t i = 0; i < wave.size(); ++i) {
        double t = static_cast<double>(i) / sample_rate;
        double hz = 1250 + 500 * std::min(1.0, t / 0.02);
        phase += two_pi * hz / sample_rate;
        float tone = static_cast<float>(std::sin(phase) + 0.3 * std::sin(phase * 2));
        wave[i] = 0.5f * tone * envelope(t, 0.002, 0.01, 0.018);
    }
    return wave;
}

// The beam's loop: a mains buzz that flickers, sizzle and sharp arcs.
Wave beam_crackle() {
    const int length = frames_of(1.6);
    Rng rng(6502);
    Wave noise(length), wave(length, 0.0f);
    for (float &v : noise)
        v = static_cast<float>(rng.range(-1, 1));
    // Arc events: when, how long, how loud.
    struct Arc {
        int start, length;
        float level;
    };
    std::vector<Arc> arcs;
    for (int at = 0; at < length;) {
        arcs.push_back(
            {at, seconds(rng.range(0.004, 0.05)), static_cast<float>(rng.range(0.4, 1))});
        at += seconds(rng.range(0.01, 0.09));
    }
    const int cycles = static_cast<int>(std::lround(100.0 * length / sample_rate));
    SvFilter sizzle_filter, arc_filter, buzz_filter, tone_filter;
    // Two periods: the filters settle in the first, the second is kept.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < length; ++i) {
            double phase = static_cast<double>(i) * cycles / length;
            float saw = static_cast<float>(2 * (phase - std::floor(phase)) - 1);
            float flicker = static_cast<float>(0.6 + 0.4 * value_noise(i / 700.0, 0, 11));
            float buzz = std::tanh(3 * buzz_filter.run(saw, 1800, 2.0f)) * flicker;
            float band = 0;
            sizzle_filter.run(noise[i], 5200, 1.5f, &band);
            float gate = static_cast<float>(std::pow(value_noise(i / 90.0, 3, 12), 3));
            float sizzle = band * (0.1f + 0.9f * gate);
            float arc = 0;
            for (const Arc &a : arcs) {
                int since = (i - a.start + length) % length;
                if (since < a.length)
                    arc += a.level * static_cast<float>(std::exp(-3.0 * since / a.length));
            }
            float crack = arc_filter.run(noise[(i * 7) % length], 3000, 0.7f) * arc * 2.2f;
            // Take the edge off the hiss.
            float mixed = tone_filter.run(0.4f * buzz + 0.3f * sizzle + crack, 7000, 0.7f);
            if (pass == 1)
                wave[i] = mixed;
        }
    }
    normalize(wave, 0.85f);
    for (int i = 0; i < length; ++i)
        wave[i] *= loop_gap(i, length, seconds(0.01));
    return wave;
}

// The empty beam's loop: a power-down groan that sputters and dies, again and again.
Wave empty_hum() {
    const int length = frames_of(0.84);
    Wave wave(length, 0.0f);
    double phase = 0;
    SvFilter filter;
    const double groan = 0.62;
    for (int i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / sample_rate;
        if (t > groan + 0.05)
            break;
        double hz = 70 + 110 * std::exp(-t * 5);
        phase += hz / sample_rate;
        float saw = static_cast<float>(2 * (phase - std::floor(phase)) - 1);
        float cutoff = static_cast<float>(300 + 2200 * std::exp(-t * 6));
        float tone = filter.run(saw, cutoff, 2.5f);
        float sputter = std::sin(two_pi * 23 * t) > -0.3 ? 1.0f : 0.25f;
        float env = envelope(t, 0.008, 0.05, 0.2) *
                    static_cast<float>(std::clamp((groan - t) / 0.08, 0.0, 1.0));
        wave[i] = std::tanh(2.5f * tone) * sputter * env;
    }
    normalize(wave, 0.8f);
    for (int i = 0; i < length; ++i)
        wave[i] *= loop_gap(i, length, seconds(0.01));
    return wave;
}

// The menu's loop: four calm bars of pad, a soft bell arpeggio and a sub bass.
Wave menu_tune() {
    const int length = frames_of(8.0);
    const int bars = 4, beats = 4 * bars;
    const double beat = static_cast<double>(length) / beats; // in samples
    const int chords[bars][4] = {
        {57, 60, 64, 71}, {53, 57, 60, 64}, {50, 53, 57, 64}, {52, 56, 59, 64}};
    const int roots[bars] = {33, 29, 26, 28};
    const int arpeggio[8] = {0, 2, 1, 3, 2, 1, 3, 2};
    Wave wave(length, 0.0f);
    for (int bar = 0; bar < bars; ++bar) {
        int start = static_cast<int>(bar * 4 * beat);
        int span = static_cast<int>(4 * beat);
        // Pad: detuned saws, slow swell, gently filtered; the last bar breathes out early.
        double hold = bar == bars - 1 ? 3.2 * beat : 4 * beat;
        for (int voice = 0; voice < 4; ++voice) {
            for (double detune : {-0.08, 0.08}) {
                double hz = note_hz(chords[bar][voice] + detune), phase = voice * 0.21;
                SvFilter filter;
                for (int i = 0; i < span + seconds(0.6) && start + i < length; ++i) {
                    double t = i / static_cast<double>(sample_rate);
                    phase += hz / sample_rate;
                    float saw = static_cast<float>(2 * (phase - std::floor(phase)) - 1);
                    float tone =
                        filter.run(saw, 900 + 300 * static_cast<float>(std::sin(t * 1.3)), 0.9f);
                    double rise = std::min(1.0, t / 0.5);
                    double fall = i < hold ? 1.0 : std::exp(-(i - hold) / (0.12 * sample_rate));
                    wave[start + i] += 0.035f * tone * static_cast<float>(rise * fall);
                }
            }
        }
        // Sub bass.
        for (int i = 0; i < hold && start + i < length; ++i) {
            double t = i / static_cast<double>(sample_rate);
            double fade = std::min({1.0, t / 0.05, (hold - i) / (0.1 * sample_rate)});
            wave[start + i] +=
                0.16f * static_cast<float>(std::sin(two_pi * note_hz(roots[bar]) * t) * fade);
        }
        // Bell arpeggio in eighths, an octave up; none in the final half beat.
        for (int step = 0; step < 8; ++step) {
            if (bar == bars - 1 && step >= 7)
                continue;
            int at = start + static_cast<int>(step * beat / 2);
            double hz = note_hz(chords[bar][arpeggio[step]] + 12);
            for (int i = 0; at + i < length && i < seconds(0.9); ++i) {
                double t = i / static_cast<double>(sample_rate);
                double modulator = std::sin(two_pi * hz * 3.5 * t) * 1.6 * std::exp(-t * 8);
                float bell =
                    static_cast<float>(std::sin(two_pi * hz * t + modulator) * std::exp(-t * 4.5));
                wave[at + i] += 0.07f * bell * std::min(1.0f, static_cast<float>(t / 0.003));
            }
        }
    }
    // A soft echo of everything, a dotted eighth later, folded around the loop.
    Wave dry = wave;
    const int delay = static_cast<int>(beat * 0.75);
    for (int i = 0; i < length; ++i)
        wave[i] += 0.3f * dry[(i - delay + length) % length] +
                   0.12f * dry[(i - 2 * delay + 2 * length) % length];
    normalize(wave, 0.8f);
    for (int i = 0; i < length; ++i)
        wave[i] *= loop_gap(i, length, seconds(0.03));
    return wave;
}
} // namespace

std::vector<SoundFile> make_sounds() {
    WorkFolder work;
    std::vector<SoundFile> sounds;
    sounds.push_back({"uhuhuhu.mp2", encode_mp2(work, "uhuhuhu", alien_moan(work))});
    sounds.push_back({"news.mp2", encode_mp2(work, "news", news_report(work))});
    sounds.push_back({"menusel.mp2", encode_mp2(work, "menusel", selection_blip())});
    sounds.push_back(
        {"60s.mp2", encode_mp2(work, "60s", radio_call(work, "60s", "Sixty seconds!", 60))});
    sounds.push_back(
        {"10secs.mp2",
         encode_mp2(work, "10secs", radio_call(work, "10secs", "Ten seconds left!", 10))});
    sounds.push_back({"menu.mp2", encode_loop_mp2(work, "menu", menu_tune())});
    sounds.push_back({"bzzt.mp2", encode_loop_mp2(work, "bzzt", beam_crackle())});
    sounds.push_back({"noenergy.mp2", encode_loop_mp2(work, "noenergy", empty_hum())});
    return sounds;
}
