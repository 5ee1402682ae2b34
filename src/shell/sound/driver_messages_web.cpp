#include "shell/sound/driver_messages.h"

// The browser's audio prints nothing of its own.
void quiet_sound_driver_messages() {}
