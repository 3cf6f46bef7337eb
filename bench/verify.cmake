# verify_bench: exploration speed of the equivalence check on counters.
add_executable(verify_bench ${CMAKE_CURRENT_LIST_DIR}/verify_bench.cpp)
target_link_libraries(verify_bench PRIVATE norvex_verify)
