#include "shell/platform/input.h"

#include "shell/platform/canvas.h"
#include "shell/platform/held_input.h"
#include "shell/platform/taps.h"
#include "shell/platform/window.h"
#include "shell/quit.h"

#include <allegro.h>

#include <SDL.h>

#include <chrono>
#include <optional>

namespace {
// A key or button released within the same pump as its press stays down until the next frame,
// so that a press shorter than a frame (a tap on a touchpad, a click whose press and release come
// together) is still seen in key[] and mouse_b by one frame at least.
constexpr int library_key_count = KEY_MAX;
// SDL's own pump runs at least this often (see pump_events).
constexpr std::chrono::milliseconds full_pump_interval{100};

// What the input keeps from one pump to the next, beside the game library's key[], mouse_x/y/b.
struct InputState {
    // Key presses not yet taken by the game (keypressed and clear_keybuf read this count).
    int waiting_keys = 0;
    // Released within the pump of their press, held down for a frame.
    bool released_early[library_key_count] = {};
    int buttons_released_early = 0;
    std::chrono::steady_clock::time_point last_full_pump;
    // A press away from where the last frame saw the pointer (a finger landing, or a click that
    // came with its move, as from a pen, a remote desktop or a touch screen's mouse) waits for
    // the frame after, which sees the pointer where it pressed before it sees the press, as a
    // mouse's pointer is on a caption before its click. While it waits nothing else is taken, so
    // that nothing overtakes it.
    std::optional<SDL_MouseButtonEvent> landing_press;
    bool landing_press_due = false; // a frame has seen the pointer where the press landed
    // The pointer as the frame before the events read it, in picture pixels.
    int seen_pointer_x = 0;
    int seen_pointer_y = 0;
    // Keys and buttons held back: down when a screen asked for it, they act no more until let
    // go (a key held through the end of the intro must not choose in the menu by its
    // auto-repeat).
    bool keys_down[SDL_NUM_SCANCODES] = {};
    bool keys_held_back[SDL_NUM_SCANCODES] = {};
    int buttons_held_back = 0;
    // The last finger lifted from the screen in this frame's events: a tap, which stands for a
    // key where a player has none.
    bool tapped = false;
    int fingers_down = 0;
};
InputState input;

constexpr int mouse_left_bit = 1;
constexpr int mouse_right_bit = 2;
constexpr int mouse_middle_bit = 4;
// The side buttons (back and forward) fire like any other.
constexpr int mouse_side_back_bit = 8;
constexpr int mouse_side_forward_bit = 16;

int library_keypressed() {
    return input.waiting_keys > 0;
}

int library_readkey() {
    if (input.waiting_keys > 0)
        --input.waiting_keys;
    return 0;
}

// Once quitting, a key is always waiting again by the next pump: clear_keybuf empties the
// buffer, as it must, but every screen's next look finds a key.
void hold_quit_keys() {
    input.waiting_keys = input.waiting_keys > 0 ? input.waiting_keys : 1;
    // Esc held: the menu, the one screen that reads it, then chooses Exit.
    key[KEY_ESC] = 1;
}

int mouse_button_bit(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return mouse_left_bit;
    case SDL_BUTTON_RIGHT:
        return mouse_right_bit;
    case SDL_BUTTON_MIDDLE:
        return mouse_middle_bit;
    case SDL_BUTTON_X1:
        return mouse_side_back_bit;
    case SDL_BUTTON_X2:
        return mouse_side_forward_bit;
    default:
        return 0;
    }
}

void move_pointer(int window_x, int window_y) {
    const PictureArea area = picture_area();
    int x = 0;
    int y = 0;
    window_to_picture(area, window_x, window_y, &x, &y);
    mouse_x = x;
    mouse_y = y;
    // The game draws its own pointer; the desktop's shows only on the black around the picture.
    SDL_ShowCursor(on_picture(area, window_x, window_y) ? SDL_DISABLE : SDL_ENABLE);
}

void press_button(const SDL_MouseButtonEvent &event, int &buttons_pressed_now) {
    move_pointer(event.x, event.y);
    const int bit = mouse_button_bit(event.button);
    mouse_b = mouse_b | bit;
    buttons_pressed_now |= bit;
    input.buttons_released_early &= ~bit;
    input.buttons_held_back &= ~bit;
}

