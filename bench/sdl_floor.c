/* The floor of the start-up figure: the least that a program on the game's platform does to put
 * one 640x480 frame on screen. It starts SDL's video as the game does (the same hint, without
 * the compose table or the session bus), opens a 640x480 window, fills its surface with one
 * colour and shows it, then waits to be stopped. The benchmark starts it like the games, with
 * the first-frame probe preloaded. */
#include <SDL.h>

#include <stdlib.h>

int main(void) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window *window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          640, 480, 0);
    SDL_Surface *surface = window ? SDL_GetWindowSurface(window) : NULL;
    if (!surface)
        return 1;
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 40, 80, 160));
    SDL_UpdateWindowSurface(window);
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) && event.type == SDL_QUIT)
            return 0;
    }
}
