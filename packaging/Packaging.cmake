# The Debian package: `cpack -G DEB` in the build folder makes
# <package>_<version>_<arch>.deb from what the install rules name:
#
#   /usr/bin                          zelv, zelv-run, zelv-results, zelv-calc, qdv2-sim
#   /usr/lib/zelv                     zelv-charts.so, the chart module the station loads
#   /usr/share/man/man1               a manual page for each program
#   /usr/share/applications           zelv.desktop (starts "zelv --from-desktop")
#   /usr/share/icons/hicolor          zelv.png at 16..256 px, rendered from zelv.svg, and the SVG
#   /usr/share/<package>              help.txt and help_en.txt, the guides the station shows
#   /usr/share/doc/<package>          help.txt, help_en.txt, README.md, copyright, changelog.gz
#
# Test programs, benchmarks and the screenshot tool have no install rule and
# stay out. The library dependencies come from dpkg-shlibdeps; the packages
# named below are the ones loaded at run time that it cannot see.

if(ZELV_SANITIZE)
  # A sanitized build serves the tests; no package is made from it.
  return()
endif()

find_package(Qt6 REQUIRED COMPONENTS Svg)

set(ZELV_PACKAGE_MAINTAINER "QDV-2 station maintainers <qdv2-station@yuechuan.example>"
  CACHE STRING "The Maintainer field of the Debian package")

set(_docFolder share/doc/${ZELV_PACKAGE_NAME})

# The icon at the theme's fixed sizes, rendered at build time from the one SVG.
add_executable(zelv-icon-render ${CMAKE_CURRENT_LIST_DIR}/IconRender.cpp)
target_link_libraries(zelv-icon-render PRIVATE Qt6::Gui Qt6::Svg)
set(_iconSizes 16 32 48 64 128 256)
set(_iconFolder ${CMAKE_BINARY_DIR}/packaging/icons)
set(_icons)
foreach(_size IN LISTS _iconSizes)
  list(APPEND _icons ${_iconFolder}/${_size}x${_size}/apps/zelv.png)
endforeach()
add_custom_command(OUTPUT ${_icons}
  COMMAND zelv-icon-render ${CMAKE_CURRENT_LIST_DIR}/zelv.svg ${_iconFolder} ${_iconSizes}
  DEPENDS zelv-icon-render ${CMAKE_CURRENT_LIST_DIR}/zelv.svg
  COMMENT "Rendering the program's icon"
  VERBATIM)
add_custom_target(zelv_icons ALL DEPENDS ${_icons})
install(DIRECTORY ${_iconFolder}/ DESTINATION share/icons/hicolor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zelv.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zelv.desktop DESTINATION share/applications)

# Manual pages: the station's written here, the terminal programs' made from
# their own --help at build time.
set(_manFolder ${CMAKE_BINARY_DIR}/packaging/man)
file(MAKE_DIRECTORY ${_manFolder})
set(_manPages)
foreach(_page
    "zelv-run|runs tests on the QDV-2 viscometer from a terminal"
    "zelv-results|exports, verifies and imports the QDV-2 station's results store"
    "zelv-calc|recomputes a QDV-2 run and re-issues its report block"
    "zelv-lab|serves the QDV-2 lab's stations and results to browsers, read-only"
    "qdv2-sim|simulated QDV-2 instrument on a pseudo-terminal or serial device")
  string(REPLACE "|" ";" _page "${_page}")
  list(GET _page 0 _program)
  list(GET _page 1 _summary)
  add_custom_command(OUTPUT ${_manFolder}/${_program}.1.gz
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${_program}> -DNAME=${_program}
            -DSUMMARY=${_summary} -DVERSION=${PROJECT_VERSION}
            -DOUTPUT=${_manFolder}/${_program}.1 -P ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
    DEPENDS ${_program} ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
    COMMENT "Writing the manual page of ${_program}"
    VERBATIM)
  list(APPEND _manPages ${_manFolder}/${_program}.1.gz)
endforeach()
add_custom_command(OUTPUT ${_manFolder}/zelv.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/zelv.1 ${_manFolder}/zelv.1
  COMMAND gzip -9nf ${_manFolder}/zelv.1
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/zelv.1
  VERBATIM)
list(APPEND _manPages ${_manFolder}/zelv.1.gz)
add_custom_target(zelv_manpages ALL DEPENDS ${_manPages})
install(FILES ${_manPages} DESTINATION share/man/man1)

# zelv-lab's service, installed but not enabled (see the unit's comments).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zelv-lab.service DESTINATION lib/systemd/system)

# The guide: where the station looks for it (share/<package> beside bin/, see
# ui/ReportsFolder), also in the build tree, and among the documents.
# The English guide, help_en.txt, lies beside it.
install(FILES ${PROJECT_SOURCE_DIR}/data/help.txt ${PROJECT_SOURCE_DIR}/data/help_en.txt
  DESTINATION share/${ZELV_PACKAGE_NAME})
foreach(_guide help.txt help_en.txt)
  configure_file(${PROJECT_SOURCE_DIR}/data/${_guide}
    ${CMAKE_BINARY_DIR}/share/${ZELV_PACKAGE_NAME}/${_guide} COPYONLY)
endforeach()

# The changelog Debian asks of every package, dated like the about box (by
# SOURCE_DATE_EPOCH where set) and compressed without a time stamp, so the
# same source makes the same package.
string(TIMESTAMP ZELV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(CPACK_PACKAGE_CONTACT "${ZELV_PACKAGE_MAINTAINER}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/doc/changelog
  @ONLY)
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/doc/changelog
  RESULT_VARIABLE _gzipResult)
if(NOT _gzipResult EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the package's changelog")
endif()
install(FILES
  ${PROJECT_SOURCE_DIR}/data/help.txt
  ${PROJECT_SOURCE_DIR}/data/help_en.txt
  ${PROJECT_SOURCE_DIR}/README.md
  ${CMAKE_CURRENT_LIST_DIR}/copyright
  ${CMAKE_BINARY_DIR}/packaging/doc/changelog.gz
  DESTINATION ${_docFolder})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZELV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "樾川仪器有限公司")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "operator station of the QDV-2 automatic viscometer
The QDV-2 operator station drives up to six capillary-viscometer measuring
units over one serial line, computes the intrinsic viscosity (or, for PVC,
the viscosity number, K value and degree of polymerisation), appends the
laboratory's report files and keeps every run in a results store (SQLite,
or the laboratory's PostgreSQL). Its windows are in Chinese.

The package holds the station zelv with its desktop entry, the terminal
tools zelv-run, zelv-results and zelv-calc, the lab view zelv-lab (a
read-only web view of every station and result, with a systemd unit that
is not enabled), and the instrument simulator qdv2-sim.

To open a serial port the user must be in the dialout group:
usermod -aG dialout USER, then log in again.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, unseen by dpkg-shlibdeps: the SQLite driver of the
# default results store, the faces the forms and the viewer ask for, and Qt's
# own Chinese texts. The PostgreSQL driver only serves a lab-wide store.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6sql6-sqlite, fonts-arphic-uming, fonts-arphic-ukai, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
