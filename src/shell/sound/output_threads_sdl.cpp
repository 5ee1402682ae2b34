/*
 * Lets FSOUND_Init start the keeper thread, which reopens a lost output.
 */
#include "shell/sound/output_threads.h"

bool output_threads_available() {
    return true;
}
