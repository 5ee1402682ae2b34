#include "shell/sound/driver_messages.h"

// Windows' sound drivers print nothing of their own.
void quiet_sound_driver_messages() {}
