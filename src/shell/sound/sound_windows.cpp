// The sound layer's calls on Windows (platform.h), built into the sound library.
#include "shell/platform/platform.h"

// Windows' sound drivers print nothing of their own.
void quiet_sound_driver_messages() {}

bool output_threads_available() {
    return true;
}

// SDL's output is the only one: the device's thread mixes as it plays.
bool open_queued_output() {
    return false;
}

uint64_t queued_output_position() {
    return 0;
}

void queue_output_frames(const int16_t *, int, uint64_t) {}

void close_queued_output() {}
