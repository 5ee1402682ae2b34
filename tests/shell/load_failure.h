#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

// Expects a load to end the program with `Cannot load "path".` and status 1. Without a display
// the game library prints its messages to standard output; the death tests match standard
// error, so the child sends one to the other first.
#define EXPECT_LOAD_FAILS(load_call, path)                                                         \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
            dup2(STDERR_FILENO, STDOUT_FILENO);                                                    \
            load_call;                                                                             \
        },                                                                                         \
        testing::ExitedWithCode(1), "Cannot load \"" path "\"\\.")
