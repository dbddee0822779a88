# cmake/check_layers.cmake run on small source trees: one that must pass and,
# for each rule, one that must fail with the line that names the fault.
#   cmake -DCHECKER=<cmake/check_layers.cmake> -DWORK_DIR=<scratch folder> -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT CHECKER OR NOT WORK_DIR)
  message(FATAL_ERROR "give -DCHECKER=<check_layers.cmake> -DWORK_DIR=<scratch folder>")
endif()

# Four layers: `leaf` in a folder inside `mid`'s (the deepest folder wins).
set(table [=[
<!-- layers:begin -->
| layer | folder | may include | Qt |
|---|---|---|---|
| `base` | `src/framework/base` | — | — |
| `mid` | `src/framework/mid` | `base` | — |
| `leaf` | `src/framework/mid/leaf` | — | — |
| `top` | `src/app` | `mid`, `leaf`, `base` | — |
<!-- layers:end -->
]=])
# The picture that table makes, written out by hand.
set(picture [=[
<!-- picture:begin -->
```
level 2   top    -> every layer below
level 1   mid    -> base
level 0   base   leaf   (nothing of ours)
```
<!-- picture:end -->
]=])
# The sources of the tree that passes: its own layer, allowed layers, the
# nested layer by its full path, Qt, the standard library, and a generated
# file (a quoted name that is not beside the file).
set(good_files
  "src/framework/base/b.h" "#pragma once\n#include <vector>\n"
  "src/framework/base/b.cpp" "#include \"framework/base/b.h\"\n#include <QString>\n"
  "src/framework/mid/m.h" "#pragma once\n#include \"framework/base/b.h\"\n"
  "src/framework/mid/m.cpp" "#include \"framework/mid/m.h\"\n#include \"m.moc\"\n"
  "src/framework/mid/leaf/l.h" "#pragma once\n"
  "src/app/main.cpp" "#include \"framework/mid/m.h\"\n  #  include <framework/mid/leaf/l.h>\n#include \"framework/base/b.h\"\n")

set(failures 0)
set(case_number 0)
# check_tree(<name> <expected: PASS or a line the failure must hold> <doc> <path> <text> ...):
# writes the good tree, then the given files over it, and runs the checker.
function(check_tree name expected doc)
  math(EXPR n "${case_number} + 1")
  set(case_number ${n} PARENT_SCOPE)
  set(root ${WORK_DIR}/tree-${n})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/docs/architecture.md "# Architecture\n\n${doc}")
  set(files ${good_files} ${ARGN})
  list(LENGTH files count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET files ${i} path)
    list(GET files ${j} text)
    file(WRITE ${root}/${path} "${text}")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${CHECKER}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "\n *" " " flat "${output}")
  if(expected STREQUAL "PASS")
    if(result EQUAL 0)
      message(STATUS "ok   ${name}: passes")
    else()
      message(STATUS "FAIL ${name}: expected to pass, but:\n${output}")
      math(EXPR f "${failures} + 1")
      set(failures ${f} PARENT_SCOPE)
    endif()
    return()
  endif()
  string(FIND "${flat}" "${expected}" at)
  if(NOT result EQUAL 0 AND NOT at EQUAL -1)
    message(STATUS "ok   ${name}: ${expected}")
  else()
    message(STATUS "FAIL ${name}: expected a failure naming '${expected}', got (${result}):\n${output}")
    math(EXPR f "${failures} + 1")
    set(failures ${f} PARENT_SCOPE)
  endif()
endfunction()

check_tree("the good tree" PASS "${picture}\n${table}")
check_tree("an upward include" "src/framework/base/b.cpp: includes framework/mid/m.h of layer 'mid', but layer 'base' may include nothing of ours"
  "${picture}\n${table}"
  "src/framework/base/b.cpp" "#include \"framework/mid/m.h\"\n")
check_tree("an include sideways" "src/framework/mid/m.cpp: includes framework/mid/leaf/l.h of layer 'leaf', but layer 'mid' may include only base"
  "${picture}\n${table}"
  "src/framework/mid/m.cpp" "#include \"framework/mid/leaf/l.h\"\n")
check_tree("an include with .." "src/framework/base/b.cpp: includes ../mid/m.h: our headers go by their path from src/ (framework/… or app/…), never with '..'"
  "${picture}\n${table}"
  "src/framework/base/b.cpp" "#include \"../mid/m.h\"\n")
check_tree("an include with .. inside its own layer" "src/framework/mid/leaf/l.cpp: includes ../leaf/l.h: our headers go"
  "${picture}\n${table}"
  "src/framework/mid/leaf/l.cpp" "#include \"../leaf/l.h\"\n")
check_tree("an include with .. in angle brackets" "src/app/main.cpp: includes framework/../framework/mid/m.h: our headers go"
  "${picture}\n${table}"
  "src/app/main.cpp" "#include <framework/../framework/mid/m.h>\n")
check_tree("an include by its path from the file" "src/framework/mid/m.cpp: includes leaf/l.h by its path from the file, not from src/ (\"framework/mid/leaf/l.h\")"
  "${picture}\n${table}"
  "src/framework/mid/m.cpp" "#include \"leaf/l.h\"\n")
check_tree("an include of a header no layer holds" "src/app/main.cpp: includes framework/nowhere/x.h, which no layer holds"
  "${picture}\n${table}"
  "src/app/main.cpp" "#include \"framework/nowhere/x.h\"\n")
check_tree("a file in no layer" "src/framework/stray/s.cpp: no layer of docs/architecture.md holds this file"
  "${picture}\n${table}"
  "src/framework/stray/s.cpp" "\n")
string(REPLACE "level 1   mid    -> base" "level 1   mid    -> base, leaf" stale "${picture}")
check_tree("a picture that does not follow the table" "the picture of levels is not the one the table makes, which is level 2   top    -> every layer below level 1   mid    -> base level 0"
  "${stale}\n${table}")
check_tree("no picture" "the picture's markers <!-- picture:begin --> / <!-- picture:end --> are missing" "${table}")
string(REPLACE "| `base` | `src/framework/base` | — |" "| `base` | `src/framework/base` | `mid` |" cycle "${table}")
check_tree("a cycle in the table" "the layer table has a cycle: none of base, mid, top can be put on a level"
  "${picture}\n${cycle}")

if(failures)
  message(FATAL_ERROR "layer check: ${failures} case(s) failed")
endif()
message(STATUS "layer check: every case held")
