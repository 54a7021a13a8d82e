# The Windows build's libraries: the same ones the desktop takes from Debian, built as DLLs from
# Debian's sources by tools/setup_windows.sh into a cache folder (SKYREND_WINDOWS_PREFIX). They get
# the target names the desktop's pkg-config look-ups give, so the engine's CMake lists stay as
# they are.
set(SKYREND_WINDOWS_PREFIX "$ENV{SKYREND_WINDOWS_PREFIX}" CACHE PATH "Libraries built by tools/setup_windows.sh")
if(NOT EXISTS "${SKYREND_WINDOWS_PREFIX}/bin/SDL2.dll")
  message(FATAL_ERROR "No Windows libraries in '${SKYREND_WINDOWS_PREFIX}': run 'make windows', which runs tools/setup_windows.sh")
endif()
# A package CMake found in an earlier library folder (the libraries' recipe has changed since,
# and with it the folder) is looked for again in this one, never taken from the old.
foreach(_package GTest nlohmann_json)
  string(FIND "${${_package}_DIR}" "${SKYREND_WINDOWS_PREFIX}/" _at)
  if(${_package}_DIR AND NOT _at EQUAL 0)
    unset(${_package}_DIR CACHE)
  endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH "${SKYREND_WINDOWS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${SKYREND_WINDOWS_PREFIX}")

function(skyrend_windows_library NAME)
  add_library(${NAME} INTERFACE IMPORTED GLOBAL)
  set(_libraries)
  foreach(_import ${ARGN})
    list(APPEND _libraries "${SKYREND_WINDOWS_PREFIX}/lib/${_import}")
  endforeach()
  set_target_properties(${NAME} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${SKYREND_WINDOWS_PREFIX}/include/SDL2;${SKYREND_WINDOWS_PREFIX}/include"
    INTERFACE_LINK_LIBRARIES "${_libraries}")
endfunction()

skyrend_windows_library(PkgConfig::SDL2 libSDL2.dll.a)
# Every program keeps its own main(): SDL's WinMain wrapper (SDL2main) is not used.
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SDL_MAIN_HANDLED)
skyrend_windows_library(PkgConfig::SDL2_IMAGE libSDL2_image.dll.a libSDL2.dll.a)
skyrend_windows_library(PkgConfig::SDL2_TTF libSDL2_ttf.dll.a libSDL2.dll.a)
skyrend_windows_library(PkgConfig::VORBISFILE libvorbisfile.dll.a libvorbis.dll.a libogg.dll.a)
skyrend_windows_library(PkgConfig::DEFLATE libdeflate.dll.a)
# libcurl: headers only, as on Linux; engine/net/windows opens libcurl-4.dll on first use.
skyrend_windows_library(PkgConfig::CURL)
# cpp-httplib (headers only) for the tests' loopback servers, over Winsock.
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${SKYREND_WINDOWS_PREFIX}/include"
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32")

# Windows 8 or later (SetFileInformationByHandle, GetTickCount64); wide-character Windows APIs.
add_compile_definitions(_WIN32_WINNT=0x0602 WINVER=0x0602 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# GCC 12 warns of overlapping copies inside std::string's operator+ that cannot happen (its bug
# 105329); the Linux build's GCC does the same at other optimisation levels.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
# The C++ and GCC run times go into each program: no libstdc++ DLL to ship or to find.
add_link_options(-static-libgcc -static-libstdc++)

# The DLLs every program of the build needs beside it (tests and the game run from build-windows/).
file(GLOB SKYREND_WINDOWS_DLLS "${SKYREND_WINDOWS_PREFIX}/bin/*.dll")
