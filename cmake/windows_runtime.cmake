# Where the DLLs a Windows build of Parvola needs at run time are found:
# Qt's own bin folder and, with MinGW-w64, the folders of the compiler's
# runtime (libstdc++-6, libgcc_s_seh-1, libwinpthread-1). Sets
# PARVOLA_WINDOWS_DLL_DIRS, and PARVOLA_MINGW_RUNTIME_DLLS to the runtime
# DLLs' paths. Used to run the programs under Wine and to put
# the DLLs beside parvola.exe in the installer.
include_guard(GLOBAL)

set(PARVOLA_WINDOWS_DLL_DIRS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
set(PARVOLA_MINGW_RUNTIME_DLLS "")
if(MINGW)
  foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE _parvola_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
    # The compiler echoes a bare name back when it has no such file.
    if(NOT IS_ABSOLUTE "${_parvola_dll}" OR NOT EXISTS "${_parvola_dll}")
      message(FATAL_ERROR "The MinGW-w64 runtime ${dll} was not found beside ${CMAKE_CXX_COMPILER}")
    endif()
    list(APPEND PARVOLA_MINGW_RUNTIME_DLLS "${_parvola_dll}")
    get_filename_component(_parvola_dir "${_parvola_dll}" DIRECTORY)
    get_filename_component(_parvola_dir "${_parvola_dir}" REALPATH)
    list(APPEND PARVOLA_WINDOWS_DLL_DIRS "${_parvola_dir}")
  endforeach()
  list(REMOVE_DUPLICATES PARVOLA_WINDOWS_DLL_DIRS)
endif()
