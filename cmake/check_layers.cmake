# Checks every #include of ours under src/ against the layer table in
# docs/architecture.md: a file may include its own layer's headers and those
# of the layers its row allows, nothing else. Run by the build (target
# layer_check) as
#   cmake -DSOURCE_DIR=<repository root> [-DSTAMP=<file to touch>] -P cmake/check_layers.cmake
# and fails with one line per offending include.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: give -DSOURCE_DIR=<repository root>")
endif()
parvola_read_layers(${SOURCE_DIR}/docs/architecture.md)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT files)
set(faults)
foreach(file IN LISTS files)
  parvola_layer_of(layer ${file})
  if(layer STREQUAL "")
    list(APPEND faults "${file}: no layer of docs/architecture.md holds this file")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](framework|app)/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
    parvola_layer_of(target src/${included})
    if(target STREQUAL "")
      list(APPEND faults "${file}: includes ${included}, which no layer holds")
    elseif(NOT target STREQUAL layer AND NOT target IN_LIST PARVOLA_LAYER_${layer}_MAY_INCLUDE)
      string(REPLACE ";" ", " allowed "${PARVOLA_LAYER_${layer}_MAY_INCLUDE}")
      if(allowed STREQUAL "")
        set(allowed "nothing of ours")
      else()
        set(allowed "only ${allowed}")
      endif()
      list(APPEND faults
           "${file}: includes ${included} of layer '${target}', but layer '${layer}' may include ${allowed}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "layer rule broken (${count}), see the table in docs/architecture.md:\n  ${faults}\n")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
