# setup_bench: a whole setup update of a package on a machine against the
# same work by hand (unzip -o of each archive, cp of the system file), with
# setup's peak memory at two package sizes (included by bench/CMakeLists.txt).
add_executable(setup_bench ${CMAKE_CURRENT_LIST_DIR}/setup_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/program_reset.cpp)
target_link_libraries(setup_bench PRIVATE setup_core zub_test_support)
target_compile_definitions(setup_bench PRIVATE ZUB_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
  ZUB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
zub_w16_program(setup_bench)
add_dependencies(setup_bench setup unzip mkpkg idbtool w16tool)
