#include "load_failure.h"
#include "shell/data/loaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Damaged data files: a picture or font file that is empty, cut or noise never loads, and the
// checked loaders end the program naming it.

namespace {

using Bytes = std::vector<unsigned char>;

void put_be(Bytes &out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_text(Bytes &out, const char *text) {
    out.insert(out.end(), text, text + std::char_traits<char>::length(text));
}

struct Object {
    const char *name;
    const char *type; // four letters
    Bytes data;
};

// A stored (not packed) datafile of the objects, each with its name.
Bytes datafile(const std::vector<Object> &objects) {
    Bytes out;
    put_text(out, "slh.ALL.");
    put_be(out, static_cast<uint32_t>(objects.size()));
    for (const Object &object : objects) {
        put_text(out, "propNAME");
        put_be(out, static_cast<uint32_t>(std::char_traits<char>::length(object.name)));
        put_text(out, object.name);
        put_text(out, object.type);
        put_be(out, static_cast<uint32_t>(object.data.size()));
        put_be(out, static_cast<uint32_t>(object.data.size()));
        out.insert(out.end(), object.data.begin(), object.data.end());
    }
    return out;
}

// A TGA picture of one colour, 24 bits per pixel, uncompressed unless `type` says otherwise.
Bytes tga(int width, int height, unsigned char red, int type = 2) {
    Bytes out = {0,
                 0,
                 static_cast<unsigned char>(type),
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 static_cast<unsigned char>(width),
                 static_cast<unsigned char>(width >> 8),
                 static_cast<unsigned char>(height),
                 static_cast<unsigned char>(height >> 8),
                 24,
                 0};
    for (int i = 0; i < width * height; ++i) {
        out.push_back(0);
        out.push_back(0);
        out.push_back(red);
    }
    return out;
}

// A font of two 8x8 glyphs (characters 32 and 33): mono, bit-packed rows, or 8-bit colour.
Bytes font_object(bool colour = false) {
    Bytes out = {0, 0, 0, 1, static_cast<unsigned char>(colour ? 8 : 1)}; // format, 1 range
    put_be(out, 32);
    put_be(out, 33);
    for (int glyph = 0; glyph < 2; ++glyph) {
        out.insert(out.end(), {0, 8, 0, 8});
        out.insert(out.end(), colour ? 64 : 8, static_cast<unsigned char>(glyph ? 0xFF : 0x00));
    }
    return out;
}

// Byte offsets in font_object: the format number, the range count, the range's pixel format,
// first and last character, the first glyph's width and height.
constexpr size_t font_format_at = 0;
constexpr size_t font_ranges_at = 2;
constexpr size_t range_format_at = 4;
constexpr size_t range_last_at = 9;
constexpr size_t glyph_width_at = 13;
constexpr size_t glyph_height_at = 15;

Bytes with(Bytes bytes, size_t at, const Bytes &replacement) {
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<long>(at));
    return bytes;
}

Bytes be(uint32_t value) {
    Bytes out;
    put_be(out, value);
    return out;
}

Bytes le16(unsigned value) {
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
}

Bytes le32(uint32_t value) {
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

// Where the fields of a datafile's last object lie when every object is named `name_size`
// letters long: its NAME property's type and length, its type, stored and unpacked length.
struct LastObject {
    size_t property_type_at;
    size_t property_length_at;
    size_t type_at;
    size_t length_at;
    size_t unpacked_at;
};

LastObject last_object(const Bytes &file, size_t name_size, size_t data_size) {
    const size_t start = file.size() - data_size - 12 - name_size - 12;
    return {start + 4, start + 8, start + 12 + name_size, start + 16 + name_size,
            start + 20 + name_size};
}

// A font of ranges of two 8x8 glyphs each (characters from 32 on), of these pixel formats, with
// the bytes per pixel the library reads for each (or `pixel_bytes` when given).
Bytes font_of_ranges(const std::vector<unsigned char> &formats, int pixel_bytes = -1) {
    Bytes out = {0, 0, 0, static_cast<unsigned char>(formats.size())};
    uint32_t character = 32;
    for (const unsigned char format : formats) {
        out.push_back(format);
        put_be(out, character);
        put_be(out, character + 1);
        character += 2;
        const int bytes_per_pixel = format == 1 || format == 255 ? 0
                                    : format == 32               ? 3
                                                                 : (format + 7) / 8;
        const int glyph_bytes = pixel_bytes >= 0       ? 64 * pixel_bytes
                                : bytes_per_pixel == 0 ? 8
                                                       : 64 * bytes_per_pixel;
        for (int glyph = 0; glyph < 2; ++glyph) {
            out.insert(out.end(), {0, 8, 0, 8});
            out.insert(out.end(), static_cast<size_t>(glyph_bytes),
                       static_cast<unsigned char>(glyph ? 0xFF : 0x10));
        }
    }
    return out;
}

void write_file(const char *path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes first(const Bytes &bytes, size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + count);
}

// Bytes from a fixed sequence: the same "random" file on every run.
Bytes noise(size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (unsigned char &byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return bytes;
}

// Each test works in a folder of its own, as the loaders read gfx.dat from the working folder
// and the tests run side by side. A death test's child comes back to the same folder.
class LoadersDamage : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::string("loaders_damage_") +
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(mkdir(folder_.c_str(), 0755) == 0 || errno == EEXIST);
        ASSERT_EQ(chdir(folder_.c_str()), 0);
    }
    void TearDown() override {
        for (const char *name : {"gfx.dat", "damage.fnt", "damage.bmp"})
            std::remove(name);
        ASSERT_EQ(chdir(".."), 0);
        rmdir(folder_.c_str());
    }

  private:
    std::string folder_;
};

const Bytes pictures = datafile({{"red.tga", "DATA", tga(40, 30, 255)},
                                 {"dark.tga", "DATA", tga(16, 16, 64)},
                                 {"last.tga", "DATA", tga(64, 48, 128)}});

// Whether find_gfx finds `name` in `bytes` written as gfx.dat; checks its size and colour.
bool finds(const Bytes &bytes, const char *name) {
    write_file("gfx.dat", bytes);
    BitmapHandle picture(find_gfx(name));
    std::remove("gfx.dat");
    return picture != nullptr;
}

// A 24-bit TGA whose pixels run through every level of each channel, the mask colour among
// them, with an id of `id_length` bytes, its rows from the top or from the bottom.
Bytes tga_of_every_level(int width, int height, int id_length, bool top_first) {
    Bytes out = tga(width, height, 0);
    out[0] = static_cast<unsigned char>(id_length);
    out[17] = top_first ? 0x20 : 0x00;
    out.insert(out.begin() + 18, static_cast<size_t>(id_length), 0xA5);
    const size_t pixels_at = 18 + static_cast<size_t>(id_length);
    uint32_t seed = 7;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        seed = seed * 1664525u + 1013904223u;
        unsigned char *pixel = &out[pixels_at + 3 * i];
        pixel[0] = static_cast<unsigned char>(i);          // blue: every level in turn
        pixel[1] = static_cast<unsigned char>(seed >> 24); // green
        pixel[2] = static_cast<unsigned char>(seed >> 16); // red
        if (i % 37 == 0) {                                 // the mask colour
            pixel[0] = 255, pixel[1] = 0, pixel[2] = 255;
        }
    }
    return out;
}

} // namespace

