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

# parvola_defaults(<target>): warnings as errors and the include root.
# Every target of ours calls it; third-party code never does.
function(parvola_defaults target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /permissive- /Zc:__cplusplus /utf-8)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Generated route accessors and companions begin with '$'.
      # typeid(*ptr) on a smart pointer is how a concrete kind is told apart.
      target_compile_options(${target} PRIVATE -Wno-dollar-in-identifier-extension -Wno-potentially-evaluated-expression)
    endif()
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
endfunction()

# parvola_library(<name> SOURCES ... DEPS ...): one framework layer.
# The target is parvola_<name>, includes are rooted at src/.
function(parvola_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(parvola_${name} STATIC ${ARG_SOURCES})
  add_library(parvola::${name} ALIAS parvola_${name})
  target_include_directories(parvola_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(parvola_${name} PUBLIC ${ARG_DEPS})
  set_target_properties(parvola_${name} PROPERTIES AUTOMOC ON)
  parvola_defaults(parvola_${name})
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
