#include "shell/platform/input.h"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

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
