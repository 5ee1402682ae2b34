/*
 * Checks the UFO list and its timing rules by building small fleets, running the fleet functions
 * on them and comparing links, pixels and counters. UFOs come from make_ufo or spawn_ufo, enter
 * the list through insert_ufo, are moved, blinked, hit-tested and removed by update_fleet, and are
 * let go by release_fleet. The list runs from narrow at the head to wide at the tail, and the hit
 * test prefers the UFO nearest the tail. The tests steer the code through the globals ticks and
 * backbuffer and through the seed of std::rand, so the expected random values rest on the C
 * library's number sequence.
 */
#include "game/fleet.h"

#include "game_test_support.h"
#include "shell/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

// A new fixture is built for each test, so fleet starts empty, but ticks is a global and has to be
// put back to 0 by hand. TearDown releases whatever the test left linked. Several tests have
// released the list already by then, so release_fleet has to accept an empty one.
class FleetTest : public testing::Test {
  protected:
    void SetUp() override { ticks = 0; }
    void TearDown() override { release_fleet(fleet); }

    // The fleet from head to tail, checking the links both ways on the way.
    std::vector<Ufo *> walk() const {
        // Following next alone would miss a wrong prev link or a stale tail, so the list is read
        // from both ends and the two results must match once one is reversed. A mismatch is
        // recorded, and the caller still gets the forward order.
        std::vector<Ufo *> forward;
        for (Ufo *ufo = fleet.head; ufo != nullptr; ufo = ufo->next)
            forward.push_back(ufo);
        std::vector<Ufo *> backward;
        for (Ufo *ufo = fleet.tail; ufo != nullptr; ufo = ufo->prev)
            backward.push_back(ufo);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(forward, backward);
        return forward;
    }

    MemoryBackbuffer screen_;
    Fleet fleet;
};

// In the last row 30 comes first, 10 goes in front of it, 20 lands between them, the second 20
// goes before the first, 40 becomes the tail and the second 10 goes before the older 10. That
// leaves 5, 1, 3, 2, 0, 4.
TEST_F(FleetTest, InsertOrdersByWidthWithTiesTowardHead) {
    struct Case {
        std::vector<int> widths; // in insertion order
        std::vector<int> order;  // insertion indexes from head to tail
    };
    const Case cases[] = {
        {{20}, {0}},
        {{20, 10}, {1, 0}}, // narrower becomes head
        {{20, 20}, {1, 0}}, // as wide: in front of the older one
        {{20, 30}, {0, 1}}, // wider becomes tail
        {{10, 30, 20}, {0, 2, 1}},
        {{30, 10, 20, 20, 40, 10}, {5, 1, 3, 2, 0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.widths));
        std::vector<Ufo *> made;
        for (int w : c.widths) {
            made.push_back(make_ufo(0, 0, w, 5));
            insert_ufo(fleet, made.back());
        }
        std::vector<Ufo *> expected;
        for (int index : c.order)
            expected.push_back(made[index]);
        EXPECT_EQ(walk(), expected);
        EXPECT_EQ(fleet.count, 0) << "the count is the caller's";
        // insert_ufo leaves count alone, so the number is set here. Otherwise the check after
        // release_fleet would find a 0 that had been there all along.
        fleet.count = static_cast<int32_t>(c.widths.size());
        release_fleet(fleet);
        EXPECT_EQ(fleet.head, nullptr);
        EXPECT_EQ(fleet.tail, nullptr);
        EXPECT_EQ(fleet.count, 0);
    }
}

