// What the sound layer costs against its neighbours, on the game's own data files: our mixer
// against SDL2_mixer on 32 looping voices, and our song path against libopenmpt rendering the
// same song alone. Every figure is the CPU time of the thread that mixes, per second of 44.1 kHz
// S16 stereo, given as manual time: Google Benchmark names these ".../manual_time" and reports the
// figure as real_time. Timing both mixers by their own thread's CPU clock keeps them comparable
// (SDL2_mixer mixes on its audio thread) and leaves out whatever else the machine runs.

#include "shell/sound/sound.h"
#include "shell/sound/sound_internal.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int game_channels = 32;
constexpr int song_iterations = 4;
// What the game's audio device asks for at a time.
constexpr int device_buffer_frames = 1024;
constexpr int bytes_per_frame = 2 * sizeof(int16_t);
constexpr const char *song_file = ZODI_DATA_DIR "/qm_enemy.it";
constexpr const char *sample_files[] = {"uhuhuhu.mp2", "news.mp2", "menusel.mp2", "60s.mp2",
                                        "10secs.mp2",  "menu.mp2", "bzzt.mp2",    "noenergy.mp2"};
// Decoded as the game decodes its one-shot samples (16-bit mono), but every one loops.
constexpr unsigned looping_mode = FSOUND_LOOP_NORMAL | FSOUND_16BITS | FSOUND_MONO | FSOUND_SIGNED;

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The game's samples, decoded once by our loader and shared by both mixers.
std::vector<FSOUND_SAMPLE *> game_samples;
std::string missing_sample; // the file that did not load, if one did not

// False, with the reason given to `state`, when a sample does not load.
bool load_game_samples(benchmark::State &state) {
    if (game_samples.empty() && missing_sample.empty()) {
        for (const char *name : sample_files) {
            const std::string path = std::string(ZODI_DATA_DIR) + "/" + name;
            FSOUND_SAMPLE *sample = FSOUND_Sample_Load(FSOUND_FREE, path.c_str(), looping_mode, 0);
            if (!sample) {
                missing_sample = path;
                break;
            }
            game_samples.push_back(sample);
        }
    }
    if (!missing_sample.empty()) {
        state.SkipWithError(("cannot load " + missing_sample + ": build the data target").c_str());
        return false;
    }
    return true;
}

void free_game_samples() {
    for (FSOUND_SAMPLE *sample : game_samples)
        FSOUND_Sample_Free(sample);
    game_samples.clear();
}

// Mixes one second in device buffers; returns the CPU time it took.
double capture_one_second(std::vector<int16_t> *out) {
    const double start = thread_cpu_seconds();
    for (int done = 0; done < output_rate; done += device_buffer_frames) {
        sound_capture(out->data(), std::min(device_buffer_frames, output_rate - done));
        benchmark::DoNotOptimize(out->data());
        benchmark::ClobberMemory();
    }
    return thread_cpu_seconds() - start;
}

void mix_ours(benchmark::State &state) {
    if (!load_game_samples(state))
        return;
    if (sound_open_capture(game_channels) == 0) {
        state.SkipWithError("the library did not start");
        return;
    }
    bool all_play = true;
    for (int c = 0; c < game_channels; ++c)
        all_play =
            all_play && FSOUND_PlaySound(FSOUND_FREE, game_samples[c % game_samples.size()]) >= 0;
    if (!all_play) {
        state.SkipWithError("not every channel plays");
        sound_close();
        return;
    }
    std::vector<int16_t> out(2 * device_buffer_frames);
    for (auto _ : state)
        state.SetIterationTime(capture_one_second(&out));
    sound_close();
}

// SDL2_mixer's cost, measured on its audio thread: the post-mix callback runs there right after
// each buffer, so the thread's CPU clock between two of its calls is what one buffer took, with
// the thread's own waking up for it, as any device's audio thread has.
struct MixMeter {
    std::mutex lock;
    std::condition_variable buffer_done;
    double last_reading = -1; // the audio thread's CPU clock at the end of the previous buffer
    bool waiting = false;     // for the next buffer
    int frames = 0;           // in that buffer
    double seconds = 0;       // of the audio thread's CPU time that it took
};

void SDLCALL meter_buffer(void *user, Uint8 *, int bytes) {
    const double now = thread_cpu_seconds();
    auto *meter = static_cast<MixMeter *>(user);
    std::lock_guard<std::mutex> hold(meter->lock);
    if (meter->waiting && meter->last_reading >= 0) {
        meter->seconds = now - meter->last_reading;
        meter->frames = bytes / bytes_per_frame;
        meter->waiting = false;
        meter->buffer_done.notify_one();
    }
    meter->last_reading = now;
}

// Times SDL2_mixer once the audio is open and the chunks loaded.
void measure_sdl_mixer(benchmark::State &state, const std::vector<Mix_Chunk *> &chunks) {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency != output_rate ||
        format != AUDIO_S16SYS || channels != 2) {
        state.SkipWithError("SDL2_mixer did not open 44.1 kHz S16 stereo");
        return;
    }
    MixMeter meter;
    Mix_SetPostMix(meter_buffer, &meter);
    Mix_AllocateChannels(game_channels);
    for (int c = 0; c < game_channels; ++c)
        Mix_PlayChannel(c, chunks[c % chunks.size()], -1);
    if (Mix_Playing(-1) != game_channels) {
        state.SkipWithError("SDL2_mixer does not play all 32 channels");
    } else {
        // The dummy driver calls back in real time, a buffer every 23 ms, so a second of audio
        // takes a second. An iteration is one buffer, scaled to a second: the mean over the
        // iterations is then the CPU time per second of audio, over the couple of seconds that
        // the framework waits for, with no iteration count to fix in the benchmark's name.
        for (auto _ : state) {
            std::unique_lock<std::mutex> hold(meter.lock);
            meter.waiting = true;
            if (!meter.buffer_done.wait_for(hold, std::chrono::seconds(1),
                                            [&meter] { return !meter.waiting; })) {
                state.SkipWithError("SDL's audio thread stopped calling back");
                break;
            }
            if (meter.frames != device_buffer_frames) {
                state.SkipWithError("SDL2_mixer mixed buffers of another size");
                break;
            }
            state.SetIterationTime(meter.seconds * output_rate / device_buffer_frames);
        }
    }
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
}

