# The layer table: which layer may include (and link) which.
#
# The table lives in docs/architecture.md, between the markers
# <!-- layers:begin --> and <!-- layers:end -->, one row per layer:
#
#   | layer | folder | may include | Qt |
#
# The build reads it twice: at configure time parvola_library() refuses a
# link the table does not allow, and at build time check_layers.cmake
# refuses an #include of ours that the table does not allow. Used by the
# main build and, in script mode, by check_layers.cmake.

# The items of one table cell: "`async`, `values`" -> async;values, "—" -> empty.
function(_parvola_cell_items out cell)
  string(REPLACE "`" "" cell "${cell}")
  string(REPLACE "—" "" cell "${cell}")
  string(REPLACE "," ";" cell "${cell}")
  set(items)
  foreach(item IN LISTS cell)
    string(STRIP "${item}" item)
    if(NOT item STREQUAL "")
      list(APPEND items ${item})
    endif()
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# parvola_read_layers(<file>): sets PARVOLA_LAYERS (the names, table order)
# and, for each, PARVOLA_LAYER_<name>_FOLDER, PARVOLA_LAYER_<name>_MAY_INCLUDE
# and PARVOLA_LAYER_<name>_QT (lists) in the caller's scope.
function(parvola_read_layers file)
  file(READ ${file} text)
  string(FIND "${text}" "<!-- layers:begin -->" begin)
  string(FIND "${text}" "<!-- layers:end -->" end)
  if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${file}: the layer table's markers <!-- layers:begin --> / <!-- layers:end --> are missing")
  endif()
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${text}" ${begin} ${length} table)
  string(REPLACE ";" "," table "${table}")
  string(REPLACE "\n" ";" rows "${table}")

  set(layers)
  foreach(row IN LISTS rows)
    # Data rows only: "| `name` | folder | may include | Qt |".
    if(NOT row MATCHES "^\\|[ ]*`([a-z_]+)`[ ]*\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    _parvola_cell_items(folder "${CMAKE_MATCH_2}")
    _parvola_cell_items(may_include "${CMAKE_MATCH_3}")
    _parvola_cell_items(qt "${CMAKE_MATCH_4}")
    list(LENGTH folder folder_count)
    if(NOT folder_count EQUAL 1)
      message(FATAL_ERROR "${file}: layer '${name}' needs exactly one folder")
    endif()
    list(APPEND layers ${name})
    set(PARVOLA_LAYER_${name}_FOLDER ${folder} PARENT_SCOPE)
    set(PARVOLA_LAYER_${name}_MAY_INCLUDE ${may_include} PARENT_SCOPE)
    set(PARVOLA_LAYER_${name}_QT ${qt} PARENT_SCOPE)
    set(PARVOLA_LAYER_${name}_MAY_INCLUDE ${may_include})
  endforeach()

  if(NOT layers)
    message(FATAL_ERROR "${file}: the layer table has no rows")
  endif()
  foreach(name IN LISTS layers)
    foreach(other IN LISTS PARVOLA_LAYER_${name}_MAY_INCLUDE)
      if(NOT other IN_LIST layers)
        message(FATAL_ERROR "${file}: layer '${name}' may include '${other}', which is not in the table")
      endif()
    endforeach()
  endforeach()
  set(PARVOLA_LAYERS ${layers} PARENT_SCOPE)
endfunction()

# parvola_layer_of(<out> <path>): the layer whose folder holds <path> (a path
# relative to the repository root, such as src/framework/ui/text.cpp); the
# deepest folder wins, so src/framework/theme/color/hct.h is color's, not
# theme's. Empty when no layer holds it.
function(parvola_layer_of out path)
  set(best "")
  set(best_length 0)
  foreach(name IN LISTS PARVOLA_LAYERS)
    set(folder "${PARVOLA_LAYER_${name}_FOLDER}/")
    string(LENGTH "${folder}" length)
    string(FIND "${path}" "${folder}" at)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best ${name})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()
