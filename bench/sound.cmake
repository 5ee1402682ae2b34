# The sound layer against its neighbours: our mixer against SDL2_mixer on 32 looping voices,
# and our song path against libopenmpt alone, on the game's own data files.
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
add_executable(sound_mix ${CMAKE_CURRENT_LIST_DIR}/sound_mix.cpp)
target_link_libraries(sound_mix PRIVATE zodi_sound PkgConfig::SDL2_MIXER PkgConfig::OPENMPT
    benchmark::benchmark)
target_compile_definitions(sound_mix PRIVATE ZODI_DATA_DIR="${ZODI_DATA_DIR}")
# The samples and the song come from the generator when this build makes the data.
if(TARGET data)
    add_dependencies(sound_mix data)
endif()
add_dependencies(bench sound_mix)
