# The sound layer's tests, also built alone under ThreadSanitizer. They need no display.

# Fixtures made at build time: tones encoded as MPEG audio layer II, and a small tracker song.
find_program(SOX_PROGRAM sox REQUIRED)
find_program(TWOLAME_PROGRAM twolame REQUIRED)
set(SOUND_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/sound_fixtures)

# One second of a 440 Hz tone (880 Hz on the right of the stereo one) at half scale.
# name, rate (Hz), channels, bit rate (kbit/s)
set(sound_tones
    "tone_32k_mono 32000 1 64"
    "tone_48k_mono 48000 1 64"
    "tone_22k_mono 22050 1 32"
    "tone_44k_stereo 44100 2 128")
set(sound_fixture_files)
foreach(tone IN LISTS sound_tones)
    separate_arguments(fields UNIX_COMMAND "${tone}")
    list(GET fields 0 name)
    list(GET fields 1 rate)
    list(GET fields 2 channels)
    list(GET fields 3 bitrate)
    if(channels EQUAL 2)
        set(waves sine 440 sine 880)
        set(mode s)
    else()
        set(waves sine 440)
        set(mode m)
    endif()
    add_custom_command(
        OUTPUT ${SOUND_FIXTURES}/${name}.mp2
        COMMAND ${CMAKE_COMMAND} -E make_directory ${SOUND_FIXTURES}
        COMMAND ${SOX_PROGRAM} -n -r ${rate} -c ${channels} -b 16 ${SOUND_FIXTURES}/${name}.wav
                synth 1 ${waves} vol 0.5
        COMMAND ${TWOLAME_PROGRAM} --quiet -b ${bitrate} -m ${mode}
                ${SOUND_FIXTURES}/${name}.wav ${SOUND_FIXTURES}/${name}.mp2
        COMMAND ${CMAKE_COMMAND} -E rm -f ${SOUND_FIXTURES}/${name}.wav
        COMMENT "Encoding sound fixture ${name}.mp2"
        VERBATIM)
    list(APPEND sound_fixture_files ${SOUND_FIXTURES}/${name}.mp2)
endforeach()

add_executable(sound_make_module ${CMAKE_CURRENT_LIST_DIR}/sound_make_module.cpp)
add_custom_command(
    OUTPUT ${SOUND_FIXTURES}/song.mod
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SOUND_FIXTURES}
    COMMAND sound_make_module ${SOUND_FIXTURES}/song.mod
    DEPENDS sound_make_module
    COMMENT "Writing sound fixture song.mod"
    VERBATIM)
list(APPEND sound_fixture_files ${SOUND_FIXTURES}/song.mod)
add_custom_target(zodi_sound_fixtures DEPENDS ${sound_fixture_files})
# Where they are, for the benchmark.
set_target_properties(zodi_sound_fixtures PROPERTIES SOUND_FIXTURE_DIR ${SOUND_FIXTURES})

add_executable(sound_tests
    ${CMAKE_CURRENT_LIST_DIR}/sound_channels_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_damage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_device_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_load_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_mixer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_rewind_test.cpp
)
target_link_libraries(sound_tests PRIVATE zodi_sound GTest::gtest_main)
target_compile_definitions(sound_tests PRIVATE SOUND_FIXTURES="${SOUND_FIXTURES}")
add_dependencies(sound_tests zodi_sound_fixtures)
# Each test runs in a process of its own; the dummy driver mixes on a real audio thread
# without a sound card.
gtest_discover_tests(sound_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")

# Damaged picture and font files through the loaders (they need the game library, so not
# under ThreadSanitizer).
if(NOT ZODI_SANITIZE STREQUAL "thread")
    add_executable(loaders_damage_tests ${CMAKE_CURRENT_LIST_DIR}/loaders_damage_test.cpp)
    target_link_libraries(loaders_damage_tests PRIVATE zodi_shell zodi_sound zodi_test_main)
    gtest_discover_tests(loaders_damage_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endif()
