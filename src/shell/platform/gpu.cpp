/*
 * Settles how the picture is presented: an exact gpu or cpu in the environment wins, any other
 * value counts as unset.
 */
#include "shell/platform/gpu.h"

#include <cstdlib>
#include <cstring>

PresentChoice present_choice() {
    const char *asked = std::getenv("ZODI_PRESENT");
    if (asked && std::strcmp(asked, "gpu") == 0)
        return PresentChoice::gpu;
    if (asked && std::strcmp(asked, "cpu") == 0)
        return PresentChoice::cpu;
    return desktop_may_have_gpu() ? PresentChoice::automatic : PresentChoice::cpu;
}
