/*
 * Death tests for the data loaders: each call must end the process and name the path it was given,
 * both when the file is missing and when the data file holds junk.
 */
#include "load_failure.h"
#include "shell/data/loaders.h"
#include "shell/globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

// The tests run in a folder without data files.
TEST(Loaders, MissingFilesEndTheProgramNamingThePathAskedFor) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_LOAD_FAILS(load_gfx("ufo0.tga"), "gfx.dat#ufo0.tga");
    EXPECT_LOAD_FAILS(load_sample("menusel.mp2"), "menusel.mp2");
    EXPECT_LOAD_FAILS(load_loop_sample("menu.mp2"), "menu.mp2");
    EXPECT_LOAD_FAILS(load_font_file("zombie.fnt", 2), "zombie.fnt");
    EXPECT_LOAD_FAILS(load_song("qm_enemy.it"), "qm_enemy.it");
}

TEST(Loaders, AFileThatIsNotWhatItsNameSaysFailsLikeAMissingOne) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Random bytes where a datafile should be.
    {
        // The threadsafe style runs this test again in a child process up to the load, so the
        // child writes the same bytes itself first.
        std::FILE *file = std::fopen("gfx.dat", "wb");
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < 4096; ++i)
            std::fputc((i * 7919 + 13) & 0xFF, file);
        std::fclose(file);
    }
    EXPECT_LOAD_FAILS(load_gfx("scene.tga"), "gfx.dat#scene.tga");
    std::remove("gfx.dat");
}