TEST_F(LoadersDamage, AWholeGfxFileGivesItsPicturesWhateverTheCaseOfTheirNames) {
    write_file("gfx.dat", pictures);
    BitmapHandle red(find_gfx("RED.tga"));
    BitmapHandle last(find_gfx("last.tga"));
    std::remove("gfx.dat");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(red->w, 40);
    EXPECT_EQ(red->h, 30);
    EXPECT_EQ(getpixel(red.get(), 39, 29), makecol(255, 0, 0));
    EXPECT_EQ(last->w, 64);
    EXPECT_EQ(getpixel(last.get(), 0, 0), makecol(128, 0, 0));
    EXPECT_FALSE(finds(pictures, "missing.tga"));
}

// The game's pictures are made by the loader itself, not by the library's reader; they must
// come out as the reader gives them, pixel for pixel, at every depth a display mode can have.
TEST_F(LoadersDamage, PicturesLoadAsTheLibrarysReaderGivesThem) {
    const struct {
        const char *what;
        Bytes picture;
    } cases[] = {
        {"rows from the top", tga_of_every_level(67, 41, 0, true)},
        {"rows from the bottom", tga_of_every_level(67, 41, 0, false)},
        {"an id before the pixels", tga_of_every_level(16, 16, 5, true)},
        {"one pixel", tga_of_every_level(1, 1, 0, true)},
        {"more rows than are read at a time", tga_of_every_level(300, 100, 0, false)},
        {"16 bits per pixel", with(tga(8, 8, 255), 16, {16})},
    };
    for (const int depth : {16, 15, 24, 32}) {
        set_color_depth(depth);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(depth) + " bits");
            write_file("gfx.dat", datafile({{"before.tga", "DATA", tga(4, 4, 9)},
                                            {"pic.tga", "DATA", c.picture}}));
            BitmapHandle loaded(find_gfx("PIC.tga"));
            BitmapHandle expected(load_bitmap("gfx.dat#pic.tga", nullptr));
            std::remove("gfx.dat");
            ASSERT_NE(loaded, nullptr);
            ASSERT_NE(expected, nullptr);
            ASSERT_EQ(bitmap_color_depth(loaded.get()), bitmap_color_depth(expected.get()));
            ASSERT_EQ(loaded->w, expected->w);
            ASSERT_EQ(loaded->h, expected->h);
            int differ = 0;
            for (int y = 0; y < expected->h; ++y) {
                for (int x = 0; x < expected->w; ++x)
                    differ += getpixel(loaded.get(), x, y) != getpixel(expected.get(), x, y);
            }
            EXPECT_EQ(differ, 0);
        }
    }
    set_color_depth(16);
}

