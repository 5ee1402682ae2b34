# The sound layer: samples and songs mixed on SDL's audio thread.
add_library(zodi_sound STATIC
    ${CMAKE_CURRENT_LIST_DIR}/mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_decode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_song.cpp
)
target_include_directories(zodi_sound PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zodi_sound PUBLIC
    PkgConfig::SDL2 PkgConfig::MPG123 PkgConfig::OPENMPT Threads::Threads)
