# The cross-built Windows programs of this build run under Wine through
# <build>/wine-run: `wine-run PROGRAM.exe [ARGS...]`. CTest starts every test
# program that way. The Wine prefix is the build's own, created when missing.
include(${CMAKE_CURRENT_LIST_DIR}/windows_runtime.cmake)

# Debian's 64-bit Wine, started directly: the `wine` wrapper looks for a
# 32-bit Wine that is not needed.
find_program(PARVOLA_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_program(PARVOLA_WINE64 NAMES wine64 NO_CMAKE_FIND_ROOT_PATH)
find_program(PARVOLA_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_program(PARVOLA_WINESERVER NAMES wineserver NO_CMAKE_FIND_ROOT_PATH)
if(NOT PARVOLA_WINE64 OR NOT PARVOLA_WINESERVER)
  message(WARNING "wine64 was not found: the Windows programs build, but the tests cannot run here "
                  "(scripts/setup.sh windows installs it)")
  return()
endif()

set(PARVOLA_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
# Qt's offscreen platform on Windows reads fonts from one folder of its own
# (QT_QPA_FONTDIR), not from the system: the folder of the face the theme
# uses on Linux, so that both builds measure and draw the same text.
execute_process(COMMAND fc-match -f "%{file}" Roboto OUTPUT_VARIABLE _parvola_font ERROR_QUIET)
if(_parvola_font)
  get_filename_component(PARVOLA_WINE_FONT_DIR "${_parvola_font}" DIRECTORY)
else()
  message(WARNING "fontconfig found no Roboto (fonts-roboto): offscreen tests under Wine have no fonts")
endif()
set(PARVOLA_WINE_DLL_PATH "${PARVOLA_WINDOWS_DLL_DIRS}")  # ';'-separated, as Wine wants it
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