// A hit needs x < beam_x < x + w and y < beam_y < y + h. For the rectangle below that is 11 to 39
// across and 21 to 59 down, so the first column and the first row do not count as hit while the
// last ones do.
TEST(BeamHits, AllFourBoundsAreStrict) {
    struct Case {
        int beam_x, beam_y;
        bool hit;
    };
    // A 30x40 rectangle at (10, 20): x 10..39 and y 20..59 as pixels.
    const Case cases[] = {
        {10, 30, false}, {11, 30, true}, {40, 30, false}, {39, 30, true},
        {20, 20, false}, {20, 21, true}, {20, 60, false}, {20, 59, true},
        {11, 21, true},  {39, 59, true}, {10, 20, false}, {40, 60, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.beam_x << "," << c.beam_y);
        EXPECT_EQ(beam_hits(10, 20, 30, 40, c.beam_x, c.beam_y), c.hit);
    }
    // A negative beam x means no beam point, even over a UFO half off the left edge.
    EXPECT_FALSE(beam_hits(-20, 20, 30, 40, -1, 30));
    // This rectangle spans x -20 to 9. By the bounds alone -1 would lie inside it just as 0 does,
    // so only the separate rule for a negative x tells the two apart.
    EXPECT_TRUE(beam_hits(-20, 20, 30, 40, 0, 30));
}

// The 40-wide UFO covers 90 to 129 and the 20-wide one 100 to 119 on both axes, so (110, 110) lies
// in both. A dying UFO still counts as the candidate and still covers what is behind it.
TEST_F(FleetTest, CandidateIsFrontmostUnderThePointDyingOrNot) {
    struct Case {
        int back_dying, front_dying;
    };
    for (const Case c : {Case{0, 0}, Case{0, 5}, Case{5, 0}}) {
        SCOPED_TRACE(testing::Message() << c.back_dying << "/" << c.front_dying);
        Ufo *back = make_ufo(100, 100, 20, 20);
        Ufo *front = make_ufo(90, 90, 40, 40);
        back->dying = c.back_dying;
        front->dying = c.front_dying;
        // Depth comes from width, not from the order of insertion: the wide one goes in first and
        // still ends up at the tail.
        insert_ufo(fleet, front);
        insert_ufo(fleet, back);
        // ticks is still 0, so neither call moves a UFO. A dying value of 5 only counts up to 7 in
        // the two calls and stays well short of removal.
        EXPECT_EQ(update_fleet(fleet, 110, 110), front);
        // A point under the wide one alone.
        EXPECT_EQ(update_fleet(fleet, 92, 92), front);
        release_fleet(fleet);
    }
}

// A tie puts the newer UFO nearer the head, and of several UFOs under the point the one nearest
// the tail is returned. An older UFO therefore keeps covering a newer one of its size.
TEST_F(FleetTest, AmongEqualWidthsTheOlderUfoIsTheCandidate) {
    Ufo *older = make_ufo(100, 100, 20, 20);
    Ufo *newer = make_ufo(100, 100, 20, 20);
    insert_ufo(fleet, older);
    insert_ufo(fleet, newer);
    EXPECT_EQ(update_fleet(fleet, 110, 110), older);
}

// The y of 10 lies within the UFO, so the result hangs on x alone.
TEST_F(FleetTest, NoBeamPointFindsNoCandidate) {
    insert_ufo(fleet, make_ufo(0, 0, 40, 40));
    EXPECT_EQ(update_fleet(fleet, -1, 10), nullptr);
}

// The UFO at 30 is under the point but leaves the list in this pass, so returning it would hand
// the caller a UFO that is gone. The result is null and not the UFO behind, although that one is
// under the point as well.
TEST_F(FleetTest, DyingCandidateRemovedInTheSamePassLeavesNone) {
    Ufo *behind = make_ufo(100, 100, 20, 20);
    Ufo *finishing = make_ufo(90, 90, 40, 40);
    finishing->dying = 30;
    insert_ufo(fleet, behind);
    insert_ufo(fleet, finishing);
    // update_fleet lowers count itself when it removes a UFO, while insert_ufo leaves raising it
    // to the caller; hence the 2 set here.
    fleet.count = 2;
    EXPECT_EQ(update_fleet(fleet, 110, 110), nullptr);
    EXPECT_EQ(walk(), std::vector<Ufo *>{behind});
    EXPECT_EQ(fleet.count, 1);
}

