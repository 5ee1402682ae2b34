#include "shell/sound/output_threads.h"

// The browser's audio context does not go away as a device does: there is nothing to keep.
bool output_threads_available() {
    return false;
}
