// The game's frames are drawn over the city only where something moved; they must come out
// exactly as frames drawn whole, and the window must show each of them exactly.
#include "game/game.h"
#include "shell/draw/present.h"

#include "game_test_support.h"
#include "shown_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int frames = 1500;

// Pictures with see-through parts and fine detail, so that any pixel left over shows.
struct Pictures {
    Pictures() {
        for (int y = 0; y < scene->h; ++y) {
            for (int x = 0; x < scene->w; ++x)
                putpixel(scene, x, y, makecol((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255));
        }
        clear_to_color(console, bitmap_mask_color(console));
        for (int y = 0; y < console->h; y += 3)
            hline(console, (y * 13) % 200, y, 640 - (y * 7) % 200, makecol(90, 90, 120 + y));
        circlefill(console, 320, 60, 40, makecol(200, 10, 10));
        clear_to_color(pointer, bitmap_mask_color(pointer));
        circle(pointer, 32, 32, 20, makecol(255, 255, 0));
        clear_to_color(ufo, bitmap_mask_color(ufo));
        ellipsefill(ufo, 100, 40, 99, 30, makecol(20, 220, 20));
        ellipsefill(ufo, 100, 40, 40, 12, bitmap_mask_color(ufo));
    }
    ~Pictures() {
        for (BITMAP *b : {scene, console, pointer, ufo})
            destroy_bitmap(b);
    }
    BITMAP *scene = create_bitmap(screen_width, screen_height);
    BITMAP *console = create_bitmap(screen_width, 120);
    BITMAP *pointer = create_bitmap(64, 64);
    BITMAP *ufo = create_bitmap(200, 80);
};

// The pointer sweeps across the whole screen and past its edges (where the input clamps it),
// holding still now and then,
// or, every other 200 frames, aims at the first or second live UFO on the screen in turn (the
// one aimed at last is hit only in the next frame), to make combos. The button is held in
// bursts long enough to empty the energy.
void move_player(int frame, const Fleet &fleet) {
    // The last 30 of every 150 frames the sweep holds still, with UFOs passing under it.
    const int sweep = frame % 150 < 120 ? frame : frame - frame % 150 + 119;
    mouse_x = std::abs((sweep * 7) % 1280 - 640);
    if (mouse_x > screen_width - 1)
        mouse_x = screen_width - 1;
    mouse_y = std::abs((sweep * 3) % 960 - 480);
    if (mouse_y > screen_height - 1)
        mouse_y = screen_height - 1;
    if ((frame / 200) % 2 == 1) {
        int skip = frame % 2;
        for (const Ufo *ufo = fleet.head; ufo != nullptr; ufo = ufo->next) {
            const int x = ufo->x + ufo->sprite->w / 2;
            const int y = ufo->y + ufo->sprite->h / 2;
            if (ufo->dying == 0 && x >= 0 && x < screen_width && y >= 0 && y < screen_height) {
                mouse_x = x;
                mouse_y = y;
                if (skip-- == 0)
                    break;
            }
        }
    }
    mouse_b = (frame / 40) % 3 != 0 ? 1 : 0;
}

// A whole game's frames, drawn by the game's own frame: over the city where they changed, or,
// with `whole`, every one drawn whole (its base taken as new each frame, so that nothing is kept
// from the frame before). Every frame is presented to the window, which must show it exactly.
// Returns every frame, and counts the frames that showed a combo notice.
std::vector<std::string> draw_game(Pictures &pictures, bool whole, const ShownWindow &shown,
                                   int &combo_notices) {
    std::srand(1234);
    GameAssets assets;
    assets.scene.reset(pictures.scene);
    assets.console.reset(pictures.console);
    assets.pointer.reset(pictures.pointer);
    assets.ufo_picture.reset(pictures.ufo);
    assets.font_hud = font;
    std::vector<std::string> frames_drawn;
    combo_notices = 0;
    {
        Game game(assets);
        for (int frame = 0; frame < frames; ++frame) {
            ticks = frame * 4; // sooner crowded, and steps in most frames
            move_player(frame, game.fleet);
            combo_notices += game.combo.shown > 0 ? 1 : 0;
            if (whole)
                game.scene.redraw();
            draw_game_frame(game);
            std::string pixels;
            for (int y = 0; y < screen_height; ++y)
                pixels.append(reinterpret_cast<const char *>(backbuffer->line[y]),
                              screen_width * 2);
            frames_drawn.push_back(std::move(pixels));
            show_frame();
            std::string where;
            if (!whole && !shown.shows(backbuffer, &where))
                ADD_FAILURE() << "the window differs from frame " << frame << " first at " << where;
        }
        release_fleet(game.fleet);
    }
    // The pictures are the test's.
    for (BitmapHandle *picture :
         {&assets.scene, &assets.console, &assets.pointer, &assets.ufo_picture})
        static_cast<void>(picture->release());
    return frames_drawn;
}

// The first pixel at which two frames differ, as "x,y".
std::string first_difference(const std::string &a, const std::string &b) {
    for (size_t i = 0; i < a.size(); i += 2) {
        if (std::memcmp(a.data() + i, b.data() + i, 2) != 0)
            return std::to_string(i / 2 % screen_width) + "," +
                   std::to_string(i / 2 / screen_width);
    }
    return "";
}

TEST(LayeredFrames, AGameDrawnOnlyWhereItMovedEqualsOneDrawnWholeInTheWindowToo) {
    MemoryBackbuffer back;
    ASSERT_EQ(bitmap_color_depth(backbuffer), 16);
    ShownWindow shown;
    Pictures pictures;
    int notices = 0;
    int layered_notices = 0;
    const std::vector<std::string> whole = draw_game(pictures, true, shown, notices);
    const std::vector<std::string> layered = draw_game(pictures, false, shown, layered_notices);
    ASSERT_EQ(whole.size(), layered.size());
    int differing = 0;
    for (size_t frame = 0; frame < whole.size() && differing < 5; ++frame) {
        if (whole[frame] != layered[frame]) {
            ++differing;
            int count = 0;
            for (size_t i = 0; i < whole[frame].size(); i += 2)
                count += std::memcmp(whole[frame].data() + i, layered[frame].data() + i, 2) != 0;
            ADD_FAILURE() << "frame " << frame << " differs first at "
                          << first_difference(whole[frame], layered[frame]) << " in " << count;
        }
    }
    // The game did what the comparison needs: it changed the picture every frame or so.
    int changed = 0;
    for (size_t frame = 1; frame < whole.size(); ++frame)
        changed += whole[frame] != whole[frame - 1] ? 1 : 0;
    EXPECT_GT(changed, frames * 9 / 10);
    EXPECT_GT(notices, 50) << "too few combos: their notices were hardly drawn";
}

} // namespace
