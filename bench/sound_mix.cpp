// The cost of one device buffer of the mix: 32 playing channels, with and without the song.

#include "shell/sound_internal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int game_channels = 32;
constexpr int device_buffer_frames = 1024;

void mix_device_buffer(benchmark::State &state) {
    const bool with_song = state.range(0) != 0;
    if (sound_open_capture(game_channels) == 0) {
        state.SkipWithError("the library did not start");
        return;
    }
    // Loops of different lengths, so that their ends fall at different places in a buffer.
    std::vector<FSOUND_SAMPLE *> samples;
    for (int c = 0; c < game_channels; ++c) {
        auto *sample = new FSOUND_SAMPLE;
        sample->loop = true;
        const int length = 3000 + 97 * c;
        for (int i = 0; i < length; ++i)
            sample->data.push_back(static_cast<int16_t>(2000 * std::sin(0.01 * i * (c + 1))));
        samples.push_back(sample);
        FSOUND_PlaySound(FSOUND_FREE, sample);
    }
    FMUSIC_MODULE *song = nullptr;
    if (with_song) {
        song = FMUSIC_LoadSong(SOUND_FIXTURES "/song.mod");
        if (!song) {
            state.SkipWithError("no song fixture: build zodi_sound_fixtures");
        } else {
            FMUSIC_PlaySong(song);
        }
    }
    std::vector<int16_t> out(2 * device_buffer_frames);
    for (auto _ : state) {
        sound_capture(out.data(), device_buffer_frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * device_buffer_frames);
    FMUSIC_FreeSong(song);
    for (FSOUND_SAMPLE *sample : samples)
        FSOUND_Sample_Free(sample);
    sound_close();
}

} // namespace

BENCHMARK(mix_device_buffer)->ArgName("song")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
