#include "frontend/intro.h"
#include "frontend/frontend.h"
#include "frontend/intro_rules.h"
#include "shell/data/loaders.h"
#include "shell/draw/present.h"
#include "shell/globals.h"
#include "shell/clock.h"
#include "shell/platform/taps.h"
#include "shell/screen_log.h"
#include "shell/sound/sound.h"

#include <allegro.h>

#include <array>
#include <cstdlib>

namespace {
constexpr int black = 0;
constexpr int white_level = 255;

// Second phase: a dark grey of levels 20 to 59 behind the speaker.
constexpr int speaker_grey_start = 20;
constexpr int speaker_grey_range = 40;
// The speaker and the head are drawn on every other screen row.
constexpr int interlace = 2;
constexpr int head_x = 435;
constexpr int head_y = 120;

// The starfield jitter: drawn every first-phase frame; most frames 0, else -1 or 0.
constexpr int jitter_roll = 100;
constexpr int jitter_calm_below = 90; // a roll of this or less gives 0
constexpr int jitter_spread = 2;

// Closing effect: a white band closing in from top and bottom, then a line shrinking from both
// ends to the middle column.
constexpr int screen_middle_row = screen_height / 2;
constexpr int screen_middle_column = screen_width / 2;
constexpr int band_step = 8;
constexpr int band_last = screen_middle_row - 1;
constexpr int line_step = 6;
constexpr int line_last = screen_middle_column - 1;
constexpr int column_rest_ms = 10;
constexpr int black_rest_ms = 300;

int starfield_jitter() {
    if (std::rand() % jitter_roll <= jitter_calm_below)
        return 0;
    return std::rand() % jitter_spread - 1;
}

// Copies `picture` onto every other row of backbuffer from (x, y).
void draw_interlaced(BITMAP *picture, int x, int y, int width) {
    for (int row = 0; row < picture->h; ++row)
        blit(picture, backbuffer, 0, row, x, y + interlace * row, width, 1);
}

void play_closing_effect() {
    const int white = makecol(white_level, white_level, white_level);
    for (int i = 0; i <= band_last; i += band_step) {
        clear_to_color(backbuffer, black);
        rectfill(backbuffer, 0, i, screen_width, screen_height - i, white);
        present_frame();
    }
    clear_to_color(backbuffer, black);
    for (int i = 0; i <= line_last; i += line_step) {
        hline(backbuffer, 0, screen_middle_row, screen_width, black);
        hline(backbuffer, i, screen_middle_row, screen_width - i, white);
        present_frame();
    }
    clear_to_color(backbuffer, black);
    vline(backbuffer, screen_middle_column, 0, screen_height, white);
    present_frame();
    wait_ms(column_rest_ms);
    clear_to_color(backbuffer, black);
    present_frame();
    wait_ms(black_rest_ms);
}
} // namespace

void draw_starfield(BITMAP *starfield, int background_offset) {
    rectfill(backbuffer, 0, screen_height - background_offset, screen_width, screen_height, black);
    blit(starfield, backbuffer, 0, background_offset, 0, 0, screen_width, screen_height);
}

void draw_formation(BITMAP *ufo_picture, const Formation &formation) {
    if (!formation_visible(formation))
        return;
    for (int row = 1; row <= formation_rows; ++row) {
        for (int column = 0; column < row; ++column) {
            const ScreenPoint at = formation_ufo_position(formation, row, column);
            masked_stretch_blit(ufo_picture, backbuffer, 0, 0, ufo_picture->w, ufo_picture->h, at.x,
                                at.y, formation.ufo_width, formation.ufo_height);
        }
    }
}

void draw_news_frame(BITMAP *speaker_picture, BITMAP *head_picture, bool head_on) {
    const int level = std::rand() % speaker_grey_range + speaker_grey_start;
    clear_to_color(backbuffer, makecol(level, level, level));
    draw_interlaced(speaker_picture, 0, 0, screen_width);
    if (head_on)
        draw_interlaced(head_picture, head_x, head_y, head_picture->w);
}

