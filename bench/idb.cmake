# idb_bench: IdbOpen of a million-record database against a plain read of the
# same file (included by bench/CMakeLists.txt).
add_executable(idb_bench ${CMAKE_CURRENT_LIST_DIR}/idb_bench.cpp)
target_link_libraries(idb_bench PRIVATE setup_core zub_test_support)
