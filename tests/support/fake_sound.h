#pragma once

#include "shell/sound/sound.h"

#include <string>
#include <vector>

// A stand-in for the sound layer in unit tests: every operation of shell/sound.h is recorded
// and answers at once, without a device or a file. Samples and songs are small records that
// remember their name, so a test sees what was loaded, played, stopped and freed.
namespace fake_sound {

enum class Op {
    init,
    get_error,
    set_sfx_volume,
    sample_load,
    sample_free,
    play_sound,
    stop_sound,
    load_song,
    play_song,
    set_song_volume,
    stop_song,
    free_song,
};

struct Call {
    Op op;
    std::string name; // the file name of the sample or song involved; empty for none
    int value;        // channel (play: the one returned), volume or mode; 0 when none
};

// Forgets the record and the failure settings; live samples and songs are kept.
void reset();
// Every call since the last reset, oldest first.
const std::vector<Call> &calls();
// The calls of one operation, oldest first.
std::vector<Call> calls_of(Op op);
// Samples and songs loaded and not yet freed.
int live_samples();
int live_songs();
// The next `count` FSOUND_PlaySound calls get no channel (-1).
void fail_next_plays(int count);
// Whether loads of that name give null; FSOUND_Init's result.
void fail_loads_of(const std::string &name);
void set_init_result(int result);

} // namespace fake_sound
