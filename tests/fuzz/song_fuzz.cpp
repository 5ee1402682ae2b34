// Song loading from memory, the way FMUSIC_LoadSong opens a file it has read, then the first
// moments of the song as the mixer renders them.
#include "shell/sound/sound.h"
#include "shell/sound/sound_internal.h"

#include <libopenmpt/libopenmpt.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
constexpr int render_chunks = 4; // of mix_chunk_frames each, about 0.1 s
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    int error = FMOD_ERR_NONE;
    openmpt_module *module = open_module(bytes, &error);
    if (!module) {
        if (error != FMOD_ERR_FILE_FORMAT && error != FMOD_ERR_FILE_BAD)
            __builtin_trap();
        return 0;
    }
    std::array<int16_t, 2 * mix_chunk_frames> frames;
    for (int i = 0; i < render_chunks; ++i)
        render_song(module, frames.data(), mix_chunk_frames);
    openmpt_module_destroy(module);
    return 0;
}
