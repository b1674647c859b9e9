# make_bench: idbtool make of a generated description against cp of the
# database it writes (included by bench/CMakeLists.txt).
add_executable(make_bench ${CMAKE_CURRENT_LIST_DIR}/make_bench.cpp)
target_compile_definitions(make_bench PRIVATE ZUB_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(make_bench idbtool)
