#pragma once

// The sound drivers' own complaints, kept off the terminal.
// Within the shell.

// Silences what the system's sound drivers print of their own while SDL looks for an output: a
// missing device is the game's to report, in its own words. By FSOUND_Init, before the output
// starts.
void quiet_sound_driver_messages();
