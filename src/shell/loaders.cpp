#include "shell/loaders.h"

#include "shell/errors.h"
#include "shell/globals.h"

#include <cstdio>

namespace {
constexpr unsigned one_shot_mode = FSOUND_16BITS | FSOUND_MONO | FSOUND_SIGNED; // 0x130
constexpr unsigned loop_mode = FSOUND_LOOP_NORMAL | FSOUND_8BITS | FSOUND_MONO; // 0x2A
constexpr int failed_load_status = 1;

[[noreturn]] void cannot_load(const char *path) {
    fatal_error(failed_load_status, "Cannot load \"%s\".", path);
}

FSOUND_SAMPLE *load_sample_with_mode(const char *name, unsigned mode) {
    std::snprintf(path_buffer, sizeof path_buffer, "%s", name);
    FSOUND_SAMPLE *sample = FSOUND_Sample_Load(FSOUND_FREE, path_buffer, mode, 0);
    if (sample == nullptr)
        cannot_load(path_buffer);
    return sample;
}
} // namespace

BITMAP *load_gfx(const char *name) {
    std::snprintf(path_buffer, sizeof path_buffer, "gfx.dat#%s", name);
    BITMAP *picture = load_bitmap(path_buffer, nullptr);
    if (picture == nullptr)
        cannot_load(path_buffer);
    return picture;
}

FSOUND_SAMPLE *load_sample(const char *name) { return load_sample_with_mode(name, one_shot_mode); }

FSOUND_SAMPLE *load_loop_sample(const char *name) {
    return load_sample_with_mode(name, loop_mode);
}

DATAFILE *load_font_file(const char *name, int font_count) {
    DATAFILE *file = load_datafile(name);
    if (file == nullptr)
        cannot_load(name);
    // A datafile that loads but lacks the fonts is as unusable as a missing one.
    for (int i = 0; i < font_count; ++i) {
        if (file[i].type != DAT_FONT || file[i].dat == nullptr) {
            unload_datafile(file);
            cannot_load(name);
        }
    }
    return file;
}

FMUSIC_MODULE *load_song(const char *name) {
    FMUSIC_MODULE *song = FMUSIC_LoadSong(name);
    if (song == nullptr)
        cannot_load(name);
    return song;
}
