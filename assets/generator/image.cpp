/*
 * Draws with signed distances: a shape is a function that is negative inside the outline and
 * positive outside, together with a box that bounds it, and a paint is a function from position to
 * colour. Image keeps colour and alpha apart, with colour not multiplied by alpha. Filling turns
 * distance into soft-edged coverage and blends the paint through it, while light and glows only
 * add to colour. A finished picture leaves either through flatten, which dithers it to 5-6-5
 * levels for encode_tga, or straight through encode_png with its alpha and full 8 bits.
 */
#include "image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <zlib.h>

// None of these colour helpers clamps, so a channel may pass 1 while light is added up; quantize
// and to_byte clamp at the end.
Color rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color scale(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

Color add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

namespace {
// The argument order matters: std::max(0.0, v) yields 0 for a NaN, so the 0/0 of a polygon edge
// between two equal points, or of a gradient whose ends coincide, becomes 0.
double clamp01(double v) {
    return std::min(1.0, std::max(0.0, v));
}

Box expand(Box a, Box b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
} // namespace

Shape circle(double cx, double cy, double r) {
    return {[=](double x, double y) { return std::hypot(x - cx, y - cy) - r; },
            {cx - r, cy - r, cx + r, cy + r}};
}

Shape ellipse(double cx, double cy, double rx, double ry) {
    auto distance = [=](double x, double y) {
        double dx = x - cx, dy = y - cy;
        double f = std::hypot(dx / rx, dy / ry);
        double gx = dx / (rx * rx), gy = dy / (ry * ry);
        double g = std::hypot(gx, gy);
        // At the centre f and g both reach 0 and the quotient is undefined, so the depth to the
        // nearest outline is given instead.
        if (f < 1e-9 || g < 1e-12)
            return -std::min(rx, ry);
        return (f - 1) * f / g;
    };
    return {distance, {cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape rounded_rect(double x0, double y0, double x1, double y1, double radius) {
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Half-sizes of the inner rectangle that remains when the radius is taken off each side; the
    // corners are circles around its corners. For a square from 0 to 10 with radius 2 they are 3,
    // and the point (10, 5) gets qx = 2, qy = -3 and so distance 0, on the outline.
    double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    auto distance = [=](double x, double y) {
        double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
        double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    };
    return {distance, {x0, y0, x1, y1}};
}

// The last point joins the first, and either winding direction works, because inside and outside
// come from counting edge crossings.
Shape polygon(std::vector<std::pair<double, double>> points) {
    // The box starts inside out, so the first point replaces all four sides.
    Box bounds{1e9, 1e9, -1e9, -1e9};
    for (auto [x, y] : points)
        bounds = expand(bounds, {x, y, x, y});
    auto distance = [points](double px, double py) {
        size_t n = points.size();
        double best = 1e18, sign = 1;
        for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
            double ex = points[j].first - points[i].first;
            double ey = points[j].second - points[i].second;
            double wx = px - points[i].first, wy = py - points[i].second;
            double t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
            double bx = wx - ex * t, by = wy - ey * t;
            // Squared distances are compared, which leaves a single square root for the end.
            best = std::min(best, bx * bx + by * by);
            // An edge flips the sign when it spans row py and the point lies on the matching side
            // of it; an odd number of flips leaves -1, inside. One end counts with >= and the
            // other with <, so a corner shared by two edges is not counted twice.
            bool c1 = py >= points[i].second, c2 = py < points[j].second;
            bool c3 = ex * wy > ey * wx;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
                sign = -sign;
        }
        return sign * std::sqrt(best);
    };
    return {distance, bounds};
}

// Clamping t to the two ends gives round caps, which is why the bounds reach out by half the
// width. Equal end points give a circle.
Shape segment(double x0, double y0, double x1, double y1, double width) {
    double r = width / 2;
    auto distance = [=](double x, double y) {
        double ex = x1 - x0, ey = y1 - y0;
        double len2 = ex * ex + ey * ey;
        double t = len2 > 0 ? clamp01(((x - x0) * ex + (y - y0) * ey) / len2) : 0;
        return std::hypot(x - x0 - ex * t, y - y0 - ey * t) - r;
    };
    return {
        distance,
        {std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r}};
}

Shape unite(const Shape &a, const Shape &b) {
    auto da = a.distance, db = b.distance;
    return {[=](double x, double y) { return std::min(da(x, y), db(x, y)); },
            expand(a.bounds, b.bounds)};
}

// Boxes that lie well apart give an inverted box, over which for_each_covered visits nothing.
Shape intersect(const Shape &a, const Shape &b) {
    auto da = a.distance, db = b.distance;
    Box box{std::max(a.bounds.x0, b.bounds.x0), std::max(a.bounds.y0, b.bounds.y0),
            std::min(a.bounds.x1, b.bounds.x1), std::min(a.bounds.y1, b.bounds.y1)};
    return {[=](double x, double y) { return std::max(da(x, y), db(x, y)); }, box};
}

// Negating b's distance swaps its inside and outside. Cutting can't enlarge a, so its bounds still
// hold.
Shape subtract(const Shape &a, const Shape &b) {
    auto da = a.distance, db = b.distance;
    return {[=](double x, double y) { return std::max(da(x, y), -db(x, y)); }, a.bounds};
}

// A negative amount shrinks the shape; the bounds then stay as they were, larger than needed but
// still valid.
Shape grow(const Shape &s, double amount) {
    auto d = s.distance;
    Box b = s.bounds;
    double m = std::max(amount, 0.0);
    return {[=](double x, double y) { return d(x, y) - amount; },
            {b.x0 - m, b.y0 - m, b.x1 + m, b.y1 + m}};
}

Paint solid(Color c) {
    return [c](double, double) { return c; };
}

// Beyond y0 and y1 the end colours continue unchanged.
Paint vertical(double y0, Color top, double y1, Color bottom) {
    return [=](double, double y) {
        return mix(top, bottom, static_cast<float>(clamp01((y - y0) / (y1 - y0))));
    };
}

Paint horizontal(double x0, Color left, double x1, Color right) {
    return [=](double x, double) {
        return mix(left, right, static_cast<float>(clamp01((x - x0) / (x1 - x0))));
    };
}

Image::Image(int width, int height, Color fill, float alpha)
    : width_(width), height_(height), color_(width * height, fill), alpha_(width * height, alpha) {}

// Draws c over what is there, with both colours weighted by their share of the resulting alpha.
// Opacity 0.5 over alpha 0.5 gives alpha 0.75, of which the new colour makes up two thirds and the
// old one third. Pixels off the canvas are skipped, so fill and draw may hang over the edges.
void Image::blend_pixel(int x, int y, Color c, float opacity) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || opacity <= 0)
        return;
    opacity = std::min(opacity, 1.0f);
    int i = index(x, y);
    float a = alpha_[i];
    float out = opacity + a * (1 - opacity);
    if (out <= 0)
        return;
    Color under = scale(color_[i], a * (1 - opacity) / out);
    color_[i] = add(scale(c, opacity / out), under);
    alpha_[i] = out;
}

namespace {
// Calls visit for the canvas pixels that the shape touches. The box is widened by a pixel for the
// soft edge, then cut to the canvas, so visitors may index pixels directly.
template <typename Visit> void for_each_covered(const Shape &shape, int w, int h, Visit visit) {
    int x0 = std::max(0, static_cast<int>(std::floor(shape.bounds.x0)) - 1);
    int y0 = std::max(0, static_cast<int>(std::floor(shape.bounds.y0)) - 1);
    int x1 = std::min(w - 1, static_cast<int>(std::ceil(shape.bounds.x1)) + 1);
    int y1 = std::min(h - 1, static_cast<int>(std::ceil(shape.bounds.y1)) + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            double cx = x + 0.5, cy = y + 0.5;
            // Coverage falls from 1 to 0 over one pixel across the outline: an outline through the
            // pixel's centre gives 0.5, one half a pixel further in gives 0.
            double coverage = clamp01(0.5 - shape.distance(cx, cy));
            if (coverage > 0)
                visit(x, y, cx, cy, static_cast<float>(coverage));
        }
    }
}
} // namespace

void Image::fill(const Shape &shape, const Paint &paint, float opacity) {
    for_each_covered(shape, width_, height_, [&](int x, int y, double cx, double cy, float c) {
        blend_pixel(x, y, paint(cx, cy), c * opacity);
    });
}

// Alpha stays as it is, so light on a fully transparent pixel doesn't make it visible.
void Image::add_light(const Shape &shape, const Paint &paint, float opacity) {
    for_each_covered(shape, width_, height_, [&](int x, int y, double cx, double cy, float c) {
        Color &dst = at(x, y);
        dst = add(dst, scale(paint(cx, cy), c * opacity));
    });
}

void Image::glow(double cx, double cy, double radius, Color color, float strength, float falloff) {
    int x0 = std::max(0, static_cast<int>(cx - radius));
    int x1 = std::min(width_ - 1, static_cast<int>(cx + radius) + 1);
    int y0 = std::max(0, static_cast<int>(cy - radius));
    int y1 = std::min(height_ - 1, static_cast<int>(cy + radius) + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
            // Leaves out the corners of the square, where 1 - d would be negative and pow with a
            // fractional falloff would give NaN. With falloff 2, a point halfway out gets a
            // quarter of the strength.
            if (d >= 1)
                continue;
            float k = strength * static_cast<float>(std::pow(1 - d, falloff));
            Color &dst = at(x, y);
            dst = add(dst, scale(color, k));
        }
    }
}

