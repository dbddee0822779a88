# Linux: the files that let the desktop open parvola: links with this
# application, for `cmake --install` (a source build under ~/.local or
# /usr/local) and for the Debian package, which debian/rules builds from the
# same install tree (scripts/package.sh drives it).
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
    CACHE STRING "The project's public web page, named in the AppStream metainfo")
set(PARVOLA_SCREENSHOT_URL "${PARVOLA_HOMEPAGE_URL}/screenshots"
    CACHE STRING "Where docs/home.png, docs/space.png and docs/error.png are published, for software centres")
set(PARVOLA_BUGTRACKER_URL "${PARVOLA_HOMEPAGE_URL}/issues"
    CACHE STRING "Where users report bugs, named in the AppStream metainfo")
set(PARVOLA_DEVELOPER "The Parvola authors" CACHE STRING "Who makes Parvola, as software centres show it")
set(PARVOLA_UPDATE_CONTACT "maintainers@parvola.example"
    CACHE STRING "Whom distributors write to about the metainfo (AppStream's update_contact)")

# debian/changelog, newest first, is the one record of releases: the
# package's version and changelog, the metainfo's <releases> (one per
# upstream version, dated by its first Debian revision), and its newest
# entry dates the manual page.
set(_parvola_changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
find_program(PARVOLA_DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(NOT PARVOLA_DPKG_PARSECHANGELOG)
  message(FATAL_ERROR "dpkg-parsechangelog (Debian's dpkg-dev) is missing: it reads debian/changelog")
endif()
execute_process(
  COMMAND ${PARVOLA_DPKG_PARSECHANGELOG} -l ${_parvola_changelog} --all --format rfc822
  OUTPUT_VARIABLE _parvola_entries
  RESULT_VARIABLE _parvola_status
  ERROR_VARIABLE _parvola_error)
if(NOT _parvola_status EQUAL 0)
  message(FATAL_ERROR "dpkg-parsechangelog could not read debian/changelog: ${_parvola_error}")
endif()
# date -u -d @<seconds> +<format>, in the C locale: a changelog time as text.
function(_parvola_format_time seconds format out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d @${seconds} +${format}
                  OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "date could not format ${seconds}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
# Fields start lines; the entries' text is indented.
string(REGEX MATCHALL "\nVersion: [^\n]+" _parvola_version_lines "\n${_parvola_entries}")
string(REGEX MATCHALL "\nTimestamp: [0-9]+" _parvola_timestamp_lines "\n${_parvola_entries}")
list(LENGTH _parvola_version_lines _parvola_count)
list(LENGTH _parvola_timestamp_lines _parvola_timestamps)
if(_parvola_count EQUAL 0 OR NOT _parvola_count EQUAL _parvola_timestamps)
  message(FATAL_ERROR "debian/changelog: no entry, or an entry without a date")
endif()
set(_parvola_upstreams "")
math(EXPR _parvola_last "${_parvola_count} - 1")
foreach(i RANGE ${_parvola_last})
  list(GET _parvola_version_lines ${i} _line)
  list(GET _parvola_timestamp_lines ${i} _stamp)
  string(REGEX REPLACE "^\nVersion: " "" _version "${_line}")
  string(REGEX REPLACE "^\nTimestamp: " "" _stamp "${_stamp}")
  # 1:0.1.0-2 -> 0.1.0: the release of ours that the entry packages.
  string(REGEX REPLACE "^[0-9]+:" "" _upstream "${_version}")
  string(REGEX REPLACE "-[^-]+$" "" _upstream "${_upstream}")
  if(i EQUAL 0)
    set(PARVOLA_PACKAGE_VERSION ${_version})
    set(PARVOLA_CHANGELOG_VERSION ${_upstream})
    _parvola_format_time(${_stamp} "%B %Y" PARVOLA_RELEASE_MONTH)
  endif()
  if(NOT _upstream IN_LIST _parvola_upstreams)
    list(APPEND _parvola_upstreams ${_upstream})
  endif()
  # Newest first: an older entry of the same release dates it.
  set(_parvola_release_stamp_${_upstream} ${_stamp})
endforeach()
set(PARVOLA_RELEASES "")
foreach(_upstream IN LISTS _parvola_upstreams)
  _parvola_format_time(${_parvola_release_stamp_${_upstream}} "%Y-%m-%d" _date)
  string(APPEND PARVOLA_RELEASES "    <release version=\"${_upstream}\" date=\"${_date}\"/>\n")
endforeach()
if(NOT PARVOLA_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "debian/changelog has no entry for ${PROJECT_VERSION} at its top (it starts with "
                  "${PARVOLA_PACKAGE_VERSION}); scripts/package.sh refuses to package until it does.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_parvola_changelog})

# The icon at the sizes of the hicolor theme, drawn from the SVG at build
# time; desktops that draw SVG take the scalable one.
set(PARVOLA_ICON_SIZES 16 22 24 32 48 64 128 256 512)
parvola_render_icon(_parvola_icons SVG ${PROJECT_SOURCE_DIR}/packaging/parvola.svg SIZES ${PARVOLA_ICON_SIZES}
                    DIRECTORY ${PROJECT_BINARY_DIR}/packaging/icons)
foreach(size IN LISTS PARVOLA_ICON_SIZES)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME parvola.png)
endforeach()
add_custom_target(parvola_icons ALL DEPENDS ${_parvola_icons})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/parvola.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/parvola.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${PROJECT_SOURCE_DIR}/packaging/parvola.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${PARVOLA_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${PARVOLA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Uncompressed: the Debian package compresses it (dh_compress).
configure_file(${PROJECT_SOURCE_DIR}/packaging/parvola.1.in ${PROJECT_BINARY_DIR}/packaging/parvola.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/parvola.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Refresh the scheme-handler cache of a live installation; packagers
# installing into a staging DESTDIR leave that to the target system.
install(CODE [=[
  find_program(_parvola_update_desktop_database update-desktop-database)
  if(_parvola_update_desktop_database AND "$ENV{DESTDIR}" STREQUAL "")
    execute_process(COMMAND ${_parvola_update_desktop_database} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
  endif()
]=])
