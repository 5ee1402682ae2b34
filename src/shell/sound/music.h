#pragma once

#include "shell/sound/sound.h"

// Fades a playing song out: volumes 255 down to 1, 5 ms apart (about 1.3 s; volume 0 is never
// set), then stops it. The caller frees it. At the end of a game and of the credits.
void fade_out_song(FMUSIC_MODULE *song);
