#include "shell/platform/close_requests.h"

// A page gets no signals, and has no threads to wait for them: the tab's closing ends it.
void start_close_requests() {}
