#pragma once

// Starting SDL's video on the desktop: per platform (desktop_video_linux.cpp for X and Wayland,
// desktop_video_sdl.cpp where SDL's own start serves). Within the window code.

// Whether there is a display to try at all. By the window, before it starts SDL's video.
bool display_expected();

// Starts SDL's video; false when it cannot. By the window, once.
bool start_desktop_video();
