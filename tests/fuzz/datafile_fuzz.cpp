// A whole datafile, every object of it: the input becomes a datafile in a folder of its own and
// is loaded the way the font files are (without the exit on failure); then each font in it is
// drawn with, and each data object is looked up by its own name the way load_gfx finds a
// picture of gfx.dat and drawn. The font and picture targets read the datafile one way each,
// with the game's own names; this one reads every object both ways, by whatever name it has.
#include "input_file.h"
#include "shell/data/loaders.h"

#include <cstddef>
#include <cstdint>

namespace {

BITMAP *frame = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    frame = fuzz_input::start("gfx.dat");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input::enter(data, size);
    DatafileHandle loaded(find_font_file("gfx.dat", 0));
    for (int i = 0; loaded && loaded.get()[i].type != DAT_END; ++i) {
        const DATAFILE &object = loaded.get()[i];
        if (object.type == DAT_FONT) {
            FONT *font = static_cast<FONT *>(object.dat);
            fuzz_input::draw_text(frame, font);
            continue;
        }
        BitmapHandle picture(find_gfx(get_datafile_property(&object, DAT_NAME)));
        if (picture) {
            fuzz_input::draw_picture(frame, picture.get());
        }
    }
    fuzz_input::leave();
    return 0;
}
