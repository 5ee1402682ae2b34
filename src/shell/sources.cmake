# The shell's sources, named once: for its libraries here, and for the fuzz targets, which build
# the same sources again with coverage.
set(zodi_sound_sources
    ${CMAKE_CURRENT_LIST_DIR}/mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_decode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_song.cpp
)
set(zodi_shell_sources
    ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display.cpp
    ${CMAKE_CURRENT_LIST_DIR}/errors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/globals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/music.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_fit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_scale.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_x11.cpp
)
