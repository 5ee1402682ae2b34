#include "shell/draw/present.h"

#include "shell/draw/frame_record.h"
#include "shell/globals.h"
#include "shell/platform/canvas.h"
#include "shell/platform/input.h"
#include "shell/platform/window.h"
#include "shell/quit.h"
#include "shell/screen_log.h"

#include <utility>
#include <vector>

namespace {
std::function<void()> present_watcher;
std::vector<PixelRect> changed_rects; // of this frame, against what the window showed

// The changed tiles as rectangles, joined along their rows.
const std::vector<PixelRect> &join_tiles(const TileMask &tiles) {
    changed_rects.clear();
    for_each_tile_run(tiles, [](int x, int y, int width, int height) {
        changed_rects.push_back({x, y, width, height});
    });
    return changed_rects;
}

SourcePixels pixels_of(BITMAP *frame) {
    return {reinterpret_cast<const uint16_t *const *>(frame->line), frame->w, frame->h};
}

// The desktop's events for the next frame to read, at their moment (at once, or as late as its
// work allows); a window that changed meanwhile shows the last frame again at once. Then the
// watcher, if any.
void take_next_events(bool sent_in_slot) {
    take_frame_events(next_events_moment(sent_in_slot && game_window()));
    repaint_changed_window(shown_frame_pixels());
    note_events_taken();
    if (present_watcher)
        present_watcher();
}

// Once the player has asked to close, nothing waits and nothing is shown: what is left of a
// screen (the intro's closing effect, the last frames of a game) runs through at once.
void send_frame(bool in_slot) {
    if (quit_requested()) {
        pass_over_frame();
        take_next_events(false);
        return;
    }
    // 1. Compare the frame with what the window shows: the tiles that differ, now recorded.
    const TileMask &changed = compare_with_window(backbuffer);
    // 2. Prepare the changed rectangles: those tiles, joined along their rows.
    const std::vector<PixelRect> &rects = join_tiles(changed);
    // 3. Wait for the slot and send: the picture made where the frame changed, sent in its slot.
    send_picture(pixels_of(backbuffer), rects, in_slot ? wait_for_slot : nullptr);
    frame_shown();
    // 4. Take the next frame's events at their moment.
    take_next_events(in_slot);
}
} // namespace

void show_frame() {
    send_frame(false);
}

void present_frame() {
    send_frame(true);
}

void present_frame_on_retrace() {
    // A window's picture has no retrace to wait for: the intro's frames go out like any other.
    send_frame(true);
}

void present_same_frame(std::chrono::milliseconds longest_wait) {
    // Nothing to send: one wait for an event or the end of the wait, whichever comes first.
    // The next frame sent keeps to its slot.
    wait_for_input(longest_wait);
    take_next_events(false);
}

void watch_presents(std::function<void()> watcher) {
    present_watcher = std::move(watcher);
}
