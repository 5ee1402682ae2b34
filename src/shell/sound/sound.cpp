#include "shell/sound/sound.h"
#include "shell/platform/platform.h"
#include "shell/sound/sound_internal.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// A channel handle keeps the channel's slot in its low bits and, above them, how many sounds
// that slot has started, so that a handle names one sound and not whatever plays there later.
constexpr int handle_slot_bits = 6;
static_assert(1 << handle_slot_bits == max_channels);
constexpr int handle_slot_mask = max_channels - 1;
// Sounds counted per slot before the count starts again at 0; handles stay non-negative.
constexpr int generation_limit = INT32_MAX >> handle_slot_bits;
// Frames of S16 stereo that the device asks for at a time: about 8.7 ms. A sound started in a
// frame waits for the next buffer, then about one buffer in the sound server: a click is heard
// some 10 ms after the press (at 512 frames some 13 ms, at 2048 some 50 ms, well after its beam).
// Each buffer wakes the audio thread, dearer than the mix itself; 256 frames would take off a
// few ms more, but cost more CPU while playing than kobodeluxe and let the stream run dry.
constexpr Uint16 device_buffer_frames = 384;
// Largest files that the loaders take in, in bytes.
constexpr size_t max_sample_file_size = size_t{16} << 20;
constexpr size_t max_song_file_size = size_t{64} << 20;

// What the mixer touches, guarded by mix_lock. The audio thread holds the lock for one whole
// device buffer; the main thread only for a change of state. Nothing here is destroyed at exit
// (the lock is made once and kept: a mutex may have a destructor, as on Windows), so the process
// can end while the device still plays: the exit hook closes it first.
std::mutex &mix_lock = *new std::mutex;
std::array<Voice, max_channels> voices;
int channel_count = 0; // the software channels in use; 0 until the library starts
int sfx_volume = max_volume;
FMUSIC_MODULE *playing_song = nullptr;                 // one song plays at a time
std::array<int16_t, 2 * mix_chunk_frames> song_frames; // the song's piece of the mix
Limiter limiter;
uint64_t frames_mixed = 0;

// The mix's past, while it is kept (sound_keep_past), for a rewind: the voices and the limiter
// right after the last change of what plays, and at each block boundary mixed since.
struct PastState {
    uint64_t frame = 0;  // of the mix, where this state held
    uint64_t change = 0; // the change it follows
    std::array<Voice, max_channels> voices;
    Limiter limiter;
};
constexpr int past_blocks = past_frames / past_block_frames;
static_assert(past_frames % past_block_frames == 0);
bool keeping_past = false;
std::vector<PastState> past; // past_blocks of them, each in the place of its block's number
PastState change_point;      // right after the last change
uint64_t changes = 0;        // changes of what plays since the past has been kept
// The song's frames by frame of the mix, in a ring: those of ring_song from song_origin, where
// its decoding began, to song_until, in blocks of past_block_frames.
constexpr int song_ring_frames = past_frames + 4 * past_block_frames;
std::vector<int16_t> song_ring;
const FMUSIC_MODULE *ring_song = nullptr;
uint64_t song_origin = 0;
uint64_t song_until = 0;
// Whether the output is the platform's queue (open_queued_output), which the main thread feeds.
bool queued = false;
std::vector<int16_t> queued_frames; // the frames being given to it

// How often the output keeper looks at the device, and how often it tries to open a lost one.
// Seldom: each look wakes a thread, and a lost output may take a few seconds to come back.
constexpr std::chrono::milliseconds keeper_poll{500};
constexpr std::chrono::milliseconds reopen_interval{1000};

// The output: the main thread's until FSOUND_Init starts the keeper, the keeper's from then on,
// the main thread's again once close_device has stopped the keeper.
SDL_AudioDeviceID device = 0; // 0: no device (not started, or capturing)
std::thread *keeper = nullptr;
std::atomic<bool> keeper_stop{false};
// Wakes the keeper from its wait when it is to stop.
std::mutex keeper_lock;
std::condition_variable keeper_wake;