// Whether a press lands where the frame before saw the pointer: else it waits for a frame that
// has seen it there.
bool pressed_where_seen(const SDL_MouseButtonEvent &event) {
    if (event.which == SDL_TOUCH_MOUSEID)
        return false;
    int x = 0;
    int y = 0;
    window_to_picture(picture_area(), event.x, event.y, &x, &y);
    return x == input.seen_pointer_x && y == input.seen_pointer_y;
}

// Whether the pointer has moved since the frame before the events read it.
bool pointer_moved_unseen() {
    return mouse_x != input.seen_pointer_x || mouse_y != input.seen_pointer_y;
}

void release_button(const SDL_MouseButtonEvent &event, int buttons_pressed_now) {
    const int bit = mouse_button_bit(event.button);
    if (input.buttons_held_back & bit)
        input.buttons_held_back &= ~bit;
    else if (buttons_pressed_now & bit)
        input.buttons_released_early |= bit;
    else
        mouse_b = mouse_b & ~bit;
}

void take_finger(bool down) {
    if (down) {
        ++input.fingers_down;
    } else if (input.fingers_down > 0 && --input.fingers_down == 0) {
        input.tapped = true;
    }
}

void take_key(const SDL_KeyboardEvent &event, bool (&pressed_now)[library_key_count]) {
    const SDL_Scancode scancode = event.keysym.scancode;
    const int index = library_key(scancode);
    input.keys_down[scancode] = event.type == SDL_KEYDOWN;
    if (input.keys_held_back[scancode]) {
        // Its repeats are no presses; a new press (its release lost to another window) is.
        if (event.type == SDL_KEYDOWN && event.repeat)
            return;
        input.keys_held_back[scancode] = false;
        if (event.type == SDL_KEYUP)
            return;
    }
    if (event.type == SDL_KEYDOWN) {
        if (index != 0) {
            key[index] = 1;
            pressed_now[index] = true;
            input.released_early[index] = false;
        }
        if (is_game_key(event.keysym.scancode))
            ++input.waiting_keys;
    } else if (index != 0 && !quit_requested()) {
        if (pressed_now[index])
            input.released_early[index] = true;
        else
            key[index] = 0;
    }
}
} // namespace

bool is_game_key(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_SYSREQ:
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_VOLUMEUP:
    case SDL_SCANCODE_VOLUMEDOWN:
    case SDL_SCANCODE_AUDIONEXT:
    case SDL_SCANCODE_AUDIOPREV:
    case SDL_SCANCODE_AUDIOSTOP:
    case SDL_SCANCODE_AUDIOPLAY:
    case SDL_SCANCODE_AUDIOMUTE:
    case SDL_SCANCODE_AUDIOREWIND:
    case SDL_SCANCODE_AUDIOFASTFORWARD:
    case SDL_SCANCODE_MEDIASELECT:
    case SDL_SCANCODE_BRIGHTNESSDOWN:
    case SDL_SCANCODE_BRIGHTNESSUP:
    case SDL_SCANCODE_UNKNOWN:
        return false;
    default:
        return true;
    }
}

int library_key(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return KEY_A + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return KEY_1 + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return KEY_F1 + (scancode - SDL_SCANCODE_F1);
    switch (scancode) {
    case SDL_SCANCODE_0:
        return KEY_0;
    case SDL_SCANCODE_ESCAPE:
        return KEY_ESC;
    case SDL_SCANCODE_RETURN:
        return KEY_ENTER;
    case SDL_SCANCODE_SPACE:
        return KEY_SPACE;
    case SDL_SCANCODE_TAB:
        return KEY_TAB;
    case SDL_SCANCODE_BACKSPACE:
        return KEY_BACKSPACE;
    case SDL_SCANCODE_LEFT:
        return KEY_LEFT;
    case SDL_SCANCODE_RIGHT:
        return KEY_RIGHT;
    case SDL_SCANCODE_UP:
        return KEY_UP;
    case SDL_SCANCODE_DOWN:
        return KEY_DOWN;
    default:
        return 0;
    }
}

void start_input() {
    install_keyboard_hooks(library_keypressed, library_readkey);
}

void hold_back_held_input() {
    if (quit_requested())
        return;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        input.keys_held_back[scancode] = input.keys_down[scancode];
        const int index = library_key(static_cast<SDL_Scancode>(scancode));
        if (input.keys_down[scancode] && index != 0)
            key[index] = 0;
    }
    // So are the presses let go already that a frame was still to see.
    for (int index = 0; index < library_key_count; ++index) {
        if (input.released_early[index])
            key[index] = 0;
        input.released_early[index] = false;
    }
    input.buttons_held_back = mouse_b;
    mouse_b = 0;
    input.buttons_released_early = 0;
}

