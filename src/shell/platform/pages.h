#pragma once

#include <allegro.h>

#include <cstddef>

// Fresh memory costs a page fault for each page at its first touch, and a fault is dear on a
// virtual machine. A large block that is about to be filled whole (a picture being loaded, the
// frames the window is drawn from) has its pages mapped here in one call instead. Only a matter
// of speed: where the kernel cannot, the pages come one fault at a time as before.
void populate_pages(void *start, size_t bytes);
// The same for a memory bitmap's pixels.
void populate_pages(BITMAP *bitmap);
