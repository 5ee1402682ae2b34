#pragma once

// The desktop's message boxes: per platform (message_box_linux.cpp, message_box_windows.cpp,
// message_box_web.cpp). Within the window code.

// Shows the message in a box of the desktop and returns when the player has closed it. By
// show_message.
void show_message_box(const char *title, const char *text);

// Closes the message box that SDL shows for the game, if one is up, as if the player had
// closed it. Safe from any thread. By take_down_message, until the box is down.
void close_message_box_now();
