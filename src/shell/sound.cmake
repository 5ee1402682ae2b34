# The sound layer: samples and songs mixed on SDL's audio thread.
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
add_library(zodi_sound STATIC ${zodi_sound_sources})
target_include_directories(zodi_sound PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zodi_sound PUBLIC
    PkgConfig::SDL2 PkgConfig::MPG123 PkgConfig::OPENMPT Threads::Threads)
