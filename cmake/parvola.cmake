# Shared settings for the project's own targets.

if(PARVOLA_FUZZ)
  # Every library is instrumented for coverage; only fuzz targets link the
  # fuzzer's main.
  # clang 14 cannot emit the function-type check in coroutine frames
  # ("cannot represent a difference across sections"); that one check is off.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(PARVOLA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# parvola_defaults(<target>): warnings (as errors with PARVOLA_WERROR) and
# the include root. Every target of ours calls it; third-party code never
# does.
function(parvola_defaults target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /Zc:__cplusplus /utf-8)
    if(PARVOLA_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(PARVOLA_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Generated route accessors and companions begin with '$'.
      # typeid(*ptr) on a smart pointer is how a concrete kind is told apart.
      target_compile_options(${target} PRIVATE -Wno-dollar-in-identifier-extension -Wno-potentially-evaluated-expression)
    endif()
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
endfunction()

# parvola_check_links(<layer> <deps...>): fails the configure step when a
# target of <layer> would link a layer of ours, or a Qt module, that the
# layer table does not allow it.
function(parvola_check_links layer)
  if(NOT layer IN_LIST PARVOLA_LAYERS)
    message(FATAL_ERROR "'${layer}' is not a layer of docs/architecture.md")
  endif()
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^parvola(::|_)(.+)$" AND CMAKE_MATCH_2 IN_LIST PARVOLA_LAYERS)
      if(NOT CMAKE_MATCH_2 STREQUAL layer AND NOT CMAKE_MATCH_2 IN_LIST PARVOLA_LAYER_${layer}_MAY_INCLUDE)
        message(FATAL_ERROR "layer '${layer}' links ${dep}, which the table in docs/architecture.md does not allow")
      endif()
    elseif(dep MATCHES "^Qt6::(.+)$")
      if(NOT CMAKE_MATCH_1 IN_LIST PARVOLA_LAYER_${layer}_QT)
        message(FATAL_ERROR "layer '${layer}' links ${dep}, which the table in docs/architecture.md does not allow")
      endif()
    endif()
  endforeach()
endfunction()

# parvola_library(<layer> [HEADER_ONLY] SOURCES ... DEPS ...): the library of
# one layer of the table in docs/architecture.md, target parvola_<layer>
# (alias parvola::<layer>), includes rooted at src/. Its links are checked
# against the table, and it builds only after the include check has passed.
function(parvola_library layer)
  cmake_parse_arguments(ARG "HEADER_ONLY" "" "SOURCES;DEPS" ${ARGN})
  parvola_check_links(${layer} ${ARG_DEPS})
  set(target parvola_${layer})
  if(ARG_HEADER_ONLY)
    add_library(${target} INTERFACE ${ARG_SOURCES})
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    parvola_defaults(${target})
  endif()
  add_library(parvola::${layer} ALIAS ${target})
  add_dependencies(${target} layer_check)
endfunction()

# parvola_test(<name> SOURCES ... DEPS ...): one GoogleTest program, run by
# CTest with Qt on its offscreen platform.
function(parvola_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} parvola_testing GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  parvola_defaults(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    TIMEOUT 600)
endfunction()
