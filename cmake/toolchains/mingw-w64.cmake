# Cross-compiling for 64-bit Windows with Debian's MinGW-w64.
#
# The posix thread model is required: the win32 one lacks the std::thread
# and std::mutex pieces Qt and our async layer use.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake ...
# Projects built against a Qt for Windows use that Qt's own
# lib/cmake/Qt6/qt.toolchain.cmake, which chains this file.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_parvola_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_parvola_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_parvola_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_parvola_mingw}-windres)
set(CMAKE_AR ${_parvola_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_parvola_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_parvola_mingw})
# Programs (moc, rcc, ...) come from the build machine; libraries and
# headers only from the target's root and the prefixes given on the command line.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests run the cross-built programs through Wine (see scripts/windows.sh).
find_program(PARVOLA_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PARVOLA_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PARVOLA_WINE64})
endif()
