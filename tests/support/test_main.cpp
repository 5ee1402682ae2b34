#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>

// Unit tests run without a display: the game library with no system driver gives memory
// bitmaps, drawing and makecol at 16 bits.
int main(int argc, char **argv) {
    // A message of a failed load would otherwise wait in a box on the desktop of whoever runs
    // the tests; without a display it is a line on standard error. Window tests ask for SDL's
    // dummy video driver by name.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(16);
    text_mode(-1); // as start-up sets it: text without a background box
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
END_OF_MAIN()
