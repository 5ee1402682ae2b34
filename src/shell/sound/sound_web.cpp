// The sound layer's calls in the browser (platform.h), built into the sound library.
#include "shell/platform/platform.h"

// The browser's audio prints nothing of its own.
void quiet_sound_driver_messages() {}

// The browser's audio context does not go away as a device does: there is nothing to keep.
bool output_threads_available() {
    return false;
}
