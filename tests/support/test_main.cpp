#include <allegro.h>
#include <gtest/gtest.h>

// Unit tests run without a display: the game library with no system driver gives memory
// bitmaps, drawing and makecol at 16 bits.
int main(int argc, char **argv) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(16);
    text_mode(-1); // as start-up sets it: text without a background box
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
END_OF_MAIN()
