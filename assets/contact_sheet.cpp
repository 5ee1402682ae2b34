// Draws the whole data set onto one page, the way the game shows it: the menu and a game
// screen put together, both intro phases, every picture on its own (masked ones over a
// checkerboard, so their transparent parts show) and the glyphs of every font.
//   zodi_contact_sheet OUTPUT.bmp      (run in the data folder)

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
// The page height is fixed, while main keeps moving y downward; what lands past sheet_h is clipped
// by Allegro without notice. The four rows of 480-pixel screens alone take y from 34 to 2090.
constexpr int sheet_w = 1320, sheet_h = 3000;
// A 640-pixel picture drawn at margin covers columns 20 to 659, so the one at column 660 touches
// it and ends at 1299, which leaves the same 20 pixels free on the right.
constexpr int margin = 20, column = 660;
constexpr int label_gap = 14;

// Allegro reads "gfx.dat#name" as an object inside a datafile. A failed load ends the program, so
// callers use the result unchecked; they own the bitmap and must destroy it. The pixels are
// converted to the current colour depth, so main sets that first.
BITMAP *picture(const char *name) {
    std::string path = std::string("gfx.dat#") + name;
    BITMAP *bmp = load_bitmap(path.c_str(), nullptr);
    if (bmp == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        std::exit(1);
    }
    return bmp;
}

// y is the top of the picture being named, not of the text: the words start 12 pixels above it, in
// the strip that label_gap reserves. The -1 leaves the background untouched.
void label(BITMAP *sheet, int x, int y, const std::string &text) {
    textout_ex(sheet, font, text.c_str(), x, y - label_gap + 2, makecol(255, 255, 255), -1);
}

// Cells are 8 pixels wide and are not cut at the edge: with w = 20 they start at 0, 8 and 16, and
// the last one reaches column 23. The parity of (i + j) / 8 picks the shade, so (8, 0) is dark and
// (8, 8) is light again.
void checkerboard(BITMAP *sheet, int x, int y, int w, int h) {
    for (int j = 0; j < h; j += 8)
        for (int i = 0; i < w; i += 8)
            rectfill(sheet, x + i, y + j, x + i + 7, y + j + 7,
                     ((i + j) / 8) % 2 ? makecol(90, 90, 96) : makecol(130, 130, 136));
}

void masked(BITMAP *sheet, BITMAP *bmp, int x, int y) {
    checkerboard(sheet, x, y, bmp->w, bmp->h);
    masked_blit(bmp, sheet, 0, 0, x, y, bmp->w, bmp->h);
}

// Every other line, as the intro shows the studio.
void doubled_rows(BITMAP *src, BITMAP *dst, int x, int y) {
    // Source row i lands on row y + 2i, so 240 rows spread over 479, and the rows between keep
    // whatever the target held before.
    for (int i = 0; i < src->h; ++i)
        blit(src, dst, 0, i, x, y + 2 * i, src->w, 1);
}

void menu_screen(BITMAP *screen_bmp, FONT *main_font, FONT *alt_font) {
    BITMAP *menu = picture("menu.tga"), *cursor = picture("cursor.tga");
    clear_to_color(screen_bmp, makecol(34, 34, 34));
    masked_blit(menu, screen_bmp, 0, 0, 0, 0, 640, 480);
    const char *captions[4] = {"Zodi Vod Odido", "Watch Intro", "Credits", "Exit"};
    for (int i = 0; i < 4; ++i) {
        // Entry 1 is shown as selected: the other font, and a start 2 pixels higher, at 191
        // instead of 193. The next entry starts at 231, so the pointer's top at 212 falls between
        // the two.
        if (i == 1)
            textout_centre_ex(screen_bmp, main_font, captions[i], 320, 153 + 38 * i, -1, -1);
        else
            textout_centre_ex(screen_bmp, alt_font, captions[i], 320, 155 + 38 * i, -1, -1);
    }
    masked_blit(cursor, screen_bmp, 0, 0, 352, 212, cursor->w, cursor->h);
    destroy_bitmap(menu);
    destroy_bitmap(cursor);
}

