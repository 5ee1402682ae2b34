#pragma once

// Prefaulting a memory bitmap's pixels, the same on every platform: its rows in one call of the
// platform's prefault_pages (platform.h). Apart from platform.h since it needs the game
// library's BITMAP, which <windows.h> in the Windows platform file names too. Within the shell.

#include "shell/platform/platform.h"

#include <allegro.h>

#include <cstddef>

// prefault_pages for a memory bitmap's pixels, from its first row to the end of its last. By
// startup (the backbuffer), the loaders (a picture being loaded) and the frame record (what
// the window shows).
inline void prefault_pages(BITMAP *bitmap) {
    if (!bitmap || !is_memory_bitmap(bitmap) || bitmap->h <= 0)
        return;
    // From the first row to the end of the last.
    const auto *first = static_cast<unsigned char *>(bitmap->line[0]);
    const auto *last = static_cast<unsigned char *>(bitmap->line[bitmap->h - 1]);
    const size_t row_bytes =
        static_cast<size_t>(bitmap->w) * ((bitmap_color_depth(bitmap) + 7) / 8);
    if (last >= first)
        prefault_pages(bitmap->line[0], static_cast<size_t>(last - first) + row_bytes);
}
