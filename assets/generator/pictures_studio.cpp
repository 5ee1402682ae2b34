/*
 * Paints the news studio with the mouth shut or open, and cuts the talking head out of the open
 * version. Both come from one routine in which only the mouth differs, so elsewhere the head
 * matches the studio it is laid over. Everything is drawn at 640 by 480 in screen coordinates and
 * back to front: wall, video screen, presenter, then desk and captions. The rows are halved last,
 * and the head is cut out after that.
 */
#include "art.h"
#include "pictures.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
constexpr int screen_w = 640, screen_h = 480;
// The intro shows the studio on every other screen line, and the head picture over it at
// screen (435, 120) on every other line: picture column 435, picture row 60.
constexpr int head_w = 205, head_rows = 95;
constexpr uint32_t studio_seed = 9090;

// The presenter's face: centre, half width and half height.
constexpr double face_x = 532, face_y = 224, face_rx = 43, face_ry = 55;
const Color skin = rgb(236, 186, 152), skin_shadow = rgb(178, 118, 98);
const Color suit = rgb(26, 32, 56), hair = rgb(52, 34, 26);

Shape above_row(double y0) {
    // The signed distance to the line, negative above it because rows grow downward; the box is
    // wide enough not to limit the shapes it is intersected with here.
    return {[y0](double, double y) { return y - y0; }, {-1e4, -1e4, 1e4, y0}};
}

Shape rect(double x0, double y0, double x1, double y1) {
    return rounded_rect(x0, y0, x1, y1, 0);
}

// An egg: an ellipse whose lower half narrows toward the chin.
Shape face_shape() {
    auto distance = [](double x, double y) {
        // Zero in the upper half, which stays a plain ellipse, and 1 at the chin, where the half
        // width has shrunk from 43 to about 31.
        double t = std::max(0.0, (y - face_y) / face_ry);
        double rx = face_rx * (1 - 0.28 * t * t);
        double f = std::hypot((x - face_x) / rx, (y - face_y) / face_ry);
        // f is a ratio, 1 on the outline, so it is scaled by a radius to give an approximate
        // distance in pixels, negative inside.
        return (f - 1) * std::min(rx, face_ry) * 0.9;
    };
    return {distance, {face_x - face_rx, face_y - face_ry, face_x + face_rx, face_y + face_ry}};
}

// Skin lit from the left, with a cool rim light on the right.
Paint skin_paint(double cx) {
    return [=](double x, double y) {
        double side = std::clamp((x - cx + 30) / 80, 0.0, 1.0);
        // Squaring holds the light side longer: 10 pixels right of cx the side is 0.5 but only a
        // quarter of the shadow is mixed in.
        Color c = mix(skin, skin_shadow, static_cast<float>(side * side));
        double rim = std::clamp((x - cx - 32) / 12, 0.0, 1.0);
        c = mix(c, rgb(150, 170, 220), static_cast<float>(rim * 0.35));
        // Two soft spots 22 pixels either side of cx. Their row is fixed at 246, so the blush fits
        // the face and has almost faded where the neck begins at 262.
        double cheek =
            std::exp(-(std::pow((std::abs(x - cx) - 22) / 9, 2) + std::pow((y - 246) / 8, 2)));
        return mix(c, rgb(230, 130, 120), static_cast<float>(cheek * 0.25));
    };
}

void stamp_text(Image &image, const Typeface &face, const std::string &text, int tracking, double x,
                double y, Color color) {
    int baseline = 0;
    Image mask = face.render(text, tracking, &baseline);
    for (int j = 0; j < mask.height(); ++j)
        for (int i = 0; i < mask.width(); ++i)
            image.blend_pixel(static_cast<int>(x) + i, static_cast<int>(y) + j, color,
                              mask.alpha(i, j));
}

