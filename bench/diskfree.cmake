# bench_diskfree: the free space of a drive with free= (_dos_getdiskfree)
# over 10,000 files against du over the same folder (included by
# bench/CMakeLists.txt).
add_executable(bench_diskfree ${CMAKE_CURRENT_LIST_DIR}/diskfree_bench.cpp)
target_link_libraries(bench_diskfree PRIVATE zub_test_support)
