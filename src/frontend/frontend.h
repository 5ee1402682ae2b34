#pragma once

// The screens around the game. Each loads what it needs when it starts and releases all of
// it before it returns.

// What the menu chose; a caption's index is its choice.
enum MenuChoice : int {
    MENU_NONE = -1,
    MENU_PLAY = 0,
    MENU_INTRO = 1,
    MENU_CREDITS = 2,
    MENU_EXIT = 3,
};

// The main menu, shown by main between all other screens.
MenuChoice run_menu();
// The animated intro, played by main after start-up and for MENU_INTRO.
void run_intro();
// The credits roll, for MENU_CREDITS.
void run_credits();
