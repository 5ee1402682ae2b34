#include "shell/platform/window_x11.h"

#include "shell/platform/pages.h"

#include <SDL_syswm.h>

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {
// The window's X display and X window; a null display where the window is not on X.
Display *x_display_of(SDL_Window *window, Window *x_window = nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    if (x_window)
        *x_window = info.info.x11.window;
    return info.info.x11.display;
}
} // namespace

bool mark_fullscreen_before_mapping(SDL_Window *window) {
    Window x_window = 0;
    Display *display = x_display_of(window, &x_window);
    if (!display)
        return false;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, x_window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&fullscreen), 1);
    return true;
}

bool map_window(SDL_Window *window) {
    Window x_window = 0;
    Display *display = x_display_of(window, &x_window);
    if (!display)
        return false;
    // A window manager that has taken the screen but is still starting may drop a map request:
    // the request goes again until the window is mapped.
    constexpr int requests = 40;
    constexpr auto between_requests = std::chrono::milliseconds(250);
    constexpr auto between_looks = std::chrono::milliseconds(2);
    for (int request = 0; request < requests; ++request) {
        XMapRaised(display, x_window);
        XFlush(display);
        const auto next_request = std::chrono::steady_clock::now() + between_requests;
        do {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, x_window, &attributes) &&
                attributes.map_state != IsUnmapped)
                return true;
            std::this_thread::sleep_for(between_looks);
        } while (std::chrono::steady_clock::now() < next_request);
    }
    return false;
}

bool watch_screen_size(SDL_Window *window) {
    Display *display = x_display_of(window);
    if (!display)
        return false;
    // SDL's own interest in the root window is kept.
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes))
        return false;
    XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void follow_screen_size(SDL_Window *window, const SDL_SysWMmsg &message) {
    Window x_window = 0;
    Display *display = x_display_of(window, &x_window);
    if (!display || message.subsystem != SDL_SYSWM_X11)
        return;
    const XEvent &event = message.msg.x11.event;
    const Window root = DefaultRootWindow(display);
    if (event.type != ConfigureNotify || event.xconfigure.window != root)
        return;
    // A window manager names itself on the root window; it fits the window itself.
    const Atom manager_check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    unsigned char *value = nullptr;
    const bool managed =
        XGetWindowProperty(display, root, manager_check, 0, 1, False, XA_WINDOW, &type, &format,
                           &items, &bytes_after, &value) == Success &&
        items == 1;
    if (value)
        XFree(value);
    if (!managed)
        XMoveResizeWindow(display, x_window, 0, 0, event.xconfigure.width, event.xconfigure.height);
}

bool x_events_pending(SDL_Window *window) {
    Display *display = x_display_of(window);
    if (!display)
        return true;
    if (XEventsQueued(display, QueuedAlready) > 0)
        return true;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    return poll(&connection, 1, 0) != 0;
}

