#pragma once

// The X side of a window, for the Linux files that talk to X themselves.

#include <SDL.h>

#include <X11/Xlib.h>

// The window's X display, and its X window into `x_window` when given; a null display where the
// window is not on X. By the window system's and the canvas's X parts.
Display *x_display_of(SDL_Window *window, Window *x_window = nullptr);

// Whether a window manager runs on the display's screen: one owns the screen's WM_S<number>
// selection (ICCCM). Without one nobody gives a window the keyboard. By the window system and
// the message box.
bool window_manager_runs(Display *display);

// Gives a mapped window the keyboard, to go back to the screen when the window is unmapped. An
// error (the window unmapped or gone meanwhile) is dropped. Only where no window manager runs,
// which otherwise decides. By the window system and the message box.
void give_keyboard(Display *display, Window window);
