# bench_search: the program's disk search (FindPreviousInstall) over a drive
# of 20,000 directories against find over the same folder (included by
# bench/CMakeLists.txt).
add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_link_libraries(bench_search PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,setup_res>" setup_core
  zub_test_support)
target_include_directories(bench_search PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/idb)
