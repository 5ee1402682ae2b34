#include "shell/clock.h"
#include "shell/draw/frame.h"
#include "shell/draw/frame_record.h"
#include "shell/draw/present.h"
#include "shell/globals.h"
#include "shell/platform/input.h"
#include "shown_window.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TileCase {
    const char *what;
    int x; // a pixel changed at (x, y); x < 0: none
    int y;
    uint64_t candidates; // of tile row 1; every tile of the others
    int row;             // the one row where tiles may have changed
    uint64_t expected;   // and its tiles
};

TEST(Frames, ChangedTilesAreTheCandidatesHoldingAChangedPixel) {
    const uint64_t all = ~uint64_t{0};
    const TileCase cases[] = {
        {"nothing changed", -1, 0, all, 1, 0},
        {"first pixel of a tile row", 0, 16, all, 1, 0b1},
        {"last pixel of the first tile", 15, 20, all, 1, 0b1},
        {"first pixel of the second tile", 16, 20, all, 1, 0b10},
        {"last pixel of the frame", 639, 479, all, tile_rows - 1, uint64_t{1} << 39},
        {"the row above", 100, 15, all, 0, 0b1000000},
        {"the row below", 100, 32, all, 2, 0b1000000},
        {"a changed tile that is not a candidate", 16, 20, ~uint64_t{0b10}, 1, 0},
        {"the one candidate", 16, 20, 0b10, 1, 0b10},
    };
    BITMAP *shown = create_bitmap(screen_width, screen_height);
    BITMAP *frame = create_bitmap(screen_width, screen_height);
    clear_to_color(shown, makecol(10, 20, 30));
    for (const TileCase &c : cases) {
        clear_to_color(frame, makecol(10, 20, 30));
        if (c.x >= 0)
            putpixel(frame, c.x, c.y, makecol(10, 20, 38)); // blue only: one byte of the pixel
        TileMask candidates = all_tiles();
        candidates.rows[1] &= c.candidates;
        const TileMask changed = changed_tiles(frame, shown, candidates);
        for (int row = 0; row < tile_rows; ++row)
            EXPECT_EQ(changed.rows[row], row == c.row ? c.expected : 0)
                << c.what << ", row " << row;
    }
    // Changes in several tiles of a row.
    clear_to_color(frame, makecol(10, 20, 30));
    putpixel(frame, 130, 17, makecol(200, 0, 0));
    putpixel(frame, 400, 30, makecol(200, 0, 0));
    EXPECT_EQ(changed_tiles(frame, shown, all_tiles()).rows[1],
              (uint64_t{1} << 8) | (uint64_t{1} << 25));
    destroy_bitmap(frame);
    destroy_bitmap(shown);
}

TEST(Frames, MarkedTilesAreThoseARectangleTouchesOnTheFrame) {
    const struct {
        const char *what;
        int x, y, width, height;
        int row;           // a tile row to look at
        uint64_t expected; // its tiles
    } cases[] = {
        {"one pixel", 17, 33, 1, 1, 2, 0b10},
        {"across a tile edge", 15, 0, 2, 1, 0, 0b11},
        {"partly off the left and top", -40, -40, 50, 50, 0, 0b1},
        {"off the right and bottom", 630, 470, 64, 64, tile_rows - 1, uint64_t{1} << 39},
        {"the whole frame", 0, 0, screen_width, screen_height, 7, (uint64_t{1} << 40) - 1},
        {"wholly off the frame", 640, 0, 10, 10, 0, 0},
        {"empty", 100, 100, 0, 5, 6, 0},
    };
    for (const auto &c : cases) {
        TileMask mask{};
        mark_tiles(mask, c.x, c.y, c.width, c.height);
        EXPECT_EQ(mask.rows[c.row], c.expected) << c.what;
        int rows_marked = 0;
        for (uint64_t row : mask.rows)
            rows_marked += row != 0 ? 1 : 0;
        const int expected_rows = c.expected == 0 ? 0 : c.height == screen_height ? tile_rows : 1;
        EXPECT_EQ(rows_marked, expected_rows) << c.what;
    }
}

