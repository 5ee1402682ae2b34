// The sound layer's calls on Linux (platform.h), built into the sound library.
#include "shell/platform/platform.h"

#include <dlfcn.h>

namespace {
// ALSA's error handler, as it declares it.
using AlsaErrorHandler = void (*)(const char *file, int line, const char *function, int error,
                                  const char *format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void ignore_alsa_message(const char *, int, const char *, int, const char *, ...) {}
} // namespace

void quiet_sound_driver_messages() {
    // SDL opens ALSA by its name when it looks for an output: the handler set here is set in the
    // library SDL gets, which stays loaded for good. Without ALSA there is nothing to silence.
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    auto set_handler =
        reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler)
        set_handler(ignore_alsa_message);
}

bool output_threads_available() {
    return true;
}
