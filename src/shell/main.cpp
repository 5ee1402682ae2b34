#include "frontend/frontend.h"
#include "game/game.h"
#include "shell/screen_log.h"
#include "shell/startup.h"

#include <allegro.h>

// Arguments are not read: the game has no command line.
int main(int, char **) {
    startup();
    run_intro();
    int quit = 0;
    while (quit == 0) {
        const int choice = run_menu();
        switch (choice) {
        case MENU_PLAY:
            run_game();
            break;
        case MENU_INTRO:
            run_intro();
            break;
        case MENU_CREDITS:
            run_credits();
            break;
        case MENU_EXIT:
            quit = -1;
            break;
        default: // MENU_NONE: the menu again
            break;
        }
    }
    name_exit(0);
    return 0;
}
END_OF_MAIN()
