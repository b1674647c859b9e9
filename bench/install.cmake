# install_bench: InstallFiles of a package of about 100 MB in many files
# against Info-ZIP unzip -o of the same archives and cp of the extracted
# files (included by bench/CMakeLists.txt).
add_executable(install_bench ${CMAKE_CURRENT_LIST_DIR}/install_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/program_reset.cpp)
target_link_libraries(install_bench PRIVATE setup_core zub_test_support
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,setup_res>")
target_compile_definitions(install_bench PRIVATE ZUB_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
zub_w16_program(install_bench)
add_dependencies(install_bench unzip mkpkg)
