#include "game/effects.h"

#include "game_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A seed whose first draw gives `segments` pieces.
unsigned seed_for_segments(int segments) {
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % 4 + 4 == segments)
            return seed;
    }
}

struct Replay {
    EffectShape shape;
    int following; // the next rand() after the effect's draws
};

// The documented draws in whole numbers: count, steps truncated toward zero, level, then the
// x and y jitter of each point.
Replay replay(unsigned seed, int x1, int y1, int x2, int y2) {
    std::srand(seed);
    Replay r{};
    r.shape.segments = std::rand() % 4 + 4;
    const int step_x = (x2 - x1) / r.shape.segments;
    const int step_y = (y2 - y1) / r.shape.segments;
    r.shape.level = std::rand() % 90 + 130;
    for (int i = 0; i < r.shape.segments; ++i) {
        r.shape.points[i].x = x1 + i * step_x + std::rand() % 60 - 30;
        r.shape.points[i].y = y1 + i * step_y + std::rand() % 60 - 30;
    }
    r.following = std::rand();
    return r;
}

struct Way {
    int x1, y1, x2, y2;
};

// Equal points, steps that truncate toward zero both ways, a long way up and to the left.
const Way ways[] = {{100, 100, 100, 100}, {10, 10, 3, 3},   {3, 3, 10, 10},
                    {600, 470, 5, 2},     {320, 385, 0, 0}, {280, 410, 639, 479}};

TEST(RollEffect, FollowsTheDocumentedDrawsForFourToSevenSegments) {
    for (int segments : {4, 5, 6, 7}) {
        const unsigned seed = seed_for_segments(segments);
        for (const Way &way : ways) {
            SCOPED_TRACE(testing::Message() << segments << " segments, " << way.x1 << "," << way.y1
                                            << " -> " << way.x2 << "," << way.y2);
            const Replay want = replay(seed, way.x1, way.y1, way.x2, way.y2);
            std::srand(seed);
            const EffectShape got = roll_effect(way.x1, way.y1, way.x2, way.y2);
            EXPECT_EQ(std::rand(), want.following);
            ASSERT_EQ(got.segments, segments);
            EXPECT_EQ(got.level, want.shape.level);
            for (int i = 0; i < segments; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(got.points[i].x, want.shape.points[i].x);
                EXPECT_EQ(got.points[i].y, want.shape.points[i].y);
            }
        }
    }
}

TEST(RollEffect, EqualPointsStayWithinTheJitterOfTheStart) {
    std::srand(3);
    for (int call = 0; call < 200; ++call) {
        const EffectShape shape = roll_effect(50, 60, 50, 60);
        for (int i = 0; i < shape.segments; ++i) {
            EXPECT_GE(shape.points[i].x, 50 - 30);
            EXPECT_LE(shape.points[i].x, 50 + 29);
            EXPECT_GE(shape.points[i].y, 60 - 30);
            EXPECT_LE(shape.points[i].y, 60 + 29);
        }
    }
}

// Draws one effect from a seed into the cleared back buffer and rolls the same shape again.
class EffectDrawing : public testing::Test {
  protected:
    EffectShape draw(void (*effect)(BITMAP *, int, int, int, int), int segments, const Way &way) {
        const unsigned seed = seed_for_segments(segments);
        std::srand(seed);
        effect(backbuffer, way.x1, way.y1, way.x2, way.y2);
        std::srand(seed);
        return roll_effect(way.x1, way.y1, way.x2, way.y2);
    }

    // Every pixel drawn has the one colour of the call.
    void expect_one_colour(int colour) const {
        for (int y = 0; y < backbuffer->h; ++y) {
            for (int x = 0; x < backbuffer->w; ++x) {
                const int pixel = getpixel(backbuffer, x, y);
                if (pixel != 0 && pixel != colour) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " has colour " << pixel;
                    return;
                }
            }
        }
    }

    MemoryBackbuffer screen_;
};

TEST_F(EffectDrawing, BoltRunsFromItsStartThroughEveryPointToTheExactEnd) {
    const Way way{120, 400, 500, 90};
    for (int segments : {4, 7}) {
        SCOPED_TRACE(segments);
        clear_to_color(backbuffer, 0);
        const EffectShape shape = draw(draw_bolt, segments, way);
        const int colour = makecol(shape.level, shape.level, shape.level + 10);
        expect_one_colour(colour);
        // The first piece starts 4 pixels wide on the start point; the last ends on the end.
        for (int x = way.x1 - 2; x <= way.x1 + 2; ++x)
            EXPECT_EQ(getpixel(backbuffer, x, way.y1), colour) << x;
        EXPECT_EQ(getpixel(backbuffer, way.x2, way.y2), colour);
        for (int i = 0; i < segments; ++i)
            EXPECT_EQ(getpixel(backbuffer, shape.points[i].x, shape.points[i].y), colour) << i;
        // Nothing beyond the end point.
        EXPECT_EQ(getpixel(backbuffer, way.x2 + 3, way.y2 - 3), 0);
    }
}

TEST_F(EffectDrawing, BoltBetweenEqualPointsComesBackToTheStart) {
    const Way way{300, 200, 300, 200};
    const EffectShape shape = draw(draw_bolt, 5, way);
    const int colour = makecol(shape.level, shape.level, shape.level + 10);
    expect_one_colour(colour);
    EXPECT_EQ(getpixel(backbuffer, 300, 200), colour);
    // Everything lies within the jitter and the half width of the start.
    for (int y = 0; y < backbuffer->h; ++y) {
        for (int x = 0; x < backbuffer->w; ++x) {
            if (getpixel(backbuffer, x, y) != 0) {
                ASSERT_LE(std::abs(x - 300), 32) << x << "," << y;
                ASSERT_LE(std::abs(y - 200), 30) << x << "," << y;
            }
        }
    }
}

TEST_F(EffectDrawing, BurstRaysAllStartAtTheStartAndStopShortOfTheEnd) {
    const Way way{100, 100, 500, 400};
    for (int segments : {4, 7}) {
        SCOPED_TRACE(segments);
        clear_to_color(backbuffer, 0);
        const EffectShape shape = draw(draw_burst, segments, way);
        const int colour = makecol(shape.level, shape.level, shape.level + 10);
        expect_one_colour(colour);
        EXPECT_EQ(getpixel(backbuffer, way.x1, way.y1), colour);
        for (int i = 0; i < segments; ++i)
            EXPECT_EQ(getpixel(backbuffer, shape.points[i].x, shape.points[i].y), colour) << i;
        // The last ray ends at (segments - 1)/segments of the way, give or take the jitter.
        EXPECT_EQ(getpixel(backbuffer, way.x2, way.y2), 0);
        EXPECT_EQ(getpixel(backbuffer, way.x2 - 20, way.y2 - 15), 0);
    }
}

TEST_F(EffectDrawing, BurstRaysAreOnePixelLines) {
    // A level way: every ray stays within the vertical jitter, drawn without thickness.
    const Way way{100, 240, 500, 240};
    const EffectShape shape = draw(draw_burst, 4, way);
    int drawn = 0;
    for (int y = 0; y < backbuffer->h; ++y) {
        for (int x = 0; x < backbuffer->w; ++x)
            drawn += getpixel(backbuffer, x, y) != 0 ? 1 : 0;
    }
    // Four lines from the start, each at most as many pixels as its longer axis plus one.
    int most = 0;
    for (int i = 0; i < shape.segments; ++i)
        most += std::max(std::abs(shape.points[i].x - 100), std::abs(shape.points[i].y - 240)) + 1;
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, most);
}

} // namespace