namespace {
// One of the two pictures: an image in a segment shared with the server, and the same pixels as
// an SDL surface.
struct SharedPicture {
    XImage *image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
    SDL_Surface *surface = nullptr;
};

Display *connection = nullptr; // the game's own, to the window's display
// The second picture is made when the second frame needs it, not before the first frame; if
// the server will not share it, the first picture serves every frame.
SharedPicture pictures[2];
bool second_refused = false;
XWindowAttributes window_attributes;
int picture_width = 0;
int picture_height = 0;
int drawing = 0;          // the picture that next_shared_canvas gave last, or gives next
bool drawing_put = false; // and it has been put since
GC context = nullptr;
Window target = 0;
int completion_event = 0;
// Puts whose completion has not come yet. The server takes puts in order, so all but the last
// having come means the picture put before last is free again.
int puts_pending = 0;

// Set while the server attaches a segment: a server that offers shared memory may still refuse
// it (a display reached over the network), and Xlib's own handler would end the program for it.
bool attach_refused = false;
int note_attach_error(Display *, XErrorEvent *) {
    attach_refused = true;
    return 0;
}

void release_picture(SharedPicture &picture) {
    if (picture.surface)
        SDL_FreeSurface(picture.surface);
    if (picture.attached)
        XShmDetach(connection, &picture.segment);
    if (picture.image) {
        picture.image->data = nullptr; // the segment's, released below
        XDestroyImage(picture.image);
    }
    if (picture.segment.shmaddr)
        shmdt(picture.segment.shmaddr);
    picture = SharedPicture{};
}

// A picture of the window's size and visual in a segment the server has attached; false when
// the server will not share it.
bool make_picture(SharedPicture &picture, const XWindowAttributes &attributes, int width,
                  int height) {
    XImage *image = XShmCreateImage(connection, attributes.visual, attributes.depth, ZPixmap,
                                    nullptr, &picture.segment, width, height);
    picture.image = image;
    if (!image || image->bits_per_pixel != 32)
        return false;
    XShmSegmentInfo &segment = picture.segment;
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (segment.shmid < 0)
        return false;
    void *pixels = shmat(segment.shmid, nullptr, 0);
    if (pixels == reinterpret_cast<void *>(-1)) {
        shmctl(segment.shmid, IPC_RMID, nullptr);
        return false;
    }
    segment.shmaddr = image->data = static_cast<char *>(pixels);
    populate_pages(pixels, static_cast<size_t>(image->bytes_per_line) * height);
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
    if (!attached || attach_refused)
        return false;
    picture.attached = true;
    const Uint32 format =
        SDL_MasksToPixelFormatEnum(32, image->red_mask, image->green_mask, image->blue_mask, 0);
    picture.surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32,
                                                         image->bytes_per_line, format);
    return picture.surface != nullptr;
}

// Reads completions until at most `pending` puts are left without one.
void wait_for_puts(int pending) {
    while (puts_pending > pending) {
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == completion_event)
            --puts_pending;
    }
}
} // namespace

SDL_Surface *open_shared_canvas(SDL_Window *window, int width, int height) {
    close_shared_canvas();
    Window x_window = 0;
    Display *window_display = x_display_of(window, &x_window);
    if (!window_display)
        return nullptr;
    connection = XOpenDisplay(XDisplayString(window_display));
    if (!connection)
        return nullptr;
    target = x_window;
    picture_width = width;
    picture_height = height;
    second_refused = false;
    if (!XShmQueryExtension(connection) ||
        !XGetWindowAttributes(connection, target, &window_attributes) ||
        !make_picture(pictures[0], window_attributes, width, height)) {
        close_shared_canvas();
        return nullptr;
    }
    context = XCreateGC(connection, target, 0, nullptr);
    completion_event = XShmGetEventBase(connection) + ShmCompletion;
    drawing = 0;
    drawing_put = false;
    return pictures[drawing].surface;
}

SDL_Surface *next_shared_canvas() {
    // The last put came from the picture given last; the other one is drawn into next, once
    // the put before last, which came from it, is done.
    if (drawing_put && !pictures[1].surface && !second_refused) {
        second_refused =
            !make_picture(pictures[1], window_attributes, picture_width, picture_height);
        if (second_refused)
            release_picture(pictures[1]);
    }
    if (drawing_put && !second_refused)
        drawing = 1 - drawing;
    drawing_put = false;
    // With one picture, every put from it must be done before it is drawn into again.
    wait_for_puts(second_refused ? 0 : 1);
    return pictures[drawing].surface;
}

void send_shared_canvas(const SDL_Rect *rects, int count) {
    XImage *image = pictures[drawing].image;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect &r = rects[i];
        // Only the last put asks for its completion: the server takes them in order.
        XShmPutImage(connection, target, context, image, r.x, r.y, r.x, r.y, r.w, r.h,
                     i == count - 1 ? True : False);
    }
    if (count > 0) {
        ++puts_pending;
        drawing_put = true;
    }
    XFlush(connection);
}

void close_shared_canvas() {
    if (!connection)
        return;
    wait_for_puts(0);
    for (SharedPicture &picture : pictures)
        release_picture(picture);
    if (context)
        XFreeGC(connection, context);
    context = nullptr;
    XCloseDisplay(connection);
    connection = nullptr;
    target = 0;
}
