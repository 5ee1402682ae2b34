# The game's per-frame work: the fleet pass at its largest and the electric effects.
add_executable(game_bench ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp)
target_link_libraries(game_bench PRIVATE zodi_game zodi_shell benchmark::benchmark)
add_dependencies(bench game_bench)
