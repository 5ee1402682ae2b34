# A frame of each screen against one full-screen memory copy, the present, and each screen's
# loads; read from the data folder.
add_executable(frame_bench ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
target_link_libraries(frame_bench PRIVATE zodi_frontend zodi_game zodi_shell zodi_sound
    benchmark::benchmark)
target_compile_definitions(frame_bench PRIVATE ZODI_DATA_DIR="${ZODI_DATA_DIR}")
add_dependencies(bench frame_bench)
# Preloaded into the game to time start-up to its first frame from outside.
add_library(first_frame_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/first_frame_probe.c)
target_link_libraries(first_frame_probe PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(first_frame_probe PROPERTIES C_STANDARD 11)
add_dependencies(bench first_frame_probe)
# The start-up floor: an SDL2 program that shows one frame.
add_executable(sdl_floor ${CMAKE_CURRENT_LIST_DIR}/sdl_floor.c)
target_link_libraries(sdl_floor PRIVATE PkgConfig::SDL2)
set_target_properties(sdl_floor PROPERTIES C_STANDARD 11)
add_dependencies(bench sdl_floor)
