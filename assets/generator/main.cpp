// Writes every data file of the game into one folder:
//   zodi_assetgen OUTPUT_FOLDER [--only pictures|fonts|sounds|music|icon] [--loose]
// The same build gives the same bytes every time. --loose also writes each picture as its own
// TGA file next to gfx.dat (for looking at them). The desktop icons (icon-32.png, icon-48.png
// ... icon-256.png) and the web page's (web-icon-192.png, web-icon-maskable-192.png ...) are no
// data files of the game: only --only icon writes them, and window_icon.h, the window's own
// icon as pixels for the game's build.

#include "datafile.h"
#include "fonts.h"
#include "icon.h"
#include "music.h"
#include "pictures.h"
#include "sounds.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
void write_file(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void write_pictures(const std::filesystem::path &folder, bool loose) {
    std::vector<DatafileObject> objects;
    for (const Picture &picture : make_pictures()) {
        std::vector<uint8_t> tga =
            encode_tga(flatten(picture.image, picture.masked, picture.origin_x, picture.origin_y));
        if (loose)
            write_file(folder / picture.name, tga);
        objects.push_back({dat_data, picture.name, std::move(tga)});
    }
    write_file(folder / "gfx.dat", encode_datafile(objects));
}

void write_fonts(const std::filesystem::path &folder) {
    write_file(folder / "pal.bmp", make_palette_bmp());
    write_file(folder / "zombie.fnt", make_zombie_fonts());
    write_file(folder / "ocr.fnt", make_ocr_font());
}

void write_sounds(const std::filesystem::path &folder) {
    for (const SoundFile &sound : make_sounds())
        write_file(folder / sound.name, sound.bytes);
}
} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [--only KIND] [--loose]\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::string only;
    bool loose = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--loose") == 0)
            loose = true;
    }
    std::filesystem::create_directories(folder);
    if (only.empty() || only == "pictures")
        write_pictures(folder, loose);
    if (only.empty() || only == "fonts")
        write_fonts(folder);
    if (only.empty() || only == "sounds")
        write_sounds(folder);
    if (only.empty() || only == "music")
        write_file(folder / "qm_enemy.it", make_music());
    if (only == "icon") {
        for (int size : icon_sizes)
            write_file(folder / ("icon-" + std::to_string(size) + ".png"),
                       encode_png(make_icon(size)));
        for (int size : web_icon_sizes) {
            const std::string name = std::to_string(size) + ".png";
            write_file(folder / ("web-icon-" + name), encode_png(make_icon(size)));
            write_file(folder / ("web-icon-maskable-" + name), encode_png(make_maskable_icon(size)));
        }
        const std::string header = window_icon_header(window_icon_size);
        write_file(folder / "window_icon.h", std::vector<uint8_t>(header.begin(), header.end()));
    }
    return 0;
}
