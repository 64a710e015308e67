# The Windows side of the build, included when WIN32: the station's icon and
# version resource. The files to install and the installer are made outside
# CMake, by packaging/windows/stage.sh and installer.nsi (scripts/windows.sh).
#
# The icon is rendered on the build machine from the one SVG with Debian's
# rsvg-convert (librsvg2-bin) and packed by icotool (icoutils): 16, 32 and
# 48 px as bitmaps, 256 px as PNG, as the Explorer expects.

find_program(ZELV_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ZELV_ICOTOOL icotool REQUIRED)

set(_winFolder ${CMAKE_BINARY_DIR}/packaging/windows)
file(MAKE_DIRECTORY ${_winFolder})

set(_winIconPngs)
foreach(_size 16 32 48 256)
  set(_png ${_winFolder}/zelv-${_size}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${ZELV_RSVG_CONVERT} --width=${_size} --height=${_size} --format=png
            --output=${_png} ${CMAKE_CURRENT_LIST_DIR}/../zelv.svg
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../zelv.svg
    VERBATIM)
  list(APPEND _winIconPngs ${_png})
endforeach()
list(POP_BACK _winIconPngs _winIconLarge)
add_custom_command(OUTPUT ${_winFolder}/zelv.ico
  COMMAND ${ZELV_ICOTOOL} --create --output=${_winFolder}/zelv.ico ${_winIconPngs}
          --raw=${_winIconLarge}
  DEPENDS ${_winIconPngs} ${_winIconLarge}
  COMMENT "Making the program's Windows icon"
  VERBATIM)
add_custom_target(zelv_windows_icon DEPENDS ${_winFolder}/zelv.ico)

# The version numbers of the resource; a version without a patch level is .0.
set(ZELV_RC_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(ZELV_RC_VERSION_MINOR 0)
set(ZELV_RC_VERSION_PATCH 0)
if(NOT "${PROJECT_VERSION_MINOR}" STREQUAL "")
  set(ZELV_RC_VERSION_MINOR ${PROJECT_VERSION_MINOR})
endif()
if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
  set(ZELV_RC_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zelv-version.h.in ${_winFolder}/zelv-version.h @ONLY)

if(TARGET zelv)
  set(_rc ${CMAKE_CURRENT_LIST_DIR}/zelv.rc)
  target_sources(zelv PRIVATE ${_rc})
  # Source properties belong to the folder that defines the target, so they
  # are set there. windres sees no dependency on the icon by itself.
  set_source_files_properties(${_rc} TARGET_DIRECTORY zelv PROPERTIES
    INCLUDE_DIRECTORIES ${_winFolder}
    OBJECT_DEPENDS "${_winFolder}/zelv.ico;${_winFolder}/zelv-version.h")
  add_dependencies(zelv zelv_windows_icon)
endif()
