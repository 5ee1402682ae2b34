#pragma once

// The screen the player sees, named for the tests that drive the game: where the environment
// variable ZODI_SCREEN_LOG names a file ("-" for standard error), one line is appended each time
// the screen changes, its name and the milliseconds since the program started ("menu 5230"),
// and "exit STATUS" when the program ends; on the page the name also goes to the page
// (show_screen_name, platform/platform.h). Without the variable nothing is written.

// The screen that the next frame presented begins: named once that frame is on the window, so
// that a reader of the line finds the screen there. intro, news, menu, game, final-score,
// credits. By each screen, where it begins.
void name_next_screen(const char *name);

// Writes the name that name_next_screen left, if any. By the present, after each frame sent.
void frame_shown();

// A message box is up (or, with no display, its line printed): named at once.
void name_message_screen();

// The program ends with `status`: "exit STATUS", at once. By every end of the program.
void name_exit(int status);
