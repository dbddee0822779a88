# Linux: the files that let the desktop open parvola: links with this
# application, for `cmake --install` (a source build under ~/.local or
# /usr/local) and for the Debian package that `cpack -G DEB` makes of the
# same install tree (scripts/package.sh builds it with the right flags).
#
# The package ships no maintainer scripts: the desktop database
# (mimeinfo.cache, which xdg-mime reads) and the hicolor icon cache are
# rebuilt by the file triggers of desktop-file-utils and
# gtk-update-icon-cache whenever a package adds or removes files under
# /usr/share/applications or /usr/share/icons/hicolor.

# The AppStream component ID is permanent once published; the desktop file
# keeps its short name so that `xdg-mime query default
# x-scheme-handler/parvola` answers parvola.desktop.
set(PARVOLA_APPSTREAM_ID "org.parvola.parvola")
# The same one line as the package summary and the desktop entry's Comment.
set(PARVOLA_SUMMARY "Join a space through a direct link")
set(PARVOLA_HOMEPAGE_URL "https://parvola.example"
    CACHE STRING "The project's public web page, named in the Debian package and the AppStream metainfo")
set(PARVOLA_SCREENSHOT_URL "${PARVOLA_HOMEPAGE_URL}/screenshots"
    CACHE STRING "Where docs/home.png, docs/space.png and docs/error.png are published, for software centres")
set(PARVOLA_MAINTAINER "Parvola maintainers <maintainers@parvola.example>"
    CACHE STRING "The Debian package's maintainer, \"Name <address>\"")

# packaging/changelog, in Debian's changelog format and newest first, is the
# one record of releases: it is the package's changelog, the metainfo's
# <releases>, and its newest entry dates the manual page.
set(_parvola_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(READ ${_parvola_changelog} _parvola_changelog_lines)
string(REPLACE ";" "," _parvola_changelog_lines "${_parvola_changelog_lines}")
string(REPLACE "\n" ";" _parvola_changelog_lines "${_parvola_changelog_lines}")
set(_parvola_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(PARVOLA_RELEASES "")
set(_parvola_versions "")
set(_parvola_entry_version "")
foreach(line IN LISTS _parvola_changelog_lines)
  if(line MATCHES "^parvola \\(([^)]+)\\)")
    if(NOT _parvola_entry_version STREQUAL "")
      message(FATAL_ERROR "packaging/changelog: the entry for ${_parvola_entry_version} has no signature line")
    endif()
    set(_parvola_entry_version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ -- .+>  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(_day ${CMAKE_MATCH_1})
    set(_year ${CMAKE_MATCH_3})
    list(FIND _parvola_months ${CMAKE_MATCH_2} _month)
    if(_parvola_entry_version STREQUAL "" OR _month EQUAL -1)
      message(FATAL_ERROR "packaging/changelog: misplaced or malformed signature line: ${line}")
    endif()
    math(EXPR _month "${_month} + 1")
    string(LENGTH "${_day}" _length)
    if(_length EQUAL 1)
      set(_day 0${_day})
    endif()
    if(_month LESS 10)
      set(_month 0${_month})
    endif()
    if(_parvola_versions STREQUAL "")
      set(PARVOLA_RELEASE_MONTH "${CMAKE_MATCH_2} ${_year}")
    endif()
    list(APPEND _parvola_versions ${_parvola_entry_version})
    string(APPEND PARVOLA_RELEASES "    <release version=\"${_parvola_entry_version}\" date=\"${_year}-${_month}-${_day}\"/>\n")
    set(_parvola_entry_version "")
  elseif(line MATCHES "^ -- ")
    message(FATAL_ERROR "packaging/changelog: malformed signature line: ${line}")
  endif()
endforeach()
if(NOT _parvola_entry_version STREQUAL "" OR _parvola_versions STREQUAL "")
  message(FATAL_ERROR "packaging/changelog: the last entry has no signature line, or there is no entry")
endif()
list(GET _parvola_versions 0 PARVOLA_CHANGELOG_VERSION)
if(NOT PARVOLA_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/changelog has no entry for ${PROJECT_VERSION} at its top (it starts with "
                  "${PARVOLA_CHANGELOG_VERSION}); scripts/package.sh refuses to package until it does.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_parvola_changelog})

# Documentation compressed as Debian wants it: gzip -9, without a name or
# time stamp, so that the same input gives the same package.
function(_parvola_gzip input output)
  execute_process(COMMAND gzip -9n -c ${input} OUTPUT_FILE ${output} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${input}: ${result}")
  endif()
endfunction()
configure_file(${PROJECT_SOURCE_DIR}/packaging/parvola.1.in ${PROJECT_BINARY_DIR}/packaging/parvola.1 @ONLY)
_parvola_gzip(${PROJECT_BINARY_DIR}/packaging/parvola.1 ${PROJECT_BINARY_DIR}/packaging/parvola.1.gz)
_parvola_gzip(${_parvola_changelog} ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/parvola.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/parvola.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${PROJECT_SOURCE_DIR}/packaging/parvola.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${PARVOLA_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${PARVOLA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_BINARY_DIR}/packaging/parvola.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Refresh the scheme-handler cache of a live installation; packagers
# installing into a staging DESTDIR leave that to the target system.
install(CODE [=[
  find_program(_parvola_update_desktop_database update-desktop-database)
  if(_parvola_update_desktop_database AND "$ENV{DESTDIR}" STREQUAL "")
    execute_process(COMMAND ${_parvola_update_desktop_database} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
  endif()
]=])

# The Debian package.
set(CPACK_DEBIAN_PACKAGE_NAME "parvola")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # parvola_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PARVOLA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PARVOLA_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Below the one-line summary (CPACK_PACKAGE_DESCRIPTION_SUMMARY).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Parvola is the desktop application through which a guest takes part in a
space: a place named by a UUID, in which guests can be present.

A space is reached only through its direct link, parvola://space/<uuid>.
The package registers Parvola as the handler of parvola: links, so that
opening one in a browser, a chat or an e-mail starts Parvola at that space.
While Parvola runs, a further link is handed to the open window.]=])
# The libraries come from the binary. Qt's X11 platform plugin ships in
# libqt6gui6, which that already names; Qt finds its fonts through
# fontconfig, and the theme's typeface is Roboto.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-roboto-unhinted")
# Without the desktop database no desktop knows the parvola: handler; Qt
# loads libXcursor when it is there, for the desktop's cursor theme. In a
# Wayland session Qt falls back to X11 (XWayland) without the Wayland
# platform plugin; with it, it runs natively.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, xdg-utils, libxcursor1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
