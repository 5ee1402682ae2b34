// The window's picture in memory shared with the X server, put to the window on a connection of
// the game's own: SDL's window surface waits for the server to finish every present, and that
// wait is a wake-up of its own in every frame. There are two pictures, drawn into and put in
// turns, so that the next frame can be drawn into one while the server may still be taking the
// other. Each put sends only rectangles just drawn into its picture, so what the other picture
// holds never matters. Not to be had when the window is not on X or the server does not share
// memory.
#include "shell/platform/canvas.h"

#include "shell/platform/platform.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <optional>
#include <type_traits>

namespace {
// One of the two pictures: an image in a segment shared with the server, and the same pixels as
// an SDL surface.
struct SharedPicture {
    XImage *image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
    SDL_Surface *surface = nullptr;
};

// Everything this way holds between calls, from the connection opened to its close.
struct SharedPictures {
    Display *connection = nullptr; // the game's own, to the window's display
    Window target = 0;
    XWindowAttributes window_attributes{};
    int picture_width = 0;
    int picture_height = 0;
    // The second picture is made when the second frame needs it, not before the first frame; if
    // the server will not share it, the first picture serves every frame.
    SharedPicture pictures[2];
    bool second_refused = false;
    int drawing = 0;          // the picture that take gave last, or gives next
    bool drawing_put = false; // and it has been put since
    GC context = nullptr;
    int completion_event = 0;
    // Puts whose completion has not come yet. The server takes puts in order, so all but the
    // last having come means the picture put before last is free again.
    int puts_pending = 0;
};

// The open connection and its pictures; none while this way is closed or could not be had.
// In place and with nothing to undo at exit: the game may end without closing the canvas, and
// what the record points to then stays where the leak checker finds it, as it always has.
static_assert(std::is_trivially_destructible_v<SharedPictures>);
std::optional<SharedPictures> shared;

// Set while the server attaches a segment: a server that offers shared memory may still refuse
// it (a display reached over the network), and Xlib's own handler would end the program for it.
// Here and not in the record, for the handler is a C function that is given nothing of ours.
bool attach_refused = false;
int note_attach_error(Display *, XErrorEvent *) {
    attach_refused = true;
    return 0;
}

void release_picture(Display *connection, SharedPicture &picture) {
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

// SDL's name for the image's pixels. SDL names 10 bits a colour only with the two bits left
// over as alpha: the visual leaves them unused, and the canvas writes only the colours' fields.
// Unknown for a layout SDL has no name for, which this way then does not take.
Uint32 format_of(const XImage &image) {
    const Uint32 red = static_cast<Uint32>(image.red_mask);
    const Uint32 green = static_cast<Uint32>(image.green_mask);
    const Uint32 blue = static_cast<Uint32>(image.blue_mask);
    const Uint32 format = SDL_MasksToPixelFormatEnum(32, red, green, blue, 0);
    if (format != SDL_PIXELFORMAT_UNKNOWN)
        return format;
    return SDL_MasksToPixelFormatEnum(32, red, green, blue, ~(red | green | blue));
}

// A picture of the window's size and visual in a segment the server has attached; false when
// the server will not share it, leaving what was made so far for the caller to release.
bool attach_picture(Display *connection, SharedPicture &picture,
                    const XWindowAttributes &attributes, int width, int height) {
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
    prefault_pages(pixels, static_cast<size_t>(image->bytes_per_line) * height);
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
    const Uint32 format = format_of(*image);
    if (format == SDL_PIXELFORMAT_UNKNOWN)
        return false;
    picture.surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32,
                                                         image->bytes_per_line, format);
    return picture.surface != nullptr;
}

// The same, or false and nothing left made.
bool make_picture(Display *connection, SharedPicture &picture, const XWindowAttributes &attributes,
                  int width, int height) {
    if (attach_picture(connection, picture, attributes, width, height))
        return true;
    release_picture(connection, picture);
    return false;
}

// Reads completions until at most `pending` puts are left without one.
void wait_for_puts(SharedPictures &state, int pending) {
    while (state.puts_pending > pending) {
        XEvent event;
        XNextEvent(state.connection, &event);
        if (event.type == state.completion_event)
            --state.puts_pending;
    }
}

void close() {
    if (!shared)
        return;
    SharedPictures &state = *shared;
    wait_for_puts(state, 0);
    for (SharedPicture &picture : state.pictures)
        release_picture(state.connection, picture);
    if (state.context)
        XFreeGC(state.connection, state.context);
    XCloseDisplay(state.connection);
    shared.reset();
}

// The first picture is the one to draw into next.
bool open_pictures(SDL_Window *window, int width, int height) {
    close();
    Window x_window = 0;
    Display *window_display = x_display_of(window, &x_window);
    if (!window_display)
        return false;
    Display *connection = XOpenDisplay(XDisplayString(window_display));
    if (!connection)
        return false;
    SharedPictures &state = shared.emplace();
    state.connection = connection;
    state.target = x_window;
    state.picture_width = width;
    state.picture_height = height;
    if (!XShmQueryExtension(connection) ||
        !XGetWindowAttributes(connection, state.target, &state.window_attributes) ||
        !make_picture(connection, state.pictures[0], state.window_attributes, width, height)) {
        close();
        return false;
    }
    state.context = XCreateGC(connection, state.target, 0, nullptr);
    state.completion_event = XShmGetEventBase(connection) + ShmCompletion;
    return true;
}

bool open(SDL_Window *window) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return open_pictures(window, width, height);
}

// Pictures of a new size where the window's changed.
bool plan(SDL_Window *window, CanvasPlan *planned) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (!(shared && width == shared->picture_width && height == shared->picture_height) &&
        !open_pictures(window, width, height))
        return false;
    planned->format = shared->pictures[0].surface->format;
    planned->drawn = fit_picture(width, height);
    planned->shown = planned->drawn;
    return true;
}

// The picture not put last, once the server has taken what was last put from it.
SDL_Surface *take() {
    if (!shared)
        return nullptr;
    SharedPictures &state = *shared;
    // The second picture, made for the second frame: until then the first serves.
    if (state.drawing_put && !state.pictures[1].surface && !state.second_refused)
        state.second_refused =
            !make_picture(state.connection, state.pictures[1], state.window_attributes,
                          state.picture_width, state.picture_height);
    if (state.drawing_put && !state.second_refused)
        state.drawing = 1 - state.drawing;
    state.drawing_put = false;
    // With one picture, every put from it must be done before it is drawn into again.
    wait_for_puts(state, state.second_refused ? 0 : 1);
    return state.pictures[state.drawing].surface;
}

void send(const SDL_Rect *rects, int count) {
    if (!shared)
        return;
    SharedPictures &state = *shared;
    XImage *image = state.pictures[state.drawing].image;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect &r = rects[i];
        // Only the last put asks for its completion: the server takes them in order.
        XShmPutImage(state.connection, state.target, state.context, image, r.x, r.y, r.x, r.y, r.w,
                     r.h, i == count - 1 ? True : False);
    }
    if (count > 0) {
        ++state.puts_pending;
        state.drawing_put = true;
    }
    XFlush(state.connection);
}

SDL_Surface *shown() {
    return shared ? shared->pictures[shared->drawing].surface : nullptr;
}

void forget_textures() {}
} // namespace

const CanvasBackend x11_canvas = {false, open, plan, take, send, shown, forget_textures, close};
