# Installation and installers: how the operating system learns that
# parvola: links open this application.
#
# Linux: `cmake --install` puts the desktop entry (Exec=parvola %u, handler
# of x-scheme-handler/parvola) and the icon under the prefix's share/.
# Windows: the NSIS installer built by CPack (cmake/packaging_nsis.cmake)
# registers the parvola: scheme for the installing user under
# HKCU\Software\Classes\parvola.

include(GNUInstallDirs)

if(WIN32)
  # The per-user NSIS installer and the DLLs beside parvola.exe.
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_nsis.cmake)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/parvola.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/parvola.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # Refresh the scheme-handler cache of a live installation; packagers
  # installing into a staging DESTDIR do this on the target instead.
  install(CODE [=[
    find_program(_parvola_update_desktop_database update-desktop-database)
    if(_parvola_update_desktop_database AND "$ENV{DESTDIR}" STREQUAL "")
      execute_process(COMMAND ${_parvola_update_desktop_database} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
    endif()
  ]=])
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
  set(CPACK_GENERATOR "TGZ")
endif()

include(CPack)
