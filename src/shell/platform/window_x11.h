#pragma once

// What the window needs from X itself, where SDL's own way is slower. Within the window code.

// SDL_SysWMmsg is only named here (SDL's events declare it): SDL_syswm.h brings the windowing
// system's own headers, and on Windows <windows.h>, whose BITMAP clashes with the game
// library's in the window code.
#include <SDL.h>

// Marks a window that is not yet shown as full screen for the window manager, which makes it so
// when the window is mapped. SDL's full-screen request waits up to 100 ms for the window to
// change, and a window made at the desktop's size never does. False when the window is not on
// X (the caller then asks SDL).
bool mark_fullscreen_before_mapping(SDL_Window *window);

// Maps a window that is not yet shown and waits until it is: SDL's own show waits for ever
// when the window manager drops the request. False when the window is not on X, or not mapped
// after some seconds of asking.
bool map_window(SDL_Window *window);

// Has the windowing system's own events passed on as SDL_SYSWMEVENT, so that a full-screen
// window can follow a change of the screen's size with follow_screen_size. False when the window
// is not on X.
bool watch_screen_size(SDL_Window *window);
// Where no window manager fits full-screen windows to the screen, fits the window to the
// screen's new size, taken from such an event (other events are left alone). SDL then reports
// the window's new size as for any resize.
void follow_screen_size(SDL_Window *window, const SDL_SysWMmsg &message);

// Whether SDL's connection to the window's X server may hold events: some already read but not
// taken, or some waiting on the connection. True where the window is not on X.
bool x_events_pending(SDL_Window *window);

// The window's picture in memory shared with the X server, put to the window on a connection of
// the game's own: SDL's window surface waits for the server to finish every present, and that
// wait is a wake-up of its own in every frame. There are two pictures, drawn into and put in
// turns, so that the next frame can be drawn into one while the server may still be taking the
// other. Each put sends only rectangles just drawn into its picture, so what the other picture
// holds never matters. Null when the window is not on X or the server does not share memory
// (SDL's surface is used then). The first picture is the one to draw into next.
SDL_Surface *open_shared_canvas(SDL_Window *window, int width, int height);
// The picture to draw the next frame into: the one not put last, once the server has taken
// what was last put from it (almost always long since).
SDL_Surface *next_shared_canvas();
// Puts these rectangles of the picture that next_shared_canvas gave on the window.
void send_shared_canvas(const SDL_Rect *rects, int count);
// Releases the pictures and the connection; with the window, or to open one of another size.
void close_shared_canvas();
