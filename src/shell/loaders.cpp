#include "shell/loaders.h"

#include "shell/errors.h"
#include "shell/globals.h"

#include <cstdint>
#include <cstdio>

namespace {
constexpr unsigned one_shot_mode = FSOUND_16BITS | FSOUND_MONO | FSOUND_SIGNED; // 0x130
constexpr unsigned loop_mode = FSOUND_LOOP_NORMAL | FSOUND_8BITS | FSOUND_MONO; // 0x2A
constexpr int failed_load_status = 1;

// Datafiles: a magic number, the object count, then each object's properties ("prop", type,
// length, bytes) before its type, stored length, unpacked length and bytes. Numbers are 32-bit
// big-endian.
constexpr uint32_t datafile_id(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint8_t(d);
}
constexpr uint32_t stored_magic = datafile_id('s', 'l', 'h', '.'); // not packed
constexpr uint32_t datafile_magic = datafile_id('A', 'L', 'L', '.');
constexpr uint32_t property_id = datafile_id('p', 'r', 'o', 'p');
constexpr uint32_t nested_datafile_type = datafile_id('F', 'I', 'L', 'E');
// Bytes of an object without properties or data: its type and two lengths.
constexpr long object_head_size = 12;

// TGA pictures: an 18-byte header, an id of up to 255 bytes, then the pixels.
constexpr int tga_header_size = 18;
constexpr int tga_true_colour = 2; // uncompressed, without colour map
// Header fields: id length, colour map type, image type, colour map length, width, height,
// bits per pixel.
constexpr int tga_id_length_at = 0;
constexpr int tga_colour_map_type_at = 1;
constexpr int tga_image_type_at = 2;
constexpr int tga_colour_map_length_at = 5;
constexpr int tga_width_at = 12;
constexpr int tga_height_at = 14;
constexpr int tga_depth_at = 16;
constexpr int copy_size = 16384; // bytes read at a time while a picture is measured

[[noreturn]] void cannot_load(const char *path) {
    fatal_error(failed_load_status, "Cannot load \"%s\".", path);
}

bool read_number(std::FILE *file, uint32_t *value) {
    unsigned char bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    *value = datafile_id(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

// Whether `length` bytes follow in the file and could be skipped.
bool skip(std::FILE *file, long size, uint32_t length) {
    const long here = std::ftell(file);
    return here >= 0 && length <= static_cast<unsigned long>(size - here) &&
           std::fseek(file, static_cast<long>(length), SEEK_CUR) == 0;
}

// Whether a datafile is whole: stored (not packed), every object's properties and bytes inside
// the file, and nothing after the last. The library itself reads a cut datafile into objects
// of garbage, or jumps to nowhere.
bool datafile_whole(const char *name) {
    std::FILE *file = std::fopen(name, "rb");
    if (!file)
        return false;
    bool whole = false;
    uint32_t magic = 0;
    uint32_t kind = 0;
    uint32_t count = 0;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0 && read_number(file, &magic) &&
        read_number(file, &kind) && read_number(file, &count) && magic == stored_magic &&
        kind == datafile_magic && count <= static_cast<unsigned long>(size) / object_head_size) {
        whole = true;
        for (uint32_t i = 0; whole && i < count; ++i) {
            uint32_t type = 0;
            uint32_t length = 0;
            uint32_t unpacked = 0;
            whole = read_number(file, &type);
            while (whole && type == property_id) {
                whole = read_number(file, &type) && read_number(file, &length) &&
                        skip(file, size, length) && read_number(file, &type);
            }
            // Nested datafiles are not the game's; their objects would go unchecked.
            whole = whole && type != nested_datafile_type && read_number(file, &length) &&
                    read_number(file, &unpacked) && length == unpacked && skip(file, size, length);
        }
        whole = whole && std::ftell(file) == size;
    }
    std::fclose(file);
    return whole;
}

unsigned tga_number(const unsigned char *header, int at) {
    return header[at] | header[at + 1] << 8;
}

// Whether the picture at `path` ("gfx.dat#name") is an uncompressed true-colour TGA with all of
// its pixels. The library reads other kinds too, but trusts their run lengths and colour map
// sizes, which a damaged picture can make it overrun; and it fills missing pixels in white.
bool picture_whole(const char *path) {
    PACKFILE *file = pack_fopen(path, F_READ);
    if (!file)
        return false;
    unsigned char header[tga_header_size] = {};
    bool whole = pack_fread(header, tga_header_size, file) == tga_header_size;
    const int depth = header[tga_depth_at];
    whole = whole && header[tga_colour_map_type_at] == 0 &&
            header[tga_image_type_at] == tga_true_colour &&
            tga_number(header, tga_colour_map_length_at) == 0 &&
            (depth == 15 || depth == 16 || depth == 24 || depth == 32);
    if (whole) {
        const long long pixels = static_cast<long long>(tga_number(header, tga_width_at)) *
                                 tga_number(header, tga_height_at);
        const long long needed = header[tga_id_length_at] + pixels * ((depth + 1) / 8);
        char buffer[copy_size];
        long long found = 0;
        long got = 0;
        while (found < needed && (got = pack_fread(buffer, copy_size, file)) > 0)
            found += got;
        whole = pixels > 0 && found >= needed;
    }
    pack_fclose(file);
    return whole;
}

FSOUND_SAMPLE *load_sample_with_mode(const char *name, unsigned mode) {
    std::snprintf(path_buffer, sizeof path_buffer, "%s", name);
    FSOUND_SAMPLE *sample = FSOUND_Sample_Load(FSOUND_FREE, path_buffer, mode, 0);
    if (sample == nullptr)
        cannot_load(path_buffer);
    return sample;
}
} // namespace

BITMAP *find_gfx(const char *name) {
    std::snprintf(path_buffer, sizeof path_buffer, "gfx.dat#%s", name);
    if (!datafile_whole("gfx.dat") || !picture_whole(path_buffer))
        return nullptr;
    return load_bitmap(path_buffer, nullptr);
}

BITMAP *load_gfx(const char *name) {
    BITMAP *picture = find_gfx(name);
    if (picture == nullptr)
        cannot_load(path_buffer);
    return picture;
}

FSOUND_SAMPLE *load_sample(const char *name) {
    return load_sample_with_mode(name, one_shot_mode);
}

FSOUND_SAMPLE *load_loop_sample(const char *name) {
    return load_sample_with_mode(name, loop_mode);
}

DATAFILE *load_font_file(const char *name, int font_count) {
    DATAFILE *file = datafile_whole(name) ? load_datafile(name) : nullptr;
    if (file == nullptr)
        cannot_load(name);
    // A datafile that loads but lacks the fonts is as unusable as a missing one.
    for (int i = 0; i < font_count; ++i) {
        if (file[i].type != DAT_FONT || file[i].dat == nullptr) {
            unload_datafile(file);
            cannot_load(name);
        }
    }
    return file;
}

FMUSIC_MODULE *load_song(const char *name) {
    FMUSIC_MODULE *song = FMUSIC_LoadSong(name);
    if (song == nullptr)
        cannot_load(name);
    return song;
}