// Main thread only.
std::array<int, max_channels> generations; // sounds started by each slot
bool running = false;
bool exit_hook_entered = false;
int last_error = FMOD_ERR_NONE;

PastState state_now() {
    PastState state;
    state.frame = frames_mixed;
    state.change = changes;
    state.voices = voices;
    state.limiter = limiter;
    return state;
}

// Copies `frames` frames of the song's ring from frame `from` of the mix on into `out`.
void read_ring(uint64_t from, int16_t *out, int frames) {
    const int at = static_cast<int>(from % song_ring_frames);
    const int first = std::min(frames, song_ring_frames - at);
    std::copy_n(song_ring.data() + 2 * at, 2 * first, out);
    std::copy_n(song_ring.data(), 2 * (frames - first), out + 2 * first);
}

// The song's frames from frame `from` of the mix on, `frames` of them (at most a block), out of
// the ring: decoded only where they have not been yet, so that a mix again after a rewind hears
// the song as it was. Every block is decoded whole from the song's start, wherever the mixes that
// ask for it begin and end.
const int16_t *kept_song_frames(uint64_t from, int frames) {
    if (ring_song != playing_song) {
        ring_song = playing_song;
        song_origin = from;
        song_until = from;
    }
    while (song_until < from + static_cast<uint64_t>(frames)) {
        std::array<int16_t, 2 * past_block_frames> block;
        render_song(playing_song->module, block.data(), past_block_frames);
        const int at = static_cast<int>(song_until % song_ring_frames);
        const int first = std::min(past_block_frames, song_ring_frames - at);
        std::copy_n(block.data(), 2 * first, song_ring.data() + 2 * at);
        std::copy_n(block.data() + 2 * first, 2 * (past_block_frames - first), song_ring.data());
        song_until += past_block_frames;
    }
    read_ring(from, song_frames.data(), frames);
    return song_frames.data();
}

// Fills `frames` frames of S16 stereo with everything that plays. Under mix_lock.
void mix_locked(int16_t *out, int frames) {
    int done = 0;
    while (done < frames) {
        int count = std::min(mix_chunk_frames, frames - done);
        if (keeping_past) {
            const int into_block = static_cast<int>(frames_mixed % past_block_frames);
            if (into_block == 0)
                past[frames_mixed / past_block_frames % past_blocks] = state_now();
            count = std::min(count, past_block_frames - into_block);
        }
        const int16_t *song = nullptr;
        int song_volume = 0;
        if (playing_song) {
            if (keeping_past) {
                song = kept_song_frames(frames_mixed, count);
            } else {
                render_song(playing_song->module, song_frames.data(), count);
                song = song_frames.data();
            }
            song_volume = playing_song->volume;
        }
        mix_voices(voices.data(), channel_count, sfx_volume, song, song_volume, &limiter,
                   out + 2 * done, count);
        frames_mixed += static_cast<uint64_t>(count);
        done += count;
    }
}

uint64_t rewind_locked(uint64_t frame) {
    if (!keeping_past)
        return frames_mixed;
    // The oldest block whose state is still kept, and the last change: before either the mix
    // cannot go back.
    constexpr uint64_t reach = past_frames - past_block_frames;
    const uint64_t oldest = frames_mixed > reach ? frames_mixed - reach : 0;
    frame = std::clamp(frame, std::max(oldest, change_point.frame), frames_mixed);
    if (frame == frames_mixed)
        return frame;
    const uint64_t block = frame / past_block_frames * past_block_frames;
    const PastState *from = &change_point;
    const PastState &kept = past[block / past_block_frames % past_blocks];
    if (block > change_point.frame && kept.frame == block && kept.change == changes)
        from = &kept;
    voices = from->voices;
    limiter = from->limiter;
    frames_mixed = from->frame;
    // On to the very frame, mixing again what lies between (less than a block).
    std::array<int16_t, 2 * past_block_frames> unheard;
    while (frames_mixed < frame) {
        mix_locked(unheard.data(),
                   static_cast<int>(std::min<uint64_t>(past_block_frames, frame - frames_mixed)));
    }
    return frame;
}

