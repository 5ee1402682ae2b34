#include "shell/sound/driver_messages.h"

// Windows' sound drivers and the browser's audio print nothing of their own.
void quiet_sound_driver_messages() {}
