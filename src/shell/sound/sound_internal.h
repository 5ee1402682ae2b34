#pragma once

// Inside the sound layer: the sample and song records, the decoders, the mixer and a
// capture path that renders the mix without an audio device. Only the sound layer's own
// files, its tests and its benchmark include this; the game calls the operations of sound.h.

#include "shell/sound/sound_codes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct openmpt_module;

// Everything plays at this rate (Hz); samples are converted to it when they load.
constexpr int output_rate = 44100;
// Most software channels that FSOUND_Init accepts; a power of two, as a channel handle keeps
// the slot in its low bits.
constexpr int max_channels = 64;
// The mixer works through a device buffer in pieces of at most this many frames.
constexpr int mix_chunk_frames = 1024;
// Full scale of the effects and music volumes.
constexpr int max_volume = 255;

// A decoded sound, whole in memory, at output_rate.
struct FSOUND_SAMPLE {
    std::vector<int16_t> data; // interleaved frames
    int channels = 1;          // 1 (centred on both sides) or 2 (left, right)
    bool loop = false;         // repeats from its start until stopped; else plays once
    size_t frame_count() const { return data.size() / channels; }
};

// A loaded tracker module.
struct FMUSIC_MODULE {
    openmpt_module *module = nullptr;
    int volume = max_volume; // 0..255, linear; the mixer reads it under the mix lock
};

// One software channel as the mixer sees it.
struct Voice {
    const FSOUND_SAMPLE *sample = nullptr; // null: the channel is free
    size_t position = 0;                   // next frame of the sample to play
};

// Largest output value of the mix, about -0.45 dB: room for several loud sounds and the song
// at once without a clipped sample, and for a sound server's resampling of the result.
constexpr int32_t limiter_ceiling = 31130;

// The limiter on the mix's output, carried from one mix to the next: how far below 1 the gain
// of the mix is now, [0, 1). 0 while nothing has gone over limiter_ceiling lately.
struct Limiter {
    float reduction = 0.0f;
};

// The mix: adds the voices scaled by sfx_volume and the song's frames (interleaved stereo, or
// null) scaled by song_volume, and writes S16 stereo to `out` through `limiter`: a mix within
// limiter_ceiling passes unchanged, a louder one is turned down as a whole (every sound keeps
// its level against the others) so that no output value goes beyond the ceiling. Voices move
// on; a one-shot voice that reaches its end is freed, a looping one starts over.
void mix_voices(Voice *voices, int voice_count, int sfx_volume, const int16_t *song,
                int song_volume, Limiter *limiter, int16_t *out, int frame_count);

// Decodes MPEG audio (layers I to III) held in memory into a sample at output_rate, with the
// FSOUND_Sample_Load mode bits. Only a whole file loads: null, with the FSOUND error code in
// `error`, for bytes that are no MPEG audio (FMOD_ERR_FILE_FORMAT) or a stream that is cut,
// shorter than the length it states, or that the decoder stops on (FMOD_ERR_FILE_BAD).
FSOUND_SAMPLE *decode_sample(const unsigned char *bytes, size_t size, unsigned mode, int *error);
// Reads a whole file of at most `max_size` bytes. False, with the FSOUND error code in
// `error`, when it is missing, unreadable or larger.
bool read_sound_file(const char *name, size_t max_size, std::vector<unsigned char> *bytes,
                     int *error);
// Makes a module from a file image, quietly (the library logs nothing). Null, with the
// FSOUND error code in `error`, when the image is no module (FMOD_ERR_FILE_FORMAT) or a damaged
// one: the library warned while it loaded, or parts of the file are missing (FMOD_ERR_FILE_BAD).
openmpt_module *open_module(const std::vector<unsigned char> &bytes, int *error);
// Fills `frames` frames of interleaved stereo with the song, going back to its start whenever
// it ends; silence when it gives nothing even from its start.
void render_song(openmpt_module *module, int16_t *out, int frames);

// Starts the library without an audio device: the mix advances only when sound_capture asks.
// Same results and error codes as FSOUND_Init. Called by tests and the benchmark.
int sound_open_capture(int channels);
// Mixes the next `frames` frames of what plays into `out` (S16 stereo) exactly as the audio
// device would. Only after sound_open_capture.
void sound_capture(int16_t *out, int frames);
// Stops every sound and the song and closes the device or the capture, so that a test can
// start the library again. The game never closes it.
void sound_close();
// Frames mixed since the library started, by the device (also while it is lost) or by
// sound_capture; a rewind takes it back.
uint64_t sound_frames_mixed();

// Mixing ahead. An output that plays a queue of frames mixed ahead of it on the main thread (the
// page's audio worklet) would play a sound started now only after all that is queued. Instead the
// mix goes back to the frame the output is about to play and mixes again from there, the sound in
// it, in place of what was queued: the mix is a function of what plays since the last change of
// it and of the frames since, so the frames from the rewind on are those that a mix straight
// through would have given with the change made at that frame.
//
// The state of the voices and the limiter is kept at every past_block_frames of the mix since the
// last change, for past_frames back; the song's frames in a ring over as many, decoded in blocks
// of past_block_frames from the song's start, so that a rewind reads them again rather than
// decoding the song twice.
constexpr int past_block_frames = 256;
constexpr int past_frames = 64 * past_block_frames; // about 370 ms
// Keeps the mix's past from now on, until sound_close. Called by the queued output when it opens,
// and by tests.
void sound_keep_past();
// Takes the mix back to `frame`, but never before the last change of what plays, nor further back
// than past_frames, nor beyond the frames mixed: the next frames mixed are those from there, the
// voices, the limiter and the song where they were then. Returns the frame it went back to. Only
// while the past is kept.
uint64_t sound_rewind(uint64_t frame);
// Frames of the mix that the queued output is given ahead of what it has played: enough for a
// main thread held up for a long frame or a collection of garbage.
constexpr int queued_ahead_frames = output_rate / 10;
// Tops up the queued output to queued_ahead_frames ahead of where it plays. The platform calls it
// whenever the output has moved on.
void sound_feed_queued_output();