// Mixes `frames` frames on and gives them to the queued output, in place of what it had queued
// from there.
void give_queued_output(int frames) {
    const uint64_t first = frames_mixed;
    queued_frames.resize(2 * static_cast<size_t>(frames));
    mix_locked(queued_frames.data(), frames);
    queue_output_frames(queued_frames.data(), frames, first);
}

// The start of a change of what plays, under mix_lock: where the output plays a queue mixed
// ahead, the mix goes back to the frame it plays now, so that the change is heard at once. Returns
// how far the mix had gone, for end_change.
uint64_t begin_change() {
    const uint64_t mixed = frames_mixed;
    if (queued)
        rewind_locked(queued_output_position());
    return mixed;
}

// The end of that change: the mix from here is that of what plays now, and the queued output has
// it again up to where it had been mixed, the change in it.
void end_change(uint64_t mixed) {
    if (!keeping_past)
        return;
    ++changes;
    change_point = state_now();
    if (queued && frames_mixed < mixed)
        give_queued_output(static_cast<int>(mixed - frames_mixed));
}

// A change of what plays, for the length of the holder, under mix_lock.
class Change {
  public:
    Change() : mixed_(begin_change()) {}
    ~Change() { end_change(mixed_); }
    Change(const Change &) = delete;
    Change &operator=(const Change &) = delete;

  private:
    std::lock_guard<std::mutex> hold_{mix_lock};
    uint64_t mixed_;
};

void audio_callback(void *, Uint8 *stream, int length) {
    std::lock_guard<std::mutex> hold(mix_lock);
    mix_locked(reinterpret_cast<int16_t *>(stream),
               length / (2 * static_cast<int>(sizeof(int16_t))));
}

// The default output, stereo S16 at output_rate, paused. 0 when none can be opened.
SDL_AudioDeviceID open_output() {
    SDL_AudioSpec wanted{};
    wanted.freq = output_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = device_buffer_frames;
    wanted.callback = audio_callback;
    // No changes allowed: SDL converts to whatever the hardware takes.
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
}

// The output keeper's thread. When the device goes away (unplugged, or the sound server
// stopped), SDL marks it stopped but goes on calling the mix at the pace of the clock, into
// nowhere: the sounds and the song move on unheard. The keeper then tries to open the output
// again, once a second, and only when it has a new device does the lost one go, so that the
// sound comes back where it would be.
void keep_output() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last_try;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(keeper_lock);
            if (keeper_wake.wait_for(hold, keeper_poll, [] { return keeper_stop.load(); }))
                return;
        }
        if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED)
            continue;
        const Clock::time_point now = Clock::now();
        if (now - last_try < reopen_interval)
            continue;
        last_try = now;
        const SDL_AudioDeviceID reopened = open_output();
        if (reopened == 0)
            continue;
        // Returns once the lost device's thread has stopped: the mix has one caller at a time.
        SDL_CloseAudioDevice(device);
        device = reopened;
        SDL_PauseAudioDevice(device, 0);
    }
}