// The rounds remove the head, the middle and the tail in turn, since each case mends different
// links. The widths rise with the insertion order, so made already lists the UFOs from head to
// tail.
TEST_F(FleetTest, FinishedUfoIsUnlinkedWhereverItStands) {
    for (int finishing = 0; finishing < 3; ++finishing) {
        SCOPED_TRACE(finishing);
        std::vector<Ufo *> made;
        for (int w : {10, 20, 30}) {
            made.push_back(make_ufo(300, 300, w, 10));
            insert_ufo(fleet, made.back());
        }
        fleet.count = 3;
        made[finishing]->dying = 30;
        update_fleet(fleet, -1, -1);
        // The UFO at this index has left the list by now. Its pointer is dropped from the vector
        // without being followed.
        made.erase(made.begin() + finishing);
        EXPECT_EQ(walk(), made);
        EXPECT_EQ(fleet.count, 2);
        release_fleet(fleet);
    }
}

// A live UFO has dying at 0 and is not counted; from 1 on the value rises by one with each update.
// Odd values skip the sprite and even ones draw it. At 30 the UFO is drawn one last time and
// removed in the same call.
TEST_F(FleetTest, DyingUfoBlinksCountsOnAndEndsAfterThirtyFrames) {
    const int red = makecol(255, 0, 0);
    struct Case {
        int dying;
        bool drawn;
        int after; // -1: removed
    };
    const Case cases[] = {
        {0, true, 0}, {1, false, 2}, {2, true, 3}, {29, false, 30}, {30, true, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dying);
        // Without a fresh frame, the sprite drawn in one round would still be there in a round
        // that must draw nothing.
        clear_to_color(backbuffer, 0);
        Ufo *ufo = make_ufo(100, 100, 200, 100, red);
        ufo->dying = c.dying;
        insert_ufo(fleet, ufo);
        fleet.count = 1;
        update_fleet(fleet, -1, -1);
        // The bottom-left corner is out of reach of the bursts from the centre.
        EXPECT_EQ(getpixel(backbuffer, 101, 199) == red, c.drawn);
        if (c.after < 0) {
            EXPECT_EQ(fleet.head, nullptr);
            EXPECT_EQ(fleet.count, 0);
        } else {
            // The test has to stop here if the UFO is gone, because the next check reads through
            // its pointer.
            ASSERT_EQ(fleet.head, ufo);
            EXPECT_EQ(ufo->dying, c.after);
        }
        release_fleet(fleet);
    }
}

// The centre of a 200x100 sprite at (100, 100) is (200, 150), the pixel read below. Value 1 falls
// in a frame that skips the sprite and 2 in one that draws it, and the burst must show in both.
TEST_F(FleetTest, OnlyDyingUfosThrowBurstsFromTheirCentre) {
    for (int dying : {0, 1, 2}) {
        SCOPED_TRACE(dying);
        clear_to_color(backbuffer, 0);
        // A sprite all of the mask colour shows nothing itself.
        Ufo *ufo = make_ufo(100, 100, 200, 100, bitmap_mask_color(backbuffer));
        ufo->dying = dying;
        insert_ufo(fleet, ufo);
        update_fleet(fleet, -1, -1);
        EXPECT_EQ(getpixel(backbuffer, 200, 150) != 0, dying != 0);
        release_fleet(fleet);
    }
}

