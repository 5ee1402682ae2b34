/*
 * Paints the game's console from back to front on a canvas that starts fully transparent, so what
 * is not painted stays see-through. Helpers draw the recesses and gauges, and the main function
 * places them in picture coordinates. Positions shared with the game are kept in screen
 * coordinates and go through one conversion by the console's top row. Each fill covers earlier
 * ones, so the order of the calls matters.
 */
#include "pictures.h"
#include "text.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int console_w = 640, console_h = 115;
// The console stands on the bottom of the screen: its row 0 is screen row 365.
constexpr int console_top = 480 - console_h;
// The beam emitters and the energy bar's recess, in screen coordinates (the game draws the
// bolts and the bar there).
constexpr double emitters[3][2] = {{320, 385}, {280, 410}, {345, 400}};
constexpr int energy_x0 = 269, energy_y0 = 446, energy_x1 = 371, energy_y1 = 456;
constexpr uint32_t console_seed = 777;

// An emitter at screen y 385 lands on row 385 - 365 = 20, and the slot's 446 to 456 becomes 81 to
// 91.
double local_y(double screen_y) {
    return screen_y - console_top;
}

Paint gunmetal(double y0, double y1) {
    return [=](double x, double y) {
        double t = std::clamp((y - y0) / (y1 - y0), 0.0, 1.0);
        Color c = mix(rgb(104, 112, 132), rgb(34, 38, 50), static_cast<float>(t));
        // The noise is sampled six times more finely across than down, which stretches the grain
        // into vertical streaks; taking off 0.5 lets it darken as well as brighten.
        double grain = value_noise(x / 1.5, y / 9.0, console_seed) - 0.5;
        return scale(c, static_cast<float>(1 + grain * 0.12));
    };
}

void inset(Image &image, double x0, double y0, double x1, double y1, Color inside) {
    // The three layers must go down in this order. The light one reaches a pixel further right and
    // down than the dark one, so it survives only as a lit lower-right lip; the dark one then
    // frames the inside.
    image.fill(rounded_rect(x0 - 1, y0 - 1, x1 + 2, y1 + 2, 1), solid(rgb(150, 158, 176)));
    image.fill(rounded_rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 1), solid(rgb(14, 16, 22)));
    image.fill(rounded_rect(x0, y0, x1, y1, 1), solid(inside));
}

void radar(Image &image, double cx, double cy, double r) {
    image.fill(circle(cx, cy, r + 3), solid(rgb(150, 158, 176)));
    image.fill(circle(cx, cy, r + 2), solid(rgb(12, 14, 18)));
    image.fill(circle(cx, cy, r), [=](double x, double y) {
        double d = std::hypot(x - cx, y - cy) / r;
        return mix(rgb(10, 60, 30), rgb(2, 16, 8), static_cast<float>(d));
    });
    for (double ring : {0.35, 0.7})
        image.fill(subtract(circle(cx, cy, r * ring + 0.5), circle(cx, cy, r * ring - 0.5)),
                   solid(rgb(40, 160, 80)), 0.7f);
    image.fill(segment(cx - r, cy, cx + r, cy, 1), solid(rgb(40, 160, 80)), 0.5f);
    image.fill(segment(cx, cy - r, cx, cy + r, 1), solid(rgb(40, 160, 80)), 0.5f);
    // The sweep and the contacts it has just found.
    for (int k = 0; k < 12; ++k) {
        // Rows grow downward, so negative angles point up. The lines run from -0.9 back to -1.67
        // radians while opacity falls from 0.8 to about 0.07, which leaves a fading trail behind
        // the first line.
        double a = -0.9 - k * 0.07;
        image.fill(segment(cx, cy, cx + std::cos(a) * r, cy + std::sin(a) * r, 1.5),
                   solid(rgb(120, 255, 150)), 0.8f * (1 - k / 12.0f));
    }
    image.glow(cx + r * 0.45, cy - r * 0.5, 4, rgb(160, 255, 170), 1.2f);
    image.glow(cx - r * 0.3, cy - r * 0.62, 3.5, rgb(160, 255, 170), 1.0f);
    image.glow(cx + r * 0.2, cy + r * 0.35, 3, rgb(160, 255, 170), 0.7f);
}

void scope(Image &image, double x0, double y0, double x1, double y1) {
    inset(image, x0, y0, x1, y1, rgb(4, 22, 12));
    for (double x = x0 + 8; x < x1; x += 8)
        image.fill(segment(x, y0 + 1, x, y1 - 1, 0.6), solid(rgb(30, 90, 50)), 0.6f);
    // The trace cannot leave the glass: its factors multiply to at most 1, so it strays from the
    // middle by no more than a third of the height.
    double mid = (y0 + y1) / 2, amp = (y1 - y0) * 0.33;
    double px = x0 + 1, py = mid;
    for (double x = x0 + 1; x <= x1 - 1; x += 1) {
        double t = (x - x0) / (x1 - x0);
        double y =
            mid - amp * std::sin(t * 18) * std::exp(-t * 1.2) * (0.6 + 0.4 * std::sin(t * 57));
        image.fill(segment(px, py, x, y, 1.4), solid(rgb(140, 255, 160)));
        // Keep the end point for the next step, so the short segments join into one line.
        px = x, py = y;
    }
}

void hazard_stripes(Image &image, double x0, double y0, double x1, double y1) {
    Shape band = rounded_rect(x0, y0, x1, y1, 0);
    image.fill(band, [](double x, double y) {
        // Along a diagonal x + y is constant, which tilts the stripes by 45 degrees. A sum of 110
        // gives 12 and yellow, 119 gives 13 and black.
        bool yellow = static_cast<int>(std::floor((x + y) / 9)) % 2 == 0;
        return yellow ? rgb(230, 180, 30) : rgb(20, 20, 24);
    });
}
} // namespace

