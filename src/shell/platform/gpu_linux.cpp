#include "shell/platform/gpu.h"

#include <dirent.h>

#include <cstring>

Uint32 gpu_window_flags() {
    // SDL's renderers here are OpenGL's.
    return SDL_WINDOW_OPENGL;
}

bool desktop_may_have_gpu() {
    // A GPU that programs may draw with has a render node; without one, trying OpenGL only
    // loads a software rasteriser to find it out, which costs some 60 ms of start-up.
    DIR *devices = opendir("/dev/dri");
    if (!devices)
        return false;
    bool found = false;
    while (const dirent *entry = readdir(devices)) {
        if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
            found = true;
            break;
        }
    }
    closedir(devices);
    return found;
}