void Image::draw(const Image &other, int x, int y, float opacity) {
    for (int sy = 0; sy < other.height(); ++sy)
        for (int sx = 0; sx < other.width(); ++sx)
            blend_pixel(x + sx, y + sy, other.at(sx, sy), other.alpha(sx, sy) * opacity);
}

// A box average along rows and then columns, repeated; more passes bring it closer to a Gaussian.
void Image::blur(int radius, int passes) {
    std::vector<float> channels[4];
    for (auto &c : channels)
        c.resize(color_.size());
    // Colours are weighted by alpha before averaging, so the colour stored in transparent pixels
    // doesn't bleed into visible ones.
    for (size_t i = 0; i < color_.size(); ++i) {
        channels[0][i] = color_[i].r * alpha_[i];
        channels[1][i] = color_[i].g * alpha_[i];
        channels[2][i] = color_[i].b * alpha_[i];
        channels[3][i] = alpha_[i];
    }
    std::vector<float> line;
    // Averages `lines` lines of `count` values that lie `stride` apart. Rows use stride 1 and
    // columns use stride width_. Results wait in `line` because later positions still need the old
    // neighbours.
    auto run = [&](std::vector<float> &data, int count, int stride, int lines, int line_stride) {
        line.resize(count);
        for (int l = 0; l < lines; ++l) {
            float *base = data.data() + l * line_stride;
            for (int i = 0; i < count; ++i) {
                // Past either end the edge value repeats, so the divisor stays the same and
                // borders don't darken.
                float sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += base[std::clamp(i + k, 0, count - 1) * stride];
                line[i] = sum / (2 * radius + 1);
            }
            for (int i = 0; i < count; ++i)
                base[i * stride] = line[i];
        }
    };
    for (auto &c : channels) {
        for (int p = 0; p < passes; ++p) {
            run(c, width_, 1, height_, width_);
            run(c, height_, width_, width_, 1);
        }
    }
    // Undoes the alpha weighting; where almost no alpha is left, the colour becomes black rather
    // than a division by nearly 0.
    for (size_t i = 0; i < color_.size(); ++i) {
        float a = channels[3][i];
        alpha_[i] = a;
        color_[i] =
            a > 1e-6f ? Color{channels[0][i] / a, channels[1][i] / a, channels[2][i] / a} : Color{};
    }
}

