#pragma once

// A small software painter for the game's pictures: a float RGBA canvas, shapes given as
// signed distance functions (anti-aliased by their distance), gradients and glows.

#include "random.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Color {
    float r = 0, g = 0, b = 0;
};

// Colour from 0..255 components.
Color rgb(int r, int g, int b);
Color mix(Color a, Color b, float t);
Color scale(Color c, float k);
Color add(Color a, Color b);

struct Box {
    double x0, y0, x1, y1;
};

// A shape: its signed distance in pixels (negative inside) and a box that holds it.
struct Shape {
    std::function<double(double, double)> distance;
    Box bounds;
};

Shape circle(double cx, double cy, double r);
Shape ellipse(double cx, double cy, double rx, double ry);
Shape rounded_rect(double x0, double y0, double x1, double y1, double radius);
Shape polygon(std::vector<std::pair<double, double>> points);
// A line of the given width with round ends.
Shape segment(double x0, double y0, double x1, double y1, double width);
Shape unite(const Shape &a, const Shape &b);
Shape intersect(const Shape &a, const Shape &b);
Shape subtract(const Shape &a, const Shape &b);
// The same shape grown outward by `amount` pixels (shrunk for a negative amount).
Shape grow(const Shape &s, double amount);

using Paint = std::function<Color(double, double)>;
Paint solid(Color c);
// A gradient from `top` at y0 to `bottom` at y1.
Paint vertical(double y0, Color top, double y1, Color bottom);
Paint horizontal(double x0, Color left, double x1, Color right);

class Image {
  public:
    Image(int width, int height, Color fill = {}, float alpha = 1);
    int width() const { return width_; }
    int height() const { return height_; }
    Color &at(int x, int y) { return color_[index(x, y)]; }
    Color at(int x, int y) const { return color_[index(x, y)]; }
    float &alpha(int x, int y) { return alpha_[index(x, y)]; }
    float alpha(int x, int y) const { return alpha_[index(x, y)]; }

    // Paints the shape over the canvas (source-over), `opacity` times its coverage.
    void fill(const Shape &shape, const Paint &paint, float opacity = 1);
    // Adds light: colour times coverage times opacity is added to what is there.
    void add_light(const Shape &shape, const Paint &paint, float opacity = 1);
    // A soft round glow whose light falls off as (1 - d/r)^falloff.
    void glow(double cx, double cy, double radius, Color color, float strength, float falloff = 2);
    void blend_pixel(int x, int y, Color c, float opacity);
    // Draws `other` at (x, y) over this canvas, honouring its alpha.
    void draw(const Image &other, int x, int y, float opacity = 1);
    // Box blur of colour and alpha, repeated `passes` times.
    void blur(int radius, int passes = 2);
    // Copies a rectangle out.
    Image crop(int x, int y, int w, int h) const;
    // Averages each pair of rows into one: a picture shown on every other screen line.
    Image halve_rows() const;

  private:
    int index(int x, int y) const { return y * width_ + x; }
    int width_, height_;
    std::vector<Color> color_;
    std::vector<float> alpha_;
};

// 8-bit RGB pixels, row by row, ready for a picture file.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Flattens a canvas into 8-bit pixels, dithered onto the 5-6-5 levels of a 16-bit display so
// the game's colour conversion keeps the smooth shades. With `masked`, pixels whose alpha is
// below one half become the mask colour (255, 0, 255) and no other pixel takes it. The dither
// pattern starts as at (origin_x, origin_y), for a picture cut out of a larger one.
Pixels flatten(const Image &image, bool masked, int origin_x = 0, int origin_y = 0);

// A complete uncompressed 24-bit TGA file.
std::vector<uint8_t> encode_tga(const Pixels &pixels);

// A colour or alpha channel of the canvas (0 to 1) as a byte, rounded to the nearest level.
uint8_t to_byte(float v);

// A complete 8-bit RGBA PNG file of the canvas, colours rounded to the nearest level and not
// dithered. Its image data is stored, not compressed: the one file that needs it is small.
std::vector<uint8_t> encode_png(const Image &image);
