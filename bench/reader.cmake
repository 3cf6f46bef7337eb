# reader_bench: processor time and peak memory of reading, composing and
# dating a pair of BLIF files, stage by stage.
add_executable(reader_bench ${CMAKE_CURRENT_LIST_DIR}/reader_bench.cpp)
target_link_libraries(reader_bench PRIVATE norvex_blif norvex_verify)