void mix_sdl2_mixer(benchmark::State &state) {
    if (!load_game_samples(state))
        return;
    // The same PCM in the device's format, which is what SDL2_mixer mixes from.
    std::vector<std::vector<int16_t>> stereo;
    for (const FSOUND_SAMPLE *sample : game_samples) {
        std::vector<int16_t> frames(2 * sample->frame_count());
        for (size_t i = 0; i < sample->frame_count(); ++i) {
            frames[2 * i] = sample->data[i * sample->channels];
            frames[2 * i + 1] = sample->data[i * sample->channels + sample->channels - 1];
        }
        stereo.push_back(std::move(frames));
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        state.SkipWithError("SDL's dummy audio driver did not start");
        return;
    }
    if (Mix_OpenAudioDevice(output_rate, AUDIO_S16SYS, 2, device_buffer_frames, nullptr, 0) != 0) {
        state.SkipWithError("SDL2_mixer did not open the audio");
    } else {
        std::vector<Mix_Chunk *> chunks;
        for (std::vector<int16_t> &frames : stereo)
            chunks.push_back(
                Mix_QuickLoad_RAW(reinterpret_cast<Uint8 *>(frames.data()),
                                  static_cast<Uint32>(frames.size() * sizeof(int16_t))));
        measure_sdl_mixer(state, chunks);
        // Returns once the audio thread has stopped.
        Mix_CloseAudio();
        for (Mix_Chunk *chunk : chunks)
            Mix_FreeChunk(chunk);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<unsigned char> read_song() {
    std::ifstream file(song_file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>());
}

// The song's whole seconds. Both song benchmarks play this much from its start in every
// iteration, so that they render the same music: its cost changes from one second to the next.
int whole_seconds(openmpt_module *module) {
    return std::max(1, static_cast<int>(openmpt_module_get_duration_seconds(module)));
}

// Renders the next second of the song in device buffers, going back to its start at its end, as
// ours does. False when it gives nothing even from its start.

bool render_one_second(openmpt_module *module, std::vector<int16_t> *out) {
    bool from_start = false;
    for (int done = 0; done < output_rate;) {
        const size_t wanted =
            static_cast<size_t>(std::min(device_buffer_frames, output_rate - done));
        const size_t got =
            openmpt_module_read_interleaved_stereo(module, output_rate, wanted, out->data());
        benchmark::DoNotOptimize(out->data());
        benchmark::ClobberMemory();
        if (got == 0 && from_start)
            return false;
        if (got == 0)
            openmpt_module_set_position_seconds(module, 0.0);
        from_start = got == 0;
        done += static_cast<int>(got);
    }
    return true;
}

// libopenmpt by itself, set up by open_module as our songs are (the same interpolation above
// all): the least that a second of the song can cost.
void song_libopenmpt(benchmark::State &state) {
    const std::vector<unsigned char> bytes = read_song();
    int error = 0;
    openmpt_module *module = open_module(bytes, &error);
    if (!module) {
        state.SkipWithError("cannot load the song: build the data target");
        return;
    }
    std::vector<int16_t> out(2 * device_buffer_frames);
    const int seconds = whole_seconds(module);
    for (auto _ : state) {
        openmpt_module_set_position_seconds(module, 0.0);
        const double start = thread_cpu_seconds();
        for (int second = 0; second < seconds; ++second) {
            if (!render_one_second(module, &out)) {
                state.SkipWithError("the song has no length");
                break;
            }
        }
        state.SetIterationTime((thread_cpu_seconds() - start) / seconds);
    }
    openmpt_module_destroy(module);
}

// The song through the whole path: its rendering, our mix with no effect playing, the clipping.
void song_ours(benchmark::State &state) {
    if (sound_open_capture(game_channels) == 0) {
        state.SkipWithError("the library did not start");
        return;
    }
    FMUSIC_MODULE *song = FMUSIC_LoadSong(song_file);
    if (!song) {
        state.SkipWithError("cannot load the song: build the data target");
    } else {
        std::vector<int16_t> out(2 * device_buffer_frames);
        const int seconds = whole_seconds(song->module);
        for (auto _ : state) {
            FMUSIC_PlaySong(song); // from its start
            double spent = 0;
            for (int second = 0; second < seconds; ++second)
                spent += capture_one_second(&out);
            state.SetIterationTime(spent / seconds);
        }
        FMUSIC_FreeSong(song);
    }
    sound_close();
}

} // namespace

int main(int argc, char **argv) {
    // SDL2_mixer plays with no device: SDL's audio thread runs as usual, the output goes nowhere.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RegisterBenchmark("BM_MixOneSecond/ours", mix_ours)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MixOneSecond/sdl2_mixer", mix_sdl2_mixer)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // An iteration of either song benchmark renders the whole song: a few are enough.
    benchmark::RegisterBenchmark("BM_SongOneSecond/libopenmpt", song_libopenmpt)
        ->UseManualTime()
        ->Iterations(song_iterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SongOneSecond/ours", song_ours)
        ->UseManualTime()
        ->Iterations(song_iterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    free_game_samples();
    return 0;
}