// A kept picture that now and then changes, shrinks or moves, a square that passes over it,
// and a pointer that stays put for a while: each frame drawn over the base where it changes
// equals the frame drawn whole.
TEST(Frames, KeptPicturesAndAStillPointerComeOutAsFramesDrawnWhole) {
    BITMAP *frame_bitmap = create_bitmap(screen_width, screen_height);
    backbuffer = frame_bitmap;
    BITMAP *base_picture = create_bitmap(screen_width, screen_height);
    for (int y = 0; y < screen_height; ++y)
        hline(base_picture, 0, y, screen_width - 1, makecol(y % 256, 90, 255 - y % 256));
    // Three texts of different widths: stripes over the mask colour.
    auto text_of_width = [](int width) {
        BITMAP *text = create_bitmap(width, 20);
        clear_to_color(text, bitmap_mask_color(text));
        for (int x = 0; x < width; x += 4)
            vline(text, x, 2, 17, makecol(200, 200, width));
        return text;
    };
    const int widths[] = {100, 60, 140};
    BITMAP *pointer = create_bitmap(32, 32);
    clear_to_color(pointer, bitmap_mask_color(pointer));
    circle(pointer, 16, 16, 12, makecol(255, 255, 0));
    struct Step {
        int text;   // which text, drawn at the left (x 20) or against the right edge (x 630)
        bool right; // aligned right
        int pointer_x;
        bool kept_drawn = true;
    };
    const std::vector<Step> steps = {
        {0, false, 50},        {0, false, 50}, {0, false, 50}, {1, false, 50},  // shrinks
        {1, false, 90},        {1, false, 90}, {2, true, 90},  {2, true, 90},   // moves right
        {2, true, 600},        {2, true, 600}, {2, true, 600}, {0, false, 600}, // and back
        {0, false, 30},        {0, false, 30}, {0, false, 30}, {0, false, 30, false},
        {0, false, 30, false}, {0, false, 30}, // gone a while, and back
    };
    FrameBase base(base_picture);
    KeptPicture kept;
    auto draw = [&](size_t frame, bool layered) {
        const Step &step = steps[frame];
        const int width = widths[step.text];
        const int text_x = step.right ? 630 - width : 20;
        const int pointer_y = 12;
        // A square crossing the texts and the pointer, drawn before them.
        const int square_x = static_cast<int>(frame) * 45;
        const bool changed = frame == 0 || step.text != steps[frame - 1].text;
        if (changed)
            kept.change(text_of_width(width));
        if (layered) {
            start_frame(base, pointer, step.pointer_x, pointer_y);
            frame_fill(backbuffer, square_x, 0, square_x + 29, 29, makecol(0, 250, 0));
            if (step.kept_drawn)
                kept.draw(text_x, 10);
            frame_pointer();
        } else {
            blit(base_picture, backbuffer, 0, 0, 0, 0, screen_width, screen_height);
            rectfill(backbuffer, square_x, 0, square_x + 29, 29, makecol(0, 250, 0));
            if (step.kept_drawn)
                masked_blit(kept.picture(), backbuffer, 0, 0, text_x, 10, width, 20);
            masked_blit(pointer, backbuffer, 0, 0, step.pointer_x, pointer_y, 32, 32);
        }
        show_frame(); // no window here: only the frame's bookkeeping
        std::vector<uint16_t> pixels;
        for (int y = 0; y < screen_height; ++y) {
            const auto *row = reinterpret_cast<const uint16_t *>(backbuffer->line[y]);
            pixels.insert(pixels.end(), row, row + screen_width);
        }
        return pixels;
    };
    std::vector<std::vector<uint16_t>> whole;
    for (size_t frame = 0; frame < steps.size(); ++frame)
        whole.push_back(draw(frame, false));
    for (size_t frame = 0; frame < steps.size(); ++frame)
        EXPECT_TRUE(draw(frame, true) == whole[frame]) << "frame " << frame;
    destroy_bitmap(pointer);
    destroy_bitmap(base_picture);
    backbuffer = nullptr;
    destroy_bitmap(frame_bitmap);
}

// Every pixel but the one at `skip_x`, `skip_y`, if given.
bool window_shows_backbuffer(const ShownWindow &shown, int skip_x = -1, int skip_y = -1) {
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            if ((x != skip_x || y != skip_y) && shown.pixel(x, y) != getpixel(backbuffer, x, y))
                return false;
        }
    }
    return true;
}

// The game's window (640x480, on SDL's dummy video driver) and a back buffer to present.
class DisplayWindow : public ::testing::Test {
  protected:
    DisplayWindow() { backbuffer = create_bitmap(screen_width, screen_height); }
    ~DisplayWindow() override {
        destroy_bitmap(backbuffer);
        backbuffer = nullptr;
    }
    ShownWindow shown;
};

