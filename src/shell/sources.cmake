# The shell's sources, named once: for its libraries here, and for the fuzz targets, which build
# the same sources again with coverage. Each layer has a folder of its own: platform/ (window,
# canvas, input, clock, messages, and each platform's own file), draw/ (tiles, the frame's
# record, the drawing calls and the present), sound/ and data/ (the loaders).
#
# What differs between platforms is one file for each platform, chosen here by one rule, so
# that the portable code has no platform conditions: platform/platform_<platform>.cpp (with
# platform/platform_sdl.cpp as well where the platform takes SDL's own way, or nothing, where
# Linux has a way of its own) and sound/sound_<platform>.cpp, the sound layer's, for its library
# of its own. platform/platform.h says what they provide. A new platform is a name below, those
# files and its canvas backends.
if(EMSCRIPTEN)
    set(zodi_platform web)
elseif(WIN32)
    set(zodi_platform windows)
else()
    set(zodi_platform linux)
endif()
# The platforms that take SDL's own way where Linux has one of its own.
set(zodi_sdl_platforms windows web)

set(zodi_sound_platform_sources ${CMAKE_CURRENT_LIST_DIR}/sound/sound_${zodi_platform}.cpp)
# The platforms whose sound has SDL's device alone, with no queue of the platform's own.
if(NOT zodi_platform STREQUAL web)
    list(APPEND zodi_sound_platform_sources ${CMAKE_CURRENT_LIST_DIR}/sound/sound_device_output.cpp)
endif()
set(zodi_shell_platform_sources ${CMAKE_CURRENT_LIST_DIR}/platform/platform_${zodi_platform}.cpp)
if(zodi_platform IN_LIST zodi_sdl_platforms)
    list(APPEND zodi_shell_platform_sources ${CMAKE_CURRENT_LIST_DIR}/platform/platform_sdl.cpp)
endif()
# The canvas's backends that only X and Wayland have (platform_linux.cpp lists them).
if(zodi_platform STREQUAL linux)
    list(APPEND zodi_shell_platform_sources
        ${CMAKE_CURRENT_LIST_DIR}/platform/canvas_wayland.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/canvas_x11.cpp)
endif()

set(zodi_sound_sources
    ${zodi_sound_platform_sources}
    ${CMAKE_CURRENT_LIST_DIR}/sound/mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/sound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/sound_decode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/sound_song.cpp
)
set(zodi_shell_sources
    ${zodi_shell_platform_sources}
    ${CMAKE_CURRENT_LIST_DIR}/data/loaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/draw/frame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/draw/frame_record.cpp
    ${CMAKE_CURRENT_LIST_DIR}/draw/pacing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/draw/present.cpp
    ${CMAKE_CURRENT_LIST_DIR}/errors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/globals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/canvas_gpu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/canvas_surface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/close_requests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture/fit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture/scale.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/music.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)
