// A whole datafile, every object of it: the input becomes a datafile in a folder of its own and
// is loaded the way the font files are (without the exit on failure); then each font in it is
// drawn with, and each data object is looked up by its own name the way load_gfx finds a
// picture of gfx.dat and drawn. The font and picture targets read the datafile one way each,
// with the game's own names; this one reads every object both ways, by whatever name it has.
#include "input_file.h"
#include "shell/loaders.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr const char *sample_text = "Score: 0123456789 FINAL SCORE !?";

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
            textout_centre_ex(frame, font, sample_text, 320, 100, -1, -1);
            textprintf_ex(frame, font, 10, 200, makecol(200, 200, 200), -1, "%d",
                          text_height(font));
            continue;
        }
        BitmapHandle picture(find_gfx(get_datafile_property(&object, DAT_NAME)));
        if (picture) {
            masked_blit(picture.get(), frame, 0, 0, 0, 0, picture->w, picture->h);
            stretch_blit(picture.get(), frame, 0, 0, picture->w, picture->h, 0, 0, 64, 48);
        }
    }
    fuzz_input::leave();
    return 0;
}
