# bdd_bench: norvex's BDD package against BuDDy (Debian: libbdd-dev).
find_path(NORVEX_BUDDY_INCLUDE_DIR bdd.h)
# The static archive first: the shared libbdd carries C++ globals of its own
# class bdd, whose destructors would bind at exit to norvex's bdd::~bdd.
find_library(NORVEX_BUDDY_LIBRARY NAMES libbdd.a bdd)
if(NORVEX_BUDDY_INCLUDE_DIR AND NORVEX_BUDDY_LIBRARY)
  # BuDDy lives in a C file of its own: its C++ header declares a global
  # class named bdd, like norvex's handle.
  add_executable(bdd_bench
    ${CMAKE_CURRENT_LIST_DIR}/bdd_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bdd_buddy.c)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/bdd_buddy.c PROPERTIES
    INCLUDE_DIRECTORIES ${NORVEX_BUDDY_INCLUDE_DIR})
  target_link_libraries(bdd_bench PRIVATE norvex_bdd ${NORVEX_BUDDY_LIBRARY})
else()
  message(STATUS "BuDDy (libbdd-dev) not found: bdd_bench is not built")
endif()
