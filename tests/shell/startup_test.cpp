/*
 * Pins down the exact text that sound_error_text gives for each code from 0 to 18, and the shared
 * "Unknown error" for codes outside that range.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <string>

TEST(SoundErrorText, MapsEveryCodeAndFallsBackForOthers) {
    const struct {
        int code;
        // Compared character for character, so the double space in the text of code 1 and the
        // trailing space in that of code 12 count.
        std::string text;
    } cases[] = {
        {0, "No errors"},
        {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
        {2, "This command failed because FSOUND_Init was not called"},
        {3, "Error initializing output device."},
        {4, "The output device is already in use and cannot be reused."},
        {5, "Playing the sound failed."},
        {6, "Soundcard does not support the features needed for this soundsystem (16bit stereo "
            "output)"},
        {7, "Error setting cooperative level for hardware."},
        {8, "Error creating hardware sound buffer."},
        {9, "File not found"},
        {10, "Unknown file format"},
        {11, "Error loading file"},
        {12, "Not enough memory "},
        {13, "The version number of this file format is not supported"},
        {14, "An invalid parameter was passed to this function"},
        {15, "Tried to use an EAX command on a non EAX enabled channel or output."},
        {16, "Failed to allocate a new channel"},
        {17, "Recording not supported on this device"},
        {18, "Required Mediaplayer codec is not installed"},
        {19, "Unknown error"},
        {-1, "Unknown error"},
        {1000, "Unknown error"},
        {-2147483647 - 1, "Unknown error"},
    };
    // The fallback rows sit just past the last known code (19), just below the first (-1), far
    // above (1000) and at the lowest int.
    for (const auto &c : cases) {
        const char *text = sound_error_text(c.code);
        // A null has to end the test here, because the next line compares the pointer with a
        // std::string, which reads through it.
        ASSERT_NE(text, nullptr) << "code " << c.code;
        EXPECT_EQ(text, c.text) << "code " << c.code;
    }
}
