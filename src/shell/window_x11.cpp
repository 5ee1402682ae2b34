#include "shell/window_x11.h"

#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

bool mark_fullscreen_before_mapping(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display *display = info.info.x11.display;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&fullscreen), 1);
    return true;
}

namespace {
Display *connection = nullptr; // the game's own, to the window's display
XImage *image = nullptr;
XShmSegmentInfo segment{};
GC context = nullptr;
Window target = 0;
SDL_Surface *surface = nullptr;
int completion_event = 0;
bool put_pending = false; // a put whose completion has not come yet

// Set while the server attaches the segment: a server that offers shared memory may still
// refuse this one (a display reached over the network), and Xlib's own handler would end the
// program for it.
bool attach_refused = false;
bool segment_attached = false;
int note_attach_error(Display *, XErrorEvent *) {
    attach_refused = true;
    return 0;
}

void release_picture() {
    if (surface)
        SDL_FreeSurface(surface);
    surface = nullptr;
    if (segment_attached)
        XShmDetach(connection, &segment);
    segment_attached = false;
    if (image) {
        image->data = nullptr; // the segment's, released below
        XDestroyImage(image);
        image = nullptr;
    }
    if (segment.shmaddr)
        shmdt(segment.shmaddr);
    segment = XShmSegmentInfo{};
    if (context)
        XFreeGC(connection, context);
    context = nullptr;
    put_pending = false;
}
} // namespace

SDL_Surface *open_shared_canvas(SDL_Window *window, int width, int height) {
    close_shared_canvas();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    connection = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (!connection)
        return nullptr;
    XWindowAttributes attributes;
    target = info.info.x11.window;
    if (!XShmQueryExtension(connection) || !XGetWindowAttributes(connection, target, &attributes)) {
        close_shared_canvas();
        return nullptr;
    }
    image = XShmCreateImage(connection, attributes.visual, attributes.depth, ZPixmap, nullptr,
                            &segment, width, height);
    if (!image || image->bits_per_pixel != 32) {
        close_shared_canvas();
        return nullptr;
    }
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        close_shared_canvas();
        return nullptr;
    }
    void *pixels = shmat(segment.shmid, nullptr, 0);
    if (pixels == reinterpret_cast<void *>(-1)) {
        shmctl(segment.shmid, IPC_RMID, nullptr);
        close_shared_canvas();
        return nullptr;
    }
    segment.shmaddr = image->data = static_cast<char *>(pixels);
    segment.readOnly = False;
    attach_refused = false;
    XSync(connection, False);
    XErrorHandler previous_handler = XSetErrorHandler(note_attach_error);
    const bool attached = XShmAttach(connection, &segment);
    XSync(connection, False);
    XSetErrorHandler(previous_handler);
    // Marked for removal once the server has it: it goes when both sides have let it go, even
    // if the game ends without closing it.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached || attach_refused) {
        close_shared_canvas();
        return nullptr;
    }
    segment_attached = true;
    context = XCreateGC(connection, target, 0, nullptr);
    completion_event = XShmGetEventBase(connection) + ShmCompletion;
    const Uint32 format =
        SDL_MasksToPixelFormatEnum(32, image->red_mask, image->green_mask, image->blue_mask, 0);
    surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, image->bytes_per_line,
                                                 format);
    if (!surface)
        close_shared_canvas();
    return surface;
}

void wait_for_shared_canvas() {
    while (put_pending) {
        XEvent event;
        // Almost always there already: the server takes a picture well within a frame.
        XNextEvent(connection, &event);
        if (event.type == completion_event)
            put_pending = false;
    }
}

void send_shared_canvas(const SDL_Rect *rects, int count) {
    for (int i = 0; i < count; ++i) {
        const SDL_Rect &r = rects[i];
        // Only the last put asks for its completion: the server takes them in order.
        XShmPutImage(connection, target, context, image, r.x, r.y, r.x, r.y, r.w, r.h,
                     i == count - 1 ? True : False);
    }
    if (count > 0)
        put_pending = true;
    XFlush(connection);
}

void close_shared_canvas() {
    if (!connection)
        return;
    wait_for_shared_canvas();
    release_picture();
    XCloseDisplay(connection);
    connection = nullptr;
    target = 0;
}
