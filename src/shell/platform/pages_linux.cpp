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
