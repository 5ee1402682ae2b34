#include "shell/platform/pages.h"

// Windows maps fresh pages one fault at a time; nothing to do ahead.
void populate_pages(void *, size_t) {}