// The library alone loads the pictures before a cut, and the one across it with white where
// its pixels are missing.
TEST_F(LoadersDamage, NoPictureComesFromACutGfxFile) {
    for (size_t cut = 0; cut < pictures.size(); cut += 97) {
        SCOPED_TRACE(cut);
        const Bytes part = first(pictures, cut);
        EXPECT_FALSE(finds(part, "red.tga"));
        EXPECT_FALSE(finds(part, "last.tga"));
    }
    EXPECT_FALSE(finds(first(pictures, pictures.size() - 1), "red.tga"));
    EXPECT_FALSE(finds(noise(pictures.size(), 3), "red.tga"));
    EXPECT_FALSE(finds({}, "red.tga"));
    // Something after the last object is damage too.
    Bytes longer = pictures;
    longer.push_back(0);
    EXPECT_FALSE(finds(longer, "red.tga"));
}

// Pictures that the library would read past their pixels or colour map: run-length coded
// (runs that overrun a row), with a colour map, or short of pixels inside a whole file.
TEST_F(LoadersDamage, OnlyWholeUncompressedTrueColourPicturesLoad) {
    Bytes coded = tga(8, 8, 255, 10);
    Bytes mapped = tga(8, 8, 255);
    mapped[5] = 0x00, mapped[6] = 0x10, mapped[7] = 24; // 4096 colour map entries
    Bytes short_of_pixels = tga(8, 8, 255);
    short_of_pixels.resize(short_of_pixels.size() - 3);
    Bytes empty_picture = tga(0, 8, 255);
    for (const Bytes &data : {coded, mapped, short_of_pixels, empty_picture}) {
        EXPECT_FALSE(finds(datafile({{"bad.tga", "DATA", data}}), "bad.tga"));
    }
    EXPECT_TRUE(finds(datafile({{"good.tga", "DATA", tga(8, 8, 255)}}), "good.tga"));
}

