/*
 * Turns the mouse buttons and the remaining energy into one state per frame, which then drives the
 * loops, the bolts, the energy and the stored beam point. The channels in Firing carry over
 * between frames, so a loop that already plays is not started again. The fleet pass runs earlier
 * in a frame, so it tests the point stored here one frame later.
 */
#include "game/firing.h"

#include "game/effects.h"
#include "shell/globals.h"

#include <allegro.h>

#include <array>

namespace {
constexpr int32_t energy_to_fire = 5; // firing needs more than this
constexpr int32_t energy_per_shot = 5;
constexpr int32_t energy_regained = 1;

// The three emitters at the bottom of the screen, in drawing order.
constexpr int emitter_count = 3;
constexpr std::array<EffectPoint, emitter_count> emitters{{{320, 385}, {280, 410}, {345, 400}}};

void start_if_silent(int &channel, FSOUND_SAMPLE *sample) {
    if (channel == -1)
        channel = FSOUND_PlaySound(FSOUND_FREE, sample);
}

void stop_if_playing(int &channel) {
    if (channel != -1)
        FSOUND_StopSound(channel);
    channel = -1;
}

void draw_beam() {
    // The pointer is read afresh for each bolt.
    for (const EffectPoint &emitter : emitters)
        draw_bolt(backbuffer, emitter.x, emitter.y, mouse_x, mouse_y);
}
} // namespace

FireState fire_state(int mouse_buttons, int32_t energy) {
    if (mouse_buttons == 0)
        return FireState::idle;
    // At 6 a shot still goes off and leaves 1, so firing never brings energy to 0; at 5 it is
    // refused.
    return energy > energy_to_fire ? FireState::firing : FireState::empty;
}

int32_t energy_after(FireState state, int32_t energy) {
    switch (state) {
    case FireState::firing:
        return energy - energy_per_shot;
    case FireState::idle:
        return energy < full_energy ? energy + energy_regained : energy;
    case FireState::empty:
        break;
    }
    return energy;
}

void update_fire_sounds(FireState state, Firing &firing, const FiringSounds &sounds) {
    switch (state) {
    case FireState::firing:
        // The no-energy loop needs no stop here: empty frames regain nothing, so an idle frame,
        // which stops it, must come before the next shot.
        start_if_silent(firing.beam_channel, sounds.beam_loop);
        break;
    case FireState::empty:
        stop_if_playing(firing.beam_channel);
        start_if_silent(firing.empty_channel, sounds.empty_loop);
        break;
    case FireState::idle:
        stop_if_playing(firing.beam_channel);
        stop_if_playing(firing.empty_channel);
        break;
    }
}

void fire_control(Firing &firing, const FiringSounds &sounds) {
    const FireState state = fire_state(mouse_b, firing.energy);
    update_fire_sounds(state, firing, sounds);
    if (state == FireState::firing)
        draw_beam();
    firing.energy = energy_after(state, firing.energy);
    // An empty frame matches neither branch and keeps the last fired point until the buttons are
    // released.
    if (state == FireState::firing) {
        firing.beam_x = mouse_x;
        firing.beam_y = mouse_y;
    } else if (state == FireState::idle) {
        firing.beam_x = -1;
        firing.beam_y = -1;
    }
}
