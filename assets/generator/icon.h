#pragma once

// The desktop icon: the game's saucer over a patch of the intro's night sky.

#include "image.h"

constexpr int icon_size = 128;

// A rounded square of sky, icon_size pixels wide, with the saucer and the beam that hits it;
// transparent around the corners.
Image make_icon();
