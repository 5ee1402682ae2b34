// Sample loading from memory, the way FSOUND_Sample_Load decodes a file it has read: in the
// game's one-shot mode (mono) and with both sides kept (stereo).
#include "shell/sound/sound.h"
#include "shell/sound/sound_internal.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
constexpr unsigned one_shot_mode = FSOUND_16BITS | FSOUND_MONO | FSOUND_SIGNED;
constexpr unsigned stereo_mode = FSOUND_16BITS | FSOUND_SIGNED;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (unsigned mode : {one_shot_mode, stereo_mode}) {
        int error = FMOD_ERR_NONE;
        std::unique_ptr<FSOUND_SAMPLE> sample(decode_sample(data, size, mode, &error));
        // A sample holds whole frames of its channels, or the load says why it failed.
        if (sample && (sample->data.empty() || sample->data.size() % sample->channels != 0))
            __builtin_trap();
        if (!sample && (error != FMOD_ERR_FILE_FORMAT && error != FMOD_ERR_FILE_BAD &&
                        error != FMOD_ERR_MEMORY))
            __builtin_trap();
    }
    return 0;
}
