#include "shell/platform/pages.h"

// Windows maps fresh pages one fault at a time, and WebAssembly's memory is all mapped from the
// start: nothing to do ahead.
void populate_pages(void *, size_t) {}
