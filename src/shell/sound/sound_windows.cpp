// The sound layer's calls on Windows (platform.h), built into the sound library.
#include "shell/platform/platform.h"

// Windows' sound drivers print nothing of their own.
void quiet_sound_driver_messages() {}

bool output_threads_available() {
    return true;
}
