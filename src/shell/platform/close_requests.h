#pragma once

// Requests to close that come from outside the window: signals on Linux
// (close_requests_linux.cpp), the console's control events on Windows
// (close_requests_windows.cpp). Their start is start_close_signals (input.h). Within the shell.

// Takes one such request: every screen ends as when the window is closed, a wait for input
// wakes at once, and a message up is taken down. Safe from any thread; by the platform's
// close-request code.
void take_close_request();
