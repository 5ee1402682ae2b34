#include "shell/globals.h"

std::atomic<int32_t> ticks{0};
BITMAP *backbuffer = nullptr;
char path_buffer[path_buffer_size];
