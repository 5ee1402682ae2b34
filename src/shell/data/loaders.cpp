#include "shell/data/loaders.h"

#include "shell/errors.h"
#include "shell/globals.h"
#include "shell/platform/prefault.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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
constexpr uint32_t name_property_id = datafile_id('N', 'A', 'M', 'E');
constexpr uint32_t font_type = datafile_id('F', 'O', 'N', 'T');
constexpr uint32_t data_type = datafile_id('D', 'A', 'T', 'A'); // bytes as they are: the pictures
// The library ends its property lists with this type: a property of it is never freed, and
// hides the ones after it.
constexpr uint32_t list_end_type = 0xFFFFFFFF;
// Bytes of an object without properties or data: its type and two lengths.
constexpr long object_head_size = 12;

// TGA pictures: an 18-byte header, an id of up to 255 bytes, then the pixels.
constexpr int tga_header_size = 18;
constexpr int tga_true_colour = 2; // uncompressed, without colour map
// Header fields (16-bit ones little-endian): id length, colour map type, image type, colour
// map length, width, height, bits per pixel, descriptor. The x and y origin (bytes 8 to 11)
// place the picture on a screen of its maker's; the library reads past them.
constexpr int tga_id_length_at = 0;
constexpr int tga_colour_map_type_at = 1;
constexpr int tga_image_type_at = 2;
constexpr int tga_colour_map_length_at = 5;
constexpr int tga_width_at = 12;
constexpr int tga_height_at = 14;
constexpr int tga_depth_at = 16;
constexpr int tga_descriptor_at = 17;
// Descriptor bits the library does not follow: rows stored right to left, and interleaved
// rows. It would show such a picture mirrored or scrambled.
constexpr unsigned tga_unread_order_bits = 0xD0;
constexpr unsigned tga_top_first_bit = 0x20; // rows from the top; else from the bottom
constexpr unsigned max_picture_side = 4096;  // pixels; the screen is 640x480
constexpr size_t tga_read_bytes = 64 * 1024; // pixels read at a time, in whole rows

// FONT objects (16- and 32-bit numbers big-endian): a format number, 0 for the ranges format;
// the range count; then each range's pixel format, first and last character (inclusive), and
// for each character its width, height and pixels. The library trusts every one of these
// numbers, so each is bounded here.
constexpr uint32_t ranges_format = 0;
constexpr uint32_t max_font_ranges = 256;
constexpr uint32_t max_range_characters = 0x10000;
constexpr uint32_t last_character = 0x10FFFF; // the last Unicode code point
constexpr uint32_t max_glyph_side = 512;      // pixels
// Range pixel formats: 1 or 255 bit-packed mono rows; 0 (older files) or 8 for 8-bit colour;
// 15, 16, 24 and 32 for colour of that depth. The bits each pixel takes in the object: the
// library reads a 32-bit glyph's pixels as three bytes, red, green and blue, without alpha.
int glyph_pixel_bits(unsigned format) {
    switch (format) {
    case 1:
    case 255:
        return 1;
    case 0:
    case 8:
        return 8;
    case 15:
    case 16:
        return 16;
    case 24:
    case 32:
        return 24;
    default:
        return 0;
    }
}

// Reads big-endian numbers from a FONT object's bytes, never past its end.
class ObjectReader {
  public:
    ObjectReader(const unsigned char *data, size_t size) : data_(data), size_(size) {}
    bool number(int bytes, uint32_t *value) {
        if (size_ - at_ < static_cast<size_t>(bytes))
            return false;
        *value = 0;
        for (int i = 0; i < bytes; ++i)
            *value = *value << 8 | data_[at_++];
        return true;
    }
    bool skip(uint64_t bytes) {
        if (size_ - at_ < bytes)
            return false;
        at_ += static_cast<size_t>(bytes);
        return true;
    }
    bool at_end() const { return at_ == size_; }

  private:
    const unsigned char *data_;
    size_t size_;
    size_t at_ = 0;
};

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

