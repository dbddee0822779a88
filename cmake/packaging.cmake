# Installation and installers: how the operating system learns that
# parvola: links open this application.
#
# Linux (packaging_linux.cmake): `cmake --install` puts the desktop entry
# (Exec=parvola %u, handler of x-scheme-handler/parvola), the icon and the
# AppStream metainfo under the prefix's share/; `cpack -G DEB` makes the
# Debian package of the same files.
# Windows (packaging_nsis.cmake): parvola.exe with the DLLs it needs beside
# it; `cpack -G NSIS` makes the per-user installer, which registers the
# parvola: scheme for the installing user under HKCU\Software\Classes\parvola.

include(GNUInstallDirs)

if(WIN32)
  # The per-user NSIS installer and the DLLs beside parvola.exe.
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_nsis.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_linux.cmake)
endif()

set(CPACK_PACKAGE_NAME "Parvola")
set(CPACK_PACKAGE_VENDOR "Parvola")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Join a space through a direct link")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Parvola")
set(CPACK_PACKAGE_EXECUTABLES "parvola;Parvola")
# Values reach the installer script exactly as written here.
set(CPACK_VERBATIM_VARIABLES TRUE)

if(WIN32)
  set(CPACK_GENERATOR "NSIS")
else()
  set(CPACK_GENERATOR "DEB")
endif()

include(CPack)