// Draws from back to front: scene, saucers, beam, score texts, console, pointer and the closing
// caption. Moving a step changes what hides what; the console, for one, must follow the beam and
// the saucers.
void game_screen(BITMAP *screen_bmp, FONT *hud, FONT *main_font) {
    BITMAP *scene = picture("scene.tga"), *console = picture("console.tga");
    BITMAP *ufo = picture("ufo0.tga"), *aim = picture("cursor2.tga");
    blit(scene, screen_bmp, 0, 0, 0, 0, 640, 480);
    // The same picture at six sizes. The division drops fractions, so a 256-pixel width would give
    // 25, 42, 64, 85, 128 and 256.
    const int divisors[6] = {10, 6, 4, 3, 2, 1};
    const int places[6][2] = {{90, 60}, {470, 40}, {250, 120}, {60, 180}, {380, 170}, {170, 250}};
    for (int k = 0; k < 6; ++k) {
        int w = ufo->w / divisors[k], h = ufo->h / divisors[k];
        BITMAP *sprite = create_bitmap(w, h);
        // stretch_blit copies the mask colour like any other and fills the whole new bitmap, which
        // starts with undefined contents. The transparent parts are skipped one step later, by
        // masked_blit.
        stretch_blit(ufo, sprite, 0, 0, ufo->w, ufo->h, 0, 0, w, h);
        masked_blit(sprite, screen_bmp, 0, 0, places[k][0], places[k][1], w, h);
        destroy_bitmap(sprite);
    }
    int grey = makecol(222, 222, 222);
    // The beam: three bolts toward the pointer.
    const int emitters[3][2] = {{320, 385}, {280, 410}, {345, 400}};
    // Three lines side by side make each bolt 3 pixels wide. They end around (302, 196), the point
    // from which the pointer picture is offset by 32 pixels both ways.
    for (const auto &e : emitters)
        for (int w = -1; w <= 1; ++w)
            line(screen_bmp, e[0] + w, e[1], 302 + w, 196, makecol(190, 190, 200));
    textprintf_ex(screen_bmp, hud, 0, 10, grey, -1, "Score: %07i", 12300);
    textprintf_right_ex(screen_bmp, hud, 630, 10, grey, -1, "Countdown: %02i", 42);
    // Black text goes first and the grey copy one pixel up and left, which leaves a shadow. The
    // final caption below does the same with two black copies for a heavier edge.
    textprintf_centre_ex(screen_bmp, hud, 320, 240, 0, -1, "%i hit Combo!", 7);
    textprintf_centre_ex(screen_bmp, hud, 319, 239, grey, -1, "%i hit Combo!", 7);
    masked_blit(console, screen_bmp, 0, 0, 0, 480 - console->h, console->w, console->h);
    rectfill(screen_bmp, 269, 446, 371, 456, makecol(64, 64, 64));
    // rectfill includes both corners, so the dark box leaves columns 270 to 370 inside its border,
    // offsets 0 to 100, and the bar fills them up to offset 72.
    rectfill(screen_bmp, 270, 447, 270 + 72, 455, grey);
    masked_blit(aim, screen_bmp, 0, 0, 302 - 32, 196 - 32, aim->w, aim->h);
    textprintf_centre_ex(screen_bmp, main_font, 320, 290, 0, -1, "Final Score");
    textprintf_centre_ex(screen_bmp, main_font, 321, 290, 0, -1, "Final Score");
    textprintf_centre_ex(screen_bmp, main_font, 320, 289, grey, -1, "Final Score");
    destroy_bitmap(scene);
    destroy_bitmap(console);
    destroy_bitmap(ufo);
    destroy_bitmap(aim);
}

