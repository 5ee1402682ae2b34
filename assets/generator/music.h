#pragma once

// The game's tracker tune, "qm_enemy.it": composed and sampled here.

#include <cstdint>
#include <vector>

std::vector<uint8_t> make_music();
