// The sound layer's queued output where the platform has none (platform.h), built into the sound
// library: SDL's device is the only output there, its thread mixing as it plays.
#include "shell/platform/platform.h"

bool open_queued_output() {
    return false;
}

uint64_t queued_output_position() {
    return 0;
}

void queue_output_frames(const int16_t *, int, uint64_t) {}

void close_queued_output() {}
