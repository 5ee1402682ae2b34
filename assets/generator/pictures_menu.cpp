/*
 * Paints the title picture and the two pointers. The title picture is built back to front: sky,
 * far skyline, tractor beam and saucers, nearer skylines, a darkened foot, then the panel and the
 * captions around it. Text is first rendered to an alpha mask and then stamped, widened or
 * blurred, so one mask serves the glow, the outlines and the face of the title. The pointers start
 * transparent and are drawn over a grown dark copy of their own shape.
 */
#include "art.h"
#include "pictures.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
constexpr int screen_w = 640, screen_h = 480;
constexpr uint32_t menu_seed = 31337;
// The captions are centred on x 320 in rows from y 153 to 305; the panel behind them lets
// the menu's flickering grey show through every other line.
constexpr double panel_x0 = 40, panel_y0 = 140, panel_x1 = 600, panel_y1 = 320;
const std::string title = "ZODI VOD ODIDO";
const std::string footer = "HOLD ANY MOUSE BUTTON TO FIRE THE BEAM";

// Grows an alpha mask by `radius` pixels (the largest alpha within a disc).
Image dilate(const Image &mask, int radius) {
    Image out(mask.width(), mask.height(), Color{1, 1, 1}, 0);
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            float best = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    int sx = x + dx, sy = y + dy;
                    // The extra radius in the limit rounds the disc: with radius 2 the limit is 6,
                    // so (2, 1) counts with 5 and (2, 2) drops out with 8. Samples off the mask
                    // are skipped, and the result keeps the mask's size.
                    if (dx * dx + dy * dy > radius * radius + radius || sx < 0 || sy < 0 ||
                        sx >= mask.width() || sy >= mask.height())
                        continue;
                    best = std::max(best, mask.alpha(sx, sy));
                }
            }
            out.alpha(x, y) = best;
        }
    }
    return out;
}

// Paints a coverage mask at (x, y) in the colours of `paint` (given canvas coordinates).
void stamp(Image &image, const Image &mask, int x, int y, const Paint &paint, float opacity = 1) {
    for (int j = 0; j < mask.height(); ++j)
        for (int i = 0; i < mask.width(); ++i)
            if (mask.alpha(i, j) > 0)
                image.blend_pixel(x + i, y + j, paint(x + i + 0.5, y + j + 0.5),
                                  mask.alpha(i, j) * opacity);
}

// Adds a blurred copy of the mask as coloured light.
void halo(Image &image, const Image &mask, int x, int y, Color color, int radius, float strength) {
    // The margin of two radii on each side gives the blur room to spread past the mask; the loop
    // below takes the same amount off again.
    Image light(mask.width() + 4 * radius, mask.height() + 4 * radius, Color{}, 0);
    light.draw(mask, 2 * radius, 2 * radius);
    light.blur(radius, 3);
    for (int j = 0; j < light.height(); ++j) {
        for (int i = 0; i < light.width(); ++i) {
            int px = x - 2 * radius + i, py = y - 2 * radius + j;
            // Needed because the light reaches beyond the picture: the title at y 14 with radius
            // 10 starts at row -6.
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                continue;
            image.at(px, py) = add(image.at(px, py), scale(color, light.alpha(i, j) * strength));
        }
    }
}

void paint_title(Image &image) {
    int size = 100;
    // Take the largest size up to 100 whose line fits 560 pixels, which leaves at least 40 on each
    // side; the spacing of 6 must match the one used to render.
    while (Typeface(bebas_bold_path, size).measure(title, 6) > 560)
        --size;
    Typeface face(bebas_bold_path, size);
    int baseline = 0;
    Image mask = face.render(title, 6, &baseline);
    int x = (screen_w - mask.width()) / 2, y = 14;
    halo(image, mask, x, y, rgb(60, 255, 110), 10, 0.9f);
    // Widest first: the pale copy covers the inner part of the dark one, and the face then covers
    // its own area, leaving two outlines of two pixels each.
    stamp(image, dilate(mask, 4), x, y, solid(rgb(4, 24, 10)));
    stamp(image, dilate(mask, 2), x, y, solid(rgb(120, 230, 140)));
    // Span the gradient from the top of a capital to the baseline, so the horizon falls halfway up
    // the letters whatever size was chosen.
    double top = y + baseline - face.glyph('H', false).top, bottom = y + baseline;
    stamp(image, mask, x, y, [=](double, double py) {
        double t = std::clamp((py - top) / (bottom - top), 0.0, 1.0);
        // Chrome: bright sky above the horizon line, dark ground below, then a green glow.
        if (t < 0.5)
            return mix(rgb(255, 255, 255), rgb(170, 240, 190), static_cast<float>(t / 0.5));
        return mix(rgb(20, 110, 50), rgb(110, 255, 140), static_cast<float>((t - 0.5) / 0.5));
    });

    Typeface small(ocr_a_path, 13);
    Image tag = small.render("- DEFEND THE CITY -", 3, &baseline);
    stamp(image, tag, (screen_w - tag.width()) / 2, 112, solid(rgb(170, 220, 190)));
}

