/*
 * Answers the FSOUND and FMUSIC calls from memory: each one appends an entry to a shared record,
 * and the loads, plays and init take their outcome from settings that a test makes beforehand. The
 * state is global to the process, so a test calls reset first to be free of the calls and failures
 * of an earlier one.
 */
#include "fake_sound.h"

#include <algorithm>

struct FSOUND_SAMPLE {
    std::string name;
    unsigned mode;
};

struct FMUSIC_MODULE {
    std::string name;
};

namespace fake_sound {
namespace {
std::vector<Call> record;
int plays_to_fail = 0;
std::vector<std::string> failing_names;
int init_result = 1;
int last_error = FMOD_ERR_NONE;
// Not set back by reset, so channel numbers go on rising from one test to the next; compare with
// the returned channel, not with a fixed number.
int next_channel = 0;
int samples_alive = 0;
int songs_alive = 0;

void note(Op op, const std::string &name, int value) {
    record.push_back(Call{op, name, value});
}

bool load_fails(const std::string &name) {
    return std::find(failing_names.begin(), failing_names.end(), name) != failing_names.end();
}
} // namespace

void reset() {
    record.clear();
    plays_to_fail = 0;
    failing_names.clear();
    init_result = 1;
    last_error = FMOD_ERR_NONE;
}

// Refers to the live record: later calls add to it and reset empties it, whereas calls_of hands
// out a copy.
const std::vector<Call> &calls() {
    return record;
}

std::vector<Call> calls_of(Op op) {
    std::vector<Call> found;
    for (const Call &call : record) {
        if (call.op == op)
            found.push_back(call);
    }
    return found;
}

int live_samples() {
    return samples_alive;
}
int live_songs() {
    return songs_alive;
}
// Replaces what is left of an earlier count instead of adding to it.
void fail_next_plays(int count) {
    plays_to_fail = count;
}
void fail_loads_of(const std::string &name) {
    failing_names.push_back(name);
}
void set_init_result(int result) {
    init_result = result;
}

} // namespace fake_sound

using fake_sound::note;
using fake_sound::Op;

int FSOUND_Init(int rate, int, unsigned) {
    note(Op::init, "", rate);
    if (fake_sound::init_result == 0)
        fake_sound::last_error = FMOD_ERR_INIT;
    return fake_sound::init_result;
}

int FSOUND_GetError() {
    note(Op::get_error, "", fake_sound::last_error);
    return fake_sound::last_error;
}

void FSOUND_SetSFXMasterVolume(int volume) {
    note(Op::set_sfx_volume, "", volume);
}

FSOUND_SAMPLE *FSOUND_Sample_Load(int, const char *name, unsigned mode, int) {
    // Noted before the outcome is known, so a failed load is in the record too.
    note(Op::sample_load, name, static_cast<int>(mode));
    if (fake_sound::load_fails(name)) {
        fake_sound::last_error = FMOD_ERR_FILE_NOTFOUND;
        return nullptr;
    }
    ++fake_sound::samples_alive;
    return new FSOUND_SAMPLE{name, mode};
}

void FSOUND_Sample_Free(FSOUND_SAMPLE *sample) {
    note(Op::sample_free, sample != nullptr ? sample->name : "", 0);
    if (sample == nullptr)
        return;
    --fake_sound::samples_alive;
    delete sample;
}

// A pending failure is used up first, even by a null sample, and takes no channel number: after
// fail_next_plays(2), with next_channel at 5, three plays of a sample give -1, -1 and 5.
int FSOUND_PlaySound(int, FSOUND_SAMPLE *sample) {
    int channel = -1;
    if (fake_sound::plays_to_fail > 0)
        --fake_sound::plays_to_fail;
    else if (sample != nullptr)
        channel = fake_sound::next_channel++;
    // Noted last, since the entry carries the channel returned.
    note(Op::play_sound, sample != nullptr ? sample->name : "", channel);
    return channel;
}

bool FSOUND_StopSound(int channel) {
    note(Op::stop_sound, "", channel);
    return channel >= 0;
}

FMUSIC_MODULE *FMUSIC_LoadSong(const char *name) {
    note(Op::load_song, name, 0);
    if (fake_sound::load_fails(name))
        return nullptr;
    ++fake_sound::songs_alive;
    return new FMUSIC_MODULE{name};
}

bool FMUSIC_PlaySong(FMUSIC_MODULE *song) {
    note(Op::play_song, song != nullptr ? song->name : "", 0);
    return song != nullptr;
}

bool FMUSIC_SetMasterVolume(FMUSIC_MODULE *song, int volume) {
    note(Op::set_song_volume, song != nullptr ? song->name : "", volume);
    return song != nullptr;
}

bool FMUSIC_StopSong(FMUSIC_MODULE *song) {
    // The song stays alive and counted until FMUSIC_FreeSong.
    note(Op::stop_song, song != nullptr ? song->name : "", 0);
    return song != nullptr;
}

bool FMUSIC_FreeSong(FMUSIC_MODULE *song) {
    // The name is copied into the record before the delete below, so the entry outlives the song.
    note(Op::free_song, song != nullptr ? song->name : "", 0);
    if (song == nullptr)
        return false;
    --fake_sound::songs_alive;
    delete song;
    return true;
}
