#pragma once

// The desktop icon: the game's saucer over a patch of the intro's night sky.

#include "image.h"

#include <array>

// The sizes desktops ask for in the hicolor theme, in pixels; each is drawn on its own.
constexpr std::array<int, 5> icon_sizes = {32, 48, 64, 128, 256};

// A rounded square of sky, `size` pixels wide, with the saucer and the beam that hits it;
// transparent around the corners. The shapes are drawn at the size itself, the sky is the same
// patch of the intro's starfield at every size, averaged down or spread up to it.
Image make_icon(int size);
