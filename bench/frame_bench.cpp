// What a frame of each screen costs, against the floor of one full-screen memory copy, and
// what each screen's loads cost, read from the data folder. With a display (DISPLAY set,
// e.g. under Xvfb) the game's own start-up runs first and the present to the X server is
// measured too; without one the frames are drawn into memory bitmaps at 16 bits.

#include "frontend/credits.h"
#include "frontend/intro.h"
#include "frontend/menu.h"
#include "game/effects.h"
#include "game/game.h"
#include "shell/data/loaders.h"
#include "shell/draw/frame.h"
#include "shell/draw/present.h"
#include "shell/globals.h"
#include "shell/startup.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

constexpr int largest_fleet = 16; // the population limit in the last five seconds
constexpr int ordinary_fleet = 8; // about the population halfway through a game
constexpr int ufo_sizes = 10;
constexpr int full_size_points = 100;
constexpr int menu_background_level = 34;        // one of the flicker's greys
constexpr int32_t intro_early_flight_tick = 180; // the formation at step 30 of 190
constexpr int32_t intro_news_head_tick = 535;    // the second phase, the head shown

bool with_display = false;

int grey(int level) {
    return makecol(level, level, level);
}

// Floor: one 640x480 copy between two memory bitmaps at the frame's depth.
void BM_Floor(benchmark::State &state) {
    BITMAP *source = create_bitmap(screen_width, screen_height);
    clear_to_color(source, grey(90));
    for (auto _ : state) {
        blit(source, backbuffer, 0, 0, 0, 0, screen_width, screen_height);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(source);
}
BENCHMARK(BM_Floor)->UseRealTime();

// A UFO of the given size (1: full, 10: a tenth), spawned until the size comes up.
Ufo *ufo_of_size(BITMAP *picture, int divisor) {
    for (;;) {
        Ufo *ufo = spawn_ufo(picture);
        if (ufo->points == full_size_points * divisor)
            return ufo;
        destroy_bitmap(ufo->sprite);
        delete ufo;
    }
}

// `count` UFOs over the sky, sizes taken in turn from the full one to a tenth.
Fleet fleet_over_sky(BITMAP *picture, int count) {
    std::srand(7);
    Fleet fleet;
    for (int i = 0; i < count; ++i) {
        Ufo *ufo = ufo_of_size(picture, i % ufo_sizes + 1);
        ufo->x = (i * 149) % (screen_width - ufo->sprite->w / 2);
        ufo->y = 30 + (i * 67) % 250;
        fleet.count += 1;
        insert_ufo(fleet, ufo);
    }
    return fleet;
}

// Game frames over a fleet of `ufo_count`, drawn by the game's own frame. The worst keeps every
// UFO dying with its bursts, the beam firing and the combo notice up; an ordinary one has live
// UFOs and no beam.
void run_game_frames(benchmark::State &state, int ufo_count, bool worst, bool presented) {
    if (presented && !with_display) {
        state.SkipWithError("no display");
        return;
    }
    GameAssets assets;
    load_game_fonts(assets);
    load_game_pictures(assets);
    // No sounds: the loops are the mixer's work, measured on their own.
    {
        Game game(assets);
        game.fleet = fleet_over_sky(assets.ufo_picture.get(), ufo_count);
        game.score = 123400;
        mouse_x = 320;
        mouse_y = 150;
        mouse_b = worst ? 1 : 0;
        // The countdown stays where it is: the benchmark's clock only moves the fleet.
        ticks = 1000;
        for (auto _ : state) {
            if (worst) {
                // Even dying counts keep every sprite drawn beside its bursts.
                for (Ufo *ufo = game.fleet.head; ufo != nullptr; ufo = ufo->next)
                    ufo->dying = 2;
                game.combo.shown = 12;
                game.combo.until = ticks + 100;
                game.firing.energy = full_energy;
            }
            draw_game_frame(game);
            if (presented)
                show_frame();
            benchmark::ClobberMemory();
            ticks = ticks + 1;
        }
        mouse_b = 0;
        release_fleet(game.fleet);
    }
    release_game_assets(assets);
}

// The worst frame: 16 UFOs of all sizes, all dying with their bursts, three bolts, the combo
// notice, status line, console, energy bar and pointer; drawn only, or drawn and presented.
void BM_GameFrameWorst(benchmark::State &state, bool presented) {
    run_game_frames(state, largest_fleet, true, presented);
}
BENCHMARK_CAPTURE(BM_GameFrameWorst, drawn, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_GameFrameWorst, presented, true)->UseRealTime();

// An ordinary frame: eight live UFOs moving, no beam, no notice.
void BM_GameFrameOrdinary(benchmark::State &state) {
    run_game_frames(state, ordinary_fleet, false, false);
}
BENCHMARK(BM_GameFrameOrdinary)->UseRealTime();

void BM_MenuFrame(benchmark::State &state) {
    BitmapHandle menu_picture(load_gfx("menu.tga"));
    BitmapHandle pointer_picture(load_gfx("cursor.tga"));
    DatafileHandle fonts(load_font_file("zombie.fnt", 2));
    FONT *font_main = static_cast<FONT *>(fonts.get()[0].dat);
    FONT *font_alt = static_cast<FONT *>(fonts.get()[1].dat);
    FrameBase base;
    // Drawn whole, as when the grey changes: the base, then the frame over it.
    for (auto _ : state) {
        draw_menu_base(base.redraw(), menu_picture.get(), font_main, font_alt,
                       grey(menu_background_level), 1);
        start_frame(base, pointer_picture.get(), 330, 200);
        frame_pointer();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MenuFrame)->UseRealTime();

// A frame of the roll with the screen full of lines.
void BM_CreditsFrame(benchmark::State &state) {
    BitmapHandle starfield(load_gfx("starfield.tga"));
    DatafileHandle fonts(load_font_file("zombie.fnt", 2));
    FONT *font_main = static_cast<FONT *>(fonts.get()[0].dat);
    FONT *font_alt = static_cast<FONT *>(fonts.get()[1].dat);
    for (auto _ : state) {
        benchmark::DoNotOptimize(draw_credits_frame(starfield.get(), font_main, font_alt, 0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CreditsFrame)->UseRealTime();

// Intro frames drawn by the intro's own frame, the clock held at `at_tick`. No sounds: the null
// samples get no channel, as when none is free.
void run_intro_frames(benchmark::State &state, int32_t at_tick) {
    BitmapHandle starfield(load_gfx("starfield.tga"));
    BitmapHandle starfield1(load_gfx("starfield1.tga"));
    BitmapHandle ufo_picture(load_gfx("ufo0.tga"));
    BitmapHandle speaker_picture(load_gfx("speaker.tga"));
    BitmapHandle head_picture(load_gfx("head.tga"));
    IntroScreen intro(starfield.get(), starfield1.get(), ufo_picture.get(), speaker_picture.get(),
                      head_picture.get(), nullptr, nullptr);
    for (auto _ : state) {
        ticks = at_tick;
        if (!draw_intro_frame(intro)) {
            state.SkipWithError("the intro ended");
            break;
        }
        benchmark::ClobberMemory();
    }
}

// The first phase with the formation early in its flight, when its UFOs are large.
void BM_IntroSpaceFrame(benchmark::State &state) {
    run_intro_frames(state, intro_early_flight_tick);
}
BENCHMARK(BM_IntroSpaceFrame)->UseRealTime();

// The second phase with the head shown.
void BM_IntroNewsFrame(benchmark::State &state) {
    run_intro_frames(state, intro_news_head_tick);
}
BENCHMARK(BM_IntroNewsFrame)->UseRealTime();

// The present at its dearest, every pixel changed since the last one: to the X server when
// there is a display.
void BM_Present(benchmark::State &state) {
    if (!with_display) {
        state.SkipWithError("no display");
        return;
    }
    int level = 90;
    for (auto _ : state) {
        state.PauseTiming();
        level = level == 90 ? 140 : 90;
        clear_to_color(backbuffer, grey(level));
        state.ResumeTiming();
        show_frame();
    }
}
BENCHMARK(BM_Present)->UseRealTime();

// Each screen's loads, as the screen makes them, and their release.
void BM_LoadsIntro(benchmark::State &state) {
    for (auto _ : state) {
        SampleHandle uhuhuhu(load_sample("uhuhuhu.mp2"));
        SampleHandle news(load_sample("news.mp2"));
        BitmapHandle starfield(load_gfx("starfield.tga"));
        BitmapHandle starfield1(load_gfx("starfield1.tga"));
        BitmapHandle ufo(load_gfx("ufo0.tga"));
        BitmapHandle speaker(load_gfx("speaker.tga"));
        BitmapHandle head(load_gfx("head.tga"));
    }
}
BENCHMARK(BM_LoadsIntro)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadsMenu(benchmark::State &state) {
    for (auto _ : state) {
        SampleHandle tune(load_loop_sample("menu.mp2"));
        SampleHandle selection(load_sample("menusel.mp2"));
        BitmapHandle menu_picture(load_gfx("menu.tga"));
        BitmapHandle pointer_picture(load_gfx("cursor.tga"));
        DatafileHandle fonts(load_font_file("zombie.fnt", 2));
    }
}
BENCHMARK(BM_LoadsMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadsGame(benchmark::State &state) {
    for (auto _ : state) {
        GameAssets assets;
        load_game_sounds(assets);
        load_game_fonts(assets);
        load_game_pictures(assets);
        assets.song.reset();
        release_game_assets(assets);
    }
}
BENCHMARK(BM_LoadsGame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadsCredits(benchmark::State &state) {
    for (auto _ : state) {
        BitmapHandle starfield(load_gfx("starfield.tga"));
        SongHandle song(load_song("qm_enemy.it"));
        DatafileHandle fonts(load_font_file("zombie.fnt", 2));
    }
}
BENCHMARK(BM_LoadsCredits)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    // The game reads its data files from the working directory.
    if (chdir(ZODI_DATA_DIR) != 0) {
        std::perror(ZODI_DATA_DIR);
        return 1;
    }
    with_display = std::getenv("DISPLAY") != nullptr;
    if (with_display) {
        // The game's own start-up: its display mode, tick, sound library and back buffer.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        startup();
    } else {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(16);
        backbuffer = create_bitmap(screen_width, screen_height);
        text_mode(-1);
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
END_OF_MAIN()
