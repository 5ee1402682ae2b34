#pragma once

// The game's eight MP2 sounds: voices from flite (the alien's from espeak-ng)
// shaped with sox, effects synthesized.

#include <cstdint>
#include <string>
#include <vector>

struct SoundFile {
    std::string name; // "news.mp2"
    std::vector<uint8_t> bytes;
};

std::vector<SoundFile> make_sounds();
