# Links the game for the browser. build-web/ then holds everything a static web server needs:
# index.html and page.js (the page), skyrend.js (start-up and the browser's side of SDL),
# skyrend.wasm (the game), skyrend.data (the pack the main menu needs, loaded before main() and
# read as pack:// like the assets folder on a desktop), pack/ (music and sound effects, fetched
# by the page after the first frame into the same pack://), the icons and manifest, build.js (the
# build's version and files) and sw.js (the offline copy).
set_target_properties(skyrend PROPERTIES SUFFIX ".js")
target_link_options(skyrend PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sFETCH=1                      # engine/net: the browser's HTTP
  # SDL's browser side calls these library functions (its audio resumes and calls back through them).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/app/web/sdl_library_functions.json
  -lidbfs.js                     # engine/files: save:// in IndexedDB
  # the page's file system (late pack files; tests that prepare a pack or a save), and ccall for
  # the page's typed text
  -sEXPORTED_RUNTIME_METHODS=FS,ccall
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/app/web/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file *.md"
  "SHELL:--exclude-file */music"
  "SHELL:--exclude-file */sfx"
  "SHELL:--exclude-file */screenshots")
set_property(TARGET skyrend APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/app/web/pre.js)

# The pack is read when linking; any changed asset links again.
file(GLOB_RECURSE _pack_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET skyrend APPEND PROPERTY LINK_DEPENDS ${_pack_files})

configure_file(${CMAKE_SOURCE_DIR}/app/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/app/web/page.js ${CMAKE_BINARY_DIR}/page.js COPYONLY)

# After each link: the late pack files, then the icons, the version and the service worker.
find_program(SKYREND_NODE NAMES node nodejs REQUIRED)
add_custom_command(TARGET skyrend POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/pack
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/music ${CMAKE_BINARY_DIR}/pack/music
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/sfx ${CMAKE_BINARY_DIR}/pack/sfx
  COMMAND ${SKYREND_NODE} ${CMAKE_SOURCE_DIR}/tools/web/stamp_build.mjs ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/assets/icons
  VERBATIM)
set_property(TARGET skyrend APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/web/sw.js ${CMAKE_SOURCE_DIR}/app/web/page.js ${CMAKE_SOURCE_DIR}/app/web/index.html
  ${CMAKE_SOURCE_DIR}/tools/web/stamp_build.mjs)
