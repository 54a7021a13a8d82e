# Installing the game: `cmake --install build --prefix DIR` (or `make install PREFIX=DIR`) puts
#   DIR/bin/skyrend                                   the game, which finds its pack in ../share/skyrend
#   DIR/share/skyrend/                                the pack: game.ini, pictures, sound, fonts
#   DIR/share/applications/skyrend.desktop            the desktop menu entry
#   DIR/share/icons/hicolor/{64x64,256x256}/apps/skyrend.png
# and the service:
#   DIR/bin/skyrend-server                            the leaderboard and version service
#   DIR/share/skyrend-server/server.example.ini       its settings, pointing at the installed pack
#   DIR/share/skyrend-server/skyrend-server.logrotate for /etc/logrotate.d
#   DIR/lib/systemd/system/skyrend-server.service     its systemd unit
# `cpack --config build/CPackConfig.cmake` (or `make deb`) builds two .debs of the same:
# skyrend (the game) and skyrend-server (the service, which reads the game's pack).

include(${CMAKE_CURRENT_LIST_DIR}/game_version.cmake)

set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
install(TARGETS skyrend RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION share/skyrend
        PATTERN "screenshots" EXCLUDE PATTERN "icons" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/skyrend.desktop DESTINATION share/applications)
foreach(_size 64 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/skyrend_${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME skyrend.png)
endforeach()

install(TARGETS skyrend-server RUNTIME DESTINATION bin COMPONENT server)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/skyrend-server.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/skyrend-server.logrotate DESTINATION share/skyrend-server COMPONENT server)
# The example settings name the pack where this install puts it.
install(CODE "
  file(READ \"${CMAKE_SOURCE_DIR}/server/server.example.ini\" _ini)
  string(REPLACE \"pack = /usr/share/skyrend\" \"pack = \${CMAKE_INSTALL_PREFIX}/share/skyrend\" _ini \"\${_ini}\")
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/skyrend-server/server.example.ini\" \"\${_ini}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/skyrend-server/server.example.ini\")
" COMPONENT server)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME skyrend)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME skyrend-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Korvania: Skyrend leaderboard and version service (skyrend-server)")
set(CPACK_PACKAGE_NAME skyrend)
set(CPACK_PACKAGE_VERSION ${SKYREND_GAME_VERSION})
set(CPACK_PACKAGE_VENDOR "The Skyrend team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Korvania: Skyrend, a 2D arcade game of air defence")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Skyrend team <team@korvania-skyrend.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the SDL2 and stb libraries it links, found by dpkg-shlibdeps
# libcurl and SDL_image are opened at run time (engine/net/native/curl_handles.cpp,
# engine/render/native/sdl_image_library.cpp), so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libcurl4 (>= 7.85), libsdl2-image-2.0-0")
# The service reads the campaign from the game's pack (/usr/share/skyrend).
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "skyrend (= ${SKYREND_GAME_VERSION})")
include(CPack)
