# Checks every #include under src/ against the layer table in
# docs/architecture.md, and the picture of levels there against the table.
# Run by the build (target layer_check) as
#   cmake -DSOURCE_DIR=<repository root> [-DSTAMP=<file to touch>] -P cmake/check_layers.cmake
# and fails with one line per fault:
#   - a file may include its own layer's headers and those of the layers its
#     row allows, nothing else of ours;
#   - our headers are included by their path from src/ ("framework/…",
#     "app/…"): never with "..", and never by a path relative to the
#     including file, which would hide what it includes from this check;
#   - the picture is the one the table makes (see parvola_layer_picture).
# With -DUPDATE_PICTURE=ON it writes the picture into docs/architecture.md
# instead of checking it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: give -DSOURCE_DIR=<repository root>")
endif()
set(doc ${SOURCE_DIR}/docs/architecture.md)
parvola_read_layers(${doc})

# The picture, between its markers, as a fenced block.
parvola_layer_picture(picture)
set(picture_block "<!-- picture:begin -->\n```\n${picture}```\n<!-- picture:end -->")
file(READ ${doc} text)
string(FIND "${text}" "<!-- picture:begin -->" begin)
string(FIND "${text}" "<!-- picture:end -->" end)
set(faults)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
  list(APPEND faults "docs/architecture.md: the picture's markers <!-- picture:begin --> / <!-- picture:end --> are missing")
else()
  string(LENGTH "<!-- picture:end -->" end_length)
  math(EXPR length "${end} + ${end_length} - ${begin}")
  string(SUBSTRING "${text}" ${begin} ${length} shown)
  if(NOT shown STREQUAL picture_block)
    if(UPDATE_PICTURE)
      string(REPLACE "${shown}" "${picture_block}" text "${text}")
      file(WRITE ${doc} "${text}")
      message(STATUS "check_layers: wrote the picture into ${doc}")
    else()
      string(REPLACE ";" "," picture_text "${picture}")
      string(REPLACE "\n" "\n      " picture_text "${picture_text}")
      list(APPEND faults
           "docs/architecture.md: the picture of levels is not the one the table makes, which is\n      ${picture_text}(write it with: cmake -DSOURCE_DIR=. -DUPDATE_PICTURE=ON -P cmake/check_layers.cmake)")
    endif()
  endif()
endif()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT files)
foreach(file IN LISTS files)
  parvola_layer_of(layer ${file})
  if(layer STREQUAL "")
    list(APPEND faults "${file}: no layer of docs/architecture.md holds this file")
    continue()
  endif()
  get_filename_component(folder ${file} DIRECTORY)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*$" "\\1;\\2" parts "${line}")
    list(GET parts 0 delimiter)
    list(GET parts 1 included)
    if(included MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND faults
           "${file}: includes ${included}: our headers go by their path from src/ (framework/… or app/…), never with '..'")
      continue()
    endif()
    if(NOT included MATCHES "^(framework|app)/")
      # A system, Qt or generated header; or one of ours beside the file.
      if(delimiter STREQUAL "\"" AND EXISTS ${SOURCE_DIR}/${folder}/${included})
        file(RELATIVE_PATH from_src ${SOURCE_DIR}/src ${SOURCE_DIR}/${folder}/${included})
        list(APPEND faults "${file}: includes ${included} by its path from the file, not from src/ (\"${from_src}\")")
      endif()
      continue()
    endif()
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
