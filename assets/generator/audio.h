#pragma once

// Sound building blocks: mono float waves at 44.1 kHz, a few oscillators and filters, WAV
// files for the command-line tools (flite, espeak-ng, sox, twolame) and the MPEG layer II encoding.

#include <cstdint>
#include <string>
#include <vector>

constexpr int sample_rate = 44100;
// One MPEG audio layer II frame holds this many samples.
constexpr int mp2_frame_samples = 1152;

using Wave = std::vector<float>;

// A folder for the intermediate files of the sound tools, removed when it goes.
class WorkFolder {
  public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    std::string path(const std::string &name) const { return folder_ + "/" + name; }

  private:
    std::string folder_;
};

// Runs a shell command; the generator stops if it fails.
void run_tool(const std::string &command);

void write_wav(const std::string &path, const Wave &wave, int rate = sample_rate);
// Reads a 16-bit PCM WAV file, mixing channels down to mono.
Wave read_wav(const std::string &path, int *rate = nullptr);

// Speech from espeak-ng, shaped by the sox effects given, at 44.1 kHz.
Wave speak(const WorkFolder &work, const std::string &name, const std::string &voice, int speed,
           int pitch, const std::string &text, const std::string &sox_effects);
// Speech from flite (`voice` such as "rms"), shaped by the sox effects given, at 44.1 kHz.
// `stretch` scales the length of every sound: 1 is the voice's own pace, below 1 faster.
Wave speak_flite(const WorkFolder &work, const std::string &name, const std::string &voice,
                 double stretch, const std::string &text, const std::string &sox_effects);
// Runs sox effects over a wave.
Wave sox_process(const WorkFolder &work, const std::string &name, const Wave &wave,
                 const std::string &sox_effects);

// A one-shot sound as an MP2 file: padded so that the encoder's delay cuts nothing off.
std::vector<uint8_t> encode_mp2(const WorkFolder &work, const std::string &name, const Wave &wave);
// A seamless loop: `wave` must be a whole number of MP2 frames long and should be quiet around
// its start (see loop_gap). The encoder runs over three periods and the middle period's frames
// are kept, so the file ends where it begins.
std::vector<uint8_t> encode_loop_mp2(const WorkFolder &work, const std::string &name,
                                     const Wave &wave);
// The gain that a loop applies around its wrap point so that the decoder's start-up (the
// first half millisecond or so of a decoded file) falls into silence: 0 in a short window
// around sample 0, 1 elsewhere, with smooth fades of `fade` samples.
float loop_gap(int index, int length, int fade);

// Splits an MP2 stream into its frames.
std::vector<std::vector<uint8_t>> mp2_frames(const std::vector<uint8_t> &stream);

// Pitch of a note: MIDI note number to Hz.
double note_hz(double note);

// A simple filter state: 2-pole resonant low-pass (Chamberlin state variable).
struct SvFilter {
    float low = 0, band = 0;
    // Returns the low-pass output; `band_out` gets the band-pass output.
    float run(float input, float cutoff_hz, float resonance, float *band_out = nullptr);
};

// Mixes `source` into `target` from `offset` on, times `gain` (growing target as needed).
void mix_into(Wave &target, const Wave &source, int offset, float gain = 1);
// Scales a wave so its peak is `peak`.
void normalize(Wave &wave, float peak);
