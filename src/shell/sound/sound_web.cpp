// The sound layer's calls in the browser (platform.h), built into the sound library. The output
// is the page's own audio worklet where the browser has one (web/audio.js and
// web/audio-worklet.js): the main thread mixes ahead of it and posts it the frames; SDL's
// ScriptProcessorNode, whose mix waits for the main thread's turn, is left for the browsers
// without one.
#include "shell/platform/platform.h"
#include "shell/sound/sound_internal.h"

#include <emscripten.h>

// The browser's audio prints nothing of its own.
void quiet_sound_driver_messages() {}

// The browser's audio context does not go away as a device does: there is nothing to keep.
bool output_threads_available() {
    return false;
}

// Frames of the mix are counted in doubles across to the page: exact for some 6000 years.
EM_JS(int, open_page_output, (int rate),
      { return window.zodiAudio && zodiAudio.open(rate) ? 1 : 0; });
EM_JS(double, page_output_position, (), { return zodiAudio.position(); });
EM_JS(void, give_page_output, (const int16_t *frames, int count, double first),
      { zodiAudio.give(HEAP16.subarray(frames >> 1, (frames >> 1) + 2 * count), first); });
EM_JS(void, close_page_output, (), { zodiAudio.close(); });

// Called by the page whenever the worklet has played on.
extern "C" EMSCRIPTEN_KEEPALIVE void zodi_feed_sound() {
    sound_feed_queued_output();
}

bool open_queued_output() {
    return open_page_output(output_rate) != 0;
}

uint64_t queued_output_position() {
    return static_cast<uint64_t>(page_output_position());
}

void queue_output_frames(const int16_t *frames, int count, uint64_t first) {
    give_page_output(frames, count, static_cast<double>(first));
}

void close_queued_output() {
    close_page_output();
}