void let_go_of_short_presses() {
    for (int index = 0; index < library_key_count; ++index) {
        if (input.released_early[index] && !quit_requested())
            key[index] = 0;
        input.released_early[index] = false;
    }
    mouse_b = mouse_b & ~input.buttons_released_early;
    input.buttons_released_early = 0;
    input.landing_press_due = input.landing_press.has_value();
    input.tapped = false;
    input.seen_pointer_x = mouse_x;
    input.seen_pointer_y = mouse_y;
}

bool short_presses_held() {
    if (input.buttons_released_early != 0 || input.landing_press)
        return true;
    for (bool released : input.released_early) {
        if (released)
            return true;
    }
    return false;
}

bool screen_tapped() {
    return input.tapped;
}

bool pump_events() {
    bool pressed_now[library_key_count] = {};
    int buttons_pressed_now = 0;
    bool went_down = false;
    if (input.landing_press) {
        if (!input.landing_press_due)
            return true;
        press_button(*input.landing_press, buttons_pressed_now);
        input.landing_press.reset();
        went_down = true;
    }
    // SDL's pump reads its connection to the desktop over and over even when nothing came, which
    // is most frames: it runs when something may have come, and at least every so often for
    // what SDL does on its own time (keeping the screen saver away). Events pushed from other
    // threads (a close signal) are in SDL's queue either way.
    const auto now = std::chrono::steady_clock::now();
    if (now - input.last_full_pump >= full_pump_interval || desktop_events_pending()) {
        SDL_PumpEvents();
        input.last_full_pump = now;
    }
    SDL_Event event;
    while (!input.landing_press &&
           SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        // A key pressed after a move of the pointer waits in SDL's queue, as such a click
        // waits, for the frame that sees the pointer where it went (the menu's key chooses the
        // caption under it).
        if (event.type == SDL_KEYDOWN && pointer_moved_unseen()) {
            went_down = true;
            break;
        }
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        switch (event.type) {
        case SDL_QUIT:
            note_quit_request();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            take_key(event.key, pressed_now);
            went_down = went_down || event.type == SDL_KEYDOWN;
            break;
        case SDL_MOUSEMOTION:
            move_pointer(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (!pressed_where_seen(event.button)) {
                move_pointer(event.button.x, event.button.y);
                input.landing_press = event.button;
                input.landing_press_due = false;
            } else {
                press_button(event.button, buttons_pressed_now);
            }
            went_down = true;
            break;
        case SDL_MOUSEBUTTONUP:
            release_button(event.button, buttons_pressed_now);
            break;
        case SDL_WINDOWEVENT:
            // A button held while the window loses the keyboard is let go.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                mouse_b = 0;
                input.buttons_released_early = 0;
                input.buttons_held_back = 0;
                input.landing_press.reset();
            }
            take_window_event(event);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
            // Fingers that SDL makes of a mouse's clicks are no taps.
            if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
                take_finger(event.type == SDL_FINGERDOWN);
            break;
        case SDL_SYSWMEVENT:
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            take_window_event(event);
            break;
        default:
            break;
        }
    }
    if (quit_requested())
        hold_quit_keys();
    return went_down;
}

namespace {
void take_events_until(std::chrono::steady_clock::time_point moment) {
    using Clock = std::chrono::steady_clock;
    // A key or button pressed ends the wait, so a press and its release never fall in two of
    // its pumps: the frame after always sees the press.
    while (!pump_events() && !quit_requested() && Clock::now() < moment) {
        if (wait_for_desktop_event(moment))
            continue;
        // SDL waits in whole milliseconds: what is left of the last one is not waited for,
        // rather than waking once more for it.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(moment - Clock::now());
        if (left.count() <= 0)
            return;
        SDL_WaitEventTimeout(nullptr, static_cast<int>(left.count()));
    }
}

} // namespace

void take_frame_events(std::optional<std::chrono::steady_clock::time_point> moment) {
    let_go_of_short_presses();
    if (moment)
        take_events_until(*moment);
    else
        pump_events();
}

void wait_for_input(std::chrono::milliseconds longest) {
    // A press released within its pump has its release already: the next frame sees it at once,
    // as it sees a slower one's.
    if (game_window() && longest.count() > 0 && !short_presses_held())
        SDL_WaitEventTimeout(nullptr, static_cast<int>(longest.count()));
}