TEST_F(LoadersDamage, DamagedGfxAndFontFilesEndTheProgram) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const Bytes fonts = datafile({{"main", "FONT", font_object()}, {"alt", "FONT", font_object()}});
    write_file("damage.fnt", fonts);
    {
        DatafileHandle whole(load_font_file("damage.fnt", 2));
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(text_height(static_cast<FONT *>(whole.get()[1].dat)), 8);
    }
    const Bytes damages[] = {{}, first(fonts, fonts.size() / 2), noise(fonts.size(), 9)};
    for (const Bytes &damage : damages) {
        SCOPED_TRACE(damage.size());
        write_file("damage.fnt", damage);
        EXPECT_LOAD_FAILS(load_font_file("damage.fnt", 2), "damage.fnt");
        write_file("gfx.dat", damage.empty() ? damage : first(pictures, pictures.size() / 2));
        EXPECT_LOAD_FAILS(load_gfx("red.tga"), "gfx.dat#red.tga");
    }
    // The library jumps to nowhere when it reads a font file cut this short.
    write_file("damage.fnt", first(fonts, 100));
    EXPECT_LOAD_FAILS(load_font_file("damage.fnt", 2), "damage.fnt");
}

// A font file whose datafile is whole but whose FONT object lies: the library would trust each
// of these numbers, allocate by them and read past the object, or draw from no range at all.
TEST_F(LoadersDamage, FontObjectsThatLieAboutTheirShapeEndTheProgram) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "mono");
        const Bytes font = font_object(colour);
        const Bytes cut = first(font, font.size() - 1);
        Bytes longer = font;
        longer.push_back(0);
        const struct {
            const char *damage;
            Bytes object;
        } cases[] = {
            {"no range", with(font, font_ranges_at, {0, 0})},
            {"0x7FFF ranges", with(font, font_ranges_at, {0x7F, 0xFF})},
            {"an older format", with(font, font_format_at, {0, 8})},
            {"an unknown pixel format", with(font, range_format_at, {3})},
            {"last character below the first", with(font, range_last_at, {0, 0, 0, 31})},
            {"a range of 0x7FFFFFFF characters",
             with(font, range_last_at, {0x7F, 0xFF, 0xFF, 0xFF})},
            {"a glyph of 0xFFFF x 0xFFFF", with(font, glyph_width_at, {0xFF, 0xFF, 0xFF, 0xFF})},
            {"a glyph of no width", with(font, glyph_width_at, {0, 0})},
            {"a glyph taller than the object", with(font, glyph_height_at, {0, 200})},
            {"the last glyph cut short", cut},
            {"a byte after the last glyph", longer},
        };
        write_file("damage.fnt", datafile({{"main", "FONT", font}, {"alt", "FONT", font}}));
        {
            DatafileHandle whole(load_font_file("damage.fnt", 2));
            ASSERT_NE(whole, nullptr);
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(c.damage);
            // The damaged font second, after a sound one.
            write_file("damage.fnt", datafile({{"main", "FONT", font}, {"alt", "FONT", c.object}}));
            EXPECT_LOAD_FAILS(load_font_file("damage.fnt", 2), "damage.fnt");
        }
    }
}

// Objects of other types than the game's files hold: the library would read a "BMP " object by
// the sizes it states, and an object typed as the end marker (found by fuzzing) makes it call
// a reader that does not exist.
TEST_F(LoadersDamage, OnlyFontAndDataObjectsAreRead) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const Bytes lying_bitmap = {0, 16, 0x7F, 0xFF, 0x7F, 0xFF, 1, 2, 3}; // 16 bits, 32767 x 32767
    const Bytes cases[] = {
        datafile({{"main", "\xff\xff\xff\xff", font_object()}, {"alt", "FONT", font_object()}}),
        datafile({{"main", "FONT", font_object()}, {"alt", "BMP ", lying_bitmap}}),
        datafile({{"main", "FONT", font_object()}, {"alt", "FILE", Bytes{0, 0, 0, 0}}}),
    };
    for (const Bytes &bytes : cases) {
        write_file("damage.fnt", bytes);
        EXPECT_LOAD_FAILS(load_font_file("damage.fnt", 2), "damage.fnt");
    }
    EXPECT_FALSE(finds(datafile({{"red.tga", "\xff\xff\xff\xff", tga(8, 8, 255)}}), "red.tga"));
    EXPECT_FALSE(finds(datafile({{"red.tga", "BMP ", lying_bitmap}}), "red.tga"));
}

