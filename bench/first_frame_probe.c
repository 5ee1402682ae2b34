/* Preloaded into a game by bench/session_figures.py and bench/peer_figures.py; watches the
 * pictures the game sends to the X server (XShmPutImage, XPutImage) and, with CLOCK_MONOTONIC
 * nanoseconds, writes:
 * - to the file named by ZODI_FIRST_FRAME_FILE, the moment of the first full-size frame: one
 *   put of at least 640x480 pixels that is not all black. A window icon or a small rectangle
 *   is not the game's picture, however early it goes out;
 * - to the file named by ZODI_FRAMES_FILE, if set, one line per present. A present that sends
 *   several rectangles makes several puts in quick succession, so a put that follows the last
 *   one within PRESENT_GAP_NS belongs to the same present.
 * Every call goes on to the real function. Libraries that load libX11 and libXext at run time
 * and look the functions up with dlsym (SDL 1.2 does) are given these wrappers too. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { FULL_WIDTH = 640, FULL_HEIGHT = 480 };
static const long long PRESENT_GAP_NS = 1000000;

static int first_frame_seen;
static int frames_fd = -2; /* -2: not opened yet; -1: no file wanted */
static long long last_put_ns = -1;

static long long now_ns(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static int region_lit(const XImage *image, int x, int y, unsigned width, unsigned height) {
    const int bytes_per_pixel = image->bits_per_pixel / 8;
    for (unsigned row = 0; row < height; ++row) {
        const char *from =
            image->data + (long)(y + row) * image->bytes_per_line + (long)x * bytes_per_pixel;
        for (unsigned i = 0; i < width * (unsigned)bytes_per_pixel; ++i) {
            if (from[i] != 0)
                return 1;
        }
    }
    return 0;
}

static void write_line(int fd, long long ns) {
    char line[32];
    const int length = snprintf(line, sizeof line, "%lld\n", ns);
    if (write(fd, line, (size_t)length) != length) {
        /* Nothing to do: a lost line shows as a missing frame in the figures. */
    }
}

static void note_first_frame(const XImage *image, int x, int y, unsigned width, unsigned height,
                             long long ns) {
    if (first_frame_seen || width < FULL_WIDTH || height < FULL_HEIGHT || !image->data ||
        !region_lit(image, x, y, width, height))
        return;
    first_frame_seen = 1;
    const char *name = getenv("ZODI_FIRST_FRAME_FILE");
    if (!name)
        return;
    /* Written whole under another name, then renamed: a reader never sees half a line. */
    char partial[4096];
    snprintf(partial, sizeof partial, "%s.partial", name);
    const int fd = open(partial, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    write_line(fd, ns);
    close(fd);
    rename(partial, name);
}

static void note_present(long long ns) {
    if (frames_fd == -2) {
        const char *name = getenv("ZODI_FRAMES_FILE");
        frames_fd = name ? open(name, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
    }
    const int same_present = last_put_ns >= 0 && ns - last_put_ns < PRESENT_GAP_NS;
    last_put_ns = ns;
    if (frames_fd >= 0 && !same_present)
        write_line(frames_fd, ns);
}

static void note(const XImage *image, int x, int y, unsigned width, unsigned height) {
    const long long ns = now_ns();
    note_first_frame(image, x, y, width, height, ns);
    note_present(ns);
}

static Bool (*real_shm_put)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                            unsigned int, Bool);
static int (*real_put)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                       unsigned int);

static void *real_dlsym(void *handle, const char *name) {
    static void *(*real)(void *, const char *);
    if (!real) {
        *(void **)&real = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (!real)
            *(void **)&real = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
    }
    return real(handle, name);
}

Bool XShmPutImage(Display *display, Drawable drawable, GC gc, XImage *image, int src_x, int src_y,
                  int dst_x, int dst_y, unsigned int width, unsigned int height, Bool send_event) {
    if (!real_shm_put)
        *(void **)&real_shm_put = real_dlsym(RTLD_NEXT, "XShmPutImage");
    note(image, src_x, src_y, width, height);
    return real_shm_put(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height,
                        send_event);
}

int XPutImage(Display *display, Drawable drawable, GC gc, XImage *image, int src_x, int src_y,
              int dst_x, int dst_y, unsigned int width, unsigned int height) {
    if (!real_put)
        *(void **)&real_put = real_dlsym(RTLD_NEXT, "XPutImage");
    note(image, src_x, src_y, width, height);
    return real_put(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height);
}

void *dlsym(void *handle, const char *name) {
    if (handle != RTLD_NEXT && handle != RTLD_DEFAULT) {
        if (strcmp(name, "XShmPutImage") == 0) {
            void *found = real_dlsym(handle, name);
            if (!found)
                return NULL;
            *(void **)&real_shm_put = found;
            return (void *)XShmPutImage;
        }
        if (strcmp(name, "XPutImage") == 0) {
            void *found = real_dlsym(handle, name);
            if (!found)
                return NULL;
            *(void **)&real_put = found;
            return (void *)XPutImage;
        }
    }
    return real_dlsym(handle, name);
}
