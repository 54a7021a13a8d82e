# The Windows build's executable resources and packages (`make windows`, `make windows-package`):
#   build-windows/skyrend.exe          the game, with its icon, version resource and manifest
#   build-windows/*.dll, assets/       what it needs beside it, so it runs from the build folder
#   build-windows/skyrend-VERSION-windows-x64.zip        the portable zip (target windows_package)
#   build-windows/skyrend-VERSION-windows-x64-setup.exe  the NSIS installer (same target)
include(${CMAKE_CURRENT_LIST_DIR}/../game_version.cmake)

string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.?([0-9]*)" _numbers "${SKYREND_GAME_VERSION}")
set(_patch "${CMAKE_MATCH_3}")
if(_patch STREQUAL "")
  set(_patch 0)
endif()
set(SKYREND_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${_patch},0")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(SKYREND_ICO ${CMAKE_BINARY_DIR}/generated/skyrend.ico)
set(_icon_pngs ${CMAKE_SOURCE_DIR}/assets/icons/skyrend_64.png ${CMAKE_SOURCE_DIR}/assets/icons/skyrend_256.png)
add_custom_command(
  OUTPUT ${SKYREND_ICO}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_ico.py ${SKYREND_ICO} ${_icon_pngs}
  DEPENDS ${_icon_pngs} ${CMAKE_CURRENT_LIST_DIR}/make_ico.py
  COMMENT "Packing the game's icon for Windows")
set(SKYREND_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/skyrend.exe.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/skyrend.rc.in ${CMAKE_BINARY_DIR}/generated/skyrend.rc @ONLY)
add_custom_target(skyrend_icon DEPENDS ${SKYREND_ICO})
# The resource is compiled in app/'s folder, where its dependencies must be named.
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/skyrend.rc DIRECTORY ${CMAKE_SOURCE_DIR}/app PROPERTIES
  OBJECT_DEPENDS "${SKYREND_ICO};${SKYREND_MANIFEST}")
target_sources(skyrend PRIVATE ${CMAKE_BINARY_DIR}/generated/skyrend.rc)
add_dependencies(skyrend skyrend_icon)
# A windowed program: no console opens beside the game. (Headless runs write their reports and
# screenshots to files, which is all the tests read.)
set_target_properties(skyrend PROPERTIES WIN32_EXECUTABLE ON)

# The DLLs and the pack beside the executables, as in the packages.
# The test programs (tests/, fuzz/) get the DLLs too: libcurl and SDL_image are looked for beside
# the program only (engine/platform/windows/shared_library.cpp).
add_custom_target(windows_runtime ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SKYREND_WINDOWS_DLLS} ${CMAKE_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests ${CMAKE_BINARY_DIR}/fuzz
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SKYREND_WINDOWS_DLLS} ${CMAKE_BINARY_DIR}/tests
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SKYREND_WINDOWS_DLLS} ${CMAKE_BINARY_DIR}/fuzz
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/assets
  COMMENT "Copying the DLLs and the pack beside the Windows executables")

find_program(SKYREND_MAKENSIS makensis)
add_custom_target(windows_package
  COMMAND ${CMAKE_COMMAND} -E env
          SKYREND_WINDOWS_PREFIX=${SKYREND_WINDOWS_PREFIX} SKYREND_GAME_VERSION=${SKYREND_GAME_VERSION}
          SKYREND_VERSION_COMMAS=${SKYREND_VERSION_COMMAS} MAKENSIS=${SKYREND_MAKENSIS}
          ${CMAKE_CURRENT_LIST_DIR}/make_packages.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
  DEPENDS skyrend windows_runtime
  COMMENT "Making the portable zip and the installer"
  USES_TERMINAL)
