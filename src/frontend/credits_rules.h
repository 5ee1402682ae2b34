#pragma once

#include <array>

// The credits text and its layout over plain values, used by run_credits each frame.

constexpr int credit_line_count = 23;
// A line starting with '-' is a heading, drawn without it; every other line is a name line
// (an empty one draws nothing but takes a name line's height).
inline constexpr std::array<const char *, credit_line_count> credit_lines = {
    "-Coding & Graphics",
    "Tobin Marrasck",
    "",
    "",
    "-Voice Talents",
    "Pelloq",
    "Vintra",
    "",
    "",
    "-Music",
    "Kolbey",
    "",
    "",
    "-Thanks go to",
    "Quillax",
    "Brenwick",
    "Doralune",
    "Haskett",
    "Junipo",
    "Ferrakin",
    "Pelloq",
    "-and",
    "Vintra",
};

// The roll starts with the first line's top here, just below the screen, and moves up one
// pixel per frame.
constexpr int credits_start_top = 480;
// Lines whose top lies below this row are left out of a frame (with all after them).
constexpr int credits_last_row = 479;
// The roll ends once the end of the text is this far above the screen, or further.
constexpr int credits_end_above = 100;

enum class CreditKind { heading, name };

struct PlacedCredit {
    const char *text; // as drawn: a heading without its '-'
    CreditKind kind;
    int x;
    int y; // top of the line
};

// The lines laid out in one frame, from the first, and where the drawing position ended.
struct CreditsLayout {
    std::array<PlacedCredit, credit_line_count> lines; // the first `count` are drawn
    int count;
    int end_y; // line_y after the last line laid out
};

// Lays out the frame whose first line's top is `scroll_top`, with the heights of the
// heading font and the name font.
CreditsLayout lay_out_credits(int scroll_top, int heading_height, int name_height);

// Whether the roll goes on after a frame that ended at `end_y`.
bool credits_roll_goes_on(bool key_waiting, int end_y);
