#pragma once

// What starting SDL's video and showing and taking down its message boxes need from the
// desktop's system: X and Wayland on Linux (window_linux.cpp), Windows (window_windows.cpp), the
// browser's page (window_web.cpp). Within the window code.

// Whether there is a display to try at all. By the window, before it starts SDL's video.
bool display_expected();

// Starts SDL's video; false when it cannot. By the window, once.
bool start_desktop_video();

// Shows the message in a box of the desktop and returns when the player has closed it. By
// show_message.
void show_message_box(const char *title, const char *text);

// Closes the message box that SDL shows for the game, if one is up, as if the player had
// closed it. Safe from any thread. By take_down_message, until the box is down.
void close_message_box_now();
