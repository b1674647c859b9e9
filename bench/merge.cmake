# merge_bench: IdbMerge of a MERGE.DB into a 100,000-record MAIN.IDX against
# a plain copy of the same bytes, and its growth with the merged records
# (included by bench/CMakeLists.txt).
add_executable(merge_bench ${CMAKE_CURRENT_LIST_DIR}/merge_bench.cpp)
target_link_libraries(merge_bench PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,setup_res>" setup_core
  zub_test_support)
target_include_directories(merge_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/idb)
