# Installation and installers: how the operating system learns that
# parvola: links open this application.
#
# Linux (packaging_linux.cmake): `cmake --install` puts the desktop entry
# (Exec=parvola %u, handler of x-scheme-handler/parvola), the icon and the
# AppStream metainfo under the prefix's share/; `cpack -G DEB` makes the
# Debian package of the same files.
# Windows: the NSIS installer built by CPack registers the parvola: scheme
# for the installing user under HKCU\Software\Classes\parvola.

include(GNUInstallDirs)

if(WIN32)
  # Qt's libraries and plugins beside the executable.
  if(TARGET parvola AND COMMAND qt_generate_deploy_app_script)
    qt_generate_deploy_app_script(TARGET parvola OUTPUT_SCRIPT parvola_deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${parvola_deploy_script})
  endif()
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

# The scheme for the installing user only: no administrator rights, and no
# other account's links are routed to this copy.
set(CPACK_NSIS_DISPLAY_NAME "Parvola")
set(CPACK_NSIS_PACKAGE_NAME "Parvola")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\parvola.exe")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  WriteRegStr HKCU "Software\Classes\parvola" "" "URL:Parvola link"
  WriteRegStr HKCU "Software\Classes\parvola" "URL Protocol" ""
  WriteRegStr HKCU "Software\Classes\parvola\DefaultIcon" "" '"$INSTDIR\bin\parvola.exe",0'
  WriteRegStr HKCU "Software\Classes\parvola\shell\open\command" "" '"$INSTDIR\bin\parvola.exe" "%1"'
]=])
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  ReadRegStr $0 HKCU "Software\Classes\parvola\shell\open\command" ""
  StrCmp $0 '"$INSTDIR\bin\parvola.exe" "%1"' 0 +2
    DeleteRegKey HKCU "Software\Classes\parvola"
]=])

include(CPack)
