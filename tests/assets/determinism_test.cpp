/*
 * Runs the generator twice at the same time, each run into its own folder, then compares the two
 * outputs file by file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

// A word for the shell: the paths hold spaces where the clone's folder does.
std::string quoted(const std::string &word) {
    // Single quotes keep everything literal but the quote itself, so each one becomes close,
    // escaped quote, reopen: it's gives 'it'\''s'.
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<char> read_all(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

// Two runs of the generator give the same files, byte for byte.
TEST(Generator, TwoRunsGiveIdenticalBytes) {
    fs::path base = fs::temp_directory_path() / ("zodi-determinism-" + std::to_string(getpid()));
    fs::path first = base / "first", second = base / "second";
    int status[2] = {-1, -1};
    std::thread runs[2] = {
        std::thread([&] {
            status[0] = std::system((quoted(ZODI_ASSETGEN) + " " + quoted(first.string())).c_str());
        }),
        std::thread([&] {
            status[1] =
                std::system((quoted(ZODI_ASSETGEN) + " " + quoted(second.string())).c_str());
        }),
    };
    // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
    // still joinable would end the program.
    for (auto &run : runs)
        run.join();
    ASSERT_EQ(status[0], 0);
    ASSERT_EQ(status[1], 0);
    int files = 0;
    for (const auto &entry : fs::directory_iterator(first)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        fs::path twin = second / entry.path().filename();
        ASSERT_TRUE(fs::exists(twin));
        std::vector<char> a = read_all(entry.path()), b = read_all(twin);
        // A file that cannot be opened also reads as empty, so without this two unreadable files
        // would pass as equal.
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b);
    }
    // Catches a file missing from both runs, which the loop cannot notice.
    EXPECT_EQ(files, 13);
    fs::remove_all(base);
}
