# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (GCC with POSIX threads, so
# std::thread and std::mutex work). Used for the game (the windows preset) and for the libraries
# tools/setup_windows.sh builds; SKYREND_WINDOWS_PREFIX names the folder those libraries went to.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

if(NOT SKYREND_WINDOWS_PREFIX AND DEFINED ENV{SKYREND_WINDOWS_PREFIX})
  set(SKYREND_WINDOWS_PREFIX $ENV{SKYREND_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${SKYREND_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks at the cross-built libraries only, never at the machine's own.
if(SKYREND_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${SKYREND_WINDOWS_PREFIX}/lib/pkgconfig:${SKYREND_WINDOWS_PREFIX}/share/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Programs built here run under Wine (CTest, the cross-built test suite).
find_program(SKYREND_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SKYREND_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SKYREND_WINE64})
endif()