// Whether a FONT object's bytes are the ranges format with every number bounded and every glyph
// inside the object, which ends where the last glyph ends.
bool font_whole(const std::vector<unsigned char> &bytes) {
    ObjectReader reader(bytes.data(), bytes.size());
    uint32_t format = 0;
    uint32_t ranges = 0;
    if (!reader.number(2, &format) || format != ranges_format || !reader.number(2, &ranges) ||
        ranges < 1 || ranges > max_font_ranges)
        return false;
    bool mono = false;
    for (uint32_t range = 0; range < ranges; ++range) {
        uint32_t pixel_format = 0;
        uint32_t first = 0;
        uint32_t last = 0;
        if (!reader.number(1, &pixel_format) || !reader.number(4, &first) ||
            !reader.number(4, &last))
            return false;
        const int bits = glyph_pixel_bits(pixel_format);
        if (bits == 0 || last < first || last > last_character ||
            last - first >= max_range_characters)
            return false;
        // The library draws every range by the kind of the last one: a colour glyph read as a
        // mono one, or the other way round, sends it through memory that is no glyph.
        if (range == 0)
            mono = bits == 1;
        else if (mono != (bits == 1))
            return false;
        for (uint32_t character = first; character <= last; ++character) {
            uint32_t width = 0;
            uint32_t height = 0;
            if (!reader.number(2, &width) || !reader.number(2, &height) || width < 1 ||
                height < 1 || width > max_glyph_side || height > max_glyph_side)
                return false;
            const uint64_t row_bytes = bits == 1 ? (width + 7) / 8 : width * (bits / 8);
            if (!reader.skip(row_bytes * height))
                return false;
        }
    }
    return reader.at_end();
}

// Whether the next `length` bytes of the file are a whole FONT object.
bool font_object_whole(std::FILE *file, long size, uint32_t length) {
    const long here = std::ftell(file);
    if (here < 0 || length > static_cast<unsigned long>(size - here))
        return false;
    std::vector<unsigned char> bytes(length);
    return std::fread(bytes.data(), 1, length, file) == length && font_whole(bytes);
}

// Where an object's bytes lie in a datafile: `at` is -1 for no object.
struct ObjectPlace {
    long at = -1;
    uint32_t length = 0;
};

// The next `length` bytes of the file as text, if they lie inside it.
bool read_text(std::FILE *file, long size, uint32_t length, std::string *text) {
    const long here = std::ftell(file);
    if (here < 0 || length > static_cast<unsigned long>(size - here))
        return false;
    text->assign(length, '\0');
    return std::fread(&(*text)[0], 1, length, file) == length;
}

// Whether a datafile is whole: stored (not packed), every object a font or plain data with its
// properties and bytes inside the file, every font object sound, and nothing after the last. The
// library itself reads a cut datafile into objects of garbage, or jumps to nowhere. With
// `wanted`, `place` tells where the first object of that name lies (as the library would pick
// it for "file#name"), if there is one.
bool datafile_whole(const char *name, const char *wanted = nullptr, ObjectPlace *place = nullptr) {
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
            bool named = false;
            whole = read_number(file, &type);
            while (whole && type == property_id) {
                whole =
                    read_number(file, &type) && type != list_end_type && read_number(file, &length);
                if (whole && wanted && place->at < 0 && type == name_property_id) {
                    // The library's own comparison, as it finds an object by name.
                    std::string text;
                    whole = read_text(file, size, length, &text);
                    named = named || (whole && ustricmp(text.c_str(), wanted) == 0);
                } else {
                    whole = whole && skip(file, size, length);
                }
                whole = whole && read_number(file, &type);
            }
            // Only the two kinds of object that the game's files hold: the library's readers of
            // the others (bitmaps, samples, nested datafiles...) trust their sizes, and a type
            // it has no reader for at all can make it call nothing.
            whole = whole && (type == font_type || type == data_type) &&
                    read_number(file, &length) && read_number(file, &unpacked) &&
                    length == unpacked;
            if (whole && named)
                *place = {std::ftell(file), length};
            if (whole && type == font_type)
                whole = font_object_whole(file, size, length);
            else
                whole = whole && skip(file, size, length);
        }
        whole = whole && std::ftell(file) == size;
    }
    std::fclose(file);
    return whole;
}

unsigned tga_number(const unsigned char *header, int at) {
    return header[at] | header[at + 1] << 8;
}

