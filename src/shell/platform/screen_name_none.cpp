#include "shell/platform/screen_name.h"

// Only the page has a document to name the screen in.
void show_screen_name(const char *, int) {}
