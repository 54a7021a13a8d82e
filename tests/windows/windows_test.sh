#!/usr/bin/env bash
# The Windows build under Wine (`make windows-test`, run by CI):
#   1. the cross-built test suite (CTest runs each program under wine64);
#   2. the game headless: a battle's screenshot at frame 600 against the Linux build's, within
#      the renderer's rounding; an autopilot battle's --battle-report and its saved scores byte
#      for byte against the Linux ones, with the saves in the Wine prefix's AppData under a user
#      folder whose name is not ASCII;
#   3. replays recorded by each build played by the other; HTTPS through Schannel against a local
#      TLS server; the game's window (resized, full screen, mouse and F11) under Xvfb;
#   4. a kill -9 loop on a process saving as the victory does, every file whole after each kill;
#   5. the packages: the portable zip unpacked and played, the installer installed and
#      uninstalled silently (saves kept, then removed when asked).
#
#   windows_test.sh BUILD_WINDOWS BUILD_LINUX
#   WINDOWS_KILL_ROUNDS (default 40), WINDOWS_TEST_JOBS (default 6)
set -euo pipefail

WIN="$(cd "$1" && pwd)"
LINUX="$(cd "$2" && pwd)"
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
ROUNDS="${WINDOWS_KILL_ROUNDS:-40}"
JOBS="${WINDOWS_TEST_JOBS:-6}"

WINE="$(command -v wine64 || echo /usr/lib/wine/wine64)"
[ -x "$WINE" ] || { echo "windows_test: no wine64 (tools/setup_windows.sh installs it)" >&2; exit 1; }
WINESERVER="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
# A prefix of the build's own; no Mono or Gecko (never downloaded), no display: everything here
# is headless.
export WINEPREFIX="$WIN/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

