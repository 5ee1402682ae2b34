#include "shell/sound/sound_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Adds `frames` frames of a voice to the stereo sums, moving it on; frees it at the end of a
// one-shot sample.
void add_voice(Voice *voice, int32_t *sums, int frames) {
    const FSOUND_SAMPLE *sample = voice->sample;
    const size_t length = sample->frame_count();
    const int16_t *data = sample->data.data();
    int done = 0;
    while (done < frames) {
        if (voice->position >= length) {
            if (!sample->loop || length == 0) {
                voice->sample = nullptr;
                voice->position = 0;
                return;
            }
            voice->position = 0;
        }
        const int count = static_cast<int>(
            std::min<size_t>(length - voice->position, static_cast<size_t>(frames - done)));
        int32_t *sum = sums + 2 * done;
        if (sample->channels == 2) {
            const int16_t *from = data + 2 * voice->position;
            for (int i = 0; i < 2 * count; ++i)
                sum[i] += from[i];
        } else {
            const int16_t *from = data + voice->position;
            for (int i = 0; i < count; ++i) {
                sum[2 * i] += from[i];
                sum[2 * i + 1] += from[i];
            }
        }
        done += count;
        voice->position += count;
    }
    // A one-shot sample that ended exactly here frees its channel now, not a buffer later.
    if (voice->position >= length && !sample->loop) {
        voice->sample = nullptr;
        voice->position = 0;
    }
}

bool any_voice_playing(const Voice *voices, int voice_count) {
    for (int v = 0; v < voice_count; ++v) {
        if (voices[v].sample)
            return true;
    }
    return false;
}

// Release of the limiter: the share of its gain reduction that goes in each frame, a time
// constant of 80 ms. The reduction is kept rather than the gain, so that it shrinks in float
// all the way to the snap, below which it is none: a quiet mix then passes exactly as it was.
const float limiter_release_keep = std::exp(-1.0f / (0.08f * output_rate));
constexpr float limiter_snap = 1e-5f;

// Writes a piece of the mix (interleaved stereo sums) to `out` through the limiter: as it is
// while every sum stays within limiter_ceiling and no reduction is left; otherwise scaled, the
// gain falling at once to what keeps the frame within the ceiling and recovering slowly.
// The largest magnitude among `count` samples.
int32_t peak_of(const int32_t *samples, int count) {
    int32_t peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// The same for the song alone, which passes here between sounds: eight samples at a time.
int32_t peak_of(const int16_t *samples, int count) {
    int i = 0;
    int32_t low = 0;
    int32_t high = 0;
#ifdef __SSE2__
    __m128i lows = _mm_setzero_si128();
    __m128i highs = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(samples + i));
        lows = _mm_min_epi16(lows, eight);
        highs = _mm_max_epi16(highs, eight);
    }
    int16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), lows);
    low = *std::min_element(lanes, lanes + 8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), highs);
    high = *std::max_element(lanes, lanes + 8);
#endif
    for (; i < count; ++i) {
        low = std::min<int32_t>(low, samples[i]);
        high = std::max<int32_t>(high, samples[i]);
    }
    return std::max(-low, high);
}

template <typename Sum> void limit(const Sum *mixed, int frames, Limiter *limiter, int16_t *out) {
    const int32_t peak = peak_of(mixed, 2 * frames);
    if (limiter->reduction == 0.0f && peak <= limiter_ceiling) {
        for (int i = 0; i < 2 * frames; ++i)
            out[i] = static_cast<int16_t>(mixed[i]);
        return;
    }
    float reduction = limiter->reduction;
    for (int f = 0; f < frames; ++f) {
        const float left = static_cast<float>(mixed[2 * f]);
        const float right = static_cast<float>(mixed[2 * f + 1]);
        const float loudest = std::max(std::abs(left), std::abs(right));
        if (loudest * (1.0f - reduction) > limiter_ceiling)
            reduction = 1.0f - limiter_ceiling / loudest;
        const float gain = 1.0f - reduction;
        out[2 * f] = static_cast<int16_t>(std::lrint(left * gain));
        out[2 * f + 1] = static_cast<int16_t>(std::lrint(right * gain));
        reduction *= limiter_release_keep;
        if (reduction < limiter_snap)
            reduction = 0.0f;
    }
    limiter->reduction = reduction;
}

} // namespace

void mix_voices(Voice *voices, int voice_count, int sfx_volume, const int16_t *song,
                int song_volume, Limiter *limiter, int16_t *out, int frame_count) {
    // 64 voices at full scale times 255 plus a song stays far inside 32 bits.
    static_assert(int64_t{max_channels + 1} * 32768 * max_volume < INT32_MAX);
    for (int start = 0; start < frame_count; start += mix_chunk_frames) {
        const int frames = std::min(mix_chunk_frames, frame_count - start);
        int16_t *to = out + 2 * start;
        // Between sounds, with the song at full volume or none, the output is the song as it
        // is, through the limiter (or silence): nothing to add up or scale.
        if (!any_voice_playing(voices, voice_count) && (!song || song_volume == max_volume)) {
            if (song) {
                limit(song + 2 * start, frames, limiter, to);
            } else {
                std::fill_n(to, 2 * frames, int16_t{0});
                limiter->reduction = 0.0f; // nothing to recover from in silence
            }
            continue;
        }
        // Only the frames of this piece are cleared: the queued output mixes in pieces of a block.
        std::array<int32_t, 2 * mix_chunk_frames> sums;
        std::fill_n(sums.data(), 2 * frames, 0);
        for (int v = 0; v < voice_count; ++v) {
            if (voices[v].sample)
                add_voice(&voices[v], sums.data(), frames);
        }
        // Both volumes are full except during a fade; the scaling then divides exactly, and the
        // loops without it cost much less than the division by 255.
        const bool full_volumes = sfx_volume == max_volume && song_volume == max_volume;
        if (song && full_volumes) {
            const int16_t *from = song + 2 * start;
            for (int i = 0; i < 2 * frames; ++i)
                sums[i] += from[i];
        } else if (song) {
            const int16_t *from = song + 2 * start;
            for (int i = 0; i < 2 * frames; ++i)
                sums[i] = (sums[i] * sfx_volume + from[i] * song_volume) / max_volume;
        } else if (sfx_volume != max_volume) {
            for (int i = 0; i < 2 * frames; ++i)
                sums[i] = sums[i] * sfx_volume / max_volume;
        }
        limit(sums.data(), frames, limiter, to);
    }
}
