// A whole datafile, every object of it: the input becomes a datafile in a folder of its own and
// is loaded the way the font files are (without the exit on failure); then each font in it is
// drawn with, and each data object is looked up by its own name the way load_gfx finds a
// picture of gfx.dat and drawn. The font and picture targets read the datafile one way each,
// with the game's own names; this one reads every object both ways, by whatever name it has.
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
constexpr const char *sample_text = "Score: 0123456789 FINAL SCORE !?";

BITMAP *frame = nullptr;
char folder[] = "/tmp/zodi_datafile_fuzz_XXXXXX"; // where the input becomes gfx.dat
int home = -1;                                    // the folder the fuzzer was started in

void remove_folder() {
    const std::string input = std::string(folder) + "/gfx.dat";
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
    std::FILE *file = std::fopen("gfx.dat", "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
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
    if (fchdir(home) != 0)
        std::abort();
    return 0;
}
