#pragma once

// Helpers shared by the sound layer's tests.

#include "shell/sound/sound.h"
#include "shell/sound/sound_internal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file that the build made for these tests (tone_32k_mono.mp2, song.mod, ...).
inline std::string fixture(const char *name) {
    return std::string(SOUND_FIXTURES) + "/" + name;
}

// A sample made from the given values, without a decoder; FSOUND_Sample_Free releases it.
inline FSOUND_SAMPLE *make_sample(std::vector<int16_t> data, bool loop = false, int channels = 1) {
    auto *sample = new FSOUND_SAMPLE;
    sample->data = std::move(data);
    sample->loop = loop;
    sample->channels = channels;
    return sample;
}

// The next `frames` frames of the mix through the capture path, as interleaved S16 stereo.
inline std::vector<int16_t> capture(int frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    sound_capture(out.data(), frames);
    return out;
}

// Bytes from a fixed sequence: the same "random" file on every run.
inline std::vector<unsigned char> noise(size_t size, uint32_t seed) {
    std::vector<unsigned char> bytes(size);
    for (unsigned char &byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return bytes;
}
