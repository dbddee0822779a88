# The notices the Windows installation carries beside the program:
#   LICENSE.txt                Parvola's licence
#   THIRD-PARTY-NOTICES.txt    for each program and DLL shipped, what is in it,
#                              under which licence, and which file of
#                              licenses\ has the text; where the source of Qt
#                              and of the MinGW-w64 runtime is
#   licenses\                  those texts
#
# Qt's part (packaging/windows/notices/qt.txt and licenses/qt-*.txt) is
# written by scripts/windows-notices.py from the Qt source the Qt for Windows
# was built from, and committed, since a build may use a prebuilt Qt without
# its source; the stamp it records (by its SHA-256) must be the Qt
# prefix's. The MinGW-w64 runtime's and NSIS's part comes from Debian's
# copyright files of the packages that hold them on this machine.
#
# tests/windows/check_notices.py checks an installation against
# THIRD-PARTY-NOTICES.txt: every .exe and .dll has its entry, every file
# named there exists (a CTest test on `cmake --install`, and the installer's
# end-to-end run on the real installation).
include_guard(GLOBAL)

set(_parvola_notices_source ${PROJECT_SOURCE_DIR}/packaging/windows/notices)
set(_parvola_notices ${PROJECT_BINARY_DIR}/notices)
file(REMOVE_RECURSE ${_parvola_notices})
file(MAKE_DIRECTORY ${_parvola_notices}/licenses)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_parvola_notices_source}/qt.txt)

# The Qt the notices were written for, and the Qt this build uses.
file(STRINGS ${_parvola_notices_source}/qt.txt _parvola_recorded REGEX "^# Qt for Windows stamp \\(SHA-256\\): ")
string(REGEX REPLACE "^.*: " "" PARVOLA_QT_NOTICES_STAMP "${_parvola_recorded}")
set(_parvola_qt_stamp_file "${QT6_INSTALL_PREFIX}/.parvola-stamp")
if(EXISTS ${_parvola_qt_stamp_file})
  file(READ ${_parvola_qt_stamp_file} _parvola_qt_stamp)
  string(STRIP "${_parvola_qt_stamp}" _parvola_qt_stamp)
  string(SHA256 PARVOLA_QT_STAMP "${_parvola_qt_stamp}")
else()
  set(_parvola_qt_stamp "(none: a Qt not built by scripts/windows-qt.sh, at ${QT6_INSTALL_PREFIX})")
  set(PARVOLA_QT_STAMP "none")
endif()
if(NOT PARVOLA_QT_STAMP STREQUAL PARVOLA_QT_NOTICES_STAMP)
  message(WARNING "packaging/windows/notices/qt.txt was written for another Qt for Windows than this build's, "
                  "stamped ${_parvola_qt_stamp}; run scripts/windows-notices.py before making an installer "
                  "(cpack refuses).")
endif()

# debian_notice(<file> <out_var>): "<package> <version> (Debian source
# <source> <version>)" of the Debian package holding <file>, and its
# copyright file copied into licenses\ as <package>.copyright.txt; the copy's
# name in <out_var>_FILE.
find_program(PARVOLA_DPKG_QUERY dpkg-query)
function(_parvola_debian_notice file out)
  if(NOT PARVOLA_DPKG_QUERY)
    message(FATAL_ERROR "The notices of ${file} come from its Debian package's copyright file, and this machine "
                        "has no dpkg-query: the installer is made on Debian (README, Windows from Linux)")
  endif()
  cmake_path(NORMAL_PATH file OUTPUT_VARIABLE _normal)
  get_filename_component(_real "${file}" REALPATH)
  foreach(candidate IN ITEMS "${_normal}" "${_real}")
    execute_process(COMMAND ${PARVOLA_DPKG_QUERY} -S "${candidate}" OUTPUT_VARIABLE _owner RESULT_VARIABLE _status
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_status EQUAL 0)
      break()
    endif()
  endforeach()
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "No Debian package holds ${file}: its notices cannot be found")
  endif()
  string(REGEX REPLACE ":.*" "" _package "${_owner}")
  execute_process(COMMAND ${PARVOLA_DPKG_QUERY} -W -f=\${Version}|\${source:Package}|\${source:Version} ${_package}
                  OUTPUT_VARIABLE _versions OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "|" ";" _versions "${_versions}")
  list(GET _versions 0 _version)
  list(GET _versions 1 _source)
  list(GET _versions 2 _source_version)
  set(_copyright /usr/share/doc/${_package}/copyright)
  if(NOT EXISTS ${_copyright})
    message(FATAL_ERROR "${_package} has no ${_copyright}")
  endif()
  configure_file(${_copyright} ${_parvola_notices}/licenses/${_package}.copyright.txt COPYONLY)
  set(${out} "${_package} ${_version} (Debian source package ${_source} ${_source_version})" PARENT_SCOPE)
  set(${out}_FILE "licenses\\${_package}.copyright.txt" PARENT_SCOPE)
  set(${out}_SOURCE "${_source}=${_source_version}" PARENT_SCOPE)