// In a step each axis moves one pixel toward its target on its own, so (10, 10) aiming at (15, 5)
// goes to (11, 9). The target stays as it is while either axis is still on its way.
TEST_F(FleetTest, MovementStepFollowsTicks) {
    struct Case {
        int x, y, target_x, target_y;
        int ticks_advanced;
        int after_x, after_y;
    };
    const Case cases[] = {
        {10, 10, 15, 12, 1, 11, 11},     {10, 10, 5, 12, 1, 9, 11}, {10, 10, 15, 5, 1, 11, 9},
        {10, 10, 10, 14, 1, 10, 11}, // arrived on x, still moving on y
        {10, 10, 14, 10, 1, 11, 10}, // and the other way round
        {10, 10, 15, 12, 0, 10, 10}, // no tick since the last step: no move
        {10, 10, 15, 12, 7, 11, 11}, // a pause of several ticks: still one pixel
        {-40, -30, 15, 12, 1, -39, -29},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " -> " << c.target_x << ","
                                        << c.target_y << " +" << c.ticks_advanced);
        Ufo *ufo = make_ufo(c.x, c.y, 20, 20);
        ufo->target_x = c.target_x;
        ufo->target_y = c.target_y;
        insert_ufo(fleet, ufo);
        // Starting from 100 and 3 instead of zeros lets a skipped step be told from counters that
        // were merely reset.
        fleet.last_step_tick = 100;
        fleet.steps_since_spawn = 3;
        ticks = 100 + c.ticks_advanced;
        update_fleet(fleet, -1, -1);
        EXPECT_EQ(ufo->x, c.after_x);
        EXPECT_EQ(ufo->y, c.after_y);
        EXPECT_EQ(ufo->target_x, c.target_x);
        EXPECT_EQ(ufo->target_y, c.target_y);
        const bool stepped = c.ticks_advanced > 0;
        EXPECT_EQ(fleet.steps_since_spawn, stepped ? 4 : 3);
        // The step is stamped with the current tick, not with the old stamp plus one. After a
        // pause of 7 ticks it reads 107, so the missed ticks are not caught up in later calls.
        EXPECT_EQ(fleet.last_step_tick, stepped ? 100 + c.ticks_advanced : 100);
        // The flag is down again when update_fleet returns, whether a step was taken or not.
        EXPECT_FALSE(fleet.step_taken);
        release_fleet(fleet);
    }
}

// make_ufo sets the target to the UFO's own position, so the first step finds it already arrived.
// That step goes into choosing a new target, and the UFO moves only in a later one.
TEST_F(FleetTest, UfoStandingOnItsTargetStaysAndDrawsANewOne) {
    struct Case {
        unsigned seed;
        int target_x, target_y; // x: draw % 640; y: draw % 480, lowered to 290
        int next_draw;          // the C library's third number from the seed: two draws taken
    };
    const Case cases[] = {
        {1, 103, 166, 1681692777}, // 1804289383 % 640, 846930886 % 480
        {2, 250, 290, 190686788},  // 1738766719 % 480 is 319
        {12, 80, 290, 247215794},  // 945274514 % 480 is 434
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        Ufo *ufo = make_ufo(50, 60, 20, 20);
        insert_ufo(fleet, ufo);
        ticks = fleet.last_step_tick + 1;
        // Seeding comes right before the call so that the seed's first two numbers go to the
        // target. The draw after the call then shows that exactly two were used.
        std::srand(c.seed);
        update_fleet(fleet, -1, -1);
        EXPECT_EQ(std::rand(), c.next_draw);
        EXPECT_EQ(ufo->x, 50);
        EXPECT_EQ(ufo->y, 60);
        EXPECT_EQ(ufo->target_x, c.target_x);
        EXPECT_EQ(ufo->target_y, c.target_y);
        release_fleet(fleet);
    }
}

// A step needs a UFO to move: 50 ticks have passed, yet neither the step counter nor the stamp
// changes.
TEST_F(FleetTest, EmptyFleetTakesNoStep) {
    ticks = 50;
    EXPECT_EQ(update_fleet(fleet, 10, 10), nullptr);
    EXPECT_EQ(fleet.steps_since_spawn, first_steps_since_spawn);
    EXPECT_EQ(fleet.last_step_tick, 0);
}

// The limit is 5 + now / 500 in whole numbers, 500 ticks being five seconds. 499 / 500 gives 0 and
// 5999 / 500 gives 11, hence 5 and 16.
TEST(PopulationLimit, GrowsByOneEveryFiveSeconds) {
    struct Case {
        int32_t now, limit;
    };
    for (const Case c : {Case{0, 5}, Case{499, 5}, Case{500, 6}, Case{5999, 16}}) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(population_limit(c.now), c.limit);
    }
}

// Both conditions must hold: steps above 20 and count below population_limit(now). With 5 UFOs the
// answer turns at tick 500, where the limit becomes 6; one tick earlier even 400 steps do not
// help.
TEST(SpawnDue, NeedsMoreThanTwentyStepsAndRoomBelowTheLimit) {
    struct Case {
        int32_t steps, count, now;
        bool due;
    };
    const Case cases[] = {
        {21, 0, 0, true},   {20, 0, 0, false},    {21, 4, 499, true},   {21, 5, 499, false},
        {21, 5, 500, true}, {400, 5, 499, false}, {21, 15, 5999, true}, {21, 16, 5999, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " " << c.count << " " << c.now);
        EXPECT_EQ(spawn_due(c.steps, c.count, c.now), c.due);
    }
}

