#pragma once

// Where the 640x480 picture sits in a window or on a screen of any size, and how a point there
// maps back into the picture. Plain values, no display: by the window code and tests.

// A rectangle in the window's pixels.
struct PictureArea {
    int x;
    int y;
    int width;
    int height;
};

// The largest 4:3 area that fits width x height, centred; at least 1x1.
PictureArea fit_picture(int width, int height);

// An area of a window's pixels in the window's points (where the pointer's positions are), for a
// window of pixel_width x pixel_height pixels and point_width x point_height points: the same
// where a point is a pixel.
PictureArea area_in_points(const PictureArea &area, int pixel_width, int pixel_height,
                           int point_width, int point_height);

// The whole multiple of the picture, nearest below the area's own size, at which the picture is
// first drawn sharp before a smooth fit to the area: 1 for areas up to twice the picture's.
int sharp_prescale(const PictureArea &area);

// The largest whole multiple of 640x480 (at least 1) that fits a work area of width x height:
// the size of a new window.
int window_scale(int width, int height);

// A window point in picture coordinates, clamped to the picture's edges.
void window_to_picture(const PictureArea &area, int window_x, int window_y, int *picture_x,
                       int *picture_y);

// Whether a window point lies on the picture (not on the black around it).
bool on_picture(const PictureArea &area, int window_x, int window_y);
