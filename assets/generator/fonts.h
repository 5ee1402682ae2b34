#pragma once

// The game's fonts and the palette through which its colour fonts are drawn.

#include <cstdint>
#include <vector>

// "zombie.fnt": entry 0 font_main (bright, the highlighted caption), entry 1 font_alt.
std::vector<uint8_t> make_zombie_fonts();
// "ocr.fnt": entry 0 font_hud, the status line's face.
std::vector<uint8_t> make_ocr_font();
// "pal.bmp": an 8-bit picture whose palette holds the colour fonts' shades.
std::vector<uint8_t> make_palette_bmp();
