#include "shell/platform/prefault.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {
// Which of `count` pages from `start` are in memory.
std::vector<bool> resident_pages(unsigned char *start, size_t count) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags(count);
    EXPECT_EQ(mincore(start, count * page, flags.data()), 0);
    std::vector<bool> resident(count);
    for (size_t i = 0; i < count; ++i)
        resident[i] = flags[i] & 1;
    return resident;
}
} // namespace

// In fresh memory, the pages that lie wholly inside the block are mapped, and no other: a page
// the block shares with its neighbours is theirs as much as its own.
TEST(Prefault, TheWholePagesOfABlockAreMappedAndNoOther) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t half = page / 2;
    constexpr size_t pages = 6;
    const struct {
        size_t offset, bytes;
        std::vector<bool> mapped; // pages 0 to 5
    } cases[] = {
        {0, 3 * page, {true, true, true, false, false, false}},
        {half, 3 * page, {false, true, true, false, false, false}},
        {half, 3 * page + half, {false, true, true, true, false, false}},
        {page, page - 1, {false, false, false, false, false, false}},
        {half, page, {false, false, false, false, false, false}},
        {2 * page, 0, {false, false, false, false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", " << c.bytes << " bytes");
        void *mapped =
            mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        auto *start = static_cast<unsigned char *>(mapped);
        ASSERT_EQ(resident_pages(start, pages), std::vector<bool>(pages, false));
        prefault_pages(start + c.offset, c.bytes);
        EXPECT_EQ(resident_pages(start, pages), c.mapped);
        munmap(mapped, pages * page);
    }
}

// A bitmap's pixels, from its first row to the end of its last: every page wholly inside is
// mapped (at least all but one of its length in pages, whatever its place), and what they hold
// stays as it was.
TEST(Prefault, ABitmapsPixelsAreMappedAndKept) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const struct {
        int depth, width, height;
    } shapes[] = {{16, 640, 480}, {32, 700, 300}, {24, 333, 401}};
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
        prefault_pages(bitmap);
        // The pages from the one after the first row's to the one before the end's.
        auto *first = reinterpret_cast<unsigned char *>(
            (reinterpret_cast<uintptr_t>(bitmap->line[0]) / page + 1) * page);
        const size_t inner = bytes / page - 1;
        EXPECT_EQ(resident_pages(first, inner), std::vector<bool>(inner, true));
        EXPECT_EQ(getpixel(bitmap, 0, 0), colour);
        EXPECT_EQ(getpixel(bitmap, shape.width - 1, shape.height - 1), colour);
        destroy_bitmap(bitmap);
    }
    prefault_pages(static_cast<BITMAP *>(nullptr)); // nothing to do
}
