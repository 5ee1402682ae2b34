#pragma once

// Where the page shows the screen's name to the scripts around it: in
// document.documentElement.dataset.screen, with a zodiscreen event (screen_name_web.cpp);
// elsewhere nothing (screen_name_none.cpp). By screen_log.cpp, for every name it writes.
void show_screen_name(const char *name, int status);