// A font whose ranges are not all mono or all colour: the library draws them all by the kind of
// the last one. Colour ranges of different depths are each drawn by their own. A 32-bit glyph
// takes three bytes a pixel: one of four (found by a font that crashed) puts the library's
// reading out of step with the glyphs.
TEST_F(LoadersDamage, AFontOfMonoAndColourRangesEndsTheProgram) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const Bytes refused[] = {font_of_ranges({1, 8}), font_of_ranges({8, 1}),
                             font_of_ranges({32, 255, 16}), font_of_ranges({32}, 4)};
    for (const Bytes &font : refused) {
        write_file("damage.fnt", datafile({{"main", "FONT", font}}));
        EXPECT_LOAD_FAILS(load_font_file("damage.fnt", 1), "damage.fnt");
    }
    BITMAP *frame = create_bitmap(64, 64);
    ASSERT_NE(frame, nullptr);
    const std::vector<unsigned char> taken[] = {{1, 255}, {32}, {8, 32, 16, 24, 15}};
    for (const auto &formats : taken) {
        write_file("damage.fnt", datafile({{"main", "FONT", font_of_ranges(formats)}}));
        DatafileHandle file(load_font_file("damage.fnt", 1));
        ASSERT_NE(file, nullptr);
        FONT *font = static_cast<FONT *>(file.get()[0].dat);
        EXPECT_EQ(text_height(font), 8);
        const char text[] = {' ', '!', '"', '#', '$', '%', '&', '\'', 0};
        textout_ex(frame, font, text, 0, 0, -1, -1);
    }
    destroy_bitmap(frame);
}

