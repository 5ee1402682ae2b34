// Font files through the loaders: the input becomes a font file in a folder of its own, is
// loaded the way load_font_file does (without its exit on failure), and every font it gives is
// drawn with, the way the screens draw text.
#include "shell/loaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
constexpr int colour_depth = 16;
constexpr int font_count = 2; // "zombie.fnt" holds two fonts, "ocr.fnt" one
constexpr const char *sample_text = "Score: 0123456789 FINAL SCORE !?";

BITMAP *frame = nullptr;
char folder[] = "/tmp/zodi_font_fuzz_XXXXXX"; // where the input becomes the font file
int home = -1;                                // the folder the fuzzer was started in

void remove_folder() {
    const std::string input = std::string(folder) + "/input.fnt";
    std::remove(input.c_str());
    rmdir(folder);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0 || !mkdtemp(folder))
        std::abort();
    std::atexit(remove_folder);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(colour_depth);
    frame = create_bitmap(640, 480);
    text_mode(-1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (chdir(folder) != 0)
        std::abort();
    std::FILE *file = std::fopen("input.fnt", "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    // One font as ocr.fnt holds, two as zombie.fnt does.
    for (int fonts = 1; fonts <= font_count; ++fonts) {
        DatafileHandle loaded(find_font_file("input.fnt", fonts));
        if (!loaded)
            continue;
        for (int i = 0; i < fonts; ++i) {
            FONT *font = static_cast<FONT *>(loaded.get()[i].dat);
            textout_centre_ex(frame, font, sample_text, 320, 100, -1, -1);
            textprintf_ex(frame, font, 10, 200, makecol(200, 200, 200), -1, "%d",
                          text_height(font));
        }
    }
    if (fchdir(home) != 0)
        std::abort();
    return 0;
}