// After every present the window shows exactly the frame, whatever changed, and tiles that did
// not change are not sent again.
TEST_F(DisplayWindow, EveryPresentLeavesTheWholeFrameInTheWindow) {

    clear_to_color(backbuffer, makecol(20, 40, 60));
    circlefill(backbuffer, 320, 240, 100, makecol(200, 200, 10));
    present_frame();
    EXPECT_TRUE(window_shows_backbuffer(shown)) << "first frame";

    putpixel(backbuffer, screen_width - 1, 17, makecol(255, 255, 255));
    putpixel(backbuffer, 0, 18, makecol(255, 255, 255));
    present_frame();
    EXPECT_TRUE(window_shows_backbuffer(shown)) << "two ends of a band";

    rectfill(backbuffer, 100, 300, 140, 479, makecol(1, 2, 3));
    rectfill(backbuffer, 500, 0, 530, 10, makecol(9, 8, 7));
    present_frame();
    EXPECT_TRUE(window_shows_backbuffer(shown)) << "two separate places, one on the last row";

    circlefill(backbuffer, 320, 240, 100, makecol(200, 200, 10));
    rectfill(backbuffer, 100, 300, 140, 479, makecol(20, 40, 60));
    present_frame();
    EXPECT_TRUE(window_shows_backbuffer(shown)) << "back to an earlier picture";

    // A mark in the window where the frame does not change stays: that tile is not sent.
    shown.paint(5, 450, makecol(255, 0, 0));
    line(backbuffer, 0, 10, 639, 200, makecol(0, 255, 0));
    present_frame();
    EXPECT_EQ(shown.pixel(5, 450), makecol(255, 0, 0));
    shown.paint(5, 450, getpixel(backbuffer, 5, 450));
    EXPECT_TRUE(window_shows_backbuffer(shown)) << "a diagonal line";

    clear_to_color(backbuffer, makecol(250, 250, 250));
    present_frame();
    EXPECT_TRUE(window_shows_backbuffer(shown)) << "a whole new frame";
}

// Frames drawn over a base picture only where they say: the window shows each frame whole, and
// what no frame drew over is neither compared nor sent again.
TEST_F(DisplayWindow, LayeredFramesReachTheWindowWhole) {
    BITMAP *base_picture = create_bitmap(screen_width, screen_height);
    for (int y = 0; y < screen_height; ++y)
        hline(base_picture, 0, y, screen_width - 1, makecol(y % 256, 100, 255 - y % 256));
    BITMAP *panel = create_bitmap(200, 50);
    clear_to_color(panel, bitmap_mask_color(panel));
    rectfill(panel, 20, 10, 180, 40, makecol(0, 0, 200));
    const int red = makecol(255, 0, 0);
    {
        FrameBase base(base_picture);
        for (int frame = 0; frame < 12; ++frame) {
            start_frame(base);
            const int x = 50 + frame * 37; // a square that moves, under the panel for a while
            frame_fill(backbuffer, x, 380 + frame, x + 29, 409 + frame, makecol(250, 250, 0));
            frame_fixed_sprite(panel, 200, 400);
            show_frame();
            EXPECT_TRUE(window_shows_backbuffer(shown, 5, 5)) << "frame " << frame;
            if (frame == 1)             // after the window's first events, which redraw it once
                shown.paint(5, 5, red); // far from anything drawn
        }
        EXPECT_EQ(shown.pixel(5, 5), red) << "an untouched tile was sent again";
        // A frame that is not drawn over a base is sent whole: it keeps no record to go by.
        clear_to_color(backbuffer, 0);
        show_frame();
        EXPECT_TRUE(window_shows_backbuffer(shown)) << "a plain frame after layered ones";
        // After it, the base is drawn whole again.
        start_frame(base);
        show_frame();
        EXPECT_TRUE(window_shows_backbuffer(shown)) << "the base drawn whole after a plain frame";
    }
    destroy_bitmap(panel);
    destroy_bitmap(base_picture);
}

