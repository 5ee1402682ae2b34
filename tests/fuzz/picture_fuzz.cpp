// Pictures of gfx.dat through the loaders: the input becomes gfx.dat in a folder of its own,
// and every picture that the game loads is looked up in it the way load_gfx does (without its
// exit on failure), then drawn the way the screens draw.
#include "input_file.h"
#include "shell/data/loaders.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {
constexpr std::array<const char *, 10> picture_names = {
    "starfield.tga", "starfield1.tga", "ufo0.tga",  "speaker.tga", "head.tga",
    "menu.tga",      "cursor.tga",     "scene.tga", "console.tga", "cursor2.tga"};

BITMAP *frame = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    frame = fuzz_input::start("gfx.dat");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input::enter(data, size);
    for (const char *name : picture_names) {
        BitmapHandle picture(find_gfx(name));
        if (!picture)
            continue;
        fuzz_input::draw_picture(frame, picture.get());
    }
    fuzz_input::leave();
    return 0;
}