// Unlike blend_pixel, nothing here clips the rectangle to the image.
Image Image::crop(int x, int y, int w, int h) const {
    Image out(w, h);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            out.at(i, j) = at(x + i, y + j);
            out.alpha(i, j) = alpha(x + i, y + j);
        }
    }
    return out;
}

// Each result row is the mean of two; with an odd height the last row is left out, so 5 rows give
// 2.
Image Image::halve_rows() const {
    Image out(width_, height_ / 2);
    for (int j = 0; j < out.height(); ++j) {
        for (int i = 0; i < width_; ++i) {
            out.at(i, j) = scale(add(at(i, 2 * j), at(i, 2 * j + 1)), 0.5f);
            out.alpha(i, j) = (alpha(i, 2 * j) + alpha(i, 2 * j + 1)) / 2;
        }
    }
    return out;
}

namespace {
// 4x4 ordered dither thresholds in (0, 1).
constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// `levels` is the highest level, not their number. The threshold decides which way a value between
// two levels goes: 0.5 of 31 is 15.5, which thresholds below 0.5 take to 15 and the others to 16.
// An exact level stays put, since thresholds are below 1.
int quantize(float value, int levels, float threshold) {
    double v = clamp01(value) * levels;
    return std::min(levels, static_cast<int>(std::floor(v + threshold)));
}

uint8_t expand_level(int level, int levels) {
    return static_cast<uint8_t>(std::lround(level * 255.0 / levels));
}
} // namespace

