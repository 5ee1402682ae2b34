#pragma once

// The desktop icon: the game's saucer over a patch of the intro's night sky.

#include "image.h"

#include <array>
#include <string>

// The sizes desktops ask for in the hicolor theme, in pixels; each is drawn on its own.
constexpr std::array<int, 5> icon_sizes = {32, 48, 64, 128, 256};

// A rounded square of sky, `size` pixels wide, with the saucer and the beam that hits it;
// transparent around the corners. The shapes are drawn at the size itself, the sky is the same
// patch of the intro's starfield at every size, averaged down or spread up to it.
Image make_icon(int size);

// The size of the icon that the game gives its own window: one picture, which the desktop
// scales to its taskbar's and switcher's sizes.
constexpr int window_icon_size = 64;

// A C++ header that holds make_icon(size) as the game's window takes it: window_icon_size, and
// window_icon_pixels row by row from the top, each pixel 0xAARRGGBB.
std::string window_icon_header(int size);

// The sizes a web page's manifest names for a phone's home screen and splash.
constexpr std::array<int, 2> web_icon_sizes = {192, 512};

// The same saucer and beam smaller, on sky to every edge: the launcher cuts it to its own shape
// (circle, rounded square) and the picture stays whole.
Image make_maskable_icon(int size);