// Damaged object headers of a whole-sized datafile, each field at an extreme value or off by a
// few: in a font file and in gfx.dat alike, the file is refused before the library reads it.
TEST_F(LoadersDamage, DatafileObjectHeadersThatLieAreRefused) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const Bytes font = font_object();
    const Bytes picture = tga(8, 8, 255);
    struct Field {
        const char *what;
        size_t LastObject::*at; // null: the file's own header
        size_t offset;          // the file header's byte, when `at` is null
        Bytes value;
    };
    const Field fields[] = {
        {"a packed datafile", nullptr, 0, {'s', 'l', 'h', '!'}},
        {"no datafile kind", nullptr, 4, {0, 0, 0, 0}},
        {"no objects", nullptr, 8, be(0)},
        {"one object fewer", nullptr, 8, be(1)},
        {"one object more", nullptr, 8, be(3)},
        {"0x7FFFFFFF objects", nullptr, 8, be(0x7FFFFFFF)},
        {"0xFFFFFFFF objects", nullptr, 8, be(0xFFFFFFFF)},
        {"a property of the list's end type", &LastObject::property_type_at, 0, be(0xFFFFFFFF)},
        {"a property of 0 bytes", &LastObject::property_length_at, 0, be(0)},
        {"a property 1 byte long", &LastObject::property_length_at, 0, be(1)},
        {"a property 8 bytes long", &LastObject::property_length_at, 0, be(8)},
        {"a property of 0x7FFFFFFF bytes", &LastObject::property_length_at, 0, be(0x7FFFFFFF)},
        {"a property of 0x80000000 bytes", &LastObject::property_length_at, 0, be(0x80000000)},
        {"a property of 0xFFFFFFFF bytes", &LastObject::property_length_at, 0, be(0xFFFFFFFF)},
        {"an object of no type", &LastObject::type_at, 0, be(0)},
        {"an object typed as a property", &LastObject::type_at, 0, {'p', 'r', 'o', 'p'}},
        {"an object of 0 bytes", &LastObject::length_at, 0, be(0)},
        {"an object of 0x8000 bytes", &LastObject::length_at, 0, be(0x8000)},
        {"an object of 0x7FFFFFFF bytes", &LastObject::length_at, 0, be(0x7FFFFFFF)},
        {"an object of 0xFFFFFFFF bytes", &LastObject::length_at, 0, be(0xFFFFFFFF)},
        {"an unpacked length of 0", &LastObject::unpacked_at, 0, be(0)},
        {"an unpacked length of 0xFFFF", &LastObject::unpacked_at, 0, be(0xFFFF)},
        {"a packed object (negative length)", &LastObject::unpacked_at, 0, be(0x80000000)},
        {"an unpacked length of 0xFFFFFFFF", &LastObject::unpacked_at, 0, be(0xFFFFFFFF)},
    };
    const Bytes fonts = datafile({{"main", "FONT", font}, {"alt", "FONT", font}});
    const Bytes pictures_of_two =
        datafile({{"red.tga", "DATA", picture}, {"dot.tga", "DATA", picture}});
    const LastObject font_fields = last_object(fonts, 3, font.size());
    const LastObject picture_fields = last_object(pictures_of_two, 7, picture.size());
    const auto field_bytes = [](const Bytes &file, size_t at) {
        return Bytes(file.begin() + static_cast<long>(at),
                     file.begin() + static_cast<long>(at) + 4);
    };
    ASSERT_EQ(field_bytes(fonts, font_fields.type_at), (Bytes{'F', 'O', 'N', 'T'}));
    ASSERT_EQ(field_bytes(pictures_of_two, picture_fields.unpacked_at),
              be(static_cast<uint32_t>(picture.size())));
    write_file("damage.fnt", fonts);
    {
        DatafileHandle whole(load_font_file("damage.fnt", 2));
        ASSERT_NE(whole, nullptr);
    }
    ASSERT_TRUE(finds(pictures_of_two, "dot.tga"));
    // Both lengths of the last object changed alike, by a few bytes.
    std::vector<Field> all(std::begin(fields), std::end(fields));
    for (const int change : {-3, -1, 1, 4}) {
        const auto length = [change](size_t size) {
            return be(static_cast<uint32_t>(size + change));
        };
        Bytes font_lengths = length(font.size());
        const Bytes more = length(font.size());
        font_lengths.insert(font_lengths.end(), more.begin(), more.end());
        all.push_back({"both lengths off by a few", &LastObject::length_at, 0, font_lengths});
    }
    for (const Field &field : all) {
        SCOPED_TRACE(field.what + (" " + testing::PrintToString(field.value)));
        const Bytes damaged_fonts =
            with(fonts, field.at ? font_fields.*field.at : field.offset, field.value);
        write_file("damage.fnt", damaged_fonts);
        EXPECT_LOAD_FAILS(load_font_file("damage.fnt", 2), "damage.fnt");
        const Bytes damaged_pictures =
            with(pictures_of_two, field.at ? picture_fields.*field.at : field.offset, field.value);
        EXPECT_FALSE(finds(damaged_pictures, "red.tga"));
        EXPECT_FALSE(finds(damaged_pictures, "dot.tga"));
    }
}

