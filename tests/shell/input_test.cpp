#include "shell/platform/held_input.h"
#include "shell/platform/input.h"
#include "shell/platform/taps.h"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

// Events as the desktop sends them, taken by the pump as the present takes them.
class InputEvents : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        start_input();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    void SetUp() override {
        mouse_x = 0;
        mouse_y = 0;
        next_frame();
        mouse_b = 0;
        key[KEY_SPACE] = 0;
        clear_keybuf();
    }

    // A button's press or release where the pointer is (0, 0 unless said).
    static void button(Uint32 type, Uint8 which, int x = 0, int y = 0) {
        SDL_Event event{};
        event.type = type;
        event.button.button = which;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }

    static void move(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }

    static void space(Uint32 type, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = SDL_SCANCODE_SPACE;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        SDL_PushEvent(&event);
    }

    // What the present does between two frames.
    static void next_frame() {
        let_go_of_short_presses();
        pump_events();
    }
};

TEST_F(InputEvents, APressReleasedWithinOnePumpIsSeenByTheNextFrameOnly) {
    const struct {
        Uint8 button;
        int bit;
    } buttons[] = {{SDL_BUTTON_LEFT, 1},
                   {SDL_BUTTON_RIGHT, 2},
                   {SDL_BUTTON_MIDDLE, 4},
                   {SDL_BUTTON_X1, 8},
                   {SDL_BUTTON_X2, 16}};
    for (const auto &pressed : buttons) {
        button(SDL_MOUSEBUTTONDOWN, pressed.button);
        button(SDL_MOUSEBUTTONUP, pressed.button);
        pump_events();
        EXPECT_EQ(mouse_b, pressed.bit) << "button " << int(pressed.button);
        next_frame();
        EXPECT_EQ(mouse_b, 0) << "button " << int(pressed.button);
    }
    space(SDL_KEYDOWN);
    space(SDL_KEYUP);
    pump_events();
    EXPECT_TRUE(key[KEY_SPACE]);
    next_frame();
    EXPECT_FALSE(key[KEY_SPACE]);
}

TEST_F(InputEvents, AReleaseInALaterPumpLetsGoAtOnceAndAPressAgainStaysDown) {
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    pump_events();
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    pump_events();
    EXPECT_EQ(mouse_b, 0);

    // Pressed, released and pressed again within one pump: held.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    next_frame();
    next_frame();
    EXPECT_EQ(mouse_b, 1);

    // A short press of another button leaves the held one down.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    pump_events();
    EXPECT_EQ(mouse_b, 3);
    next_frame();
    EXPECT_EQ(mouse_b, 1);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    next_frame();
}

// A click that comes with its move (a pen, a remote desktop, scripted input): the frame after
// sees the pointer where it clicked before it sees the press, whose release waits behind it.
TEST_F(InputEvents, AClickThatComesWithItsMoveWaitsAFrameBehindThePointer) {
    move(320, 250);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 320, 250);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 320, 250);
    EXPECT_TRUE(pump_events()) << "the frame is made at once";
    EXPECT_EQ(mouse_x, 320);
    EXPECT_EQ(mouse_y, 250);
    EXPECT_EQ(mouse_b, 0);
    next_frame();
    EXPECT_EQ(mouse_b, 1);
    next_frame();
    EXPECT_EQ(mouse_b, 0);

    // A press where the frame saw the pointer is seen at once.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 320, 250);
    next_frame();
    EXPECT_EQ(mouse_b, 1);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 320, 250);
    next_frame();
    EXPECT_EQ(mouse_b, 0);
}

// A key that comes after a move of the pointer, in the same events, waits for the frame that
// sees the pointer there: the menu's key chooses the caption under the pointer.
TEST_F(InputEvents, AKeyThatComesWithAMoveWaitsAFrameBehindThePointer) {
    move(320, 250);
    space(SDL_KEYDOWN);
    EXPECT_TRUE(pump_events()) << "the frame is made at once";
    EXPECT_EQ(mouse_y, 250);
    EXPECT_FALSE(key[KEY_SPACE]);
    EXPECT_FALSE(keypressed());
    next_frame();
    EXPECT_TRUE(key[KEY_SPACE]);
    EXPECT_TRUE(keypressed());
    space(SDL_KEYUP);
    next_frame();
    clear_keybuf();
}

// What is held from the screen before acts no more until let go: a key's repeats add no key, a
// button's release is no release; pressed anew, both act.
TEST_F(InputEvents, KeysAndButtonsHeldBackActOnlyOncePressedAnew) {
    space(SDL_KEYDOWN);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    next_frame();
    ASSERT_TRUE(key[KEY_SPACE]);
    ASSERT_EQ(mouse_b, 1);
    clear_keybuf();
    hold_back_held_input();
    EXPECT_FALSE(key[KEY_SPACE]);
    EXPECT_EQ(mouse_b, 0);

    space(SDL_KEYDOWN, true);
    space(SDL_KEYDOWN, true);
    next_frame();
    EXPECT_FALSE(keypressed()) << "a held key's repeats";
    EXPECT_FALSE(key[KEY_SPACE]);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    space(SDL_KEYUP);
    next_frame();
    EXPECT_EQ(mouse_b, 0);
    EXPECT_FALSE(keypressed());

    space(SDL_KEYDOWN);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    next_frame();
    EXPECT_TRUE(keypressed());
    EXPECT_TRUE(key[KEY_SPACE]);
    EXPECT_EQ(mouse_b, 1);
    space(SDL_KEYDOWN, true);
    next_frame();
    clear_keybuf();
    space(SDL_KEYDOWN, true);
    next_frame();
    EXPECT_TRUE(keypressed()) << "the repeats of a key pressed anew";
    space(SDL_KEYUP);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    next_frame();
    EXPECT_EQ(mouse_b, 0);

    // A click let go already, which a frame was still to see, is held back too.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    pump_events();
    ASSERT_EQ(mouse_b, 1);
    hold_back_held_input();
    next_frame();
    EXPECT_EQ(mouse_b, 0);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    next_frame();
    EXPECT_EQ(mouse_b, 1);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    next_frame();
}