class SpawnTest : public FleetTest {
  protected:
    // This override replaces the base version, so that one is called by name. Without the call the
    // UFOs left in the list would not be released.
    void TearDown() override {
        FleetTest::TearDown();
        destroy_bitmap(picture);
    }
    BITMAP *picture = create_bitmap(200, 120);
};

// A new Fleet starts with first_steps_since_spawn, which already meets the spawn rule, so the
// first UFO needs no waiting. Spawning then sets the counter to 0.
TEST_F(SpawnTest, FirstSpawnComesInTheFirstFrame) {
    spawn_if_due(fleet, picture);
    EXPECT_EQ(fleet.count, 1);
    ASSERT_NE(fleet.head, nullptr);
    EXPECT_EQ(fleet.head, fleet.tail);
    EXPECT_EQ(fleet.steps_since_spawn, 0);
    // The next needs 21 movement steps; frames without a tick do not count.
    for (int frame = 0; frame < 5; ++frame)
        update_fleet(fleet, -1, -1);
    for (int step = 1; step <= 21; ++step) {
        // The attempt comes before the update, so in round 21 it still sees 20 steps and must not
        // spawn. The update of that round makes it 21, and the attempt after the loop succeeds.
        spawn_if_due(fleet, picture);
        EXPECT_EQ(fleet.count, 1);
        ticks = step;
        update_fleet(fleet, -1, -1);
    }
    EXPECT_EQ(fleet.steps_since_spawn, 21);
    spawn_if_due(fleet, picture);
    EXPECT_EQ(fleet.count, 2);
    EXPECT_EQ(walk().size(), 2u);
}

TEST_F(SpawnTest, FullFleetSpawnsAsSoonAsTheLimitRises) {
    // Five spawns, each as due as the first: the limit of the first five seconds.
    for (int i = 0; i < 5; ++i) {
        fleet.steps_since_spawn = first_steps_since_spawn;
        spawn_if_due(fleet, picture);
    }
    ASSERT_EQ(fleet.count, 5);
    ASSERT_EQ(walk().size(), 5u);
    fleet.steps_since_spawn = 30;
    ticks = 499;
    spawn_if_due(fleet, picture);
    EXPECT_EQ(fleet.count, 5);
    // A refused spawn leaves the counter at 30. If it were reset here, the spawn at tick 500 would
    // have to wait for another 21 steps.
    EXPECT_EQ(fleet.steps_since_spawn, 30);
    ticks = 500;
    spawn_if_due(fleet, picture);
    EXPECT_EQ(fleet.count, 6);
    EXPECT_EQ(walk().size(), 6u);
}

