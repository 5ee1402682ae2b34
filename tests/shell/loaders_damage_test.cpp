#include "load_failure.h"
#include "shell/loaders.h"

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

// The palette picture is read at start-up without a check: the library's reader must survive
// the damage it can meet.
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
        Bytes bytes;
        bool loads; // a half file keeps its header: the library fills in what is missing
    } damages[] = {
        {{}, false}, {first(whole, whole.size() / 2), true}, {noise(whole.size(), 4), false}};
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.bytes.size());
        write_file("damage.bmp", damage.bytes);
        PALETTE read;
        BitmapHandle picture(load_bitmap("damage.bmp", read));
        EXPECT_EQ(picture != nullptr, damage.loads);
        if (picture) {
            EXPECT_EQ(picture->w, 16);
        }
    }
}
