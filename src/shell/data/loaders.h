#pragma once

#include "shell/sound/sound.h"

#include <allegro.h>
#undef load_sample // the library's own one is renamed away: see shell/allegro_classic.h

#include <memory>

// Every loader checks what it loads: a missing or unreadable file ends the program with
// `Cannot load "NAME".` and status 1, so no screen ever holds a null handle.

// A picture of gfx.dat by its object name ("ufo0.tga"), at the display's colour depth.
BITMAP *load_gfx(const char *name);
// The same without the check: null when gfx.dat or the picture is missing or damaged. Called
// by load_gfx and by the picture fuzz target.
BITMAP *find_gfx(const char *name);
// The palette picture ("pal.bmp") with its colours in `palette`; null when it is missing or
// damaged, which is no error: the palette then stays as it is.
BITMAP *find_palette_picture(const char *name, RGB *palette);
// A sound file that plays once.
FSOUND_SAMPLE *load_sample(const char *name);
// A sound file that repeats until its channel is stopped.
FSOUND_SAMPLE *load_loop_sample(const char *name);
// A font file ("zombie.fnt", "ocr.fnt") whose first `font_count` entries must be fonts.
DATAFILE *load_font_file(const char *name, int font_count);
// The same without the check: null when the file is missing or damaged. Called by
// load_font_file and by the font fuzz target.
DATAFILE *find_font_file(const char *name, int font_count);
// The tracker song ("qm_enemy.it").
FMUSIC_MODULE *load_song(const char *name);

// Holders, so that every way out of a screen releases what it loaded; where the order of
// release matters, the screen calls reset() in that order.
struct BitmapRelease {
    void operator()(BITMAP *bitmap) const { destroy_bitmap(bitmap); }
};
struct DatafileRelease {
    void operator()(DATAFILE *file) const { unload_datafile(file); }
};
struct SampleRelease {
    void operator()(FSOUND_SAMPLE *sample) const { FSOUND_Sample_Free(sample); }
};
struct SongRelease {
    void operator()(FMUSIC_MODULE *song) const {
        FMUSIC_StopSong(song);
        FMUSIC_FreeSong(song);
    }
};
using BitmapHandle = std::unique_ptr<BITMAP, BitmapRelease>;
using DatafileHandle = std::unique_ptr<DATAFILE, DatafileRelease>;
using SampleHandle = std::unique_ptr<FSOUND_SAMPLE, SampleRelease>;
using SongHandle = std::unique_ptr<FMUSIC_MODULE, SongRelease>;