Image make_console() {
    Image image(console_w, console_h, Color{}, 0);

    // The desk: low side wings and a raised middle that carries the emitter turret.
    Shape desk = polygon({{0, 56},
                          {150, 56},
                          {198, 24},
                          {442, 24},
                          {490, 56},
                          {640, 56},
                          {640, console_h + 2},
                          {0, console_h + 2}});
    Shape turret = ellipse(313, 42, 80, 38);
    // Joined into one body before the fill and the bevel, so no edge is drawn where the desk and
    // the turret overlap.
    Shape body = unite(desk, turret);
    image.fill(body, gunmetal(0, console_h));
    // A lit bevel along the whole outline.
    image.fill(subtract(body, grow(body, -2.5)), solid(rgb(170, 180, 200)), 0.8f);
    // Seams between the wings and the middle.
    image.fill(segment(150, 58, 150, console_h, 1.5), solid(rgb(22, 24, 32)));
    image.fill(segment(490, 58, 490, console_h, 1.5), solid(rgb(22, 24, 32)));
    image.fill(segment(4, 62, 146, 62, 1), solid(rgb(22, 24, 32)), 0.8f);
    image.fill(segment(494, 62, 636, 62, 1), solid(rgb(22, 24, 32)), 0.8f);

    // The turret: a darker dome with three brass sockets holding the glowing emitters.
    image.fill(grow(turret, -4), [](double x, double y) {
        // The bright spot sits up and left of the dome's centre at (313, 42), as if lit from
        // there; beyond distance 1 the dark end holds.
        double d = std::hypot((x - 300) / 80, (y - 24) / 38);
        return mix(rgb(88, 96, 118), rgb(26, 28, 38), static_cast<float>(std::min(1.0, d)));
    });
    for (const auto &e : emitters) {
        double x = e[0], y = local_y(e[1]);
        image.fill(circle(x + 1.5, y + 2, 12), solid(rgb(10, 10, 14)), 0.7f);
        image.fill(circle(x, y, 11.5),
                   vertical(y - 11, rgb(250, 210, 140), y + 11, rgb(120, 70, 30)));
        image.fill(circle(x, y, 8.5), solid(rgb(16, 20, 30)));
        image.glow(x, y, 20, rgb(90, 170, 255), 0.9f, 2.5f);
        image.fill(circle(x, y, 6), [=](double px, double py) {
            double d = std::hypot(px - x + 2, py - y + 2) / 7;
            return mix(rgb(255, 255, 255), rgb(90, 190, 255), static_cast<float>(std::min(1.0, d)));
        });
    }

    // Energy: the slot the game fills, with its label underneath.
    inset(image, energy_x0 - 1, local_y(energy_y0) - 1, energy_x1 + 1, local_y(energy_y1) + 1,
          rgb(10, 12, 16));
    Typeface label(ocr_a_path, 11);
    int baseline = 0;
    Image text = label.render("ENERGY", 2, &baseline);
    // Centre the text on x 320, the middle of the slot from 269 to 371; only the alpha of the
    // rendered text is used.
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            image.blend_pixel(320 - text.width() / 2 + x, 96 + y, rgb(240, 180, 60),
                              text.alpha(x, y));
    // Warning lamps either side of the slot.
    for (double x : {254.0, 386.0}) {
        image.fill(circle(x, local_y(451), 4.5), solid(rgb(20, 20, 24)));
        image.fill(circle(x, local_y(451), 3.5), solid(rgb(255, 90, 40)));
        image.glow(x, local_y(451), 9, rgb(255, 90, 40), 0.6f);
    }

    // Left wing: radar and a row of keys; right wing: the scope and status lamps.
    radar(image, 78, 88, 20);
    for (int k = 0; k < 4; ++k) {
        double x = 112 + k * 9;
        image.fill(rounded_rect(x, 72, x + 7, 80, 1.5),
                   vertical(72, rgb(200, 204, 214), 80, rgb(90, 94, 108)));
    }
    for (int k = 0; k < 6; ++k) {
        double x = 10 + k * 9;
        // Lamps 0 and 3 are amber, the others green; lamp 4 is dimmed to 35% and gets no glow, so
        // it reads as switched off.
        Color lamp = k % 3 == 0 ? rgb(255, 190, 60) : rgb(90, 255, 140);
        image.fill(circle(x, 68, 2.5), solid(scale(lamp, k == 4 ? 0.35f : 1.0f)));
        if (k != 4)
            image.glow(x, 68, 6, lamp, 0.5f);
    }
    for (int k = 0; k < 5; ++k)
        image.fill(rounded_rect(172 + k * 8, 74, 176 + k * 8, 100, 2), solid(rgb(18, 20, 26)));
    for (int k = 0; k < 5; ++k)
        image.fill(rounded_rect(440 + k * 8, 74, 444 + k * 8, 100, 2), solid(rgb(18, 20, 26)));
    scope(image, 516, 70, 620, 100);
    for (int k = 0; k < 4; ++k) {
        double x = 512 + k * 10;
        image.fill(circle(x, 66, 2.5), solid(rgb(80, 200, 255)));
        image.glow(x, 66, 6, rgb(80, 200, 255), 0.5f);
    }
    hazard_stripes(image, 4, 106, 146, 112);
    hazard_stripes(image, 494, 106, 636, 112);
    // Rivets.
    for (double x : {8.0, 142.0, 498.0, 632.0}) {
        // The dark dot is shifted right and down, which leaves a lit rim on the upper left.
        image.fill(circle(x, 64 + 30, 2), solid(rgb(160, 166, 182)));
        image.fill(circle(x + 0.6, 64 + 30.6, 1), solid(rgb(40, 42, 50)));
    }
    return image;
}
