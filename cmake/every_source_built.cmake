# zub_every_source_built(FOLDERS folder... [SKIP folder...])
#
# Stops the configure with one line per C++ source under FOLDERS (relative to
# the top of the tree) that no target of the build compiles, naming the file
# and telling where to list it. Sources are named one by one in each folder's
# CMakeLists.txt, so a file that is missing is already an error; this is the
# other half, a file that exists but is built by nothing, such as a new test
# that would otherwise never run. SKIP names folders that the build leaves out
# on purpose in this configuration (the fuzz targets without ZUB_FUZZ).

# Appends to OUT every target defined in DIR and the folders below it.
function(zub_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    zub_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zub_every_source_built)
  cmake_parse_arguments(ARG "" "" "FOLDERS;SKIP" ${ARGN})
  zub_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(built "")
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(base ${target} SOURCE_DIR)
    foreach(source ${sources})
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${base})
      list(APPEND built ${absolute})
    endforeach()
  endforeach()

  set(unbuilt "")
  foreach(folder ${ARG_FOLDERS})
    file(GLOB_RECURSE found ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    foreach(file ${found})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      set(skipped FALSE)
      foreach(skip ${ARG_SKIP})
        if(relative MATCHES "^${skip}/")
          set(skipped TRUE)
        endif()
      endforeach()
      if(NOT skipped AND NOT file IN_LIST built)
        list(APPEND unbuilt ${relative})
      endif()
    endforeach()
  endforeach()
  foreach(relative ${unbuilt})
    get_filename_component(folder ${relative} DIRECTORY)
    message(SEND_ERROR "${relative}: no target builds it; "
      "name it in the CMakeLists.txt of ${folder} or of a folder above")
  endforeach()
endfunction()
