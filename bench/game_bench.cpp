#include "game/effects.h"
#include "game/fleet.h"
#include "shell/globals.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int largest_fleet = 16; // the population limit in the last five seconds

// One frame's fleet pass over a full fleet, with a tick each frame so that every UFO moves,
// three of them dying and throwing bursts.
void BM_UpdateFullFleet(benchmark::State &state) {
    BITMAP *picture = create_bitmap(200, 120);
    clear_to_color(picture, makecol(90, 200, 90));
    std::srand(1);
    Fleet fleet;
    for (int i = 0; i < largest_fleet; ++i) {
        fleet.count += 1;
        insert_ufo(fleet, spawn_ufo(picture));
    }
    int i = 0;
    for (Ufo *ufo = fleet.head; ufo != nullptr; ufo = ufo->next, ++i)
        ufo->dying = i % 5 == 0 ? 2 : 0;
    int32_t now = 0;
    for (auto _ : state) {
        ticks = ++now;
        // Keep the dying ones dying so that the fleet stays full.
        for (Ufo *ufo = fleet.head; ufo != nullptr; ufo = ufo->next) {
            if (ufo->dying > 0)
                ufo->dying = 2;
        }
        benchmark::DoNotOptimize(update_fleet(fleet, 320, 200));
    }
    release_fleet(fleet);
    destroy_bitmap(picture);
}
BENCHMARK(BM_UpdateFullFleet);

// The three bolts of a firing frame.
void BM_ThreeBolts(benchmark::State &state) {
    for (auto _ : state) {
        draw_bolt(backbuffer, 320, 385, 500, 60);
        draw_bolt(backbuffer, 280, 410, 500, 60);
        draw_bolt(backbuffer, 345, 400, 500, 60);
    }
}
BENCHMARK(BM_ThreeBolts);

// The three bursts of one dying UFO.
void BM_ThreeBursts(benchmark::State &state) {
    for (auto _ : state) {
        draw_burst(backbuffer, 300, 200, 300, 150);
        draw_burst(backbuffer, 300, 200, 200, 200);
        draw_burst(backbuffer, 300, 200, 400, 200);
    }
}
BENCHMARK(BM_ThreeBursts);

} // namespace

// The game library without a display, drawing into a memory back buffer at 16 bits.
int main(int argc, char **argv) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(16);
    backbuffer = create_bitmap(screen_width, screen_height);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    destroy_bitmap(backbuffer);
    return 0;
}
END_OF_MAIN()
