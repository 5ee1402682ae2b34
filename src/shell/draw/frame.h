#pragma once

#include <allegro.h>

#include <cstdint>

// How the screens draw their frames into backbuffer.
//
// A frame is drawn whole (the intro, the credits and the end of a game draw with the library's
// own calls), or over a base: a full-screen picture under everything that moves (the game's
// city, the menu's background with its captions). Drawing such a frame whole every 10 ms, and
// comparing it whole with the last, would cost most of a screen's time though little of it
// moves. So a frame over a base starts with start_frame and draws with the calls below: each one
// draws as the library call it names, and first notes the tiles it may touch. Only those are
// restored from the base in the next frame, and only those are compared and sent by the
// present. backbuffer then holds exactly the frame that drawing it whole would give.

// A picture that frames are drawn over.
class FrameBase {
  public:
    // A base of its own, 640x480 at the frame's depth, drawn through redraw().
    FrameBase();
    // `picture`, held by the caller, left as it is while frames are drawn over it.
    explicit FrameBase(BITMAP *picture);
    ~FrameBase();
    FrameBase(const FrameBase &) = delete;
    FrameBase &operator=(const FrameBase &) = delete;

    // The picture, to be drawn anew: the next frame over it finds what changed by itself.
    BITMAP *redraw();
    BITMAP *picture() const { return picture_; }
    // Tells one drawing of the base from every other, for as long as the process runs.
    uint64_t serial() const { return serial_; }

  private:
    BITMAP *picture_;
    bool owned_;
    uint64_t serial_;
};

// Starts a frame over `base`. `pointer` is the pointer picture that the frame draws last (with
// frame_pointer), its top-left corner at (pointer_x, pointer_y); null for none. The mouse moves
// only between frames, so a screen knows where it will be.
void start_frame(const FrameBase &base, BITMAP *pointer = nullptr, int pointer_x = 0,
                 int pointer_y = 0);

// Draws into `target` as the library call in the comment does; when `target` is backbuffer
// during a frame over a base, the place is noted first.
void frame_sprite(BITMAP *target, BITMAP *sprite, int x, int y); // masked_blit, whole
void frame_stretched_sprite(BITMAP *target, BITMAP *sprite, int x, int y, int width,
                            int height);                                     // masked_stretch_blit
void frame_line(BITMAP *target, int x1, int y1, int x2, int y2, int colour); // line
void frame_polygon(BITMAP *target, int vertex_count, const int *points, int colour); // polygon
void frame_fill(BITMAP *target, int x1, int y1, int x2, int y2, int colour);         // rectfill
// textprintf, textprintf_centre and textprintf_right with "%s": `text` is drawn as it is.
void frame_text(BITMAP *target, FONT *font, int x, int y, int colour, const char *text);
void frame_text_centre(BITMAP *target, FONT *font, int x, int y, int colour, const char *text);
void frame_text_right(BITMAP *target, FONT *font, int x, int y, int colour, const char *text);

// A sprite that every frame over this base draws at the same place after what moves (the
// game's console), with masked_blit: drawn again only where something changed under it.
void frame_fixed_sprite(BITMAP *sprite, int x, int y);
// The pointer that start_frame was given, with masked_blit, last. Where it stays put its tiles
// are neither restored, compared nor drawn again, unless something else changed them.
void frame_pointer();

// A picture drawn into frame after frame at much the same place that changes only now and then
// (a status text): it is left alone by the next frame's restore, and drawn again only where
// something else changed its tiles, or whole when it moved or changed. It owns its picture. At
// most four live at once; the places where they are drawn never share a tile, and no fixed
// sprite lies under them.
class KeptPicture {
  public:
    KeptPicture();
    ~KeptPicture();
    KeptPicture(const KeptPicture &) = delete;
    KeptPicture &operator=(const KeptPicture &) = delete;

    // Takes `picture` (a masked picture, destroyed with this one or the next change).
    void change(BITMAP *picture);
    BITMAP *picture() const { return picture_; }
    // Draws it into backbuffer at (x, y), with masked_blit.
    void draw(int x, int y);

  private:
    BITMAP *picture_ = nullptr;
    bool changed_ = false;
    int slot_;
};