// Each drawing call notes at least what it draws: a frame over a base that draws it, then one
// that draws nothing, must leave backbuffer as the base and the window as backbuffer.
TEST_F(DisplayWindow, EveryDrawingCallIsRestoredAndSent) {
    BITMAP *base_picture = create_bitmap(screen_width, screen_height);
    for (int y = 0; y < screen_height; ++y)
        hline(base_picture, 0, y, screen_width - 1, makecol(40, y % 200, 90));
    BITMAP *sprite = create_bitmap(70, 50);
    clear_to_color(sprite, makecol(250, 20, 20));
    circlefill(sprite, 35, 25, 15, bitmap_mask_color(sprite));
    const int white = makecol(255, 255, 255);
    const int quad[] = {100, 30, 104, 30, 610, 470, 606, 470};          // a long thin diagonal
    const int fan[] = {320, 10, 630, 200, 330, 470, 10, 240, 300, 250}; // not convex
    const struct {
        const char *what;
        void (*draw)(BITMAP *sprite, const int *quad, const int *fan, int colour);
    } calls[] = {
        {"sprite",
         [](BITMAP *s, const int *, const int *, int) { frame_sprite(backbuffer, s, 603, -20); }},
        {"stretched sprite", [](BITMAP *s, const int *, const int *,
                                int) { frame_stretched_sprite(backbuffer, s, 17, 33, 301, 97); }},
        {"line", [](BITMAP *, const int *, const int *,
                    int c) { frame_line(backbuffer, 3, 470, 636, 5, c); }},
        {"steep line", [](BITMAP *, const int *, const int *,
                          int c) { frame_line(backbuffer, 200, 0, 215, 479, c); }},
        {"thin polygon",
         [](BITMAP *, const int *q, const int *, int c) { frame_polygon(backbuffer, 4, q, c); }},
        {"polygon",
         [](BITMAP *, const int *, const int *f, int c) { frame_polygon(backbuffer, 5, f, c); }},
        {"fill", [](BITMAP *, const int *, const int *,
                    int c) { frame_fill(backbuffer, 630, 470, 20, 460, c); }},
        {"text", [](BITMAP *, const int *, const int *,
                    int c) { frame_text(backbuffer, font, 601, 100, c, "Wide text %d"); }},
        {"centred text",
         [](BITMAP *, const int *, const int *, int c) {
             frame_text_centre(backbuffer, font, 333, 200, c, "Centred text, long");
         }},
        {"right-aligned text",
         [](BITMAP *, const int *, const int *, int c) {
             frame_text_right(backbuffer, font, 15, 300, c, "Right of it");
         }},
    };
    FrameBase base(base_picture);
    start_frame(base);
    show_frame();
    for (const auto &call : calls) {
        SCOPED_TRACE(call.what);
        start_frame(base);
        call.draw(sprite, quad, fan, white);
        show_frame();
        EXPECT_TRUE(window_shows_backbuffer(shown)) << "the frame that draws it";
        start_frame(base);
        show_frame();
        int left_over = 0;
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x)
                left_over += getpixel(backbuffer, x, y) != getpixel(base_picture, x, y) ? 1 : 0;
        }
        EXPECT_EQ(left_over, 0) << "pixels not restored in the frame after it";
        EXPECT_TRUE(window_shows_backbuffer(shown)) << "the frame after it";
    }
    destroy_bitmap(sprite);
    destroy_bitmap(base_picture);
}

// A frame the screen knows to be the last one again sends nothing, but a window that was resized
// in between still gets the whole picture.
TEST_F(DisplayWindow, TheSameFrameAgainSendsNothingUnlessTheWindowChanged) {
    clear_to_color(backbuffer, makecol(20, 40, 60));
    present_frame();
    present_frame(); // the window's first events, taken after the first frame, redraw it once
    shown.paint(5, 450, makecol(255, 0, 0));
    present_same_frame();
    EXPECT_EQ(shown.pixel(5, 450), makecol(255, 0, 0));
    window_changed();
    present_same_frame();
    EXPECT_TRUE(window_shows_backbuffer(shown));
}

// A window uncovered while the game waits (the final score, the credits' fade) gets the last
// frame back at once, not at the next present: the exposure is taken by the wait itself.
TEST_F(DisplayWindow, AnUncoveredWindowIsRepaintedWhileTheGameWaits) {
    clear_to_color(backbuffer, makecol(20, 40, 60));
    circlefill(backbuffer, 320, 240, 100, makecol(200, 200, 10));
    present_frame();
    present_frame();
    // Another window lay over it, and backbuffer has moved on since the last present.
    for (int y = 200; y < 280; ++y) {
        for (int x = 280; x < 360; ++x)
            shown.paint(x, y, makecol(255, 0, 0));
    }
    BITMAP *presented = create_bitmap(screen_width, screen_height);
    blit(backbuffer, presented, 0, 0, 0, 0, screen_width, screen_height);
    clear_to_color(backbuffer, makecol(0, 255, 0));
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(game_window());
    SDL_PushEvent(&exposed);
    wait_ms(20);
    int wrong = 0;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x)
            wrong += shown.pixel(x, y) != getpixel(presented, x, y) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "the last frame presented is what the window shows again";
    destroy_bitmap(presented);
}

