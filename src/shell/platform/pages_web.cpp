#include "shell/platform/pages.h"

// WebAssembly's memory is all mapped from the start.
void populate_pages(void *, size_t) {}