// As SDL sends a finger's landing and lifting: the pointer moved there and the left button
// pressed, both from its touch mouse, then released; with the finger's own lift after.
void finger_tap(int x, int y, SDL_TouchID touch) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = SDL_TOUCH_MOUSEID;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_FINGERDOWN, SDL_MOUSEBUTTONUP, SDL_FINGERUP}) {
        event = SDL_Event{};
        event.type = type;
        if (type == SDL_FINGERDOWN || type == SDL_FINGERUP) {
            event.tfinger.touchId = touch;
        } else {
            event.button.which = SDL_TOUCH_MOUSEID;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    }
}

// A frame sees the pointer where the finger landed before it sees the press, as a mouse's
// pointer is on a caption before its click; a key that came after waits with the press.
TEST_F(InputEvents, AFingersPressWaitsAFrameBehindThePointerWhereItLanded) {
    mouse_x = 0;
    mouse_y = 0;
    finger_tap(320, 173, 1);
    space(SDL_KEYDOWN);
    EXPECT_TRUE(pump_events()) << "the frame is made at once";
    EXPECT_EQ(mouse_x, 320);
    EXPECT_EQ(mouse_y, 173);
    EXPECT_EQ(mouse_b, 0);
    EXPECT_FALSE(key[KEY_SPACE]);
    EXPECT_TRUE(short_presses_held());
    pump_events(); // the same frame's wait: still nothing more
    EXPECT_EQ(mouse_b, 0);
    next_frame();
    EXPECT_EQ(mouse_b, 1);
    EXPECT_TRUE(key[KEY_SPACE]);
    next_frame();
    EXPECT_EQ(mouse_b, 0);
    space(SDL_KEYUP);
    next_frame();
}

// The last finger's lift is a tap for the frame whose events bring it; a finger that SDL makes of
// a mouse's click is none.
TEST_F(InputEvents, ATapIsSeenByOneFrameAndAMouseMakesNone) {
    finger_tap(100, 100, 1);
    next_frame();
    EXPECT_FALSE(screen_tapped()) << "the lift waits behind the press";
    next_frame();
    EXPECT_TRUE(screen_tapped());
    next_frame();
    EXPECT_FALSE(screen_tapped());
    next_frame();

    finger_tap(100, 100, SDL_MOUSE_TOUCHID);
    next_frame();
    next_frame();
    EXPECT_FALSE(screen_tapped());
    next_frame();

    // A second finger down and up while the first stays: no tap until the first lifts too.
    SDL_Event event{};
    event.type = SDL_FINGERDOWN;
    event.tfinger.touchId = 1;
    SDL_PushEvent(&event);
    SDL_PushEvent(&event);
    event.type = SDL_FINGERUP;
    SDL_PushEvent(&event);
    next_frame();
    EXPECT_FALSE(screen_tapped());
    SDL_PushEvent(&event);
    next_frame();
    EXPECT_TRUE(screen_tapped());
    next_frame();
}

TEST(Input, ModifiersAndTheDesktopsKeysAreNoKeyForTheGame) {
    for (const SDL_Scancode scancode :
         {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_RGUI,
          SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_VOLUMEUP,
          SDL_SCANCODE_VOLUMEDOWN, SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOPLAY,
          SDL_SCANCODE_AUDIONEXT, SDL_SCANCODE_BRIGHTNESSUP})
        EXPECT_FALSE(is_game_key(scancode)) << SDL_GetScancodeName(scancode);
    for (const SDL_Scancode scancode :
         {SDL_SCANCODE_A, SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE,
          SDL_SCANCODE_F1, SDL_SCANCODE_TAB, SDL_SCANCODE_KP_5, SDL_SCANCODE_0})
        EXPECT_TRUE(is_game_key(scancode)) << SDL_GetScancodeName(scancode);
}

TEST(Input, KeysTakeTheLibrarysNames) {
    EXPECT_EQ(library_key(SDL_SCANCODE_ESCAPE), KEY_ESC);
    EXPECT_EQ(library_key(SDL_SCANCODE_A), KEY_A);
    EXPECT_EQ(library_key(SDL_SCANCODE_Z), KEY_Z);
    EXPECT_EQ(library_key(SDL_SCANCODE_1), KEY_1);
    EXPECT_EQ(library_key(SDL_SCANCODE_0), KEY_0);
    EXPECT_EQ(library_key(SDL_SCANCODE_F12), KEY_F12);
    EXPECT_EQ(library_key(SDL_SCANCODE_SPACE), KEY_SPACE);
    EXPECT_EQ(library_key(SDL_SCANCODE_PRINTSCREEN), 0);
}

} // namespace