endfunction()

set(_parvola_runtime_entries "")
set(_parvola_runtime_files "")
set(_parvola_runtime_sources "")
set(_parvola_runtime_kinds
  "libstdc++-6.dll|GCC's C++ library (libstdc++), GPL-3.0-or-later WITH GCC-exception-3.1"
  "libgcc_s_seh-1.dll|GCC's support library (libgcc), GPL-3.0-or-later WITH GCC-exception-3.1"
  "libwinpthread-1.dll|MinGW-w64's POSIX threads library (winpthreads), MIT and BSD-3-Clause")
foreach(dll IN LISTS PARVOLA_MINGW_RUNTIME_DLLS)
  get_filename_component(_name "${dll}" NAME)
  set(_what "")
  foreach(kind IN LISTS _parvola_runtime_kinds)
    string(REPLACE "|" ";" kind "${kind}")
    list(GET kind 0 _kind_name)
    if(_kind_name STREQUAL _name)
      list(GET kind 1 _what)
    endif()
  endforeach()
  if(_what STREQUAL "")
    message(FATAL_ERROR "${_name}: a runtime DLL that windows_notices.cmake has no words for")
  endif()
  _parvola_debian_notice("${dll}" _parvola_package)
  string(APPEND _parvola_runtime_entries
         "bin\\${_name}\n    ${_what}, from ${_parvola_package}: ${_parvola_package_FILE}\n\n")
  list(APPEND _parvola_runtime_files "${_parvola_package_FILE}")
  list(APPEND _parvola_runtime_sources "${_parvola_package_SOURCE}")
endforeach()
list(REMOVE_DUPLICATES _parvola_runtime_files)
list(REMOVE_DUPLICATES _parvola_runtime_sources)
list(JOIN _parvola_runtime_files ", " _parvola_runtime_files)

# The installer and the uninstaller it writes are NSIS's code.
find_program(PARVOLA_MAKENSIS makensis)
if(PARVOLA_MAKENSIS)
  _parvola_debian_notice("${PARVOLA_MAKENSIS}" _parvola_nsis)
  set(_parvola_nsis_entry "Uninstall.exe\n    The uninstaller: NSIS's code, from ${_parvola_nsis}, Zlib and others: ${_parvola_nsis_FILE}\n\n")
else()
  set(_parvola_nsis_entry "")
endif()

set(_parvola_static "")
if(_parvola_runtime_files)
  set(_parvola_static "\n    MinGW-w64 start-up code and GCC runtime code built into the program: ${_parvola_runtime_files}")
endif()
file(STRINGS ${_parvola_notices_source}/qt.txt _parvola_qt_lines REGEX "^[^#]")
file(READ ${_parvola_notices_source}/qt.txt _parvola_qt)
string(REGEX REPLACE "^(#[^\n]*\n)+\n?" "" _parvola_qt "${_parvola_qt}")
set(_parvola_sources_list "")
foreach(source IN LISTS _parvola_runtime_sources)
  string(REPLACE "=" " " _spaced "${source}")
  string(REPLACE "+" "%2B" _escaped "${source}")
  string(REPLACE "=" "/" _escaped "${_escaped}")
  string(APPEND _parvola_sources_list "    ${_spaced}: apt-get source ${source}\n"
                                      "        https://snapshot.debian.org/package/${_escaped}/\n")
endforeach()

file(WRITE ${_parvola_notices}/THIRD-PARTY-NOTICES.txt
"Parvola ${PROJECT_VERSION} for Windows: what this installation holds, and under which licences
================================================================================

Parvola itself is licensed under the Apache License 2.0 (LICENSE.txt). With it come Qt,
the MinGW-w64 runtime of the GCC compiler that built it, and the uninstaller made with
NSIS, each under its own licence. Below, each program and DLL of this folder is listed
with what it holds; the file after each colon (in licenses\\) has that licence's text.

bin\\parvola.exe
    Parvola ${PROJECT_VERSION}, Apache-2.0: LICENSE.txt${_parvola_static}

${_parvola_nsis_entry}${_parvola_runtime_entries}${_parvola_qt}
MinGW-w64 runtime
-----------------
The runtime DLLs, and the start-up code every program and DLL here holds, come from
Debian's packages named with each DLL above; the copyright file of each package is
copied into licenses\\ unchanged. GCC's runtime is used under the GCC Runtime Library
Exception. Their source:
${_parvola_sources_list}")

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${_parvola_notices}/THIRD-PARTY-NOTICES.txt DESTINATION .)
install(DIRECTORY ${_parvola_notices_source}/licenses/ ${_parvola_notices}/licenses/ DESTINATION licenses)
# No installer with notices for another Qt.
install(CODE "
  if(NOT \"${PARVOLA_QT_STAMP}\" STREQUAL \"${PARVOLA_QT_NOTICES_STAMP}\")
    message(FATAL_ERROR \"packaging/windows/notices/qt.txt describes another Qt than the one installed here; run scripts/windows-notices.py\")
  endif()
")