// A divisor n gives the size 200 / n by 120 / n, rounded down, and n * 100 points: seed 23 gives
// 3, so 66x40 and 300 points. The later draws use the reduced size, so the size has to be drawn
// first. For seed 2 the second number leaves 207 when divided by 644, and 207 - 200 is 7.
TEST_F(SpawnTest, SpawnDrawsSizePlaceAndTargetInOrder) {
    // A 200x120 picture; from each seed the C library's first five numbers are the size
    // (% 10 + 1: the divisor), x (% 644 - w), y (-h - % 60), target x (% (640 - 2w)) and
    // target y (% 290). One seed for each of the ten sizes.
    struct Case {
        unsigned seed;
        int w, h, points, x, y, target_x, target_y;
        int next_draw; // the sixth number: five draws taken
    };
    const Case cases[] = {
        {2, 200, 120, 100, 7, -128, 95, 271, 906156498},
        {4, 100, 60, 200, 239, -94, 46, 33, 773440537},
        {23, 66, 40, 300, 564, -54, 230, 64, 1198075102},
        {1, 50, 30, 400, -4, -87, 295, 133, 424238335},
        {16, 40, 24, 500, 181, -81, 12, 9, 17905823},
        {5, 33, 20, 600, 288, -50, 436, 196, 171035632},
        {3, 28, 17, 700, 481, -65, 224, 155, 310914940},
        {7, 25, 15, 800, 78, -74, 281, 205, 1105564443},
        {18, 22, 13, 900, 16, -68, 47, 36, 2032631598},
        {19, 20, 12, 1000, 40, -40, 202, 77, 1438122615},
        {13, 200, 120, 100, -159, -159, 31, 214, 718348024}, // most of it off the left edge
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        std::srand(c.seed);
        Ufo *ufo = spawn_ufo(picture);
        EXPECT_EQ(std::rand(), c.next_draw);
        EXPECT_EQ(ufo->sprite->w, c.w);
        EXPECT_EQ(ufo->sprite->h, c.h);
        EXPECT_EQ(ufo->points, c.points);
        EXPECT_EQ(ufo->x, c.x);
        EXPECT_EQ(ufo->y, c.y);
        EXPECT_EQ(ufo->target_x, c.target_x);
        EXPECT_EQ(ufo->target_y, c.target_y);
        EXPECT_EQ(ufo->dying, 0);
        EXPECT_EQ(ufo->next, nullptr);
        EXPECT_EQ(ufo->prev, nullptr);
        // Linking the UFO hands it to the fixture, whose TearDown releases it.
        insert_ufo(fleet, ufo);
    }
}

// Points are a hundred times the divisor, so the divisor can be read back from them. The bounds
// are the ends of the moduli: for w 200, x runs from -200 to 443 and target x from 0 to 239.
TEST_F(SpawnTest, EverySizeAppearsWithinItsRanges) {
    std::srand(7);
    std::set<int> widths;
    for (int i = 0; i < 500; ++i) {
        Ufo *ufo = spawn_ufo(picture);
        const int w = ufo->sprite->w;
        const int divisor = ufo->points / 100;
        widths.insert(w);
        EXPECT_EQ(w, 200 / divisor);
        EXPECT_EQ(ufo->sprite->h, 120 / divisor);
        EXPECT_GE(ufo->x, -w);
        EXPECT_LE(ufo->x, 643 - w);
        EXPECT_LE(ufo->y, -ufo->sprite->h);
        EXPECT_GE(ufo->y, -ufo->sprite->h - 59);
        EXPECT_GE(ufo->target_x, 0);
        EXPECT_LE(ufo->target_x, 639 - 2 * w);
        EXPECT_GE(ufo->target_y, 0);
        EXPECT_LE(ufo->target_y, 289);
        insert_ufo(fleet, ufo);
        // The UFOs are released in batches of 20. 499 % 20 is 19, so the last batch goes too.
        if (i % 20 == 19)
            release_fleet(fleet);
    }
    EXPECT_EQ(widths, (std::set<int>{20, 22, 25, 28, 33, 40, 50, 66, 100, 200}));
}

// At a width of 320, 640 - 2w is 0 and cannot serve as a divisor, so target x becomes 0 without a
// draw. The fourth number then goes to target y: 260874575 % 290 is 145.
TEST_F(SpawnTest, CopyHalfTheScreenWideAimsAtTheLeftEdge) {
    // TearDown destroys only the bitmap that picture points to at the end, so the first one has to
    // go before the pointer is replaced.
    destroy_bitmap(picture);
    picture = create_bitmap(320, 50);
    // From seed 2 the C library draws 1505335290 (% 10 is 0: full size, 320 wide), then
    // 1738766719, 190686788, 260874575 for x, y and target y; no draw for target x.
    std::srand(2);
    Ufo *ufo = spawn_ufo(picture);
    insert_ufo(fleet, ufo);
    EXPECT_EQ(std::rand(), 747983061) << "four draws taken";
    EXPECT_EQ(ufo->sprite->w, 320);
    EXPECT_EQ(ufo->x, -113);
    EXPECT_EQ(ufo->y, -58);
    EXPECT_EQ(ufo->target_x, 0);
    EXPECT_EQ(ufo->target_y, 145);
}

} // namespace
