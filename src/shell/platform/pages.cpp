/*
 * Turns a memory bitmap's rows into one byte range for the block form of populate_pages; null,
 * zero-height and non-memory bitmaps are left alone.
 */
#include "shell/platform/pages.h"

#include <cstddef>

void populate_pages(BITMAP *bitmap) {
    if (!bitmap || !is_memory_bitmap(bitmap) || bitmap->h <= 0)
        return;
    // From the first row to the end of the last.
    const auto *first = static_cast<unsigned char *>(bitmap->line[0]);
    const auto *last = static_cast<unsigned char *>(bitmap->line[bitmap->h - 1]);
    const size_t row_bytes =
        static_cast<size_t>(bitmap->w) * ((bitmap_color_depth(bitmap) + 7) / 8);
    // Rows stored bottom up fail this test and are skipped.
    if (last >= first)
        populate_pages(bitmap->line[0], static_cast<size_t>(last - first) + row_bytes);
}
