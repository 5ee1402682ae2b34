#pragma once

// The one way a frame reaches the display: copies backbuffer to the screen, keeping at least
// one tick (10 ms) between two presents by sleeping. Every frame of every screen.
void present_frame();
// The same, waiting for the vertical retrace just before the copy (the intro's two phases).
void present_frame_on_retrace();
// The copy itself, at once: only the pixels that changed since the last copy reach the screen.
// By the two above, and by the frame benchmarks.
void show_frame();

// The rules of the copy, over plain rows of pixels (called by the functions above and by tests).

// Columns [first, last) of a row; empty when first == last.
struct ColumnSpan {
    int first = 0;
    int last = 0;
};
// The columns from the first to the last pixel in which two rows of `width` pixels of
// `pixel_bytes` bytes differ; empty when they are the same.
ColumnSpan changed_columns(const void *row, const void *shown_row, int width, int pixel_bytes);
// The span from the leftmost to the rightmost column of two non-empty spans.
ColumnSpan widest(ColumnSpan a, ColumnSpan b);
