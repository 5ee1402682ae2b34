// Pictures of gfx.dat through the loaders: the input becomes gfx.dat in a folder of its own,
// and every picture that the game loads is looked up in it the way load_gfx does (without its
// exit on failure), then drawn the way the screens draw.
#include "shell/loaders.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
constexpr std::array<const char *, 10> picture_names = {
    "starfield.tga", "starfield1.tga", "ufo0.tga",  "speaker.tga", "head.tga",
    "menu.tga",      "cursor.tga",     "scene.tga", "console.tga", "cursor2.tga"};
constexpr int colour_depth = 16;
constexpr int frame_width = 640;
constexpr int frame_height = 480;

BITMAP *frame = nullptr;
char folder[] = "/tmp/zodi_picture_fuzz_XXXXXX"; // where the input becomes gfx.dat
int home = -1;                                   // the folder the fuzzer was started in

// At exit: the folder goes with its last input.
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
    frame = create_bitmap(frame_width, frame_height);
    return 0;
}

// The fuzzer's own files are named relative to the folder it started in: only the loads run
// in the folder of gfx.dat.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (chdir(folder) != 0)
        std::abort();
    std::FILE *file = std::fopen("gfx.dat", "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    for (const char *name : picture_names) {
        BitmapHandle picture(find_gfx(name));
        if (!picture)
            continue;
        masked_blit(picture.get(), frame, 0, 0, 0, 0, picture->w, picture->h);
        stretch_blit(picture.get(), frame, 0, 0, picture->w, picture->h, 0, 0, 64, 48);
    }
    if (fchdir(home) != 0)
        std::abort();
    return 0;
}
