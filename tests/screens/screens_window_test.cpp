// Every screen played through as a player would, every frame presented to a real window: after
// each present the window must show exactly what backbuffer holds. A drawing whose place is not
// noted, a stale tile left by the restore, a kept picture or pointer not sent again, a picture
// shared with the X server that holds an older frame: each leaves the window unlike the frame.

#include "frontend/credits.h"
#include "frontend/frontend.h"
#include "frontend/intro.h"
#include "frontend/menu.h"
#include "game/game.h"
#include "shell/draw/present.h"
#include "shell/globals.h"
#include "shell/platform/canvas.h"
#include "shell/clock.h"
#include "shell/platform/input.h"
#include "shell/platform/window.h"

#include "fake_sound.h"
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

// The intro's frames one at a time through run_intro_frame, over pictures of plain colours and
// the recording sound layer: what each frame draws, plays and presents as the clock is set.
class IntroFrames : public testing::Test {
  protected:
    void SetUp() override {
        if (!game_window()) {
            ASSERT_TRUE(open_display(on_x() ? DisplayRequest::fullscreen : DisplayRequest::safe))
                << SDL_GetError();
            start_input();
        }
        if (!backbuffer)
            backbuffer = create_bitmap(screen_width, screen_height);
        clear_keybuf();
        fake_sound::reset();
        watch.presents = 0;
        watch.differing = 0;
        watch.script = nullptr;
        start_watching();
        for (BITMAP *starfield : {starfield0.get(), starfield1.get()})
            hline(starfield, 0, marked_row, screen_width - 1, marker);
    }
    void TearDown() override {
        watch_presents(nullptr);
        EXPECT_EQ(watch.differing, 0) << "the window differs from a frame";
        FSOUND_Sample_Free(uhuhuhu);
        FSOUND_Sample_Free(news);
    }

    static BitmapHandle solid(int w, int h, int colour) {
        BitmapHandle picture(create_bitmap(w, h));
        clear_to_color(picture.get(), colour);
        return picture;
    }

    // Each frame at a clock set just before it: far enough from every change of the intro's
    // timing that a tick passing during the frame does not matter.
    bool frame_at(int32_t at_tick) {
        ticks = at_tick;
        return run_intro_frame(intro);
    }

    const int blue = makecol(0, 0, 160);
    const int green = makecol(0, 120, 0);
    const int marker = makecol(200, 200, 0);
    const int red = makecol(230, 40, 40);
    const int brown = makecol(90, 60, 30);
    const int white = makecol(250, 250, 250);
    static constexpr int marked_row = 3; // of both starfields: row 0 once drawn 3 rows higher
    BitmapHandle starfield0 = solid(screen_width, screen_height, blue);
    BitmapHandle starfield1 = solid(screen_width, screen_height, green);
    BitmapHandle ufo = solid(200, 100, red);
    BitmapHandle speaker = solid(screen_width, screen_height / 2, brown);
    BitmapHandle head = solid(100, 60, white);
    FSOUND_SAMPLE *uhuhuhu = FSOUND_Sample_Load(FSOUND_FREE, "uhuhuhu.mp2", FSOUND_LOOP_OFF, 0);
    FSOUND_SAMPLE *news = FSOUND_Sample_Load(FSOUND_FREE, "news.mp2", FSOUND_LOOP_OFF, 0);
    IntroScreen intro{starfield0.get(), starfield1.get(), ufo.get(), speaker.get(),
                      head.get(),       uhuhuhu,          news};
};

// The plays of one sample, oldest first: the channel each got.
std::vector<int> plays_of(const std::string &name) {
    std::vector<int> channels;
    for (const fake_sound::Call &call : fake_sound::calls_of(fake_sound::Op::play_sound)) {
        if (call.name == name)
            channels.push_back(call.value);
    }
    return channels;
}

TEST_F(IntroFrames, TheFirstPhaseTakesTurnsWithTheStarfieldsThenTheFormationFliesIn) {
    struct Case {
        int32_t at_tick;
        int top_left;       // (0, 0): the starfield drawn, or its marked row
        int bottom_right;   // (600, 478): the starfield, or black below it
        bool ufo_at_95_380; // the formation's first UFO
        int uhuhuhu_plays;  // so far
    };
    // The starfield drawn is the one chosen at the frame before: entry 1 for remainders 0 to 15
    // of 30 ticks, else entry 0. At tick 320 the formation is at step 100, its first UFO 65x42
    // at (63, 360); from then on the starfield is drawn 3 rows higher.
    const Case cases[] = {
        {40, blue, blue, false, 0},   // the first frame draws entry 0
        {50, green, green, false, 0}, // chosen at 40
        {60, blue, blue, false, 0},   // chosen at 50
        {320, green, green, true, 1}, // chosen at 60; the first sound is due
        {330, marker, 0, true, 1},    // chosen at 320, drawn 3 rows higher; no second try
        {340, marker, 0, false, 1},   // chosen at 330; the formation flown on
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.at_tick);
        ASSERT_TRUE(frame_at(c.at_tick));
        EXPECT_EQ(getpixel(backbuffer, 0, 0), c.top_left);
        EXPECT_EQ(getpixel(backbuffer, 600, 478), c.bottom_right);
        EXPECT_EQ(getpixel(backbuffer, 95, 380) == red, c.ufo_at_95_380);
        EXPECT_EQ(plays_of("uhuhuhu.mp2").size(), static_cast<size_t>(c.uhuhuhu_plays));
        EXPECT_EQ(watch.presents, static_cast<int>(i) + 1) << "one present a frame";
    }
    EXPECT_TRUE(plays_of("news.mp2").empty());
    EXPECT_TRUE(fake_sound::calls_of(fake_sound::Op::stop_sound).empty());
}