void close_device() {
    if (queued) {
        close_queued_output();
        queued = false;
    }
    if (keeper) {
        {
            std::lock_guard<std::mutex> hold(keeper_lock);
            keeper_stop.store(true);
        }
        keeper_wake.notify_one();
        keeper->join();
        delete keeper;
        keeper = nullptr;
    }
    if (device == 0)
        return;
    // Returns once the audio thread has stopped for good.
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The game never closes the library; at exit the device stops before anything goes away.
void close_device_at_exit() {
    close_device();
}

int fail(int error) {
    last_error = error;
    return 0;
}

// The checks that FSOUND_Init and sound_open_capture share.
bool can_start(int rate, int channels) {
    if (running) {
        last_error = FMOD_ERR_BUSY;
        return false;
    }
    if (rate != output_rate || channels < 1 || channels > max_channels) {
        last_error = FMOD_ERR_INVALID_PARAM;
        return false;
    }
    return true;
}

void start_channels(int channels) {
    std::lock_guard<std::mutex> hold(mix_lock);
    voices.fill(Voice{});
    generations.fill(0);
    limiter = Limiter{};
    channel_count = channels;
    frames_mixed = 0;
    running = true;
}

void stop_song(FMUSIC_MODULE *song) {
    const Change change;
    if (playing_song == song)
        playing_song = nullptr;
    // A song made later in its place is another.
    if (ring_song == song)
        ring_song = nullptr;
}

} // namespace

int FSOUND_Init(int rate, int channels, unsigned) {
    // The focus flag needs nothing: the output never depends on a window.
    if (!can_start(rate, channels))
        return 0;
    if (open_queued_output()) {
        if (!exit_hook_entered) {
            std::atexit(close_device_at_exit);
            exit_hook_entered = true;
        }
        start_channels(channels);
        sound_keep_past();
        std::lock_guard<std::mutex> hold(mix_lock);
        queued = true;
        return 1;
    }
    quiet_sound_driver_messages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return fail(FMOD_ERR_INIT);
    device = open_output();
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(FMOD_ERR_INIT);
    }
    if (!exit_hook_entered) {
        std::atexit(close_device_at_exit);
        exit_hook_entered = true;
    }
    start_channels(channels);
    SDL_PauseAudioDevice(device, 0);
    if (output_threads_available()) {
        keeper_stop.store(false);
        keeper = new std::thread(keep_output);
    }
    return 1;
}

int FSOUND_GetError() {
    return last_error;
}

void FSOUND_SetSFXMasterVolume(int volume) {
    const Change change;
    sfx_volume = std::clamp(volume, 0, max_volume);
}

