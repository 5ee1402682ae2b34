#include "game/scoring.h"

#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One frame of a scenario: what lies under the stored beam point.
enum class Under {
    live,  // a live UFO worth `points`
    dying, // a UFO already dying
    sky,   // the beam is on and finds nothing
    none,  // no beam point
};

struct Frame {
    Under under;
    int32_t points;
};

struct Scenario {
    const char *name;
    std::vector<Frame> frames;
    int32_t score;     // after the frames and the end of the game
    int32_t shown;     // the notice's hit count after the frames
    int32_t end_bonus; // settled when the game ends
};

constexpr Frame hit(int32_t points) {
    return {Under::live, points};
}
constexpr Frame dying{Under::dying, 0};
constexpr Frame sky{Under::sky, 0};
constexpr Frame none{Under::none, 0};

TEST(SettleCandidate, CombosOfFiveOrMoreScoreTwice) {
    const Scenario scenarios[] = {
        {"five hits then sky",
         {hit(100), hit(200), hit(300), hit(400), hit(1000), sky},
         2 * 2000,
         5,
         0},
        {"four hits then sky", {hit(100), hit(200), hit(300), hit(400), sky}, 1000, 0, 0},
        {"a dying UFO keeps it open",
         {hit(100), hit(100), hit(100), dying, dying, hit(100), hit(100), sky},
         2 * 500,
         5,
         0},
        {"a release between hits keeps it open",
         {hit(100), hit(100), none, none, hit(100), hit(100), hit(100), sky},
         2 * 500,
         5,
         0},
        {"sky between hits closes it",
         {hit(100), hit(100), hit(100), sky, hit(100), hit(100), sky},
         500,
         0,
         0},
        {"sky without a combo", {sky, sky, none}, 0, 0, 0},
        {"seven still open at the end",
         {hit(100), hit(100), hit(100), hit(100), hit(100), hit(100), hit(1000), none},
         2 * 1600,
         0,
         1600},
        {"four still open at the end", {hit(100), hit(100), hit(100), hit(100)}, 400, 0, 0},
        {"a newer combo replaces the notice",
         {hit(100), hit(100), hit(100), hit(100), hit(100), hit(100), sky, hit(200), hit(200),
          hit(200), hit(200), hit(200), sky},
         2 * 600 + 2 * 1000,
         5,
         0},
    };
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        Combo combo;
        int32_t score = 0;
        int32_t now = 1000;
        for (const Frame &f : s.frames) {
            Ufo ufo{};
            ufo.points = f.points;
            ufo.dying = f.under == Under::dying ? 7 : 0;
            Ufo *candidate = f.under == Under::live || f.under == Under::dying ? &ufo : nullptr;
            const int32_t beam_x = f.under == Under::none ? -1 : 320;
            score += settle_candidate(combo, candidate, beam_x, ++now);
            // A live candidate starts dying; a dying one is left as it was.
            EXPECT_EQ(ufo.dying, f.under == Under::dying ? 7 : f.under == Under::live ? 1 : 0);
        }
        EXPECT_EQ(combo.shown, s.shown);
        if (s.shown != 0) {
            EXPECT_EQ(combo.until, now + 250); // closed by the last frame
        }
        const int32_t bonus = settle_open_combo(combo);
        EXPECT_EQ(bonus, s.end_bonus);
        EXPECT_EQ(score + bonus, s.score);
        EXPECT_EQ(combo.shown, s.shown); // the end shows no notice
        EXPECT_EQ(combo.hits, 0);
        EXPECT_EQ(combo.points, 0);
    }
}

class ComboNoticeTest : public testing::Test {
  protected:
    // Whether the notice's text (light grey) is on the back buffer around the centre.
    bool notice_drawn() const {
        for (int y = 220; y < 260; ++y) {
            for (int x = 200; x < 440; ++x) {
                if (getpixel(backbuffer, x, y) == light_grey)
                    return true;
            }
        }
        return false;
    }

    MemoryBackbuffer screen_;
    int light_grey = makecol(222, 222, 222);
};

TEST_F(ComboNoticeTest, ShownUntilTheFirstFramePastItsTime) {
    Combo combo;
    combo.shown = 6;
    combo.until = 300;
    struct Step {
        int32_t now;
        bool drawn;
        int32_t shown_after;
    };
    for (const Step step :
         {Step{100, true, 6}, Step{300, true, 6}, Step{301, true, 0}, Step{302, false, 0}}) {
        SCOPED_TRACE(step.now);
        clear_to_color(backbuffer, 0);
        show_combo_notice(combo, font, light_grey, step.now);
        EXPECT_EQ(notice_drawn(), step.drawn);
        EXPECT_EQ(combo.shown, step.shown_after);
    }
}

TEST_F(ComboNoticeTest, DrawsABlackShadowBelowRight) {
    Combo combo;
    combo.shown = 5;
    combo.until = 300;
    clear_to_color(backbuffer, makecol(0, 0, 255));
    show_combo_notice(combo, font, light_grey, 0);
    // The text's top-left pixel in light grey has black one pixel below and to the right,
    // unless the text itself covers it.
    int checked = 0;
    for (int y = 220; y < 260; ++y) {
        for (int x = 200; x < 440; ++x) {
            if (getpixel(backbuffer, x, y) != light_grey)
                continue;
            const int below_right = getpixel(backbuffer, x + 1, y + 1);
            EXPECT_TRUE(below_right == 0 || below_right == light_grey) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

} // namespace
