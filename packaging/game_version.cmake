# SKYREND_GAME_VERSION: the version the game shows, game.ini's; the packages carry the same.
file(STRINGS ${CMAKE_SOURCE_DIR}/assets/game.ini _version_line REGEX "^game_version *= *\"[^\"]+\"")
string(REGEX REPLACE "^game_version *= *\"([^\"]+)\".*" "\\1" SKYREND_GAME_VERSION "${_version_line}")
if(NOT SKYREND_GAME_VERSION)
  message(FATAL_ERROR "assets/game.ini names no game_version")
endif()
