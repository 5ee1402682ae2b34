#include "shell/sound_internal.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

openmpt_module *open_module(const std::vector<unsigned char> &bytes) {
    // The game writes nothing: no log lines and no error texts from the library.
    openmpt_module *module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (!module)
        return nullptr;
    // At its end the song stops dead, and render_song takes it back to its start: it repeats
    // whole, whatever jumps its patterns make.
    openmpt_module_set_repeat_count(module, 0);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    // No dither noise: the same song renders to the same frames every time.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    return module;
}

void render_song(openmpt_module *module, int16_t *out, int frames) {
    int done = 0;
    bool from_start = false;
    while (done < frames) {
        const size_t got = openmpt_module_read_interleaved_stereo(
            module, output_rate, static_cast<size_t>(frames - done), out + 2 * done);
        if (got > 0) {
            done += static_cast<int>(got);
            from_start = false;
        } else if (!from_start) {
            openmpt_module_set_position_seconds(module, 0.0);
            from_start = true;
        } else {
            // Nothing even from the start: a song without length plays as silence.
            std::fill(out + 2 * done, out + 2 * frames, int16_t{0});
            return;
        }
    }
}
