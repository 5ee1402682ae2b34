#pragma once

// The one way a frame reaches the display: copies backbuffer whole to the screen, keeping at
// least one tick (10 ms) between two presents by sleeping. Every frame of every screen.
void present_frame();
// The same, waiting for the vertical retrace just before the copy (the intro's two phases).
void present_frame_on_retrace();
// The copy itself, at once. By the two above, and by the frame benchmarks.
void show_frame();
