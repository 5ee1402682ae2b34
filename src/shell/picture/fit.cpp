/*
 * Fits the 4:3 picture into a window of any size and maps window points back into it, in whole
 * numbers and without shared state. The area that fit_picture returns can be turned into points by
 * area_in_points, and then serves to place pointer positions.
 */
#include "shell/picture/fit.h"

#include "shell/globals.h"

#include <algorithm>
#include <cstdint>

PictureArea fit_picture(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Width-bound when width / height <= 4 / 3; the products stay well inside 64 bits.
    int picture_width;
    int picture_height;
    if (int64_t{width} * screen_height <= int64_t{height} * screen_width) {
        picture_width = width;
        picture_height = static_cast<int>(int64_t{width} * screen_height / screen_width);
    } else {
        // 1920x1080 comes here, as 1920 * 480 exceeds 1080 * 640: the picture is 1440x1080, with
        // 240 pixels left on either side.
        picture_height = height;
        picture_width = static_cast<int>(int64_t{height} * screen_width / screen_height);
    }
    // A window 1 pixel wide gives a height of 480 / 640, cut to 0; window_to_picture divides by
    // these sizes.
    picture_width = std::max(picture_width, 1);
    picture_height = std::max(picture_height, 1);
    return {(width - picture_width) / 2, (height - picture_height) / 2, picture_width,
            picture_height};
}

namespace {
// A pixel's edge on one axis as a point's edge, rounded down.
int in_points(int pixel, int pixels, int points) {
    return pixels > 0 ? static_cast<int>(int64_t{pixel} * points / pixels) : pixel;
}
} // namespace

PictureArea area_in_points(const PictureArea &area, int pixel_width, int pixel_height,
                           int point_width, int point_height) {
    const int x = in_points(area.x, pixel_width, point_width);
    const int y = in_points(area.y, pixel_height, point_height);
    // Edges are converted, not sizes, so that areas which touch in pixels still touch in points.
    const int right = in_points(area.x + area.width, pixel_width, point_width);
    const int bottom = in_points(area.y + area.height, pixel_height, point_height);
    return {x, y, std::max(right - x, 1), std::max(bottom - y, 1)};
}

int sharp_prescale(const PictureArea &area) {
    return std::max(1, std::min(area.width / screen_width, area.height / screen_height));
}

int window_scale(int width, int height) {
    return std::max(1, std::min(width / screen_width, height / screen_height));
}

void window_to_picture(const PictureArea &area, int window_x, int window_y, int *picture_x,
                       int *picture_y) {
    // Multiplied before dividing to keep precision: with x 240 and width 1440, window x 960 gives
    // 720 * 640 / 1440 = 320.
    const int64_t x = int64_t{window_x - area.x} * screen_width / area.width;
    const int64_t y = int64_t{window_y - area.y} * screen_height / area.height;
    *picture_x = static_cast<int>(std::clamp<int64_t>(x, 0, screen_width - 1));
    *picture_y = static_cast<int>(std::clamp<int64_t>(y, 0, screen_height - 1));
}

bool on_picture(const PictureArea &area, int window_x, int window_y) {
    return window_x >= area.x && window_x < area.x + area.width && window_y >= area.y &&
           window_y < area.y + area.height;
}
