#include "shell/platform/message_box.h"

#include <SDL.h>

#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

void show_message_box(const char *title, const char *text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

// SDL shows its box from a child process of ours (on X) or a dialog program it starts (on
// Wayland), and waits for it: our only children. They end on a close request as any program
// does, and SDL's wait returns.
void close_message_box_now() {
    const pid_t game = getpid();
    DIR *processes = opendir("/proc");
    if (!processes)
        return;
    while (const dirent *entry = readdir(processes)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string stat_path = std::string("/proc/") + entry->d_name + "/stat";
        FILE *stat = std::fopen(stat_path.c_str(), "r");
        if (!stat)
            continue;
        char line[512] = {};
        const size_t length = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        line[length] = '\0';
        // "pid (name) state ppid ...": the name may hold anything, up to its last ')'.
        const char *name_end = std::strrchr(line, ')');
        char state = 0;
        long parent = 0;
        if (name_end && std::sscanf(name_end + 1, " %c %ld", &state, &parent) == 2 &&
            parent == game)
            kill(static_cast<pid_t>(pid), SIGTERM);
    }
    closedir(processes);
}
