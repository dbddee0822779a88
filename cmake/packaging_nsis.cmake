# Windows: parvola.exe with everything it needs beside it, and the per-user
# NSIS installer (`cpack -G NSIS` in the build folder).
#
# Installed layout, under %LOCALAPPDATA%\Programs\Parvola by default:
#   bin\parvola.exe, the Qt DLLs and the compiler's runtime DLLs
#   bin\platforms\qwindows.dll, bin\styles\qwindowsvistastyle.dll
#   LICENSE.txt, THIRD-PARTY-NOTICES.txt, licenses\ (windows_notices.cmake)
#   Uninstall.exe
# The installer needs no administrator rights: the files, the Start-menu
# entry, the parvola: scheme (HKCU\Software\Classes\parvola) and the entry in
# the list of installed apps all belong to the installing user.
include(${CMAKE_CURRENT_LIST_DIR}/windows_runtime.cmake)

if(TARGET parvola)
  # Qt's plugins, where Qt looks for them: in folders beside the executable.
  set(_parvola_plugins Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin)
  foreach(plugin IN LISTS _parvola_plugins)
    if(NOT TARGET ${plugin})
      message(FATAL_ERROR "Qt's plugin ${plugin} is missing: the Windows build needs it beside parvola.exe")
    endif()
  endforeach()
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION bin/platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION bin/styles)

  # The DLLs the executable and the plugins load, found by reading their
  # import tables (objdump when cross-compiling, dumpbin under MSVC).
  if(CMAKE_CROSSCOMPILING)
    set(_parvola_dependency_tool "
      set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
      set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
      set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")")
  else()
    set(_parvola_dependency_tool "")
  endif()
  install(CODE "
    ${_parvola_dependency_tool}
    set(PARVOLA_DLL_EXECUTABLES \"$<TARGET_FILE:parvola>\")
    set(PARVOLA_DLL_LIBRARIES \"$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>;$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>\")
    set(PARVOLA_DLL_DIRS \"${PARVOLA_WINDOWS_DLL_DIRS}\")
    set(PARVOLA_DLL_DESTINATION bin)
    set(PARVOLA_DLL_STRIP \"${CMAKE_STRIP}\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/install_windows_dlls.cmake\")
  ")
  include(${CMAKE_CURRENT_LIST_DIR}/windows_notices.cmake)
  if(MSVC)
    # The Visual C++ runtime, for machines that lack it.
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION bin)
    include(InstallRequiredSystemLibraries)
  endif()
endif()

# Our own installer script (packaging/windows/NSIS.template.in), in place of
# CPack's, which asks for administrator rights.
list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
set(CPACK_NSIS_DISPLAY_NAME "Parvola")
set(CPACK_NSIS_PACKAGE_NAME "Parvola")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Parvola")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\parvola.exe")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/parvola.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/packaging/windows/parvola.ico)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# Shown on the installer's licence page.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The class of the running app's message-only window that the installer and
# the uninstaller ask to close it: close_request_class() of main's identity.
set(CPACK_PARVOLA_CLOSE_REQUEST_CLASS "parvola.CloseRequest")
# The program and its DLLs without symbols or debugging sections.
set(CPACK_STRIP_FILES TRUE)

# The scheme, for the installing user. The uninstaller removes it only while
# it still opens this installation: a later installation elsewhere keeps it.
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
