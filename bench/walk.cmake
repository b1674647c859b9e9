# bench_walk: the directory walk through _dos_findfirst/_dos_findnext against
# find -type d on the same tree (included by bench/CMakeLists.txt).
add_executable(bench_walk ${CMAKE_CURRENT_LIST_DIR}/walk.cpp)
target_link_libraries(bench_walk PRIVATE w16)