// A click whose press and release come in one pump is seen as a press by one frame; the
// release is already there, so a screen waiting for input (the idle menu, up to 90 ms) must
// not wait to see it: the next frame lets go at once, as it does for a slower click.
TEST_F(DisplayWindow, AQuickClickIsLetGoWithoutWaitingForInput) {
    mouse_b = 0;
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.windowID = SDL_GetWindowID(game_window());
        SDL_PushEvent(&event);
    }
    present_same_frame(std::chrono::milliseconds(0));
    EXPECT_EQ(mouse_b, 1) << "the frame after the click sees it held";
    // Far longer than any screen waits: a wait for input here would show plainly.
    const auto longest_wait = std::chrono::seconds(10);
    const auto before = std::chrono::steady_clock::now();
    present_same_frame(longest_wait);
    EXPECT_EQ(mouse_b, 0) << "the next one sees it let go";
    EXPECT_LT(std::chrono::steady_clock::now() - before, longest_wait / 2);
}

// A window the player resizes: the next frame fills the new size at 4:3, black around it.
TEST_F(DisplayWindow, AResizedWindowShowsThePictureScaledToItsNewSize) {
    clear_to_color(backbuffer, makecol(0, 0, 255));
    rectfill(backbuffer, 0, 0, 319, 239, makecol(255, 0, 0)); // the top left quarter red
    present_frame();

    ASSERT_NE(window_surface(), nullptr);
    for (const auto &[width, height] : {std::pair{1280, 960}, std::pair{1000, 500}}) {
        SCOPED_TRACE(width);
        SDL_SetWindowSize(game_window(), width, height);
        present_frame();
        const PictureArea area = fit_picture(width, height);
        ASSERT_EQ(window_surface()->w, width);
        // Inside the quarters, well away from the seams, the colours hold.
        EXPECT_EQ(shown.pixel(area.x + area.width / 8, area.y + area.height / 8),
                  makecol(255, 0, 0));
        EXPECT_EQ(shown.pixel(area.x + area.width * 7 / 8, area.y + area.height * 7 / 8),
                  makecol(0, 0, 255));
        if (area.x > 0) {
            EXPECT_EQ(shown.pixel(area.x - 1, height / 2), 0);
            EXPECT_EQ(shown.pixel(area.x + area.width, height / 2), 0);
        }
    }
}

// Every one of the 65536 colours of the picture reaches the window as itself.
TEST_F(DisplayWindow, EveryColourReachesTheWindowUnchanged) {
    for (int pixel = 0; pixel < 65536; ++pixel)
        putpixel(backbuffer, pixel % screen_width, pixel / screen_width, pixel);
    present_frame();
    int wrong = 0;
    for (int pixel = 0; pixel < 65536; ++pixel)
        wrong += shown.pixel(pixel % screen_width, pixel / screen_width) != pixel ? 1 : 0;
    EXPECT_EQ(wrong, 0);
}

// Where the GPU draws (here SDL's software renderer, forced), a renderer that lost what its
// textures held gets the last frame back whole at once, even while the game waits.
TEST(GpuPicture, ARendererThatLostItsTexturesShowsTheWholeFrameAgain) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("ZODI_PRESENT", "gpu", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window *window = SDL_CreateWindow("", 0, 0, screen_width, screen_height, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(open_canvas(window, true));
    EXPECT_EQ(window_surface(), nullptr) << "the GPU draws the picture";
    backbuffer = create_bitmap(screen_width, screen_height);
    clear_to_color(backbuffer, makecol(20, 40, 60));
    circlefill(backbuffer, 320, 240, 100, makecol(200, 200, 10));
    show_frame();
    SDL_Surface *shown = SDL_GetWindowSurface(window);
    std::string where;
    EXPECT_TRUE(surface_shows(shown, backbuffer, &where)) << where;

    for (const Uint32 reset : {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET}) {
        SCOPED_TRACE(reset);
        SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, 255, 0, 0));
        SDL_Event event{};
        event.type = reset;
        SDL_PushEvent(&event);
        wait_ms(20);
        EXPECT_TRUE(surface_shows(shown, backbuffer, &where)) << where;
        // And the frames after it go on from there.
        rectfill(backbuffer, 0, 0, 99, 99, makecol(0, 250, 0));
        show_frame();
        EXPECT_TRUE(surface_shows(shown, backbuffer, &where)) << where;
    }
    close_canvas();
    SDL_DestroyWindow(window);
    destroy_bitmap(backbuffer);
    backbuffer = nullptr;
    SDL_setenv("ZODI_PRESENT", "", 1);
}

} // namespace
