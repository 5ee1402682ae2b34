# Mixing one device buffer of 32 channels and the song.
add_executable(sound_mix ${CMAKE_CURRENT_LIST_DIR}/sound_mix.cpp)
target_link_libraries(sound_mix PRIVATE zodi_sound benchmark::benchmark)
# The song comes from the sound tests' fixtures.
get_target_property(sound_fixtures zodi_sound_fixtures SOUND_FIXTURE_DIR)
target_compile_definitions(sound_mix PRIVATE SOUND_FIXTURES="${sound_fixtures}")
add_dependencies(sound_mix zodi_sound_fixtures)
add_dependencies(bench sound_mix)
