#pragma once

// Text through FreeType: glyph coverage for the game's fonts and lettering in the pictures.

#include "image.h"

#include <memory>
#include <string>
#include <vector>

// Where the font files of the Debian font packages live.
constexpr const char *bebas_bold_path = "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf";
constexpr const char *bebas_regular_path =
    "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf";
constexpr const char *bebas_book_path = "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Book.otf";
constexpr const char *ocr_a_path = "/usr/share/fonts/truetype/ocr-a/OCRA.ttf";

// One rendered character: coverage 0..255, `left` and `top` relative to the pen on the baseline.
struct GlyphCoverage {
    int left = 0, top = 0, width = 0, rows = 0;
    int advance = 0; // whole pixels
    std::vector<uint8_t> coverage;
};

class Typeface {
  public:
    // Opens the font file at a size in pixels per em; exits on failure.
    Typeface(const char *path, int pixel_size);
    ~Typeface();
    Typeface(const Typeface &) = delete;
    Typeface &operator=(const Typeface &) = delete;

    // `mono` asks for the hinted black-and-white rendering (coverage 0 or 255).
    GlyphCoverage glyph(char c, bool mono) const;
    // Width in pixels of a line of text with `tracking` extra pixels between characters.
    int measure(const std::string &text, int tracking = 0) const;
    // A canvas just large enough for the text: white, alpha = coverage. `baseline` receives
    // the row of the baseline within it.
    Image render(const std::string &text, int tracking, int *baseline) const;

  private:
    struct Library;
    std::unique_ptr<Library> library_;
};
