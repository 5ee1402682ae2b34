#include "game/fleet.h"

#include "game/effects.h"
#include "shell/draw/frame.h"
#include "shell/globals.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int ufo_sizes = 10;               // copies of 1/1 to 1/10 of the picture
constexpr int32_t points_per_divisor = 100; // the full-size UFO is worth 100, a tenth 1000
constexpr int spawn_x_range = 644;          // left edges from -w to 643 - w
constexpr int spawn_height_range = 60;      // 0 to 59 pixels above touching the top edge
constexpr int first_target_span = 640;      // first target_x from 0 to 639 - 2w
constexpr int target_y_range = 290;         // first target_y from 0 to 289
constexpr int new_target_x_range = 640;     // later targets: x 0 to 639,
constexpr int new_target_y_range = 480;     // y drawn from 0 to 479,
constexpr int target_y_ceiling = 290;       // then lowered to 290
constexpr int32_t spawn_step_gap = 20;      // a spawn needs more movement steps than this
constexpr int32_t base_population = 5;
constexpr int32_t ticks_per_extra_ufo = 500;
constexpr int32_t dying_frames = 30; // a UFO whose count passes this is removed

// Moves `position` one pixel toward `target`; true when it already stood there.
bool step_axis(int32_t &position, int32_t target) {
    if (target > position) {
        ++position;
        return false;
    }
    if (target < position) {
        --position;
        return false;
    }
    return true;
}

void pick_new_target(Ufo &ufo) {
    ufo.target_x = std::rand() % new_target_x_range;
    ufo.target_y = std::min(std::rand() % new_target_y_range, target_y_ceiling);
}

void move_ufo(Ufo &ufo) {
    const bool x_arrived = step_axis(ufo.x, ufo.target_x);
    const bool y_arrived = step_axis(ufo.y, ufo.target_y);
    if (x_arrived && y_arrived)
        pick_new_target(ufo);
}

void draw_dying_bursts(const Ufo &ufo) {
    const int w = ufo.sprite->w;
    const int h = ufo.sprite->h;
    const int cx = ufo.x + w / 2;
    const int cy = ufo.y + h / 2;
    draw_burst(backbuffer, cx, cy, cx, ufo.y);
    draw_burst(backbuffer, cx, cy, ufo.x, cy);
    draw_burst(backbuffer, cx, cy, ufo.x + w, cy);
}
} // namespace

int32_t population_limit(int32_t now) {
    return now / ticks_per_extra_ufo + base_population;
}

bool spawn_due(int32_t steps_since_spawn, int32_t count, int32_t now) {
    return steps_since_spawn > spawn_step_gap && count < population_limit(now);
}

bool beam_hits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t beam_x, int32_t beam_y) {
    return beam_x >= 0 && x < beam_x && beam_x < x + w && y < beam_y && beam_y < y + h;
}

Ufo *spawn_ufo(BITMAP *picture) {
    Ufo *ufo = new Ufo{};
    const int divisor = std::rand() % ufo_sizes + 1;
    const float scale = 1.0f / static_cast<float>(divisor);
    const int w = static_cast<int>(static_cast<float>(picture->w) * scale);
    const int h = static_cast<int>(static_cast<float>(picture->h) * scale);
    ufo->sprite = create_bitmap(w, h);
    stretch_blit(picture, ufo->sprite, 0, 0, picture->w, picture->h, 0, 0, w, h);
    ufo->points = points_per_divisor * divisor;
    ufo->x = std::rand() % spawn_x_range - w;
    ufo->y = -h - std::rand() % spawn_height_range;
    // A copy half the screen wide or wider has no room to the right: it aims at the left edge.
    const int target_span = first_target_span - 2 * w;
    ufo->target_x = target_span > 0 ? std::rand() % target_span : 0;
    ufo->target_y = std::rand() % target_y_range;
    ufo->dying = 0;
    ufo->next = nullptr;
    ufo->prev = nullptr;
    return ufo;
}

void insert_ufo(Fleet &fleet, Ufo *ufo) {
    if (fleet.head == nullptr) {
        fleet.head = ufo;
        fleet.tail = ufo;
        return;
    }
    Ufo *s = fleet.head;
    while (s != nullptr && s->sprite->w < ufo->sprite->w)
        s = s->next;
    if (s == nullptr) {
        fleet.tail->next = ufo;
        ufo->prev = fleet.tail;
        fleet.tail = ufo;
    } else if (s == fleet.head) {
        ufo->next = fleet.head;
        fleet.head->prev = ufo;
        fleet.head = ufo;
    } else {
        s->prev->next = ufo;
        ufo->prev = s->prev;
        ufo->next = s;
        s->prev = ufo;
    }
}

void spawn_if_due(Fleet &fleet, BITMAP *picture) {
    if (!spawn_due(fleet.steps_since_spawn, fleet.count, ticks))
        return;
    fleet.steps_since_spawn = 0;
    fleet.count += 1;
    insert_ufo(fleet, spawn_ufo(picture));
}

Ufo *update_fleet(Fleet &fleet, int32_t beam_x, int32_t beam_y) {
    Ufo *candidate = nullptr;
    Ufo *ufo = fleet.head;
    while (ufo != nullptr) {
        const int w = ufo->sprite->w;
        const int h = ufo->sprite->h;
        // Odd dying counts hide the sprite: a dying UFO blinks.
        if (ufo->dying % 2 == 0)
            frame_sprite(backbuffer, ufo->sprite, ufo->x, ufo->y);
        // Back to front, so the last UFO under the point is the frontmost.
        if (beam_hits(ufo->x, ufo->y, w, h, beam_x, beam_y))
            candidate = ufo;
        if (ufo->dying != 0)
            draw_dying_bursts(*ufo);
        // ticks is read afresh for every UFO: it may advance during the pass.
        if (ticks - fleet.last_step_tick > 0) {
            move_ufo(*ufo);
            fleet.step_taken = true;
        }
        if (ufo->dying > 0)
            ufo->dying += 1;
        if (ufo->dying > dying_frames) {
            if (ufo == candidate)
                candidate = nullptr;
            if (ufo == fleet.head)
                fleet.head = ufo->next;
            if (ufo == fleet.tail)
                fleet.tail = ufo->prev;
            ufo = remove_ufo(ufo);
            fleet.count -= 1;
        } else {
            ufo = ufo->next;
        }
    }
    if (fleet.step_taken) {
        fleet.steps_since_spawn += 1;
        fleet.last_step_tick = ticks;
        fleet.step_taken = false;
    }
    return candidate;
}

Ufo *remove_ufo(Ufo *ufo) {
    Ufo *prev = ufo->prev;
    Ufo *next = ufo->next;
    destroy_bitmap(ufo->sprite);
    if (prev != nullptr)
        prev->next = next;
    if (next != nullptr)
        next->prev = prev;
    delete ufo;
    return next;
}

void release_fleet(Fleet &fleet) {
    Ufo *ufo = fleet.head;
    while (ufo != nullptr) {
        Ufo *next = ufo->next;
        destroy_bitmap(ufo->sprite);
        delete ufo;
        ufo = next;
    }
    fleet.head = nullptr;
    fleet.tail = nullptr;
    fleet.count = 0;
}
