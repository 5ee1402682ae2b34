#pragma once

// Requests to close that come from outside the window: signals on Linux
// (close_requests_linux.cpp), the console's control events on Windows
// (close_requests_windows.cpp); a page has none (close_requests_none.cpp). Within the shell.

// Takes the system's requests to close as the window's close, from now on: on Linux SIGTERM,
// SIGINT and SIGHUP, in every thread started after it; on Windows the console's Ctrl+C,
// Ctrl+Break and close. By startup, first of all.
void start_close_requests();

// Takes one such request: every screen ends as when the window is closed, a wait for input
// wakes at once, and a message up is taken down. Safe from any thread; by the platform's part
// above (close_requests.cpp).
void take_close_request();
