# The shell's sources, named once: for its libraries here, and for the fuzz targets, which build
# the same sources again with coverage. Each layer has a folder of its own: platform/ (window,
# canvas, input, clock, messages), draw/ (tiles, the frame's record, the drawing calls and the
# present), sound/ and data/ (the loaders).
# Each platform's own parts are files of their own (NAME_linux.cpp, NAME_windows.cpp,
# NAME_web.cpp), chosen here: the portable code has no platform conditions. The sound drivers'
# messages are the system's: ALSA's on Linux.
if(EMSCRIPTEN)
    # The browser: one thread, which the game's loops share with the page.
    set(zodi_sound_platform_sources
        ${CMAKE_CURRENT_LIST_DIR}/sound/driver_messages_web.cpp
        ${CMAKE_CURRENT_LIST_DIR}/sound/output_threads_web.cpp
    )
    set(zodi_shell_platform_sources
        ${CMAKE_CURRENT_LIST_DIR}/platform/close_requests_web.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/gpu_web.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/pages_web.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/sleep_web.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/window_surface_only.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/window_web.cpp
    )
elseif(WIN32)
    set(zodi_sound_platform_sources
        ${CMAKE_CURRENT_LIST_DIR}/sound/driver_messages_windows.cpp
        ${CMAKE_CURRENT_LIST_DIR}/sound/output_threads_native.cpp
    )
    set(zodi_shell_platform_sources
        ${CMAKE_CURRENT_LIST_DIR}/platform/close_requests_windows.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/gpu_windows.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/pages_windows.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/sleep_windows.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/window_surface_only.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/window_windows.cpp
    )
else()
    set(zodi_sound_platform_sources
        ${CMAKE_CURRENT_LIST_DIR}/sound/driver_messages_alsa.cpp
        ${CMAKE_CURRENT_LIST_DIR}/sound/output_threads_native.cpp
    )
    set(zodi_shell_platform_sources
        ${CMAKE_CURRENT_LIST_DIR}/platform/close_requests_linux.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/gpu_linux.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/pages_linux.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/sleep_linux.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/window_linux.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/window_wayland.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/window_x11.cpp
    )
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
    ${CMAKE_CURRENT_LIST_DIR}/draw/layers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/draw/present.cpp
    ${CMAKE_CURRENT_LIST_DIR}/draw/tiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/errors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/globals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/gpu_canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/pages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/picture_fit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/picture_scale.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/music.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)