void paint_studio(Image &image) {
    for (int y = 0; y < screen_h; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            Color c = mix(rgb(8, 18, 52), rgb(18, 44, 100), static_cast<float>(y) / 300);
            double n = fractal_noise(x / 60.0, y / 60.0, 3, studio_seed);
            image.at(x, y) = scale(c, static_cast<float>(0.85 + 0.3 * n));
        }
    }
    // Light columns along the back wall.
    for (double x : {412.0, 470.0, 596.0}) {
        image.fill(rect(x, 0, x + 14, 360), vertical(0, rgb(120, 190, 255), 360, rgb(40, 90, 180)),
                   0.8f);
        // Many weak glows, one every three rows, add up to an even band of light along the column.
        for (int y = 0; y < 360; y += 3)
            image.glow(x + 7, y, 26, rgb(60, 120, 255), 0.025f);
    }
    image.glow(face_x, 210, 170, rgb(70, 120, 230), 0.35f);
    // A skyline of light bars on the floor line.
    image.fill(rect(0, 350, screen_w, 362), vertical(350, rgb(30, 60, 130), 362, rgb(10, 20, 50)));
}

void paint_video_wall(Image &image) {
    const int x0 = 28, y0 = 74, w = 364, h = 226;
    image.fill(rounded_rect(x0 - 8, y0 - 8, x0 + w + 8, y0 + h + 8, 6), solid(rgb(14, 16, 24)));
    image.fill(rounded_rect(x0 - 8, y0 - 8, x0 + w + 8, y0 + h + 8, 6),
               vertical(y0 - 8, rgb(90, 100, 130), y0, rgb(14, 16, 24)), 0.6f);
    // Painted on a picture of its own, in its own coordinates, so the scene is cut off at the
    // screen's edge when it is drawn into place.
    Image view(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            view.at(x, y) = mix(rgb(6, 8, 28), rgb(70, 40, 90), static_cast<float>(y) / h);
    paint_stars(view, studio_seed + 1, 260, 0, 140);
    paint_skyline(view, studio_seed + 2, 0, 150, 180);
    Shape beam = polygon({{250, 92}, {262, 92}, {300, h}, {214, h}});
    view.add_light(beam, vertical(92, rgb(90, 255, 140), h, rgb(20, 80, 40)), 0.5f);
    // After the beam, so the hull lies over its narrow end; the nearer skyline follows later to
    // stand in front of it.
    paint_saucer(view, 256, 58, 86);
    paint_saucer(view, 92, 40, 40);
    paint_saucer(view, 160, 92, 28);
    paint_skyline(view, studio_seed + 3, 1, 172, 200);
    image.draw(view, x0, y0);
    // Scanlines and a sheen over the glass.
    for (int y = y0; y < y0 + h; y += 2)
        for (int x = x0; x < x0 + w; ++x)
            image.at(x, y) = scale(image.at(x, y), 0.8f);
    image.fill(polygon({{x0, y0}, {x0 + 140, y0}, {x0 + 60, y0 + h}, {x0, y0 + h}}),
               solid(rgb(255, 255, 255)), 0.05f);
    // LIVE badge.
    image.fill(rounded_rect(x0 + 10, y0 + 10, x0 + 62, y0 + 32, 3), solid(rgb(210, 24, 36)));
    image.fill(circle(x0 + 19, y0 + 21, 3.5), solid(rgb(255, 255, 255)));
    stamp_text(image, Typeface(bebas_bold_path, 20), "LIVE", 1, x0 + 26, y0 + 11,
               rgb(255, 255, 255));
}

void paint_presenter(Image &image, bool mouth_open) {
    // Shoulders and suit.
    Shape torso = unite(ellipse(face_x, 372, 112, 66), rect(face_x - 112, 372, face_x + 112, 420));
    image.fill(torso, [](double x, double y) {
        double light = std::clamp((x - 440) / 190, 0.0, 1.0);
        return scale(mix(rgb(44, 54, 90), suit, static_cast<float>(light)),
                     static_cast<float>(1 - 0.3 * std::clamp((y - 320) / 100, 0.0, 1.0)));
    });
    // Neck, shirt, tie and lapels.
    image.fill(rounded_rect(face_x - 20, 262, face_x + 20, 322, 8), skin_paint(face_x - 8));
    image.fill(ellipse(face_x, 282, 22, 12), solid(skin_shadow), 0.6f);
    Shape shirt = polygon({{face_x - 30, 306}, {face_x + 30, 306}, {face_x, 372}});
    image.fill(shirt, vertical(306, rgb(245, 246, 250), 372, rgb(190, 196, 210)));
    image.fill(polygon({{face_x - 30, 306}, {face_x - 6, 330}, {face_x - 20, 336}}),
               solid(rgb(220, 224, 234)));
    image.fill(polygon({{face_x + 30, 306}, {face_x + 6, 330}, {face_x + 20, 336}}),
               solid(rgb(200, 204, 216)));
    image.fill(
        polygon({{face_x - 6, 320}, {face_x + 6, 320}, {face_x + 4, 328}, {face_x - 4, 328}}),
        solid(rgb(150, 20, 30)));
    image.fill(polygon({{face_x - 4, 328},
                        {face_x + 4, 328},
                        {face_x + 9, 372},
                        {face_x, 380},
                        {face_x - 9, 372}}),
               vertical(328, rgb(200, 30, 40), 380, rgb(120, 14, 24)));
    image.fill(
        polygon({{face_x - 34, 302}, {face_x - 2, 376}, {face_x - 22, 372}, {face_x - 58, 318}}),
        solid(rgb(20, 24, 42)));
    image.fill(
        polygon({{face_x + 34, 302}, {face_x + 2, 376}, {face_x + 22, 372}, {face_x + 58, 318}}),
        solid(rgb(16, 20, 36)));
    image.fill(segment(face_x - 34, 302, face_x - 58, 318, 1.2), solid(rgb(80, 96, 140)), 0.8f);

    // Ears, face, hair.
    image.fill(ellipse(face_x - face_rx - 2, 228, 8, 14), skin_paint(face_x - 20));
    image.fill(ellipse(face_x + face_rx + 2, 228, 8, 14), solid(skin_shadow));
    Shape face = face_shape();
    image.fill(face, skin_paint(face_x));
    // The second ellipse cuts the face opening, shifted three pixels right so the hair is wider on
    // the left; the row limit stops the sides at 236.
    Shape hair_cap = intersect(
        subtract(ellipse(face_x, 206, 50, 52), ellipse(face_x + 3, 240, 44, 54)), above_row(236));
    hair_cap = unite(hair_cap, ellipse(face_x - 10, 178, 44, 18));
    image.fill(hair_cap, [](double x, double y) {
        double streak = std::sin((x + y * 0.6) / 5.0) * 0.5 + 0.5;
        Color c = mix(hair, rgb(110, 76, 50), static_cast<float>(streak * 0.35));
        return scale(c, static_cast<float>(1.1 - 0.4 * std::clamp((x - 500) / 80, 0.0, 1.0)));
    });

    // Eyes and brows.
    for (int side : {-1, 1}) {
        double ex = face_x + side * 17, ey = 222;
        image.fill(ellipse(ex, ey, 7.5, 4), solid(rgb(246, 244, 240)));
        image.fill(circle(ex + 0.5, ey, 3.4), solid(rgb(70, 100, 150)));
        image.fill(circle(ex + 0.5, ey, 1.7), solid(rgb(10, 10, 14)));
        // Not mirrored by side: both eyes catch the same light from the upper left.
        image.fill(circle(ex - 0.8, ey - 1.2, 0.9), solid(rgb(255, 255, 255)));
        image.fill(segment(ex - 8, ey - 2, ex + 8, ey - 3, 1.6), solid(rgb(70, 40, 34)));
        // Multiplying by side mirrors the brow: for the eye at 515 it runs from 524 outward to
        // 507, for the one at 549 from 540 to 557.
        image.fill(segment(ex - 9 * side, 210 + (side > 0 ? 0 : 1), ex + 8 * side, 208, 3.2),
                   solid(hair));
    }
    // Nose.
    image.fill(polygon({{face_x + 2, 226}, {face_x + 7, 250}, {face_x, 254}}), solid(skin_shadow),
               0.5f);
    image.fill(ellipse(face_x - 5, 251, 2.6, 1.6), solid(rgb(120, 60, 50)), 0.7f);
    image.fill(ellipse(face_x + 5, 251, 2.6, 1.6), solid(rgb(120, 60, 50)), 0.7f);
    image.fill(segment(face_x - 2, 230, face_x - 3, 246, 2), solid(rgb(255, 226, 200)), 0.35f);

    // Mouth.
    const double mouth_y = 266;
    // Whatever changes with the mouth has to stay inside the head's cut-out, columns 435 to 639
    // and screen rows 120 to 309, or it would not be shown.
    if (mouth_open) {
        Shape mouth = ellipse(face_x, mouth_y + 2, 12, 8);
        image.fill(grow(mouth, 2), solid(rgb(176, 84, 84)));
        image.fill(mouth, solid(rgb(56, 14, 20)));
        // Teeth are the part of the opening above row 264, four pixels high; the tongue is where a
        // low ellipse overlaps its bottom. Both are clipped to the mouth, so neither spills onto
        // the lips.
        image.fill(intersect(mouth, above_row(mouth_y - 2)), solid(rgb(240, 236, 226)));
        image.fill(intersect(mouth, ellipse(face_x, mouth_y + 10, 9, 4)), solid(rgb(190, 80, 90)));
    } else {
        image.fill(ellipse(face_x, mouth_y, 13, 3.2), solid(rgb(186, 96, 92)));
        image.fill(segment(face_x - 13, mouth_y, face_x + 13, mouth_y, 1.4),
                   solid(rgb(100, 36, 36)));
    }
}

void paint_desk_and_graphics(Image &image) {
    // The desk, with the channel's name across its front.
    Shape desk = polygon({{360, 356}, {640, 356}, {640, 420}, {344, 420}});
    // Painted after the presenter, so the desk hides the torso from row 356 down.
    image.fill(desk, vertical(356, rgb(200, 214, 236), 420, rgb(60, 70, 96)));
    image.fill(rect(344, 356, 640, 362), solid(rgb(240, 246, 255)));
    stamp_text(image, Typeface(bebas_bold_path, 30), "CITY NEWS 24", 2, 448, 368, rgb(30, 40, 70));

    // Channel logo.
    image.fill(rounded_rect(24, 18, 210, 56, 4),
               vertical(18, rgb(230, 40, 50), 56, rgb(150, 16, 26)));
    stamp_text(image, Typeface(bebas_bold_path, 34), "CITY NEWS 24", 2, 36, 20, rgb(255, 255, 255));

    // Lower third: the headline, then the ticker.
    image.fill(rect(0, 404, 640, 446), vertical(404, rgb(250, 250, 252), 446, rgb(200, 206, 220)));
    image.fill(rect(0, 404, 168, 446), vertical(404, rgb(236, 30, 42), 446, rgb(160, 10, 22)));
    stamp_text(image, Typeface(bebas_bold_path, 36), "BREAKING", 2, 16, 406, rgb(255, 255, 255));
    stamp_text(image, Typeface(bebas_bold_path, 36), "UFOS SIGHTED OVER THE CITY", 1, 184, 406,
               rgb(20, 26, 50));
    // The bands meet without a gap at rows 446 and 474 and end at 480, so nothing of the desk or
    // room shows between them.
    image.fill(rect(0, 446, 640, 474), solid(rgb(14, 22, 54)));
    stamp_text(image, Typeface(ocr_a_path, 15), "AIRPORT CLOSED +++ STAY INDOORS +++ ARMY ON ALERT",
               0, 10, 452, rgb(230, 236, 255));
    image.fill(rect(0, 474, 640, 480), solid(rgb(4, 8, 20)));
}

Image studio(bool mouth_open) {
    Image image(screen_w, screen_h);
    paint_studio(image);
    paint_video_wall(image);
    paint_presenter(image, mouth_open);
    paint_desk_and_graphics(image);
    // 480 rows become 240, so positions in the returned picture count halved rows.
    return image.halve_rows();
}
} // namespace

Image make_speaker() {
    return studio(false);
}

Image make_head() {
    // The cut-out runs to the right edge, 435 + 205 = 640, and row 60 + 95 = 155 is the first one
    // below it, screen row 310.
    return studio(true).crop(head_x, head_row, head_w, head_rows);
}
