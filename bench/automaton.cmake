# automaton_bench: composition of two generated 10,000-equation automata with
# an observer, and successor computations on a smaller composed pair.
add_executable(automaton_bench ${CMAKE_CURRENT_LIST_DIR}/automaton_bench.cpp)
target_link_libraries(automaton_bench PRIVATE norvex_automaton)