FSOUND_SAMPLE *FSOUND_Sample_Load(int index, const char *name, unsigned mode, int length) {
    const bool both_widths = (mode & FSOUND_8BITS) && (mode & FSOUND_16BITS);
    const bool both_loops = (mode & FSOUND_LOOP_OFF) && (mode & FSOUND_LOOP_NORMAL);
    if (index != FSOUND_FREE || !name || length != 0 || both_widths || both_loops) {
        last_error = FMOD_ERR_INVALID_PARAM;
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    int error = FMOD_ERR_NONE;
    if (!read_sound_file(name, max_sample_file_size, &bytes, &error)) {
        last_error = error;
        return nullptr;
    }
    FSOUND_SAMPLE *sample = decode_sample(bytes.data(), bytes.size(), mode, &error);
    if (!sample)
        last_error = error;
    return sample;
}

void FSOUND_Sample_Free(FSOUND_SAMPLE *sample) {
    if (!sample)
        return;
    {
        const Change change;
        for (Voice &voice : voices) {
            if (voice.sample == sample)
                voice = Voice{};
        }
    }
    delete sample;
}

int FSOUND_PlaySound(int channel, FSOUND_SAMPLE *sample) {
    if (!running) {
        last_error = FMOD_ERR_UNINITIALIZED;
        return -1;
    }
    if (channel != FSOUND_FREE || !sample) {
        last_error = FMOD_ERR_INVALID_PARAM;
        return -1;
    }
    const Change change;
    for (int slot = 0; slot < channel_count; ++slot) {
        if (voices[slot].sample)
            continue;
        const int generation = generations[slot] == generation_limit ? 0 : generations[slot] + 1;
        generations[slot] = generation;
        voices[slot] = Voice{sample, 0};
        return generation << handle_slot_bits | slot;
    }
    last_error = FMOD_ERR_CHANNEL_ALLOC;
    return -1;
}

bool FSOUND_StopSound(int channel) {
    if (channel < 0)
        return false;
    const int slot = channel & handle_slot_mask;
    const int generation = channel >> handle_slot_bits;
    const Change change;
    if (slot >= channel_count || !voices[slot].sample || generations[slot] != generation)
        return false;
    voices[slot] = Voice{};
    return true;
}

FMUSIC_MODULE *FMUSIC_LoadSong(const char *name) {
    if (!name) {
        last_error = FMOD_ERR_INVALID_PARAM;
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    int error = FMOD_ERR_NONE;
    if (!read_sound_file(name, max_song_file_size, &bytes, &error)) {
        last_error = error;
        return nullptr;
    }
    openmpt_module *module = open_module(bytes, &error);
    if (!module) {
        last_error = error;
        return nullptr;
    }
    auto *song = new (std::nothrow) FMUSIC_MODULE;
    if (!song) {
        openmpt_module_destroy(module);
        last_error = FMOD_ERR_MEMORY;
        return nullptr;
    }
    song->module = module;
    return song;
}

bool FMUSIC_PlaySong(FMUSIC_MODULE *song) {
    if (!song)
        return false;
    if (!running) {
        last_error = FMOD_ERR_UNINITIALIZED;
        return false;
    }
    const Change change;
    openmpt_module_set_position_seconds(song->module, 0.0);
    playing_song = song;
    // Its frames are decoded again from its start.
    ring_song = nullptr;
    return true;
}

bool FMUSIC_SetMasterVolume(FMUSIC_MODULE *song, int volume) {
    if (!song)
        return false;
    const Change change;
    song->volume = std::clamp(volume, 0, max_volume);
    return true;
}

bool FMUSIC_StopSong(FMUSIC_MODULE *song) {
    if (!song)
        return false;
    stop_song(song);
    return true;
}

bool FMUSIC_FreeSong(FMUSIC_MODULE *song) {
    if (!song)
        return false;
    stop_song(song);
    openmpt_module_destroy(song->module);
    delete song;
    return true;
}

int sound_open_capture(int channels) {
    if (!can_start(output_rate, channels))
        return 0;
    start_channels(channels);
    return 1;
}

void sound_capture(int16_t *out, int frames) {
    std::lock_guard<std::mutex> hold(mix_lock);
    mix_locked(out, frames);
}

void sound_close() {
    close_device();
    std::lock_guard<std::mutex> hold(mix_lock);
    voices.fill(Voice{});
    limiter = Limiter{};
    channel_count = 0;
    sfx_volume = max_volume;
    playing_song = nullptr;
    frames_mixed = 0;
    keeping_past = false;
    past.clear();
    song_ring.clear();
    ring_song = nullptr;
    running = false;
}

uint64_t sound_frames_mixed() {
    std::lock_guard<std::mutex> hold(mix_lock);
    return frames_mixed;
}

void sound_keep_past() {
    std::lock_guard<std::mutex> hold(mix_lock);
    keeping_past = true;
    past.assign(past_blocks, PastState{});
    song_ring.assign(2 * static_cast<size_t>(song_ring_frames), int16_t{0});
    ring_song = nullptr;
    changes = 0;
    change_point = state_now();
}

uint64_t sound_rewind(uint64_t frame) {
    std::lock_guard<std::mutex> hold(mix_lock);
    return rewind_locked(frame);
}

void sound_feed_queued_output() {
    std::lock_guard<std::mutex> hold(mix_lock);
    if (!queued)
        return;
    const uint64_t played = std::min(queued_output_position(), frames_mixed);
    const uint64_t wanted = played + queued_ahead_frames;
    if (frames_mixed < wanted)
        give_queued_output(static_cast<int>(wanted - frames_mixed));
}
