// Mixing ahead and going back: the frames mixed again after a rewind to a frame, with a change
// made there, are those of a mix straight through with the change made at that frame.
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// What plays in a case: samples that differ from frame to frame, and the song.
struct Playing {
    FSOUND_SAMPLE *loop = nullptr;   // 1000 frames of values that climb, repeated
    FSOUND_SAMPLE *once = nullptr;   // a one-shot of 3000 frames
    FSOUND_SAMPLE *loud = nullptr;   // a loud loop, that has the limiter turn the mix down
    FSOUND_SAMPLE *stereo = nullptr; // a one-shot with sides that differ
    FMUSIC_MODULE *song = nullptr;
    int loop_handle = -1;
};

std::vector<int16_t> climbing(int frames, int step, int16_t base) {
    std::vector<int16_t> values(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        values[static_cast<size_t>(i)] = static_cast<int16_t>(base + (i * step) % 4000);
    return values;
}

Playing load() {
    Playing playing;
    playing.loop = make_sample(climbing(1000, 7, -2000), true);
    playing.once = make_sample(climbing(3000, 3, -1500));
    playing.loud = make_sample(climbing(500, 1, 27000), true);
    std::vector<int16_t> sides;
    for (int16_t value : climbing(2500, 11, -1800)) {
        sides.push_back(value);
        sides.push_back(static_cast<int16_t>(-value / 2));
    }
    playing.stereo = make_sample(sides, false, 2);
    playing.song = FMUSIC_LoadSong(fixture("song.mod").c_str());
    return playing;
}

void release(Playing &playing) {
    FMUSIC_FreeSong(playing.song);
    for (FSOUND_SAMPLE *sample : {playing.loop, playing.once, playing.loud, playing.stereo})
        FSOUND_Sample_Free(sample);
}

struct Case {
    const char *name;
    std::function<void(Playing &)> before; // what plays from the start
    std::function<void(Playing &)> change; // the change, at the frame gone back to
};

const Case cases[] = {
    {"a sound over a loop", [](Playing &p) { FSOUND_PlaySound(FSOUND_FREE, p.loop); },
     [](Playing &p) { FSOUND_PlaySound(FSOUND_FREE, p.stereo); }},
    {"a sound over the song, whose frames are not decoded twice",
     [](Playing &p) { FMUSIC_PlaySong(p.song); },
     [](Playing &p) { FSOUND_PlaySound(FSOUND_FREE, p.once); }},
    // The one-shot has ended in the frames mixed ahead, and plays again from where it was.
    {"a sound beside a one-shot that ended ahead",
     [](Playing &p) { FSOUND_PlaySound(FSOUND_FREE, p.once); },
     [](Playing &p) { FSOUND_PlaySound(FSOUND_FREE, p.loop); }},
    {"a sound while the limiter turns the mix down",
     [](Playing &p) {
         FSOUND_PlaySound(FSOUND_FREE, p.loud);
         FSOUND_PlaySound(FSOUND_FREE, p.loud);
     },
     [](Playing &p) { FSOUND_PlaySound(FSOUND_FREE, p.once); }},
    {"a sound stopped",
     [](Playing &p) {
         FMUSIC_PlaySong(p.song);
         p.loop_handle = FSOUND_PlaySound(FSOUND_FREE, p.loop);
     },
     [](Playing &p) { EXPECT_TRUE(FSOUND_StopSound(p.loop_handle)); }},
    {"a step of the song's fade", [](Playing &p) { FMUSIC_PlaySong(p.song); },
     [](Playing &p) { FMUSIC_SetMasterVolume(p.song, 128); }},
    {"the song started again from its start", [](Playing &p) { FMUSIC_PlaySong(p.song); },
     [](Playing &p) { FMUSIC_PlaySong(p.song); }},
    {"the song stopped",
     [](Playing &p) {
         FMUSIC_PlaySong(p.song);
         FSOUND_PlaySound(FSOUND_FREE, p.loop);
     },
     [](Playing &p) { FMUSIC_StopSong(p.song); }},
    {"the effects' volume",
     [](Playing &p) {
         FMUSIC_PlaySong(p.song);
         FSOUND_PlaySound(FSOUND_FREE, p.loop);
     },
     [](Playing &) { FSOUND_SetSFXMasterVolume(90); }},
    {"a playing sample freed",
     [](Playing &p) {
         FSOUND_PlaySound(FSOUND_FREE, p.loop);
         FSOUND_PlaySound(FSOUND_FREE, p.stereo);
     },
     [](Playing &p) {
         FSOUND_Sample_Free(p.loop);
         p.loop = nullptr;
     }},
};

// The frames gone back to: on a block's start and within one; how far the mix had gone ahead.
const uint64_t rewinds[] = {2048, 2100, 5000 + 37};
constexpr int ahead = queued_ahead_frames;
constexpr int total = 20000;

// The whole mix of a case, the change made after `at` frames, straight through or after mixing
// `ahead` frames ahead and going back.
std::vector<int16_t> mix_of(const Case &c, uint64_t at, bool ahead_first) {
    EXPECT_EQ(sound_open_capture(32), 1);
    sound_keep_past();
    Playing playing = load();
    c.before(playing);
    std::vector<int16_t> out = capture(static_cast<int>(at));
    if (ahead_first) {
        capture(ahead);
        EXPECT_EQ(sound_rewind(at), at);
        EXPECT_EQ(sound_frames_mixed(), at);
    }
    c.change(playing);
    const std::vector<int16_t> rest = capture(total - static_cast<int>(at));
    out.insert(out.end(), rest.begin(), rest.end());
    release(playing);
    sound_close();
    return out;
}

// The first frame where two mixes differ, or -1.
int first_difference(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            return static_cast<int>(i / 2);
    }
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()) / 2);
}

} // namespace

