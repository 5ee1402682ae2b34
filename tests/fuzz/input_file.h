#pragma once

// What the fuzz targets that read a data file by its name share: each input is written to a file
// of that name in a folder of the target's own and read there, while the fuzzer's own files stay
// named relative to the folder it started in; and the library started at the game's depth, with a
// frame to draw into.

#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace fuzz_input {

struct Place {
    char folder[32] = "/tmp/zodi_fuzz_XXXXXX";
    std::string file; // the input's file, inside folder
    int home = -1;    // the folder the fuzzer was started in
};

inline Place &place() {
    static Place here;
    return here;
}

// Makes the folder (removed with the input at exit) and starts the library: 16-bit colour and a
// 640x480 frame, returned, as the screens draw into.
inline BITMAP *start(const char *file_name) {
    Place &here = place();
    here.home = open(".", O_RDONLY | O_DIRECTORY);
    if (here.home < 0 || !mkdtemp(here.folder))
        std::abort();
    here.file = std::string(here.folder) + "/" + file_name;
    std::atexit([] {
        std::remove(place().file.c_str());
        rmdir(place().folder);
    });
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(16);
    BITMAP *frame = create_bitmap(640, 480);
    text_mode(-1);
    return frame;
}

// Writes the input as the file and goes into its folder, where the loaders look for it.
inline void enter(const uint8_t *data, size_t size) {
    Place &here = place();
    if (chdir(here.folder) != 0)
        std::abort();
    std::FILE *file = std::fopen(here.file.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

// Draws with a font the way the screens draw text.
inline void draw_text(BITMAP *frame, FONT *font) {
    textout_centre_ex(frame, font, "Score: 0123456789 FINAL SCORE !?", 320, 100, -1, -1);
    textprintf_ex(frame, font, 10, 200, makecol(200, 200, 200), -1, "%d", text_height(font));
}

// Draws a picture the way the screens draw pictures, whole and scaled.
inline void draw_picture(BITMAP *frame, BITMAP *picture) {
    masked_blit(picture, frame, 0, 0, 0, 0, picture->w, picture->h);
    stretch_blit(picture, frame, 0, 0, picture->w, picture->h, 0, 0, 64, 48);
}

// Back to the fuzzer's folder.
inline void leave() {
    if (fchdir(place().home) != 0)
        std::abort();
}

} // namespace fuzz_input
