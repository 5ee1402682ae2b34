// Font files through the loaders: the input becomes a font file in a folder of its own, is
// loaded the way load_font_file does (without its exit on failure), and every font it gives is
// drawn with, the way the screens draw text.
#include "input_file.h"
#include "shell/data/loaders.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr int font_count = 2; // "zombie.fnt" holds two fonts, "ocr.fnt" one

BITMAP *frame = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    frame = fuzz_input::start("input.fnt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input::enter(data, size);
    // One font as ocr.fnt holds, two as zombie.fnt does.
    for (int fonts = 1; fonts <= font_count; ++fonts) {
        DatafileHandle loaded(find_font_file("input.fnt", fonts));
        if (!loaded)
            continue;
        for (int i = 0; i < fonts; ++i) {
            FONT *font = static_cast<FONT *>(loaded.get()[i].dat);
            fuzz_input::draw_text(frame, font);
        }
    }
    fuzz_input::leave();
    return 0;
}
