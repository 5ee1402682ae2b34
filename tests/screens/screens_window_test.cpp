// Every screen played through as a player would, every frame presented to a real window: after
// each present the window must show exactly what backbuffer holds. A drawing whose place is not
// noted, a stale tile left by the restore, a kept picture or pointer not sent again, a picture
// shared with the X server that holds an older frame: each leaves the window unlike the frame.

#include "frontend/frontend.h"
#include "game/game.h"
#include "shell/draw/present.h"
#include "shell/globals.h"
#include "shell/platform/canvas.h"
#include "shell/platform/clock.h"
#include "shell/platform/input.h"
#include "shell/platform/window.h"

#include "shown_window.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Asked for by name: "x11" under Xvfb, else SDL's dummy driver.
bool on_x() {
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::strcmp(driver, "x11") == 0;
}

// The 8-bit levels of a 16-bit pixel, as the window shows them.
void levels_of(int pixel, int &red, int &green, int &blue) {
    red = getr16(pixel);
    green = getg16(pixel);
    blue = getb16(pixel);
}

// Whether the window shows `frame`; where it first differs otherwise.
bool window_shows(BITMAP *frame, std::string &where) {
    if (on_x()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(game_window(), &info))
            return false;
        Display *display = info.info.x11.display;
        XImage *image = XGetImage(display, info.info.x11.window, 0, 0, screen_width, screen_height,
                                  AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool same = true;
        for (int y = 0; y < screen_height && same; ++y) {
            const auto *row = reinterpret_cast<const uint16_t *>(frame->line[y]);
            for (int x = 0; x < screen_width && same; ++x) {
                const unsigned long shown = XGetPixel(image, x, y);
                int red = 0;
                int green = 0;
                int blue = 0;
                levels_of(row[x], red, green, blue);
                const unsigned long wanted = (static_cast<unsigned long>(red) << 16) |
                                             (static_cast<unsigned long>(green) << 8) |
                                             static_cast<unsigned long>(blue);
                if ((shown & 0xffffff) != wanted) {
                    same = false;
                    where = std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        XDestroyImage(image);
        return same;
    }
    return surface_shows(window_surface(), frame, &where);
}

// The window after a present. The X server takes the game's puts on a connection of their own,
// so what it shows may lag a moment behind: a few looks before a difference counts.
bool window_caught_up(BITMAP *frame, std::string &where) {
    for (int look = 0; look < 20; ++look) {
        if (window_shows(frame, where))
            return true;
        if (!on_x())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void push_key(SDL_Scancode scancode) {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = scancode;
        event.key.windowID = SDL_GetWindowID(game_window());
        SDL_PushEvent(&event);
    }
}

void push_mouse(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.windowID = SDL_GetWindowID(game_window());
    SDL_PushEvent(&event);
}

void push_button(bool down, int x, int y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    event.button.windowID = SDL_GetWindowID(game_window());
    SDL_PushEvent(&event);
}

// The presents of one screen: each checked against the window, then the script's input for the
// next frame.
struct Watch {
    int presents = 0;
    int differing = 0;
    std::function<void(int)> script;
};
Watch watch;

void start_watching() {
    watch_presents([] {
        ++watch.presents;
        std::string where;
        if (!window_caught_up(backbuffer, where) && ++watch.differing <= 5)
            ADD_FAILURE() << "present " << watch.presents << " of the screen: the window differs "
                          << "from the frame first at " << where;
        if (watch.script)
            watch.script(watch.presents);
    });
}

// Runs one screen under a script, counting its presents and the ones the window did not show.
template <typename Screen> auto play(Screen screen, std::function<void(int)> script) {
    watch.presents = 0;
    watch.differing = 0;
    watch.script = std::move(script);
    return screen();
}

// Clicks a caption of the menu at `at`: the pointer there, then a press and a release.
std::function<void(int)> menu_script(int caption_y, int sweep_presents) {
    return [caption_y, sweep_presents](int present) {
        if (present < sweep_presents) {
            // Across every caption, resting now and then: the flicker goes on meanwhile.
            const int y = 130 + (present * 4) % 200;
            if (present % 40 < 30)
                push_mouse(300 + present % 50, y);
        } else if (present == sweep_presents) {
            push_mouse(320, caption_y);
        } else if (present == sweep_presents + 3) {
            push_button(true, 320, caption_y);
        } else if (present == sweep_presents + 5) {
            push_button(false, 320, caption_y);
        }
    };
}

TEST(ScreensInAWindow, EveryPresentOfEveryScreenLeavesTheFrameInTheWindow) {
    ASSERT_EQ(chdir(ZODI_DATA_DIR), 0);
    ASSERT_TRUE(open_display(on_x() ? DisplayRequest::fullscreen : DisplayRequest::safe))
        << SDL_GetError();
    start_input();
    start_tick_clock();
    backbuffer = create_bitmap(screen_width, screen_height);
    clear_to_color(backbuffer, 0);
    std::srand(5);
    start_watching();

    // The intro: the formation, the news, then a key and the closing effect.
    play(run_intro, [](int present) {
        if (present == 20)
            ticks = 115;
        if (present == 80)
            ticks = 495;
        if (present == 140)
            push_key(SDL_SCANCODE_SPACE);
    });
    EXPECT_GT(watch.presents, 140 + 80);
    EXPECT_EQ(watch.differing, 0) << "the intro";

    EXPECT_EQ(play(run_menu, menu_script(165, 150)), MENU_PLAY);
    EXPECT_GT(watch.presents, 20);
    EXPECT_EQ(watch.differing, 0) << "the menu, on the way to a game";

    // A game: the clock hurried, so that UFOs crowd in; the pointer rests on the status texts
    // while they pass, then fires from there and across the sky; a key ends it.
    play(run_game, [](int present) {
        ticks = ticks + 3;
        if (present < 120) {
            push_mouse(present < 60 ? 60 : 560, 14);
        } else if (present == 120) {
            push_button(true, 560, 14);
        } else if (present < 260) {
            push_mouse((present * 9) % 640, 14 + (present * 5) % 300);
        } else if (present == 260) {
            push_button(false, 300, 200);
        } else if (present == 320) {
            push_key(SDL_SCANCODE_SPACE);
        }
    });
    EXPECT_GT(watch.presents, 320);
    EXPECT_EQ(watch.differing, 0) << "the game and its final score";

    EXPECT_EQ(play(run_menu, menu_script(241, 60)), MENU_CREDITS);
    EXPECT_EQ(watch.differing, 0) << "the menu, on the way to the credits";

    play(run_credits, [](int present) {
        if (present == 300)
            push_key(SDL_SCANCODE_SPACE);
    });
    EXPECT_GT(watch.presents, 300);
    EXPECT_EQ(watch.differing, 0) << "the credits";

    EXPECT_EQ(play(run_menu,
                   [](int present) {
                       if (present == 10)
                           push_key(SDL_SCANCODE_ESCAPE);
                   }),
              MENU_EXIT);
    EXPECT_EQ(watch.differing, 0) << "the menu, on the way out";
    watch_presents(nullptr);
}

// A frame that changes more tiles than one put of rectangles takes, after two whole frames of
// other colours: what the window shows is this frame, not the picture of the frame before last.
TEST(ScreensInAWindow, AFrameOfManyScatteredChangesReachesTheWindowWhole) {
    ASSERT_EQ(chdir(ZODI_DATA_DIR), 0);
    if (!game_window()) {
        ASSERT_TRUE(open_display(on_x() ? DisplayRequest::fullscreen : DisplayRequest::safe));
    }
    if (!backbuffer)
        backbuffer = create_bitmap(screen_width, screen_height);
    for (const int level : {200, 90}) {
        clear_to_color(backbuffer, makecol(level, 20, 20));
        present_frame();
    }
    // Every other tile of every row: 600 rectangles.
    for (int y = 0; y < screen_height; y += 16) {
        for (int x = (y / 16) % 2 * 16; x < screen_width; x += 32)
            rectfill(backbuffer, x, y, x + 15, y + 15, makecol(20, 200, 20));
    }
    present_frame();
    present_frame();
    std::string where;
    EXPECT_TRUE(window_caught_up(backbuffer, where)) << "first at " << where;
}

} // namespace

int main(int argc, char **argv) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(16);
    text_mode(-1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
END_OF_MAIN()
