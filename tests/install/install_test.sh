#!/usr/bin/env bash
# Installs the game into a temporary prefix, then starts the installed binary away from the
# source tree: it must read the installed pack (../share/skyrend), print game.ini's version and
# keep its saves in the per-user data folder (XDG_DATA_HOME). Then the same for the .deb's files.
#   tests/install/install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

check_tree() {  # ROOT: the installed binary runs from ROOT/bin and finds ROOT/share
  local root=$1
  for f in bin/skyrend share/skyrend/game.ini share/skyrend/fonts share/applications/skyrend.desktop \
           share/icons/hicolor/64x64/apps/skyrend.png share/icons/hicolor/256x256/apps/skyrend.png; do
    [ -e "$root/$f" ] || fail "$f is not installed under $root"
  done
  # A version only the installed pack has proves which game.ini the binary reads.
  sed -i 's/^game_version = .*/game_version = "9.8.7-installed"/' "$root/share/skyrend/game.ini"
  local out
  out=$(cd "$tmp" && "$root/bin/skyrend" --version)
  [ "$out" = "Korvania: Skyrend 9.8.7-installed" ] || fail "--version printed '$out'"

  # A short headless game: F11 stores the window option, which must land in XDG_DATA_HOME.
  printf '3 tap f11\n' > "$tmp/script.txt"
  (cd "$tmp" && XDG_DATA_HOME="$tmp/data-$2" "$root/bin/skyrend" --headless --frames 20 \
      --input-script "$tmp/script.txt" --screenshot "$tmp/shot-$2.png") || fail "the installed game failed"
  [ -s "$tmp/shot-$2.png" ] || fail "no picture drawn"
  find "$tmp/data-$2" -name options.cfg | grep -q . || fail "no options saved under XDG_DATA_HOME"
}

check_server() {  # ROOT: the service is installed with settings that name ROOT's pack
  local root=$1 pack=$2
  for f in bin/skyrend-server share/skyrend-server/server.example.ini share/skyrend-server/skyrend-server.logrotate \
           lib/systemd/system/skyrend-server.service; do
    [ -e "$root/$f" ] || fail "$f is not installed under $root"
  done
  grep -qx "pack = $pack" "$root/share/skyrend-server/server.example.ini" ||
    fail "the example settings do not name the installed pack $pack"
  grep -q '^ExecReload=.*-HUP' "$root/lib/systemd/system/skyrend-server.service" || fail "the unit does not reload with SIGHUP"
  # The installed service reads the installed pack's campaign.
  local out
  install -m 600 /dev/null "$tmp/keys" && echo "install-test-key" > "$tmp/keys"
  out=$("$root/bin/skyrend-server" --config "$root/share/skyrend-server/server.example.ini" --keys-file "$tmp/keys" \
        --pack "$root/share/skyrend" --database "sqlite:$tmp/check-$3.db" --access-log off --listen 127.0.0.1:0 \
        --check-config) || fail "the installed server's --check-config failed"
  echo "$out" | grep -q "configuration OK" || fail "--check-config printed '$out'"
}

cmake --install "$build" --prefix "$tmp/prefix" > /dev/null
check_server "$tmp/prefix" "$tmp/prefix/share/skyrend" prefix
check_tree "$tmp/prefix" prefix

# The .deb carries the same tree under /usr.
(cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -B "$tmp/deb" > "$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/deb/skyrend_*.deb | head -1)
[ -n "$deb" ] || fail "no .deb written"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the .deb does not depend on SDL2"
dpkg-deb -x "$deb" "$tmp/root"
server_deb=$(ls "$tmp"/deb/skyrend-server_*.deb | head -1)
[ -n "$server_deb" ] || fail "no skyrend-server .deb written"
dpkg-deb -f "$server_deb" Depends | grep -q libpq || fail "the skyrend-server .deb does not depend on libpq"
dpkg-deb -f "$server_deb" Depends | grep -q 'skyrend (=' || fail "the skyrend-server .deb does not depend on the game's pack"
dpkg-deb -x "$server_deb" "$tmp/root"
[ "$(grep '^pack = ' "$tmp/root/usr/share/skyrend-server/server.example.ini")" = "pack = /usr/share/skyrend" ] ||
  fail "the .deb's example settings do not name /usr/share/skyrend"
check_server "$tmp/root/usr" "/usr/share/skyrend" deb
check_tree "$tmp/root/usr" deb
echo "install test: ok ($(basename "$deb"), $(basename "$server_deb"))"
