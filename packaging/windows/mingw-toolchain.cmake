# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads).
# The libraries built for it (Qt, SQLite, QCustomPlot, GoogleTest) live under
# ZELV_MINGW_PREFIX, by default /var/cache/zelv-mingw/root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(DEFINED ENV{ZELV_MINGW_ROOT})
  set(ZELV_MINGW_ROOT "$ENV{ZELV_MINGW_ROOT}")
elseif(NOT ZELV_MINGW_ROOT)
  set(ZELV_MINGW_ROOT /var/cache/zelv-mingw/root)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${ZELV_MINGW_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config finds the libraries built for Windows (libsodium), never the
# machine's own.
set(ENV{PKG_CONFIG_LIBDIR} "${ZELV_MINGW_ROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Try-compiles and the projects' own checks see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELV_MINGW_ROOT)