TEST(SoundRewind, MixingAgainFromAFrameGivesTheMixWithTheChangeMadeThere) {
    for (const Case &c : cases) {
        for (uint64_t at : rewinds) {
            const std::vector<int16_t> straight = mix_of(c, at, false);
            const std::vector<int16_t> again = mix_of(c, at, true);
            EXPECT_EQ(first_difference(straight, again), -1) << c.name << ", at frame " << at;
            // And the change is heard: the case is no mix that the change leaves alone.
            const std::vector<int16_t> unchanged =
                mix_of(Case{c.name, c.before, [](Playing &) {}}, at, false);
            EXPECT_EQ(first_difference(straight, unchanged), static_cast<int>(at))
                << c.name << ", at frame " << at;
        }
    }
}

// The page's way: mixed ahead, a change at the frame that plays and mixed again from there, mixed
// ahead again, another change.
TEST(SoundRewind, ChangesOneAfterAnotherEachAtTheFrameThatPlays) {
    const int first = 1500;
    const int second = 4100;
    std::vector<int16_t> mixes[2];
    for (bool ahead_first : {false, true}) {
        ASSERT_EQ(sound_open_capture(32), 1);
        sound_keep_past();
        Playing p = load();
        FMUSIC_PlaySong(p.song);
        std::vector<int16_t> &out = mixes[ahead_first];
        const auto take = [&out](int frames) {
            const std::vector<int16_t> more = capture(frames);
            out.insert(out.end(), more.begin(), more.end());
        };
        take(first);
        if (ahead_first) {
            capture(ahead);
            ASSERT_EQ(sound_rewind(first), uint64_t{first});
        }
        const int handle = FSOUND_PlaySound(FSOUND_FREE, p.loop);
        take(second - first);
        if (ahead_first) {
            capture(ahead);
            ASSERT_EQ(sound_rewind(second), uint64_t{second});
        }
        EXPECT_TRUE(FSOUND_StopSound(handle));
        FMUSIC_SetMasterVolume(p.song, 200);
        take(total - second);
        release(p);
        sound_close();
    }
    EXPECT_EQ(first_difference(mixes[0], mixes[1]), -1);
}

// Where a rewind stops: the last change, the past kept, the frames mixed.
TEST(SoundRewind, GoesBackNeitherBeforeTheLastChangeNorBeyondThePastKeptNorAhead) {
    ASSERT_EQ(sound_open_capture(32), 1);
    sound_keep_past();
    FSOUND_SAMPLE *loop = make_sample(climbing(1000, 7, -2000), true);
    capture(1000);
    FSOUND_PlaySound(FSOUND_FREE, loop);
    capture(3000);
    EXPECT_EQ(sound_rewind(500), 1000u) << "before the change";
    EXPECT_EQ(sound_frames_mixed(), 1000u);
    capture(3 * past_frames);
    const uint64_t mixed = sound_frames_mixed();
    EXPECT_EQ(sound_rewind(mixed + 100), mixed) << "ahead of the mix";
    EXPECT_EQ(sound_rewind(2000), mixed - (past_frames - past_block_frames)) << "beyond the past";
    FSOUND_Sample_Free(loop);
    sound_close();
}