void paint_panel(Image &image) {
    Shape outer = rounded_rect(panel_x0 - 8, panel_y0 - 8, panel_x1 + 8, panel_y1 + 8, 14);
    Shape inner = rounded_rect(panel_x0, panel_y0, panel_x1, panel_y1, 8);
    image.fill(grow(outer, 3), solid(rgb(0, 0, 0)), 0.5f);
    image.fill(outer, vertical(panel_y0 - 8, rgb(150, 160, 184), panel_y1 + 8, rgb(40, 44, 60)));
    image.fill(subtract(outer, grow(outer, -1.5)), solid(rgb(220, 228, 244)), 0.7f);
    image.fill(grow(inner, 2), solid(rgb(10, 12, 18)));
    for (double x : {panel_x0 - 2, panel_x1 + 2}) {
        for (double y : {panel_y0 - 2, panel_y1 + 2}) {
            image.fill(circle(x, y, 2.2), solid(rgb(200, 206, 222)));
            image.fill(circle(x + 0.5, y + 0.5, 1), solid(rgb(40, 42, 54)));
        }
    }
    image.glow(panel_x1 - 14, panel_y1 + 4, 6, rgb(90, 255, 140), 0.8f);
    // The screen: dark lines between open lines.
    for (int y = static_cast<int>(panel_y0); y < panel_y1; ++y) {
        for (int x = static_cast<int>(panel_x0); x < panel_x1; ++x) {
            // The distance is negative inside the shape, so a pixel whose centre lies outside gets
            // less than 0.5 and keeps the frame. The screen thus has a hard edge with no half-open
            // pixels.
            double coverage = std::clamp(0.5 - inner.distance(x + 0.5, y + 0.5), 0.0, 1.0);
            if (coverage < 0.5)
                continue;
            if (y % 2 == 0) {
                image.alpha(x, y) = 0;
            } else {
                double edge = std::min({x - panel_x0, panel_x1 - x, y - panel_y0, panel_y1 - y});
                float shade = static_cast<float>(std::clamp(edge / 30.0, 0.0, 1.0));
                image.at(x, y) = mix(rgb(6, 8, 14), rgb(14, 20, 34), shade);
                image.alpha(x, y) = 1;
            }
        }
    }
}

void tractor_beam(Image &image, double cx, double top, double half_top, double half_bottom) {
    Shape cone = polygon({{cx - half_top, top},
                          {cx + half_top, top},
                          {cx + half_bottom, screen_h},
                          {cx - half_bottom, screen_h}});
    image.add_light(
        cone,
        [=](double x, double y) {
            double t = (y - top) / (screen_h - top);
            double half = half_top + (half_bottom - half_top) * t;
            // Zero on the axis and 1 at the slanted side, so the light fades out towards the
            // cone's edge. With the menu's values the half width is 42 at y 426, midway down.
            double across = std::abs(x - cx) / half;
            double ripple = 0.75 + 0.25 * std::sin(y * 0.35);
            return scale(rgb(90, 255, 140),
                         static_cast<float>((1 - across * across) * (1 - 0.6 * t) * ripple));
        },
        0.9f);
}
} // namespace

Image make_menu() {
    Image image(screen_w, screen_h);
    paint_deep_space(image, menu_seed, 0.5f);
    paint_stars(image, menu_seed + 1, 900, 0, 380);
    paint_skyline(image, menu_seed + 2, 0, 372, 410);

    // Drawn after the far skyline and before the saucer and the nearer rows, so the beam lights
    // the former and is covered by the latter.
    tractor_beam(image, 528, 372, 14, 70);
    paint_saucer(image, 528, 334, 100);
    paint_saucer(image, 104, 352, 54);

    paint_skyline(image, menu_seed + 3, 1, 400, 432);
    paint_skyline(image, menu_seed + 4, 2, 424, 452);
    // Darken from full brightness at row 430 to about a quarter at the last row; the footer is
    // stamped later and so keeps its colour.
    for (int y = 430; y < screen_h; ++y)
        for (int x = 0; x < screen_w; ++x)
            image.at(x, y) = scale(image.at(x, y), 1 - 0.75f * (y - 430) / 50.0f);

    paint_panel(image);
    paint_title(image);

    Typeface small(ocr_a_path, 12);
    int baseline = 0;
    Image line = small.render(footer, 1, &baseline);
    stamp(image, line, (screen_w - line.width()) / 2, 458, solid(rgb(150, 200, 170)));
    return image;
}

Image make_cursor() {
    // An arrow whose tip is the picture's top-left pixel.
    Image image(20, 30, Color{}, 0);
    Shape arrow = polygon(
        {{0.5, 0.5}, {0.5, 23}, {6, 18}, {10, 27}, {13.5, 25.5}, {9.8, 16.8}, {16.5, 16.8}});
    image.fill(grow(arrow, 1.3), solid(rgb(6, 10, 8)));
    image.fill(arrow, vertical(0, rgb(255, 255, 255), 26, rgb(120, 230, 150)));
    return image;
}

Image make_crosshair() {
    // A reticle centred on pixel (32, 32).
    Image image(64, 64, Color{}, 0);
    // Pixel 32 spans 32 to 33, so its centre is 32.5.
    const double c = 32.5;
    const Color line = rgb(255, 76, 52), outline = rgb(12, 6, 6);
    Shape ring = subtract(circle(c, c, 18.5), circle(c, c, 16));
    Shape marks = circle(c, c, 1.6);
    for (int k = 0; k < 4; ++k) {
        double dx = k == 0 ? 1 : k == 1 ? -1 : 0, dy = k == 2 ? 1 : k == 3 ? -1 : 0;
        marks = unite(marks, segment(c + dx * 22, c + dy * 22, c + dx * 29, c + dy * 29, 2.6));
        marks = unite(marks, segment(c + dx * 6, c + dy * 6, c + dx * 11, c + dy * 11, 1.8));
    }
    // Joined first, so that growing gives a single outline and no dark edge crosses the lines.
    Shape all = unite(ring, marks);
    image.fill(grow(all, 1.4), solid(outline));
    image.fill(all, solid(line));
    image.fill(subtract(circle(c, c, 17.8), circle(c, c, 16.8)), solid(rgb(255, 190, 170)), 0.6f);
    return image;
}