void intro_screens(BITMAP *first, BITMAP *second) {
    BITMAP *stars = picture("starfield.tga"), *ufo = picture("ufo0.tga");
    blit(stars, first, 0, 0, 0, 0, 640, 480);
    // With s = 110, top becomes 348 and centre 140. A picture of 256 by 109 would shrink to 107 by
    // 45, because the fractions are cut off.
    const int s = 110;
    int top = static_cast<int>(480.0 - 1.2 * s), centre = 4 * s - 300;
    int w = static_cast<int>(ufo->w - 1.3473685 * s), h = static_cast<int>(ufo->h - 0.5736842 * s);
    // Row n holds n saucers, centred by starting half the row's width left of centre. With w = 107
    // the step is 117: row 1 starts at 82, row 2 at 23 and row 3 at -35, where the screen edge
    // clips it.
    for (int n = 1; n <= 3; ++n)
        for (int j = 0; j < n; ++j)
            masked_stretch_blit(ufo, first, 0, 0, ufo->w, ufo->h,
                                centre + (w + 10) * j - ((w + 10) * n) / 2, top + (n - 1) * h, w,
                                h);
    BITMAP *speaker = picture("speaker.tga"), *head = picture("head.tga");
    clear_to_color(second, makecol(40, 40, 40));
    doubled_rows(speaker, second, 0, 0);
    // 120 + 2i is even, as are the rows doubled_rows has just filled from row 0, so the head
    // replaces the speaker's lines and the odd rows keep the background grey.
    for (int i = 0; i < head->h; ++i)
        blit(head, second, 0, i, 435, 120 + 2 * i, head->w, 1);
    destroy_bitmap(stars);
    destroy_bitmap(ufo);
    destroy_bitmap(speaker);
    destroy_bitmap(head);
}

