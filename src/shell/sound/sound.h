#pragma once

// The game's sound library: one-shot and looping samples on 32 software channels, and
// tracker songs. Every call comes from the main thread (FSOUND_Init may come from a thread that
// start-up waits for, before any other call); the mixing runs on the audio device's own thread (in
// the browser, on the main thread ahead of the page's audio worklet, whenever it has played on),
// so started sounds and songs play on by themselves. When the output goes away (a device unplugged,
// the sound server stopped) they play on unheard, and are heard again, where they would be, once
// the output can be opened again.

#include "shell/sound/sound_codes.h"

// Opens the default audio output at `rate` Hz (44100, the only rate mixed), stereo, with
// `channels` software channels (1 to 64). Non-zero on success; 0 on failure, with the reason in
// FSOUND_GetError (FMOD_ERR_INIT: no output device). Called once, by startup; never closed.
int FSOUND_Init(int rate, int channels, unsigned flags);
// The code of the latest failure (FSOUND_ERRORS); a success leaves it as it was.
int FSOUND_GetError();
// Volume of all sound effects, 0 to 255 (clamped); songs are not affected.
void FSOUND_SetSFXMasterVolume(int volume);

// Decodes a whole MPEG audio file into memory, at the output rate. `index` is FSOUND_FREE,
// `mode` a set of the bits above, `length` 0. Works before FSOUND_Init too. Null on failure,
// with the reason in FSOUND_GetError: file not found, unknown format, bad file, out of memory,
// invalid parameter.
FSOUND_SAMPLE *FSOUND_Sample_Load(int index, const char *name, unsigned mode, int length);
// Releases a sample, stopping first every channel that still plays it. Null is ignored.
void FSOUND_Sample_Free(FSOUND_SAMPLE *sample);
// Starts a sample on a free channel (`channel` is FSOUND_FREE). Returns the channel handle,
// 0 or more, or -1 when the sample is null, no channel is free or the library has not started.
// A one-shot sample frees its channel when it ends.
int FSOUND_PlaySound(int channel, FSOUND_SAMPLE *sample);
// Stops the sound that `channel` started; a handle whose sound has ended (even if its channel
// plays another sound by now), or -1, stops nothing. True when it stopped a sound.
bool FSOUND_StopSound(int channel);

// Loads a tracker module. Null on failure (with the reason in FSOUND_GetError).
FMUSIC_MODULE *FMUSIC_LoadSong(const char *name);
// Starts the song from its beginning, also when it already plays; it repeats from its start
// until stopped. One song plays at a time: starting another stops the one that played.
bool FMUSIC_PlaySong(FMUSIC_MODULE *song);
// Volume of the song, 0 to 255, linear.
bool FMUSIC_SetMasterVolume(FMUSIC_MODULE *song, int volume);
// Stop and release; both are safe at any time, also on null.
bool FMUSIC_StopSong(FMUSIC_MODULE *song);
bool FMUSIC_FreeSong(FMUSIC_MODULE *song);
