#include "frontend/credits.h"
#include "frontend/frontend.h"

#include "frontend/credits_rules.h"
#include "shell/data/loaders.h"
#include "shell/draw/present.h"
#include "shell/globals.h"
#include "shell/platform/taps.h"
#include "shell/screen_log.h"
#include "shell/sound/music.h"
#include "shell/sound/sound.h"

#include <allegro.h>

#include <cstdlib>

namespace {
// Entries of "zombie.fnt": names in font_main, headings in font_alt.
constexpr int font_main_entry = 0;
constexpr int font_alt_entry = 1;
constexpr int zombie_font_count = 2;
constexpr int full_volume = 255;

// Every line shimmers in a grey drawn afresh each frame: headings 180 to 199, names 220 to 239.
constexpr int grey_range = 20;
constexpr int heading_grey_start = 180;
constexpr int name_grey_start = 220;

void draw_credits(const CreditsLayout &frame, FONT *font_main, FONT *font_alt) {
    for (int i = 0; i < frame.count; ++i) {
        const PlacedCredit &line = frame.lines[i];
        const bool heading = line.kind == CreditKind::heading;
        const int level =
            std::rand() % grey_range + (heading ? heading_grey_start : name_grey_start);
        textprintf(backbuffer, heading ? font_alt : font_main, line.x, line.y,
                   makecol(level, level, level), "%s", line.text);
    }
}
} // namespace

CreditsLayout draw_credits_frame(BITMAP *starfield, FONT *font_main, FONT *font_alt,
                                 int scroll_top) {
    // The starfield covers the whole previous frame.
    blit(starfield, backbuffer, 0, 0, 0, 0, screen_width, screen_height);
    const CreditsLayout frame =
        lay_out_credits(scroll_top, text_height(font_alt), text_height(font_main));
    draw_credits(frame, font_main, font_alt);
    return frame;
}

void run_credits() {
    BitmapHandle starfield(load_gfx("starfield.tga"));
    int scroll_top = credits_start_top;
    SongHandle song(load_song("qm_enemy.it"));
    DatafileHandle fonts(load_font_file("zombie.fnt", zombie_font_count));
    FONT *font_alt = static_cast<FONT *>(fonts.get()[font_alt_entry].dat);
    FONT *font_main = static_cast<FONT *>(fonts.get()[font_main_entry].dat);
    FMUSIC_SetMasterVolume(song.get(), full_volume);
    FMUSIC_PlaySong(song.get());
    name_next_screen("credits");

    bool rolling = true;
    while (rolling) {
        // The lines from the current top down to the bottom row.
        const CreditsLayout frame =
            draw_credits_frame(starfield.get(), font_main, font_alt, scroll_top);
        --scroll_top;
        present_frame();
        // A waiting key (left in the buffer), a tap or the text's end well above the screen ends
        // it.
        rolling = credits_roll_goes_on(keypressed() != 0 || screen_tapped(), frame.end_y);
    }

    // The last frame stays on the screen while the tune fades.
    fade_out_song(song.get());
    FMUSIC_FreeSong(song.release());
    fonts.reset();
    starfield.reset();
}
