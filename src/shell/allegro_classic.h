#pragma once

// Included ahead of every file that uses the game library (see CMakeLists.txt). The game is
// written against the library's classic calls (text_mode, textprintf, textout_centre...),
// which its headers mark deprecated; this keeps them quiet so that real warnings stand out.
#define AL_FUNC_DEPRECATED(type, name, args) AL_FUNC(type, name, args)
#define AL_PRINTFUNC_DEPRECATED(type, name, args, a, b) AL_PRINTFUNC(type, name, args, a, b)
#define AL_INLINE_DEPRECATED(type, name, args, code) AL_INLINE(type, name, args, code)

// The library's own digital-sound loader shares its name with the game's sample loader (our
// sound layer plays the game's sounds, not the library). Its declaration is renamed out of
// the way; shell/loaders.h lifts the rename after including the library.
#define load_sample allegro_digi_load_sample
