# cmake -DW16=DIR -P layer_order.cmake
#
# The folders of the platform layer stand on each other in one order, as the
# platform's own libraries do: base, machine, dos, kernel, gdi, user,
# display. A source may include headers of its own folder and of the folders
# before it, never of one after it; each include that does is named, and the
# check fails.
set(order base machine dos kernel gdi user display)
file(GLOB_RECURSE files RELATIVE ${W16} ${W16}/*.cpp ${W16}/*.h)
set(wrong "")
foreach(file ${files})
  string(REGEX MATCH "^[a-z]+" folder ${file})
  list(FIND order ${folder} rank)
  if(rank EQUAL -1)
    continue()
  endif()
  file(STRINGS ${W16}/${file} includes REGEX "^#include \"[a-z]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
    list(FIND order ${target} targetRank)
    if(targetRank GREATER rank)
      list(APPEND wrong "w16/${file}: ${line}: ${target} stands above ${folder}")
    endif()
  endforeach()
endforeach()
if(wrong)
  list(JOIN wrong "\n" text)
  message(FATAL_ERROR "${text}")
endif()
