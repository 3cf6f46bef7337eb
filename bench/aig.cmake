# aig_bench: the SAT engines on the bench pairs.
add_executable(aig_bench ${CMAKE_CURRENT_LIST_DIR}/aig_bench.cpp)
target_link_libraries(aig_bench PRIVATE norvex_aig norvex_verify norvex_blif)
