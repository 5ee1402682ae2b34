# The shell's sources, named once: for its libraries here, and for the fuzz targets, which build
# the same sources again with coverage. Each layer has a folder of its own: platform/ (window,
# canvas, input, clock, messages), draw/ (tiles, the frame's record, the drawing calls and the
# present), sound/ and data/ (the loaders).
#
# What differs between platforms is a file of its own, chosen here by one rule, so that the
# portable code has no platform conditions: for each NAME below, NAME_<platform>.cpp where the
# platform has one (linux, windows, web), else NAME_sdl.cpp (SDL's own way serves) or
# NAME_none.cpp (nothing to do). A new platform provides the NAME_<platform>.cpp files it needs
# and a name below; the header NAME.h says what each provides.
if(EMSCRIPTEN)
    set(zodi_platform web)
elseif(WIN32)
    set(zodi_platform windows)
else()
    set(zodi_platform linux)
endif()

# zodi_platform_files(<list variable> <folder> NAME...)
function(zodi_platform_files variable folder)
    set(files)
    foreach(name ${ARGN})
        set(chosen)
        foreach(kind ${zodi_platform} sdl none)
            set(file ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${folder}/${name}_${kind}.cpp)
            if(EXISTS ${file})
                set(chosen ${file})
                break()
            endif()
        endforeach()
        if(NOT chosen)
            message(FATAL_ERROR "${folder}/${name}: no file for ${zodi_platform}")
        endif()
        list(APPEND files ${chosen})
    endforeach()
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# The sound drivers' own messages (ALSA's on Linux), and whether the sound layer may start
# threads (a page has none).
zodi_platform_files(zodi_sound_platform_sources sound driver_messages output_threads)
zodi_platform_files(zodi_shell_platform_sources platform
    canvas_backends close_requests desktop_video fullscreen gpu message_box pages screen_name
    sleep window_system)
# The canvas's backends that only X and Wayland have (canvas_backends_linux.cpp lists them).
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
    ${CMAKE_CURRENT_LIST_DIR}/draw/tiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/errors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/globals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/canvas_gpu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/canvas_surface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/close_requests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/gpu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/pages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture/fit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture/scale.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound/music.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)
