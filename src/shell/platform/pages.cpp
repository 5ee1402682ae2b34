#include "shell/platform/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void populate_pages(void *start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // Only the pages that lie wholly inside the block: the others are shared with neighbours
    // and may be mapped already.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
    const auto end = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
    if (first < end)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

void populate_pages(BITMAP *bitmap) {
    if (!bitmap || !is_memory_bitmap(bitmap) || bitmap->h <= 0)
        return;
    // From the first row to the end of the last.
    const auto *first = static_cast<unsigned char *>(bitmap->line[0]);
    const auto *last = static_cast<unsigned char *>(bitmap->line[bitmap->h - 1]);
    const size_t row_bytes =
        static_cast<size_t>(bitmap->w) * ((bitmap_color_depth(bitmap) + 7) / 8);
    if (last >= first)
        populate_pages(bitmap->line[0], static_cast<size_t>(last - first) + row_bytes);
}
