#include "shell/quit.h"

#include <atomic>

namespace {
// Set once, never cleared: a game asked to end stays so.
std::atomic<bool> quitting{false};
} // namespace

void note_quit_request() {
    quitting = true;
}

bool quit_requested() {
    return quitting;
}