TEST_F(IntroFrames, TheNewsFlickersTriesItsSoundUntilItPlaysAndEndsWhenTimeIsUp) {
    struct Case {
        int32_t at_tick;
        int grey_level; // of the odd rows
        bool head_on;   // the head flashes for remainders 21 to 29 of 30 ticks
        int news_plays; // so far
    };
    // From seed 1 the C library draws 1804289383, 846930886, 1681692777: grey levels 20 + the
    // remainders by 40, 23, 6 and 17.
    const Case cases[] = {
        {705, 43, false, 1}, // the first try gets no channel
        {715, 26, true, 2},  // tried again: it plays
        {725, 37, false, 2},
    };
    fake_sound::fail_next_plays(1);
    std::srand(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.at_tick);
        ASSERT_TRUE(frame_at(c.at_tick));
        const int grey = makecol(c.grey_level, c.grey_level, c.grey_level);
        EXPECT_EQ(getpixel(backbuffer, 10, 1), grey);
        EXPECT_EQ(getpixel(backbuffer, 10, 478), brown);
        EXPECT_EQ(getpixel(backbuffer, 10, 479), grey);
        // The head at (435, 120), on the speaker's rows only.
        EXPECT_EQ(getpixel(backbuffer, 440, 120), c.head_on ? white : brown);
        EXPECT_EQ(getpixel(backbuffer, 440, 121), grey);
        EXPECT_EQ(plays_of("news.mp2").size(), static_cast<size_t>(c.news_plays));
        EXPECT_EQ(watch.presents, static_cast<int>(i) + 1) << "one present a frame";
    }
    const std::vector<int> news_channels = plays_of("news.mp2");
    ASSERT_EQ(news_channels.size(), 2u);
    EXPECT_EQ(news_channels[0], -1);
    EXPECT_GE(news_channels[1], 0);
    EXPECT_EQ(intro.news_channel, news_channels[1]);
    EXPECT_TRUE(plays_of("uhuhuhu.mp2").empty()) << "the first phase was not shown";

    // Time is up after tick 1859: the frame ends the intro before it draws or presents.
    clear_to_color(backbuffer, marker);
    EXPECT_TRUE(frame_at(1850));
    EXPECT_NE(getpixel(backbuffer, 10, 1), marker);
    const int presents = watch.presents;
    clear_to_color(backbuffer, marker);
    EXPECT_FALSE(frame_at(1870));
    EXPECT_EQ(getpixel(backbuffer, 10, 1), marker);
    EXPECT_EQ(getpixel(backbuffer, 10, 0), marker);
    EXPECT_EQ(watch.presents, presents);
    EXPECT_TRUE(fake_sound::calls_of(fake_sound::Op::stop_sound).empty())
        << "the sounds play on into the closing effect";
}

TEST_F(IntroFrames, AWaitingKeyEndsTheIntroBeforeAnythingIsDrawnAndStopsBothSounds) {
    ASSERT_TRUE(frame_at(200)); // the first sound starts
    ASSERT_TRUE(frame_at(600)); // the news starts
    const std::vector<int> uhuhuhu_channels = plays_of("uhuhuhu.mp2");
    const std::vector<int> news_channels = plays_of("news.mp2");
    ASSERT_EQ(uhuhuhu_channels.size(), 1u);
    ASSERT_EQ(news_channels.size(), 1u);
    ASSERT_GE(uhuhuhu_channels[0], 0);
    ASSERT_GE(news_channels[0], 0);
    EXPECT_TRUE(fake_sound::calls_of(fake_sound::Op::stop_sound).empty());

    // A key between two frames: the next one ends the intro with nothing drawn or presented.
    push_key(SDL_SCANCODE_SPACE);
    pump_events();
    ASSERT_TRUE(keypressed());
    const BitmapHandle before(create_bitmap(screen_width, screen_height));
    clear_to_color(backbuffer, marker);
    circlefill(backbuffer, 320, 240, 100, red);
    blit(backbuffer, before.get(), 0, 0, 0, 0, screen_width, screen_height);
    const int presents = watch.presents;
    const int calls_before = static_cast<int>(fake_sound::calls().size());

    EXPECT_FALSE(frame_at(640));
    for (int y = 0; y < screen_height; ++y) {
        ASSERT_EQ(
            std::memcmp(backbuffer->line[y], before->line[y], screen_width * sizeof(uint16_t)), 0)
            << "row " << y << " was drawn";
    }
    EXPECT_EQ(watch.presents, presents);
    const std::vector<fake_sound::Call> &calls = fake_sound::calls();
    ASSERT_EQ(static_cast<int>(calls.size()), calls_before + 2);
    EXPECT_EQ(calls[calls_before].op, fake_sound::Op::stop_sound);
    EXPECT_EQ(calls[calls_before].value, uhuhuhu_channels[0]);
    EXPECT_EQ(calls[calls_before + 1].op, fake_sound::Op::stop_sound);
    EXPECT_EQ(calls[calls_before + 1].value, news_channels[0]);
    EXPECT_TRUE(keypressed()) << "the key stays in the buffer";
    clear_keybuf();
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
