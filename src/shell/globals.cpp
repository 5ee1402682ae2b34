/*
 * Storage for the shared clock, frame bitmap and path text.
 */
#include "shell/globals.h"

TickCounter ticks;
BITMAP *backbuffer = nullptr;
char path_buffer[path_buffer_size];
