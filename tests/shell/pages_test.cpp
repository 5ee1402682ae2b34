#include "shell/platform/pages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {
// How many of the whole pages in [start, start + bytes) are mapped.
size_t mapped_pages(const void *start, size_t bytes, size_t *whole_pages) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
    *whole_pages = first < end ? (end - first) / page : 0;
    std::vector<unsigned char> resident(*whole_pages);
    if (*whole_pages == 0 || mincore(reinterpret_cast<void *>(first), end - first, resident.data()))
        return 0;
    size_t mapped = 0;
    for (unsigned char flag : resident)
        mapped += flag & 1;
    return mapped;
}
} // namespace

// A new bitmap's pixels are mapped whole, from its first row to the end of its last, and what
// they hold stays as it was.
TEST(Pages, ABitmapsPixelsAreMappedWholeAndKept) {
    const struct {
        int depth, width, height;
    } shapes[] = {{16, 640, 480}, {32, 700, 300}, {16, 1, 1}, {24, 333, 401}};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(testing::Message()
                     << shape.width << "x" << shape.height << "x" << shape.depth);
        BITMAP *bitmap = create_bitmap_ex(shape.depth, shape.width, shape.height);
        ASSERT_NE(bitmap, nullptr);
        const int colour = makecol_depth(shape.depth, 10, 200, 30);
        putpixel(bitmap, 0, 0, colour);
        putpixel(bitmap, shape.width - 1, shape.height - 1, colour);
        const size_t bytes =
            static_cast<size_t>(shape.width) * shape.height * ((shape.depth + 7) / 8);
        populate_pages(bitmap);
        size_t whole_pages = 0;
        EXPECT_EQ(mapped_pages(bitmap->line[0], bytes, &whole_pages), whole_pages);
        EXPECT_EQ(getpixel(bitmap, 0, 0), colour);
        EXPECT_EQ(getpixel(bitmap, shape.width - 1, shape.height - 1), colour);
        destroy_bitmap(bitmap);
    }
    populate_pages(static_cast<BITMAP *>(nullptr)); // nothing to do
}
