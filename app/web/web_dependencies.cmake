# The browser build's libraries: the same ones the desktop takes from Debian, built as static
# WebAssembly by tools/setup_web.sh into a cache folder (SKYREND_WEB_PREFIX). They get the target
# names the desktop's pkg-config look-ups give, so the engine's CMake lists stay as they are.
set(SKYREND_WEB_PREFIX "$ENV{SKYREND_WEB_PREFIX}" CACHE PATH "Libraries built by tools/setup_web.sh")
if(NOT EXISTS "${SKYREND_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in '${SKYREND_WEB_PREFIX}': run 'make web', which runs tools/setup_web.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${SKYREND_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${SKYREND_WEB_PREFIX}")

function(skyrend_web_library NAME)
  add_library(${NAME} INTERFACE IMPORTED GLOBAL)
  set(_libraries)
  foreach(_archive ${ARGN})
    list(APPEND _libraries "${SKYREND_WEB_PREFIX}/lib/${_archive}")
  endforeach()
  set_target_properties(${NAME} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${SKYREND_WEB_PREFIX}/include/SDL2;${SKYREND_WEB_PREFIX}/include"
    INTERFACE_LINK_LIBRARIES "${_libraries}")
endfunction()

skyrend_web_library(PkgConfig::SDL2 libSDL2.a)
skyrend_web_library(PkgConfig::SDL2_IMAGE libSDL2_image.a libSDL2.a)
skyrend_web_library(PkgConfig::SDL2_TTF libSDL2_ttf.a libfreetype.a libSDL2.a)
skyrend_web_library(PkgConfig::VORBISFILE libvorbisfile.a libvorbis.a libogg.a)

# emscripten 3.1's libc++ has no floating-point from_chars/to_chars; every C++ file gets them.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/app/web/libcxx_compat.h>")
# Its clang 14 runs C++20 coroutines on <experimental/coroutine> (engine/core/coroutine.h) and warns
# that this goes away in later versions, which bring <coroutine>.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# A routine that awaits another hands over to it with a tail call (symmetric transfer), which
# WebAssembly makes with its tail-call instructions (every current browser has them).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