// A picture's TGA header with a field at an extreme value or off by a few, in a whole datafile:
// refused unless the picture is still whole and drawn as it was meant to be.
TEST_F(LoadersDamage, TgaHeadersAreCheckedAgainstThePictureSize) {
    const Bytes picture = tga(8, 8, 255);
    Bytes footer = picture;
    footer.insert(footer.end(), 26, 0); // a TGA 2.0 footer's length
    const struct {
        const char *what;
        Bytes picture;
        bool loads;
    } cases[] = {
        {"as it is", picture, true},
        {"bytes after the pixels", footer, true},
        {"an x origin of 0xFFFF", with(picture, 8, le16(0xFFFF)), true},
        {"a y origin of 0x8000", with(picture, 10, le16(0x8000)), true},
        {"rows from the top", with(picture, 17, {0x20}), true},
        {"rows right to left", with(picture, 17, {0x10}), false},
        {"interleaved rows", with(picture, 17, {0xC0}), false},
        {"a descriptor of 0xFF", with(picture, 17, {0xFF}), false},
        {"an id of 255 bytes", with(picture, 0, {0xFF}), false},
        {"an id of 1 byte", with(picture, 0, {1}), false},
        {"a colour map", with(picture, 1, {1}), false},
        {"a colour map type of 0xFF", with(picture, 1, {0xFF}), false},
        {"0xFFFF colour map entries", with(picture, 5, le16(0xFFFF)), false},
        {"no picture", with(picture, 2, {0}), false},
        {"colour mapped", with(picture, 2, {1}), false},
        {"grey", with(picture, 2, {3}), false},
        {"run-length coded", with(picture, 2, {10}), false},
        {"an image type of 0xFF", with(picture, 2, {0xFF}), false},
        {"a width of 0", with(picture, 12, le16(0)), false},
        {"a width of 1", with(picture, 12, le16(1)), true},
        {"a width of 9", with(picture, 12, le16(9)), false},
        {"a width of 0x7FFF", with(picture, 12, le16(0x7FFF)), false},
        {"a width of 0x8000", with(picture, 12, le16(0x8000)), false},
        {"a width of 0xFFFF", with(picture, 12, le16(0xFFFF)), false},
        {"a height of 0", with(picture, 14, le16(0)), false},
        {"a height of 9", with(picture, 14, le16(9)), false},
        {"a height of 0xFFFF", with(picture, 14, le16(0xFFFF)), false},
        {"0xFFFF x 0xFFFF", with(picture, 12, {0xFF, 0xFF, 0xFF, 0xFF}), false},
        {"0 bits per pixel", with(picture, 16, {0}), false},
        {"1 bit per pixel", with(picture, 16, {1}), false},
        {"8 bits per pixel", with(picture, 16, {8}), false},
        {"32 bits per pixel", with(picture, 16, {32}), false},
        {"0xFF bits per pixel", with(picture, 16, {0xFF}), false},
        {"16 bits per pixel", with(picture, 16, {16}), true},
        {"the last pixel missing", first(picture, picture.size() - 3), false},
        {"only the header", first(picture, 18), false},
        {"half a header", first(picture, 9), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("gfx.dat", datafile({{"pic.tga", "DATA", c.picture}}));
        BitmapHandle loaded(find_gfx("pic.tga"));
        std::remove("gfx.dat");
        EXPECT_EQ(loaded != nullptr, c.loads);
        if (loaded) {
            EXPECT_LE(loaded->w, 8);
            EXPECT_LE(loaded->h, 8);
        }
    }
}

// The palette picture is read at start-up by its own rule: a damaged one is no error, the
// palette stays as it is. The check before the library's reader must leave it nothing it can
// overrun, or keep it reading for seconds. Where the pixels start matters only past the end: the
// library reads at most 256 colours, and reads past the end as zeros.
TEST_F(LoadersDamage, TheLibraryReadsADamagedPalettePictureWithoutHarm) {
    BITMAP *small = create_bitmap_ex(8, 16, 16);
    ASSERT_NE(small, nullptr);
    clear_to_color(small, 3);
    PALETTE palette;
    for (int i = 0; i < PAL_SIZE; ++i)
        palette[i] = RGB{static_cast<unsigned char>(i / 4), 0, 0, 0};
    ASSERT_EQ(save_bitmap("damage.bmp", small, palette), 0);
    destroy_bitmap(small);
    std::ifstream in("damage.bmp", std::ios::binary);
    const Bytes whole((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(whole.size(), 54u);
    const struct {
        const char *what;
        Bytes bytes;
        bool loads; // the library fills in the pixels missing from a cut file
    } damages[] = {
        {"empty", {}, false},
        {"half", first(whole, whole.size() / 2), false}, // its pixels would start past the end
        {"the last pixel missing", first(whole, whole.size() - 1), true},
        {"noise", noise(whole.size(), 4), false},
        {"as it is", whole, true},
        {"only the header and colours", first(whole, 54 + 1024), true},
        {"the header cut", first(whole, 53), false},
        {"no BM", with(whole, 0, {'M', 'B'}), false},
        {"a file size of 0", with(whole, 2, le32(0)), true},
        {"a file size of 0xFFFFFFFF", with(whole, 2, le32(0xFFFFFFFF)), true},
        {"pixels at 0", with(whole, 10, le32(0)), true},
        {"pixels at 1", with(whole, 10, le32(1)), true},
        {"pixels inside the header", with(whole, 10, le32(53)), true},
        {"no colours", with(whole, 10, le32(54)), true},
        {"256 colours", with(whole, 10, le32(54 + 1024)), true},
        {"257 colours", with(whole, 10, le32(54 + 1028)), true},
        {"pixels at the end", with(whole, 10, le32(static_cast<uint32_t>(whole.size()))), true},
        {"pixels a byte past the end",
         with(whole, 10, le32(static_cast<uint32_t>(whole.size() + 1))), false},
        {"pixels at 0x7FFF", with(whole, 10, le32(0x7FFF)), false},
        {"pixels at 0xFFFF", with(whole, 10, le32(0xFFFF)), false},
        {"pixels at 0x7FFFFFFF", with(whole, 10, le32(0x7FFFFFFF)), false},
        {"pixels at 0xFFFFFFFF", with(whole, 10, le32(0xFFFFFFFF)), false},
        {"an OS/2 header", with(whole, 14, le32(12)), false},
        {"an info header of 0 bytes", with(whole, 14, le32(0)), false},
        {"an info header of 0xFFFFFFFF bytes", with(whole, 14, le32(0xFFFFFFFF)), false},
        {"a width of 0", with(whole, 18, le32(0)), false},
        {"a width of 1", with(whole, 18, le32(1)), true},
        {"a width of 0x7FFF", with(whole, 18, le32(0x7FFF)), false},
        {"a width of 0x7FFFFFFF", with(whole, 18, le32(0x7FFFFFFF)), false},
        {"a width of 0x80000000", with(whole, 18, le32(0x80000000)), false},
        {"a width of 0xFFFFFFFF", with(whole, 18, le32(0xFFFFFFFF)), false},
        {"a height of 0", with(whole, 22, le32(0)), false},
        {"a height of 0xFFFF", with(whole, 22, le32(0xFFFF)), false},
        {"a height of 0xFFFFFFFF (top down)", with(whole, 22, le32(0xFFFFFFFF)), false},
        {"0xFFFF planes", with(whole, 26, le16(0xFFFF)), true},
        {"0 bits per pixel", with(whole, 28, le16(0)), false},
        {"1 bit per pixel", with(whole, 28, le16(1)), false},
        {"24 bits per pixel", with(whole, 28, le16(24)), false},
        {"0xFFFF bits per pixel", with(whole, 28, le16(0xFFFF)), false},
        {"run-length coded", with(whole, 30, le32(1)), false},
        {"compression 0xFFFFFFFF", with(whole, 30, le32(0xFFFFFFFF)), false},
        {"a pixel size of 0x7FFFFFFF", with(whole, 34, le32(0x7FFFFFFF)), true},
        {"0xFFFFFFFF colours used", with(whole, 46, le32(0xFFFFFFFF)), true},
        {"0x8000 important colours", with(whole, 50, le32(0x8000)), true},
    };
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.what);
        write_file("damage.bmp", damage.bytes);
        PALETTE read;
        BitmapHandle picture(find_palette_picture("damage.bmp", read));
        EXPECT_EQ(picture != nullptr, damage.loads);
        if (picture) {
            EXPECT_LE(picture->w, 16);
        }
    }
}