IntroScreen::IntroScreen(BITMAP *starfield, BITMAP *starfield1, BITMAP *ufo, BITMAP *speaker,
                         BITMAP *head, FSOUND_SAMPLE *uhuhuhu, FSOUND_SAMPLE *news)
    : starfields{starfield, starfield1}, ufo_picture(ufo), speaker_picture(speaker),
      head_picture(head), uhuhuhu_sample(uhuhuhu), news_sample(news) {}

bool draw_intro_frame(IntroScreen &intro) {
    // A waiting key ends the intro before anything is drawn (and stays in the buffer); so does
    // a tap, on a touch screen.
    if (keypressed() || screen_tapped()) {
        if (intro.uhuhuhu_channel != -1)
            FSOUND_StopSound(intro.uhuhuhu_channel);
        if (intro.news_channel != -1)
            FSOUND_StopSound(intro.news_channel);
        return false;
    }
    // Every tick test reads the clock afresh.
    if (in_second_phase(ticks)) {
        if (intro_time_up(ticks))
            return false;
        if (!intro.news_named) {
            name_next_screen("news");
            intro.news_named = true;
        }
        // The news sound, tried again every frame until it gets a channel.
        if (intro.news_channel == -1)
            intro.news_channel = FSOUND_PlaySound(FSOUND_FREE, intro.news_sample);
        // Flickering grey, the speaker on every other row, the flashing head.
        draw_news_frame(intro.speaker_picture, intro.head_picture, head_shown(ticks));
        return true;
    }
    // A random draw that nothing reads, kept so that every later rand() stays the same.
    starfield_jitter();
    draw_starfield(intro.starfields[intro.starfield_index], intro.background_offset);
    intro.starfield_index = next_starfield_index(ticks);
    // The first sound is tried once only.
    if (uhuhuhu_due(intro.uhuhuhu_started, ticks)) {
        intro.uhuhuhu_channel = FSOUND_PlaySound(FSOUND_FREE, intro.uhuhuhu_sample);
        intro.uhuhuhu_started = true;
    }
    const int32_t now = ticks;
    const bool formation_drawn = formation_shown(now);
    if (formation_drawn) {
        draw_formation(intro.ufo_picture, formation_at(formation_step(now), intro.ufo_picture->w,
                                                       intro.ufo_picture->h));
    }
    intro.background_offset = next_background_offset(intro.background_offset, formation_drawn);
    return true;
}

bool run_intro_frame(IntroScreen &intro) {
    if (!draw_intro_frame(intro))
        return false;
    present_frame_on_retrace();
    return true;
}

void run_intro() {
    // The sounds, then the pictures; the clock starts after the loads.
    SampleHandle uhuhuhu_sample(load_sample("uhuhuhu.mp2"));
    SampleHandle news_sample(load_sample("news.mp2"));
    std::array<BitmapHandle, starfield_count> starfield_pictures;
    starfield_pictures[0].reset(load_gfx("starfield.tga"));
    starfield_pictures[1].reset(load_gfx("starfield1.tga"));
    BitmapHandle ufo_picture(load_gfx("ufo0.tga"));
    BitmapHandle speaker_picture(load_gfx("speaker.tga"));
    BitmapHandle head_picture(load_gfx("head.tga"));
    ticks = 0;
    name_next_screen("intro");

    {
        IntroScreen intro(starfield_pictures[0].get(), starfield_pictures[1].get(),
                          ufo_picture.get(), speaker_picture.get(), head_picture.get(),
                          uhuhuhu_sample.get(), news_sample.get());
        while (run_intro_frame(intro)) {
        }
    }
    play_closing_effect();

    starfield_pictures[0].reset();
    starfield_pictures[1].reset();
    uhuhuhu_sample.reset();
    news_sample.reset();
    ufo_picture.reset();
    speaker_picture.reset();
    head_picture.reset();
}
