#include "shell/platform/close_requests.h"

#include <csignal>
#include <thread>

#include <pthread.h>
#include <signal.h>

namespace {
// The close requests by signal are taken by a thread of their own, which sleeps until one comes
// and then wakes the main thread's wait with a quit event: the screens can wait for input as
// long as they like and still end at once.
sigset_t close_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// A child process (SDL's message box) has no signal thread: it ends on them as any program does.
void unblock_close_signals() {
    const sigset_t signals = close_signals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// A message box up holds the main thread until it is closed: it is closed for the player, and
// start-up ends as the message says.
void take_close_signals(sigset_t close_signals) {
    int signal_number = 0;
    while (sigwait(&close_signals, &signal_number) == 0)
        take_close_request();
}
} // namespace

void start_close_requests() {
    // Blocked here and in every thread started from now on (they inherit it), so that only the
    // signal thread takes them.
    const sigset_t signals = close_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    pthread_atfork(nullptr, nullptr, unblock_close_signals);
    std::thread(take_close_signals, signals).detach();
}
