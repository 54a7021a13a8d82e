# The cross-built suites under Wine (the windows preset; `make windows-test`).
#
# Suites left out of the Windows build altogether, and why:
#   game/crash      kills its children with POSIX signals (tests/windows/windows_test.sh does its
#                   own kill -9 loop on the Windows game)
#   game/autopilot  starts the game with posix_spawn (windows_test.sh compares the Windows game's
#                   battle report with the Linux one instead)
#   game/tools      the capture tools' suite: those tools are built on Linux only
#   engine/net/native_curl  puts its own getaddrinfo before the C library's for libcurl's
#                   resolver thread (ELF symbol interposition; a DLL resolves its imports itself)
set(SKYREND_WINDOWS_SKIPPED_SUITES game/crash game/autopilot game/tools engine/net/native_curl)

# Files left out of their suite in the Windows build, and why (besides every file that includes
# tests/support/x_display.h: those start their own X server for real windows):
#   engine/files/save_storage_test.cpp   holds the save folder's lock with flock itself (the
#                                        Windows side of that lock, LockFileEx, wants a test of its own)
#   game/replay/replay_command_line_test.cpp  runs the game through the POSIX shell and reads its
#                                        wait status (sys/wait.h); the Windows test script plays
#                                        the game itself
set(SKYREND_WINDOWS_SKIPPED_FILES engine/files/save_storage_test.cpp game/replay/replay_command_line_test.cpp)

# Single cases that run in a process of their own, one a line in alone_cases.txt:
# "SUITE_DIR PATTERN  reason".
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/alone_cases.txt _alone REGEX "^[a-z]")
# Cases not run on Windows yet (open_cases.txt says which and why).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/open_cases.txt _open REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/open_cases.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/alone_cases.txt)

# The --gtest_filter that runs the suite of tests/DIR without the cases that run alone, each of
# which gets a test of its own (TARGET.PATTERN).
function(skyrend_windows_test_filter DIR TARGET OUT)
  set(_negative)
  foreach(_line ${_alone})
    string(REGEX MATCH "^([^ ]+) +([^ ]+)" _match "${_line}")
    if(CMAKE_MATCH_1 STREQUAL DIR)
      list(APPEND _negative ${CMAKE_MATCH_2})
      add_test(NAME ${TARGET}.${CMAKE_MATCH_2} COMMAND ${TARGET} --gtest_filter=${CMAKE_MATCH_2})
    endif()
  endforeach()
  foreach(_line ${_open})
    string(REGEX MATCH "^([^ ]+) +([^ ]+)" _match "${_line}")
    if(CMAKE_MATCH_1 STREQUAL DIR)
      list(APPEND _negative ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(_negative)
    list(JOIN _negative ":" _joined)
    set(${OUT} "*-${_joined}" PARENT_SCOPE)
  else()
    set(${OUT} "*" PARENT_SCOPE)
  endif()
endfunction()
