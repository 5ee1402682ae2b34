/*
 * Places the credit lines for one scroll position and tells from where they end whether to roll
 * on, keeping no state.
 */
#include "frontend/credits_rules.h"

namespace {
constexpr char heading_mark = '-';
constexpr int heading_x = 40;
constexpr int name_x = 80;
} // namespace

CreditsLayout lay_out_credits(int scroll_top, int heading_height, int name_height) {
    CreditsLayout frame{};
    int line_y = scroll_top;
    for (const char *text : credit_lines) {
        // Breaking here leaves end_y past the bottom row, so the text can't count as finished
        // while lines wait below.
        if (line_y > credits_last_row)
            break;
        PlacedCredit &placed = frame.lines[frame.count++];
        if (text[0] == heading_mark) {
            placed = {text + 1, CreditKind::heading, heading_x, line_y};
            line_y += heading_height;
        } else {
            placed = {text, CreditKind::name, name_x, line_y};
            line_y += name_height;
        }
    }
    frame.end_y = line_y;
    return frame;
}

bool credits_roll_goes_on(bool key_waiting, int end_y) {
    // An end_y of -99 still rolls, -100 ends it.
    return !key_waiting && end_y > -credits_end_above;
}
