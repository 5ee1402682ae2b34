#include "shell/platform/input.h"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

// Events as the desktop sends them, taken by the pump as the present takes them.
class InputEvents : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    void SetUp() override {
        next_frame();
        mouse_b = 0;
        key[KEY_SPACE] = 0;
    }

    static void button(Uint32 type, Uint8 which) {
        SDL_Event event{};
        event.type = type;
        event.button.button = which;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    static void space(Uint32 type) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = SDL_SCANCODE_SPACE;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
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
    } buttons[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 4}};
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