WORK="$(mktemp -d "${TMPDIR:-/tmp}/skyrend-windows-test.XXXXXX")"
# Servers this script starts (the TLS server, Xvfb, openbox), stopped however it ends.
STARTED=()
cleanup() {
  for pid in "${STARTED[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$WINESERVER" -k 2>/dev/null || true  # this prefix's server only
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "windows_test: FAILED: $*" >&2; exit 1; }
started=$SECONDS
step() { echo "== $* ($((SECONDS - started)) s)"; }
# A Unix path as the Windows programs see it (Wine's drive Z: is /).
winpath() { local p; p="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; p="Z:$p"; echo "${p//\//\\}"; }

# The user's folder for roaming data, with a name outside ASCII (and outside most code pages),
# as on the machine of a player called Jürgen Łukasz.
PLAYER="Jürgen Łukasz"
APPDATA_UNIX="$WINEPREFIX/drive_c/users/$PLAYER/AppData/Roaming"
step "Wine prefix"
if [ ! -f "$WINEPREFIX/.skyrend-ready" ]; then
  rm -rf "$WINEPREFIX"
  # A prefix takes about 700 MB; say so plainly rather than let wineboot fail in silence.
  free_kb="$(df -Pk "$WIN" | awk 'NR == 2 { print $4 }')"
  [ "${free_kb:-0}" -ge 1048576 ] || fail "under 1 GB free beside $WIN ($((${free_kb:-0} / 1024)) MB): the Wine prefix needs about 700 MB"
  # wineboot now and then fails on a loaded machine; one more try from scratch before giving up,
  # with what it printed kept for the log.
  if ! "$WINE" wineboot -i >"$WORK/wineboot.log" 2>&1; then
    "$WINESERVER" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    "$WINE" wineboot -i >>"$WORK/wineboot.log" 2>&1 || { tail -n 40 "$WORK/wineboot.log" >&2; fail "wineboot could not make the prefix"; }
  fi
  "$WINE" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' /v AppData \
    /t REG_EXPAND_SZ /d "C:\\users\\$PLAYER\\AppData\\Roaming" /f >/dev/null 2>&1 || fail "reg add"
  "$WINE" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v AppData \
    /t REG_SZ /d "C:\\users\\$PLAYER\\AppData\\Roaming" /f >/dev/null 2>&1 || fail "reg add"
  "$WINESERVER" -w
  touch "$WINEPREFIX/.skyrend-ready"
fi
mkdir -p "$APPDATA_UNIX"

step "The executable's icon, version and manifest"
VERSION="$(sed -nE 's/^game_version *= *"([^"]+)".*/\1/p' "$SOURCE/assets/game.ini")"
python3 - "$WIN/skyrend.exe" "$VERSION" "$WIN/generated/skyrend.ico" <<'PY' || fail "skyrend.exe lacks its resources"
import struct, sys
exe = open(sys.argv[1], "rb").read()
version, ico = sys.argv[2], open(sys.argv[3], "rb").read()
# The section table: a .rsrc section must be there.
pe = struct.unpack_from("<I", exe, 0x3C)[0]
sections, optional = struct.unpack_from("<H", exe, pe + 6)[0], struct.unpack_from("<H", exe, pe + 20)[0]
table = pe + 24 + optional
names = [exe[table + 40 * i:table + 40 * i + 8].rstrip(b"\0") for i in range(sections)]
assert b".rsrc" in names, names
wide = lambda text: text.encode("utf-16-le")
for text in ("Korvania: Skyrend", "ProductVersion", version):
    assert wide(text) in exe, text
# Every picture of the icon file, byte for byte, and the manifest.
count = struct.unpack_from("<H", ico, 4)[0]
for i in range(count):
    size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
    assert ico[offset:offset + size] in exe, f"icon picture {i}"
assert b"<activeCodePage" in exe
print(f"   .rsrc with version {version}, {count} icon pictures and the manifest")
PY

step "The cross-built suite under Wine"
# Wine's server and its services start here, their output going nowhere: started by the first
# test instead, they would hold that test's output open (and its CTest slot) until the last
# test is done.
"$WINE" cmd /c exit >/dev/null 2>&1 </dev/null || true
ctest --test-dir "$WIN" -j "$JOBS" --output-on-failure || fail "the cross-built suite"

step "A battle's screenshot at frame 600, Linux and Windows"
mkdir -p "$WORK/linux-save" "$WORK/windows-save"
SHOT_ARGS=(--headless --scene Main --seed 7 --frames 600)
"$LINUX/skyrend" "${SHOT_ARGS[@]}" --save-dir "$WORK/linux-save" --screenshot "$WORK/linux.png" \
  >"$WORK/linux-shot.log" 2>&1 || fail "the Linux game's screenshot run ($(tail -n 3 "$WORK/linux-shot.log"))"
"$WINE" "$WIN/skyrend.exe" "${SHOT_ARGS[@]}" --save-dir "$(winpath "$WORK/windows-save")" \
  --screenshot "$(winpath "$WORK/windows.png")" >"$WORK/windows-shot.log" 2>&1 ||
  fail "the Windows game's screenshot run ($(tail -n 3 "$WORK/windows-shot.log"))"
python3 "$SOURCE/tests/windows/compare_pictures.py" "$WORK/linux.png" "$WORK/windows.png" ||
  fail "the screenshots differ beyond rounding"

step "An autopilot battle's report, Linux and Windows (saves in the prefix's AppData)"
BATTLE_ARGS=(--headless --no-draw --autoplay expert --location 1 --seed 11)
mkdir -p "$WORK/linux-battle"
"$LINUX/skyrend" "${BATTLE_ARGS[@]}" --save-dir "$WORK/linux-battle" --battle-report "$WORK/linux-report.ini" \
  >"$WORK/linux-battle.log" 2>&1 || fail "the Linux autopilot battle ($(tail -n 3 "$WORK/linux-battle.log"))"
SAVES="$APPDATA_UNIX/Korvania/Skyrend"
rm -rf "$SAVES"
"$WINE" "$WIN/skyrend.exe" "${BATTLE_ARGS[@]}" --battle-report "$(winpath "$WORK/windows-report.ini")" \
  >"$WORK/windows-battle.log" 2>&1 || fail "the Windows autopilot battle ($(tail -n 3 "$WORK/windows-battle.log"))"
[ -s "$WORK/linux-report.ini" ] || fail "the Linux battle wrote no report"
cmp "$WORK/linux-report.ini" "$WORK/windows-report.ini" ||
  { diff "$WORK/linux-report.ini" "$WORK/windows-report.ini" | head -n 20 >&2; fail "the battle reports differ"; }
[ -f "$SAVES/scores.cfg" ] || fail "no scores.cfg in $SAVES (found: $(find "$WINEPREFIX/drive_c/users" -name scores.cfg | head -n 3))"
# The same scores and records; only the dates they were set on may differ.
undated() { sed -E 's/"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"/"DATE"/g' "$1"; }
cmp <(undated "$WORK/linux-battle/scores.cfg") <(undated "$SAVES/scores.cfg") ||
  { diff <(undated "$WORK/linux-battle/scores.cfg") <(undated "$SAVES/scores.cfg") | head -n 20 >&2; fail "the saved scores differ"; }
leftover="$(find "$SAVES" -name '*.tmp-*' | head -n 1)"
[ -z "$leftover" ] || fail "a temporary file was left: $leftover"

step "Replays across builds: Linux's played on Windows, Windows' played on Linux"
# "played as recorded" means every state checksum the replay holds matched as it played; the
# line also names the outcome, the score and the frame count, which must be the same word for
# word. A novice on a late location: a short battle with plenty of input.
REPLAY_BATTLE=(--autoplay novice --location 10 --seed 3)
verdict() { grep -m 1 '^replay:' "$1" | tr -d '\r' || true; }
mkdir -p "$WORK/linux-replay" "$WORK/windows-replay"
"$LINUX/skyrend" --headless --no-draw "${REPLAY_BATTLE[@]}" --save-dir "$WORK/linux-replay" \
  >"$WORK/linux-record.log" 2>&1 || fail "the Linux game's recorded battle ($(tail -n 3 "$WORK/linux-record.log"))"
"$WINE" "$WIN/skyrend.exe" --headless --no-draw "${REPLAY_BATTLE[@]}" --save-dir "$(winpath "$WORK/windows-replay")" \
  >"$WORK/windows-record.log" 2>&1 || fail "the Windows game's recorded battle ($(tail -n 3 "$WORK/windows-record.log"))"
LINUX_REPLAY="$WORK/linux-replay/replays/recent-0.skyreplay" WINDOWS_REPLAY="$WORK/windows-replay/replays/recent-0.skyreplay"
[ -s "$LINUX_REPLAY" ] && [ -s "$WINDOWS_REPLAY" ] || fail "a build kept no replay of its battle"
"$LINUX/skyrend" --headless --no-draw --replay "$LINUX_REPLAY" --save-dir "$WORK/linux-replay" >"$WORK/linux-linux.log" 2>&1 || true
"$WINE" "$WIN/skyrend.exe" --headless --no-draw --replay "$(winpath "$LINUX_REPLAY")" \
  --save-dir "$(winpath "$WORK/windows-replay")" >"$WORK/linux-windows.log" 2>&1 || true
"$LINUX/skyrend" --headless --no-draw --replay "$WINDOWS_REPLAY" --save-dir "$WORK/linux-replay" >"$WORK/windows-linux.log" 2>&1 || true
story="$(verdict "$WORK/linux-linux.log")"
case "$story" in "replay: played as recorded"*) ;; *) fail "Linux does not play its own replay back: ${story:-no verdict}" ;; esac
[ "$(verdict "$WORK/linux-windows.log")" = "$story" ] ||
  fail "Windows plays Linux's replay otherwise: $(verdict "$WORK/linux-windows.log") / $story"
[ "$(verdict "$WORK/windows-linux.log")" = "$story" ] ||
  fail "Linux plays Windows' replay otherwise: $(verdict "$WORK/windows-linux.log") / $story"
echo "   $story"

step "HTTPS through Schannel, against a local TLS server on 127.0.0.1"
# A certificate for 127.0.0.1 made for this run, and the game's HTTP client (libcurl over
# Schannel) fetching a file over TLS from it, as the leaderboard's requests go.
TLS="$WORK/tls"
mkdir -p "$TLS/site"
printf 'korvania over tls\n' >"$TLS/site/hello.txt"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
  -keyout "$TLS/key.pem" -out "$TLS/cert.pem" >"$TLS/openssl.log" 2>&1 || fail "openssl could not make a certificate"
python3 "$SOURCE/tests/windows/tls_server.py" "$TLS/cert.pem" "$TLS/key.pem" "$TLS/site" >"$TLS/port" 2>"$TLS/server.log" &
TLS_SERVER=$!
STARTED+=("$TLS_SERVER")
for _ in $(seq 1 100); do [ -s "$TLS/port" ] && break; sleep 0.05; done
TLS_PORT="$(head -n 1 "$TLS/port")"
[ -n "$TLS_PORT" ] || fail "the TLS server did not start ($(tail -n 3 "$TLS/server.log"))"
fetched="$("$WINE" "$WIN/tests/https_fetch.exe" "https://127.0.0.1:$TLS_PORT/hello.txt" 2>&1 | tr -d '\r')" || true
kill "$TLS_SERVER" 2>/dev/null; wait "$TLS_SERVER" 2>/dev/null || true
[ "$fetched" = "$(printf 'status 200\nkorvania over tls')" ] || fail "the HTTPS request through Schannel: $fetched"
# Wine's Schannel completes the handshake with a certificate that nothing trusts (on Windows,
# Schannel's own check refuses it), so the certificate check itself cannot be shown here.
echo "   status 200 and the file, over TLS (Wine does not check the server's certificate)"

step "The game's window under Wine: resized, full screen, the mouse and F11 (Xvfb and openbox)"
# A display of its own, on the first free number from a random high one (as the Linux window
# tests pick theirs), for this step only.
display=""
for n in $(seq $((500 + RANDOM % 300)) 900); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB=$!
  STARTED+=("$XVFB")
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; kill -0 "$XVFB" 2>/dev/null || break; sleep 0.05; done
  if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB" 2>/dev/null; then display=":$n"; break; fi
  kill "$XVFB" 2>/dev/null; wait "$XVFB" 2>/dev/null || true
done
[ -n "$display" ] || fail "no Xvfb could start ($(tail -n 3 "$WORK/xvfb.log"))"
DISPLAY="$display" openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
OPENBOX=$!
STARTED+=("$OPENBOX")
for _ in $(seq 1 100); do
  DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
  sleep 0.05
done
# Wine picks its display driver when its server starts: a server still up from the headless
# steps would give the game no window.
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w
window_ok=0
DISPLAY="$display" "$WINE" "$WIN/tests/test_windows_window.exe" >"$WORK/window.log" 2>&1 && window_ok=1
# Wine's desktop process for that display goes with its server, before the display does.
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w
kill "$OPENBOX" "$XVFB" 2>/dev/null; wait "$OPENBOX" "$XVFB" 2>/dev/null || true
[ "$window_ok" = 1 ] || { grep -E 'Failure|FAILED|missed|did not|never' "$WORK/window.log" | head -n 20 >&2; fail "the window tests"; }
echo "   $(grep -c '^\[       OK \]' "$WORK/window.log") window cases passed"

step "kill -9 during saves, $ROUNDS rounds"
PACK="$WORK/kill-pack" KILL_SAVE="$WORK/kill-save"
mkdir -p "$PACK" "$KILL_SAVE"
printf '[campaign]\nlocation_count = 3\ninitial_unlocked_count = 1\n[location_1]\nunlocks = "2"\n[location_2]\nunlocks = "3"\n' \
  >"$PACK/game.ini"
seen=0 kills=0
for round in $(seq 1 "$ROUNDS"); do
  out="$WORK/kill-$round.out"
  "$WINE" "$WIN/tests/save_kill_child.exe" "$(winpath "$PACK")" "$(winpath "$KILL_SAVE")" 0 >"$out" 2>&1 &
  child=$!
  for _ in $(seq 1 600); do
    grep -q '^ready' "$out" 2>/dev/null && break
    kill -0 "$child" 2>/dev/null || break
    sleep 0.05
  done
  grep -q '^ready' "$out" || { cat "$out" >&2; fail "the saving process did not start (round $round)"; }
  # Somewhere in the next second of saving: several groups land in that time.
  sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
  if kill -9 "$child" 2>/dev/null; then kills=$((kills + 1)); fi
  wait "$child" 2>/dev/null || true
  # The killed process's handles closed before the folder is looked at: the server goes at once
  # (waiting for it to end by itself costs two seconds a round), the check starts a fresh one.
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w
  landed="$({ grep -o '^landed [0-9]*' "$out" || true; } | tail -n 1 | cut -d' ' -f2)"  # none yet: 0
  found="$("$WINE" "$WIN/tests/save_kill_check.exe" "$(winpath "$KILL_SAVE")" "${landed:-0}" "$seen" 2>"$WORK/check.err")" ||
    { cat "$WORK/check.err" >&2; fail "round $round: the save folder is not whole after the kill"; }
  seen="${found//[^0-9]/}"
done
[ "$kills" -gt 0 ] && [ "$seen" -gt 0 ] || fail "the kill loop killed nothing or saved nothing ($kills kills, $seen battles)"
echo "   $kills kills, $seen battles saved, every file whole after each"

step "The portable zip"
ZIP="$(ls "$WIN"/skyrend-*-windows-x64.zip | head -n 1)"
SETUP="$(ls "$WIN"/skyrend-*-windows-x64-setup.exe | head -n 1)"
[ -f "$ZIP" ] && [ -f "$SETUP" ] || fail "no packages in $WIN (make windows-package)"
unzip -q "$ZIP" -d "$WORK/zip"
for f in skyrend.exe SDL2.dll SDL2_image.dll SDL2_ttf.dll libcurl.dll assets/game.ini licences/SDL2/LICENSE.txt \
         licences/font-jersey-10/OFL.txt README.txt; do
  [ -f "$WORK/zip/Skyrend/$f" ] || fail "the zip has no Skyrend/$f"
done
mkdir -p "$WORK/zip-save"
"$WINE" "$WORK/zip/Skyrend/skyrend.exe" "${BATTLE_ARGS[@]}" --save-dir "$(winpath "$WORK/zip-save")" \
  --battle-report "$(winpath "$WORK/zip-report.ini")" >"$WORK/zip.log" 2>&1 || fail "the game from the zip"
cmp "$WORK/linux-report.ini" "$WORK/zip-report.ini" || fail "the game from the zip played another battle"

step "The installer, silently: install, play, uninstall (saves kept), again with the saves removed"
INSTALLED="$WINEPREFIX/drive_c/Games/Skyrend"
START_MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvania"
DESKTOP_LINK="$WINEPREFIX/drive_c/users/Public/Desktop/Korvania Skyrend.lnk"
install_game() {
  "$WINE" "$SETUP" /S "$@" '/D=C:\Games\Skyrend' >/dev/null 2>&1 || fail "the installer"
  "$WINESERVER" -w
  [ -f "$INSTALLED/skyrend.exe" ] && [ -f "$INSTALLED/assets/game.ini" ] || fail "the installer put no game in place"
  [ -f "$START_MENU/Skyrend.lnk" ] || fail "no Start-menu entry"
}
uninstall_game() {
  # _?= runs the uninstaller where it is (and waits); it cannot delete itself then. (NSIS takes
  # /D= and _?= unquoted, so the test folder has no space in its name.)
  "$WINE" "$INSTALLED/uninstall.exe" /S "$@" '_?=C:\Games\Skyrend' >/dev/null 2>&1 || fail "the uninstaller"
  "$WINESERVER" -w
  rm -f "$INSTALLED/uninstall.exe" && rmdir "$INSTALLED" 2>/dev/null ||
    fail "the uninstaller left files: $(find "$INSTALLED" -type f | head -n 5)"
  [ ! -e "$START_MENU/Skyrend.lnk" ] && [ ! -e "$DESKTOP_LINK" ] || fail "the uninstaller left a shortcut"
}
rm -rf "$SAVES"
install_game /DESKTOP
[ -f "$DESKTOP_LINK" ] || fail "no desktop shortcut although asked for"
"$WINE" "$INSTALLED/skyrend.exe" "${BATTLE_ARGS[@]}" --battle-report "$(winpath "$WORK/installed-report.ini")" \
  >"$WORK/installed.log" 2>&1 || fail "the installed game"
cmp "$WORK/linux-report.ini" "$WORK/installed-report.ini" || fail "the installed game played another battle"
[ -f "$SAVES/scores.cfg" ] || fail "the installed game saved nothing in AppData"
uninstall_game
[ -f "$SAVES/scores.cfg" ] || fail "the uninstaller removed the saves without being asked"
install_game
[ ! -e "$DESKTOP_LINK" ] || fail "a desktop shortcut although not asked for"
uninstall_game /DELETESAVES
[ ! -e "$SAVES" ] || fail "the uninstaller kept the saves although asked to remove them"

step "All Windows tests passed"
