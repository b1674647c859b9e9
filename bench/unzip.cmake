# unzip_bench: staging and _UnZIP against Info-ZIP unzip (included by
# bench/CMakeLists.txt).
add_executable(unzip_bench ${CMAKE_CURRENT_LIST_DIR}/unzip_bench.cpp)
target_link_libraries(unzip_bench PRIVATE setup_core zub_test_support pkgencode)
target_compile_definitions(unzip_bench PRIVATE ZUB_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
zub_w16_program(unzip_bench)
add_dependencies(unzip_bench unzip)
