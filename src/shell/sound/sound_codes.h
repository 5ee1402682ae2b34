#pragma once

// The sound library's own names: its records, the special channel, the mode bits and the error
// codes. By the game through sound.h, and by the sound layer's inside (sound_internal.h).

struct FSOUND_SAMPLE;
struct FMUSIC_MODULE;

// Channel or sample slot argument: take any free one.
constexpr int FSOUND_FREE = -1;

// FSOUND_Init flags: keep playing when the window loses focus.
constexpr unsigned FSOUND_INIT_GLOBALFOCUS = 0x02;

// FSOUND_Sample_Load mode bits.
constexpr unsigned FSOUND_LOOP_OFF = 0x01;    // plays once
constexpr unsigned FSOUND_LOOP_NORMAL = 0x02; // forward loop until stopped
constexpr unsigned FSOUND_8BITS = 0x08;
constexpr unsigned FSOUND_16BITS = 0x10;
constexpr unsigned FSOUND_MONO = 0x20;
constexpr unsigned FSOUND_SIGNED = 0x100;

// Error codes given by FSOUND_GetError.
enum FSOUND_ERRORS {
    FMOD_ERR_NONE = 0,
    FMOD_ERR_BUSY = 1,
    FMOD_ERR_UNINITIALIZED = 2,
    FMOD_ERR_INIT = 3,
    FMOD_ERR_ALLOCATED = 4,
    FMOD_ERR_PLAY = 5,
    FMOD_ERR_OUTPUT_FORMAT = 6,
    FMOD_ERR_COOPERATIVELEVEL = 7,
    FMOD_ERR_CREATEBUFFER = 8,
    FMOD_ERR_FILE_NOTFOUND = 9,
    FMOD_ERR_FILE_FORMAT = 10,
    FMOD_ERR_FILE_BAD = 11,
    FMOD_ERR_MEMORY = 12,
    FMOD_ERR_VERSION = 13,
    FMOD_ERR_INVALID_PARAM = 14,
    FMOD_ERR_NO_EAX = 15,
    FMOD_ERR_CHANNEL_ALLOC = 16,
    FMOD_ERR_RECORD = 17,
    FMOD_ERR_MEDIAPLAYER = 18,
};
