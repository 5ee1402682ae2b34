/* Preloaded into the game by bench/session_figures.py: notes the moment the first picture that
 * is not all black is sent to the X server, so that start-up can be timed to its first frame
 * from outside. Writes CLOCK_MONOTONIC nanoseconds to the file named by ZODI_FIRST_FRAME_FILE.
 * Every call goes on to the real function. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int seen;

static int region_lit(const XImage *image, int x, int y, unsigned width, unsigned height) {
    const int bytes_per_pixel = image->bits_per_pixel / 8;
    for (unsigned row = 0; row < height; ++row) {
        const char *from = image->data + (long)(y + row) * image->bytes_per_line +
                           (long)x * bytes_per_pixel;
        for (unsigned i = 0; i < width * (unsigned)bytes_per_pixel; ++i) {
            if (from[i] != 0)
                return 1;
        }
    }
    return 0;
}

static void note(const XImage *image, int x, int y, unsigned width, unsigned height) {
    if (seen || !region_lit(image, x, y, width, height))
        return;
    seen = 1;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char *name = getenv("ZODI_FIRST_FRAME_FILE");
    FILE *file = name ? fopen(name, "w") : NULL;
    if (file) {
        fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        fclose(file);
    }
}

Bool XShmPutImage(Display *display, Drawable drawable, GC gc, XImage *image, int src_x, int src_y,
                  int dst_x, int dst_y, unsigned int width, unsigned int height, Bool send_event) {
    static Bool (*real)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                        unsigned int, Bool);
    if (!real)
        *(void **)&real = dlsym(RTLD_NEXT, "XShmPutImage");
    note(image, src_x, src_y, width, height);
    return real(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height,
                send_event);
}

int XPutImage(Display *display, Drawable drawable, GC gc, XImage *image, int src_x, int src_y,
              int dst_x, int dst_y, unsigned int width, unsigned int height) {
    static int (*real)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                       unsigned int);
    if (!real)
        *(void **)&real = dlsym(RTLD_NEXT, "XPutImage");
    note(image, src_x, src_y, width, height);
    return real(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height);
}
