# Installation and installers: how the operating system learns that
# parvola: links open this application.
#
# Linux (packaging_linux.cmake): `cmake --install` puts the desktop entry
# (Exec=parvola %u, handler of x-scheme-handler/parvola), the icons, the
# AppStream metainfo and the manual page under the prefix's share/. The
# Debian package is built from the same install tree by debian/rules
# (scripts/package.sh).
# Windows (packaging_nsis.cmake): parvola.exe with the DLLs it needs beside
# it and the notices of what it ships; `cpack -G NSIS` makes the per-user
# installer, which registers the parvola: scheme for the installing user
# under HKCU\Software\Classes\parvola.

include(GNUInstallDirs)

if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_linux.cmake)
  return()
endif()

# The per-user NSIS installer and the DLLs beside parvola.exe.
include(${CMAKE_CURRENT_LIST_DIR}/packaging_nsis.cmake)

set(CPACK_PACKAGE_NAME "Parvola")
set(CPACK_PACKAGE_VENDOR "Parvola")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Join a space through a direct link")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Parvola")
set(CPACK_PACKAGE_EXECUTABLES "parvola;Parvola")
# Values reach the installer script exactly as written here.
set(CPACK_VERBATIM_VARIABLES TRUE)
set(CPACK_GENERATOR "NSIS")

include(CPack)