// The 95 printable characters make lines of 32, 32 and 31; the test for '~' flushes the short last
// one. main counts on these three rows when it moves y by 3 * text_height.
void glyph_sheet(BITMAP *sheet, FONT *f, int x, int y, int colour) {
    std::string line;
    int row = 0;
    for (int c = ' '; c <= '~'; ++c) {
        line += static_cast<char>(c);
        if (line.size() == 32 || c == '~') {
            textout_ex(sheet, f, line.c_str(), x, y + row * text_height(f), colour, -1);
            line.clear();
            ++row;
        }
    }
}
} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // Must come before the loads, create_bitmap and makecol, since they work in the depth that is
    // current when they are called.
    set_color_depth(16);
    PALETTE palette;
    BITMAP *swatch = load_bitmap("pal.bmp", palette);
    if (swatch == nullptr) {
        std::fprintf(stderr, "cannot load pal.bmp\n");
        return 1;
    }
    // Glyphs stored with 8-bit colours take them from the current palette when drawn onto a 16-bit
    // bitmap, so it has to be set before the first text.
    set_palette(palette);
    DATAFILE *zombie = load_datafile("zombie.fnt"), *ocr = load_datafile("ocr.fnt");
    if (zombie == nullptr || ocr == nullptr) {
        std::fprintf(stderr, "cannot load the fonts\n");
        return 1;
    }
    // The fonts belong to their datafiles: they are not destroyed one by one and stay valid until
    // unload_datafile at the end.
    FONT *main_font = static_cast<FONT *>(zombie[0].dat),
         *alt_font = static_cast<FONT *>(zombie[1].dat);
    FONT *hud = static_cast<FONT *>(ocr[0].dat);

    BITMAP *sheet = create_bitmap(sheet_w, sheet_h);
    clear_to_color(sheet, makecol(24, 24, 30));
    BITMAP *frame = create_bitmap(640, 480), *frame2 = create_bitmap(640, 480);
    int y = margin + label_gap;

    menu_screen(frame, main_font, alt_font);
    label(sheet, margin, y, "menu (pointer on \"Watch Intro\")");
    blit(frame, sheet, 0, 0, margin, y, 640, 480);
    // frame is reused here, which works because the menu has already been copied to the sheet.
    game_screen(frame, hud, main_font);
    label(sheet, column, y, "game");
    blit(frame, sheet, 0, 0, column, y, 640, 480);
    y += 480 + margin + label_gap;

    intro_screens(frame, frame2);
    label(sheet, margin, y, "intro, first phase");
    blit(frame, sheet, 0, 0, margin, y, 640, 480);
    label(sheet, column, y, "intro, second phase (head over the speaker)");
    blit(frame2, sheet, 0, 0, column, y, 640, 480);
    y += 480 + margin + label_gap;

    const char *full_size[2][2] = {{"starfield.tga", "starfield1.tga"}, {"scene.tga", "menu.tga"}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            BITMAP *bmp = picture(full_size[r][c]);
            int x = c == 0 ? margin : column;
            label(sheet, x, y, full_size[r][c]);
            if (r == 1 && c == 1)
                masked(sheet, bmp, x, y);
            else
                blit(bmp, sheet, 0, 0, x, y, bmp->w, bmp->h);
            destroy_bitmap(bmp);
        }
        y += 480 + margin + label_gap;
    }

    BITMAP *speaker = picture("speaker.tga"), *console = picture("console.tga");
    label(sheet, margin, y, "speaker.tga");
    blit(speaker, sheet, 0, 0, margin, y, speaker->w, speaker->h);
    label(sheet, column, y, "console.tga");
    masked(sheet, console, column, y);
    int next = y + speaker->h + margin + label_gap;
    destroy_bitmap(speaker);
    destroy_bitmap(console);
    y = next;

    int x = margin;
    for (const char *name : {"ufo0.tga", "head.tga", "cursor.tga", "cursor2.tga"}) {
        BITMAP *bmp = picture(name);
        label(sheet, x, y, name);
        masked(sheet, bmp, x, y);
        // The step is at least 96 pixels plus the gap, because a label can be wider than its
        // picture: "cursor2.tga" takes 88 pixels in Allegro's built-in 8-pixel font.
        x += std::max(bmp->w, 96) + margin * 2;
        destroy_bitmap(bmp);
    }
    {
        // The saucer at a tenth of its size, as the game scales it, and enlarged 6 times.
        BITMAP *ufo = picture("ufo0.tga");
        BITMAP *small = create_bitmap(ufo->w / 10, ufo->h / 10);
        stretch_blit(ufo, small, 0, 0, ufo->w, ufo->h, 0, 0, small->w, small->h);
        label(sheet, x, y, "1/10");
        masked(sheet, small, x, y);
        checkerboard(sheet, x, y + 20, small->w * 6, small->h * 6);
        masked_stretch_blit(small, sheet, 0, 0, small->w, small->h, x, y + 20, small->w * 6,
                            small->h * 6);
        destroy_bitmap(small);
        destroy_bitmap(ufo);
    }
    y += 200 + margin + label_gap;

    label(sheet, margin, y, "font_main (own colours)");
    glyph_sheet(sheet, main_font, margin, y, -1);
    label(sheet, column, y, "font_alt (own colours)");
    glyph_sheet(sheet, alt_font, column, y, -1);
    y += 3 * text_height(main_font) + margin + label_gap;
    label(sheet, margin, y, "font_main in grey 230, font_alt in grey 190 (credits)");
    // An explicit colour draws the glyphs in that single colour, where -1 above kept the colours
    // stored in the font.
    glyph_sheet(sheet, main_font, margin, y, makecol(230, 230, 230));
    glyph_sheet(sheet, alt_font, column, y, makecol(190, 190, 190));
    y += 3 * text_height(main_font) + margin + label_gap;
    label(sheet, margin, y, "font_hud");
    glyph_sheet(sheet, hud, margin, y, makecol(222, 222, 222));

    // The blit converts from 16 to 24 bits. save_bitmap picks the format from the extension of the
    // name and returns 0 on success, which becomes the exit status.
    BITMAP *out = create_bitmap_ex(24, sheet_w, sheet_h);
    blit(sheet, out, 0, 0, 0, 0, sheet_w, sheet_h);
    int result = save_bitmap(argv[1], out, palette);
    destroy_bitmap(out);
    destroy_bitmap(sheet);
    destroy_bitmap(frame);
    destroy_bitmap(frame2);
    destroy_bitmap(swatch);
    unload_datafile(zombie);
    unload_datafile(ocr);
    return result == 0 ? 0 : 1;
}
END_OF_MAIN()
