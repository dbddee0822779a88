# Install-time script: installs the DLLs that PARVOLA_DLL_EXECUTABLES and
# PARVOLA_DLL_LIBRARIES load, directly or through each other, found in
# PARVOLA_DLL_DIRS, into PARVOLA_DLL_DESTINATION (below the install prefix).
# Only Qt's and the compiler's runtime DLLs are taken; the system's stay the
# system's. With `cmake --install --strip` (as CPack installs), the DLLs
# lose their symbols and debugging sections, as the program does
# (PARVOLA_DLL_STRIP: the strip program). Included by the install code of
# cmake/packaging_nsis.cmake.
cmake_policy(VERSION 3.25)  # install scripts start with none set

set(_parvola_executables ${PARVOLA_DLL_EXECUTABLES})
set(_parvola_libraries ${PARVOLA_DLL_LIBRARIES})  # installed by rules of their own
set(_parvola_dlls "")
while(_parvola_executables OR _parvola_libraries)
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${_parvola_executables}
    LIBRARIES ${_parvola_libraries}
    DIRECTORIES ${PARVOLA_DLL_DIRS}
    PRE_INCLUDE_REGEXES [[^qt6]] [[^libstdc\+\+-6\.dll$]] [[^libgcc_s_]] [[^libwinpthread-1\.dll$]]
    PRE_EXCLUDE_REGEXES [[.*]]
    RESOLVED_DEPENDENCIES_VAR _parvola_resolved
    UNRESOLVED_DEPENDENCIES_VAR _parvola_unresolved)
  set(_parvola_executables "")
  set(_parvola_libraries "")
  # Dependencies found on the way were read too.
  foreach(path IN LISTS _parvola_resolved)
    list(APPEND _parvola_dlls "${path}")
  endforeach()
  # Windows names come lowercased ("qt6core.dll"), and a cross build's
  # folders tell case apart: those are looked up here, and then read in the
  # next round.
  foreach(name IN LISTS _parvola_unresolved)
    set(_parvola_hit "")
    foreach(dir IN LISTS PARVOLA_DLL_DIRS)
      file(GLOB _parvola_candidates LIST_DIRECTORIES false "${dir}/*")
      foreach(candidate IN LISTS _parvola_candidates)
        get_filename_component(_parvola_candidate_name "${candidate}" NAME)
        string(TOLOWER "${_parvola_candidate_name}" _parvola_candidate_name)
        if(_parvola_candidate_name STREQUAL name)
          set(_parvola_hit "${candidate}")
          break()
        endif()
      endforeach()
      if(_parvola_hit)
        break()
      endif()
    endforeach()
    if(NOT _parvola_hit)
      message(FATAL_ERROR "${name}, which the program loads, is in none of: ${PARVOLA_DLL_DIRS}")
    endif()
    if(NOT _parvola_hit IN_LIST _parvola_dlls)
      list(APPEND _parvola_dlls "${_parvola_hit}")
      list(APPEND _parvola_libraries "${_parvola_hit}")
    endif()
  endforeach()
endwhile()
list(REMOVE_DUPLICATES _parvola_dlls)
file(INSTALL ${_parvola_dlls} DESTINATION "${CMAKE_INSTALL_PREFIX}/${PARVOLA_DLL_DESTINATION}")

if(CMAKE_INSTALL_DO_STRIP AND PARVOLA_DLL_STRIP)
  foreach(dll IN LISTS _parvola_dlls PARVOLA_DLL_LIBRARIES)
    get_filename_component(_parvola_name "${dll}" NAME)
    file(GLOB_RECURSE _parvola_installed
         "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${PARVOLA_DLL_DESTINATION}/${_parvola_name}")
    foreach(installed IN LISTS _parvola_installed)
      execute_process(COMMAND "${PARVOLA_DLL_STRIP}" --strip-unneeded "${installed}" RESULT_VARIABLE _parvola_status)
      if(NOT _parvola_status EQUAL 0)
        message(FATAL_ERROR "${PARVOLA_DLL_STRIP} failed on ${installed}")
      endif()
    endforeach()
  endforeach()
endif()
