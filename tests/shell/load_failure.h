#pragma once

#include <gtest/gtest.h>

// Expects a load to end the program with `Cannot load "path".` and status 1: without a display
// the message is a line on standard error.
#define EXPECT_LOAD_FAILS(load_call, path)                                                         \
    EXPECT_EXIT(load_call, testing::ExitedWithCode(1), "Cannot load \"" path "\"\\.")