// Closes a file when its holder goes.
struct FileClose {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileClose>;

// The picture object at `place` in the datafile `name`, opened at its pixels, with its header in
// `header`: null unless it is an uncompressed true-colour TGA of 1 to 4096 pixels each way, in
// an order the library follows, with all of its pixels inside the object (bytes after them,
// such as a TGA 2.0 footer, are left unread). The library reads other kinds too, but trusts
// their run lengths and colour map sizes, which a damaged picture can make it overrun; and it
// fills missing pixels in white.
FileHandle open_whole_picture(const char *name, ObjectPlace place, unsigned char *header) {
    if (place.at < 0 || place.length < tga_header_size)
        return nullptr;
    FileHandle file(std::fopen(name, "rb"));
    if (!file || std::fseek(file.get(), place.at, SEEK_SET) != 0 ||
        std::fread(header, 1, tga_header_size, file.get()) != tga_header_size)
        return nullptr;
    const int depth = header[tga_depth_at];
    const unsigned width = tga_number(header, tga_width_at);
    const unsigned height = tga_number(header, tga_height_at);
    const bool readable = header[tga_colour_map_type_at] == 0 &&
                          header[tga_image_type_at] == tga_true_colour &&
                          tga_number(header, tga_colour_map_length_at) == 0 &&
                          (depth == 15 || depth == 16 || depth == 24 || depth == 32) &&
                          (header[tga_descriptor_at] & tga_unread_order_bits) == 0 && width >= 1 &&
                          width <= max_picture_side && height >= 1 && height <= max_picture_side;
    const size_t pixel_bytes = static_cast<size_t>(width) * height * ((depth + 1) / 8);
    if (!readable || header[tga_id_length_at] + pixel_bytes > place.length - tga_header_size ||
        std::fseek(file.get(), header[tga_id_length_at], SEEK_CUR) != 0)
        return nullptr;
    return file;
}

// The library's colours at one depth, by parts: at 15, 16, 24 and 32 bits its colour of red,
// green and blue is the three parts put together.
struct ColourParts {
    std::array<uint32_t, 256> red;
    std::array<uint32_t, 256> green;
    std::array<uint32_t, 256> blue;
};

ColourParts colour_parts(int depth) {
    ColourParts parts;
    for (int level = 0; level < 256; ++level) {
        parts.red[level] = makecol_depth(depth, level, 0, 0);
        parts.green[level] = makecol_depth(depth, 0, level, 0);
        parts.blue[level] = makecol_depth(depth, 0, 0, level);
    }
    return parts;
}

// The picture of a 24-bit TGA whose pixels `file` is at (open_whole_picture), at `depth` (15,
// 16, 24 or 32): what the library's reader gives, which reads it into a 24-bit bitmap and copies
// that to the depth asked for, turning each pixel into that depth's colour. Made here in one
// pass over the pixels, read a few rows at a time into one small buffer: the library's reader
// takes them a byte at a time, and reading the whole picture first would fill fresh memory as
// large as the picture itself, which costs more than the reading.
BITMAP *picture_of_24_bit_tga(std::FILE *file, const unsigned char *header, int depth) {
    const int width = static_cast<int>(tga_number(header, tga_width_at));
    const int height = static_cast<int>(tga_number(header, tga_height_at));
    BITMAP *picture = create_bitmap_ex(depth, width, height);
    if (!picture)
        return nullptr;
    prefault_pages(picture);
    const ColourParts parts = colour_parts(depth);
    const int pixel_bytes = (depth + 7) / 8;
    const bool top_first = header[tga_descriptor_at] & tga_top_first_bit;
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    const size_t rows_per_read = std::max<size_t>(1, tga_read_bytes / row_bytes);
    std::vector<unsigned char> rows(rows_per_read * row_bytes);
    for (int row = 0; row < height;) {
        const size_t count = std::min<size_t>(rows_per_read, height - row);
        if (std::fread(rows.data(), row_bytes, count, file) != count) {
            destroy_bitmap(picture);
            return nullptr;
        }
        const unsigned char *from = rows.data();
        for (const int end = row + static_cast<int>(count); row < end; ++row) {
            auto *to =
                static_cast<unsigned char *>(picture->line[top_first ? row : height - 1 - row]);
            // A TGA pixel is blue, green, red; the bitmap's pixels are little-endian.
            for (int x = 0; x < width; ++x, from += 3, to += pixel_bytes) {
                const uint32_t colour =
                    parts.red[from[2]] | parts.green[from[1]] | parts.blue[from[0]];
                for (int byte = 0; byte < pixel_bytes; ++byte)
                    to[byte] = static_cast<unsigned char>(colour >> (8 * byte));
            }
        }
    }
    return picture;
}

// The palette picture: an uncompressed 8-bit Windows BMP. Its header's fields (little-endian):
// type "BM", where the pixels start, info header size, width, height, bits per pixel,
// compression. The colours lie between the 54-byte header and the pixels.
constexpr int bmp_header_size = 54;
constexpr int bmp_pixels_at = 10;
constexpr int bmp_info_size_at = 14;
constexpr uint32_t bmp_info_size = 40;
constexpr int bmp_width_at = 18;
constexpr int bmp_height_at = 22;
constexpr int bmp_depth_at = 28;
constexpr int bmp_compression_at = 30;
constexpr uint32_t max_palette_picture_side = 4096; // pixels; ours is 16x16

uint32_t bmp_number(const unsigned char *header, int at) {
    return header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
           static_cast<uint32_t>(header[at + 3]) << 24;
}

// Whether the library's reader can take the palette picture: a damaged header can make it
// allocate too little for the picture and write past it, and pixels said to start far past
// the end keep it reading nothing for seconds (it reads at most 256 colours whatever the
// header says). Damage after the header only costs colours.
bool palette_picture_readable(const char *name) {
    std::FILE *file = std::fopen(name, "rb");
    if (!file)
        return false;
    unsigned char header[bmp_header_size] = {};
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::fclose(file);
    const uint32_t width = bmp_number(header, bmp_width_at);
    const uint32_t height = bmp_number(header, bmp_height_at);
    return read && size >= 0 && header[0] == 'B' && header[1] == 'M' &&
           bmp_number(header, bmp_pixels_at) <= static_cast<unsigned long>(size) &&
           bmp_number(header, bmp_info_size_at) == bmp_info_size && width >= 1 &&
           width <= max_palette_picture_side && height >= 1 && height <= max_palette_picture_side &&
           (header[bmp_depth_at] | header[bmp_depth_at + 1] << 8) == 8 &&
           bmp_number(header, bmp_compression_at) == 0;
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
    ObjectPlace place;
    unsigned char header[tga_header_size];
    if (!datafile_whole("gfx.dat", name, &place))
        return nullptr;
    FileHandle file = open_whole_picture("gfx.dat", place, header);
    if (!file)
        return nullptr;
    // The 24-bit pictures (all of the game's) are made here; the library's reader takes the rest.
    const int depth = get_color_depth();
    if (header[tga_depth_at] == 24 && depth != 8)
        return picture_of_24_bit_tga(file.get(), header, depth);
    return load_bitmap(path_buffer, nullptr);
}

BITMAP *load_gfx(const char *name) {
    BITMAP *picture = find_gfx(name);
    if (picture == nullptr)
        cannot_load(path_buffer);
    return picture;
}

BITMAP *find_palette_picture(const char *name, RGB *palette) {
    return palette_picture_readable(name) ? load_bitmap(name, palette) : nullptr;
}

FSOUND_SAMPLE *load_sample(const char *name) {
    return load_sample_with_mode(name, one_shot_mode);
}

FSOUND_SAMPLE *load_loop_sample(const char *name) {
    return load_sample_with_mode(name, loop_mode);
}

DATAFILE *find_font_file(const char *name, int font_count) {
    DATAFILE *file = datafile_whole(name) ? load_datafile(name) : nullptr;
    if (file == nullptr)
        return nullptr;
    // A datafile that loads but lacks the fonts is as unusable as a missing one.
    for (int i = 0; i < font_count; ++i) {
        if (file[i].type != DAT_FONT || file[i].dat == nullptr) {
            unload_datafile(file);
            return nullptr;
        }
    }
    return file;
}

DATAFILE *load_font_file(const char *name, int font_count) {
    DATAFILE *file = find_font_file(name, font_count);
    if (file == nullptr)
        cannot_load(name);
    return file;
}

FMUSIC_MODULE *load_song(const char *name) {
    FMUSIC_MODULE *song = FMUSIC_LoadSong(name);
    if (song == nullptr)
        cannot_load(name);
    return song;
}