// With `masked`, alpha is cut at one half: a pixel becomes either the mask colour 255, 0, 255 or
// fully drawn. Without it alpha is ignored. The origin shifts the dither pattern, so pieces of one
// larger picture can continue the same pattern across their seams.
Pixels flatten(const Image &image, bool masked, int origin_x, int origin_y) {
    Pixels out{image.width(), image.height(), {}};
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            uint8_t *p = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
            if (masked && image.alpha(x, y) < 0.5f) {
                p[0] = 255, p[1] = 0, p[2] = 255;
                continue;
            }
            float t = (bayer[(y + origin_y) & 3][(x + origin_x) & 3] + 0.5f) / 16;
            Color c = image.at(x, y);
            int r = quantize(c.r, 31, t), g = quantize(c.g, 63, t), b = quantize(c.b, 31, t);
            // Levels 31, 0, 31 would expand to exactly 255, 0, 255; green level 1 comes out as 4.
            if (masked && r == 31 && g == 0 && b == 31)
                g = 1; // never the mask colour on a drawn pixel
            p[0] = expand_level(r, 31), p[1] = expand_level(g, 63), p[2] = expand_level(b, 31);
        }
    }
    return out;
}

std::vector<uint8_t> encode_tga(const Pixels &pixels) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2; // uncompressed true colour
    // Sizes take 16 bits, low byte first: a width of 640 is stored as 128, 2. Neither side may
    // exceed 65535.
    out[12] = pixels.width & 0xFF, out[13] = pixels.width >> 8;
    out[14] = pixels.height & 0xFF, out[15] = pixels.height >> 8;
    out[16] = 24;
    out[17] = 0x20; // rows from the top
    out.reserve(out.size() + pixels.rgb.size());
    // TGA stores blue first, so each triple is reversed.
    for (size_t i = 0; i < pixels.rgb.size(); i += 3) {
        out.push_back(pixels.rgb[i + 2]);
        out.push_back(pixels.rgb[i + 1]);
        out.push_back(pixels.rgb[i]);
    }
    return out;
}

namespace {
// The neighbour that the sum left + up - up_left lies closest to, as PNG's Paeth filter picks.
int paeth(int left, int up, int up_left) {
    const int guess = left + up - up_left;
    const int to_left = std::abs(guess - left), to_up = std::abs(guess - up),
              to_up_left = std::abs(guess - up_left);
    // Ties go to left, then up, then up_left. A decoder repeats this choice, so the order must not
    // change. With left 100, up 110 and up_left 105 the guess is 105, and up_left wins.
    if (to_left <= to_up && to_left <= to_up_left)
        return left;
    return to_up <= to_up_left ? up : up_left;
}

// Most significant byte first, as PNG stores its numbers.
void put_u32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// `type` must have four characters. The length counts the body alone, while the checksum covers
// type and body, so `start` is taken after the length is written.
void put_chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &body) {
    put_u32(out, static_cast<uint32_t>(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put_u32(out, static_cast<uint32_t>(crc32(0, &out[start], static_cast<uInt>(out.size() - start))));
}

} // namespace

// Rounds to the nearest byte, so 0.5 gives 128; sums of light above 1 end at 255.
uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255));
}

std::vector<uint8_t> encode_png(const Image &image) {
    const size_t stride = static_cast<size_t>(image.width()) * 4;
    std::vector<uint8_t> pixels;
    pixels.reserve(stride * image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            Color c = image.at(x, y);
            pixels.insert(pixels.end(), {to_byte(c.r), to_byte(c.g), to_byte(c.b),
                                         to_byte(image.alpha(x, y))});
        }
    }
    // Each row as its Paeth filter's differences (type 4), which deflate packs far better than
    // the pixels themselves.
    std::vector<uint8_t> raw;
    // One byte more per row, for the filter type that precedes it.
    raw.reserve((stride + 1) * image.height());
    for (size_t row = 0; row < static_cast<size_t>(image.height()); ++row) {
        raw.push_back(4);
        for (size_t i = 0; i < stride; ++i) {
            const size_t at = row * stride + i;
            // Neighbours are the same channel one pixel (4 bytes) back and one row up, read from
            // the unfiltered pixels; those outside the picture count as 0.
            const int left = i >= 4 ? pixels[at - 4] : 0;
            const int up = row > 0 ? pixels[at - stride] : 0;
            const int up_left = i >= 4 && row > 0 ? pixels[at - stride - 4] : 0;
            // The difference wraps modulo 256: 10 predicted as 250 is stored as 16, and the
            // decoder's 250 + 16 wraps back to 10.
            raw.push_back(static_cast<uint8_t>(pixels[at] - paeth(left, up, up_left)));
        }
    }
    // Room for the worst case; compress2 then sets packed_size to the length really used, and the
    // buffer is trimmed to it.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> zlib(packed_size);
    if (compress2(zlib.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("PNG: deflate failed");
    zlib.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_u32(header, static_cast<uint32_t>(image.width()));
    put_u32(header, static_cast<uint32_t>(image.height()));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", zlib);
    put_chunk(out, "IEND", {});
    return out;
}
