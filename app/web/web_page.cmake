# Links the game for the browser. build-web/ then holds everything a static web server needs:
# index.html (the page), skyrend.js (start-up and the browser's side of SDL), skyrend.wasm (the
# game) and skyrend.data (the pack, loaded before main() and read as pack:// like the assets
# folder on a desktop).
set_target_properties(skyrend PROPERTIES SUFFIX ".js")
target_link_options(skyrend PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sFETCH=1                      # engine/net: the browser's HTTP
  # SDL's browser side calls these library functions (its audio resumes and calls back through them).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/app/web/sdl_library_functions.json
  -lidbfs.js                     # engine/files: save:// in IndexedDB
  -sEXPORTED_RUNTIME_METHODS=FS  # the page's file system, for tests that prepare a pack or a save
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/app/web/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file *.md"
  "SHELL:--exclude-file */screenshots")
set_property(TARGET skyrend APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/app/web/pre.js)

# The pack is read when linking; any changed asset links again.
file(GLOB_RECURSE _pack_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET skyrend APPEND PROPERTY LINK_DEPENDS ${_pack_files})

configure_file(${CMAKE_SOURCE_DIR}/app/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
