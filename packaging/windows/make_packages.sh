#!/usr/bin/env bash
# Makes the Windows packages from a built build-windows/: the portable zip and the NSIS
# installer, both holding skyrend.exe, the DLLs, the pack and the licences.
#   make_packages.sh SOURCE_DIR BUILD_DIR
# with SKYREND_WINDOWS_PREFIX, SKYREND_GAME_VERSION, SKYREND_VERSION_COMMAS and MAKENSIS set
# (packaging/windows/windows_package.cmake runs it as the windows_package target).
set -euo pipefail

SOURCE="$(cd "$1" && pwd)"
BUILD="$(cd "$2" && pwd)"
PREFIX="${SKYREND_WINDOWS_PREFIX:?}"
VERSION="${SKYREND_GAME_VERSION:?}"
VERSION4="${SKYREND_VERSION_COMMAS:?}"
VERSION4="${VERSION4//,/.}"
MAKENSIS="${MAKENSIS:-makensis}"
[ -x "$(command -v "$MAKENSIS")" ] || { echo "make_packages: no makensis (tools/setup_windows.sh installs nsis)" >&2; exit 1; }

NAME="skyrend-$VERSION-windows-x64"
STAGE="$BUILD/package/Skyrend"
rm -rf "$BUILD/package" && mkdir -p "$STAGE/licences"

cp "$BUILD/skyrend.exe" "$STAGE/"
x86_64-w64-mingw32-strip --strip-unneeded "$STAGE/skyrend.exe"
cp "$PREFIX"/bin/*.dll "$STAGE/"
cp -r "$SOURCE/assets" "$STAGE/assets"
rm -rf "$STAGE/assets/icons"
find "$STAGE/assets" -name screenshots -type d -prune -exec rm -rf {} +

# Every bundled library's licence, the font's, and a word on the rest.
cp -r "$PREFIX/licenses/." "$STAGE/licences/"
mkdir -p "$STAGE/licences/font-jersey-10"
cp "$SOURCE/assets/fonts/jersey_10_ofl.txt" "$STAGE/licences/font-jersey-10/OFL.txt"
cp "$SOURCE/packaging/windows/licences/README.txt" "$STAGE/README.txt"
# Every DLL the game or a DLL it loads asks for is either shipped or part of Windows.
for dll in "$STAGE"/*.dll "$STAGE/skyrend.exe"; do
  x86_64-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ { print $3 }'
done | sort -u | while read -r needed; do
  [ -f "$STAGE/$needed" ] && continue
  case "${needed,,}" in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|imm32.dll|winmm.dll|\
    version.dll|setupapi.dll|msvcrt.dll|ws2_32.dll|crypt32.dll|bcrypt.dll|wldap32.dll|normaliz.dll|\
    secur32.dll|iphlpapi.dll|comdlg32.dll|winspool.drv|uuid.dll|dinput8.dll|xinput1_4.dll|api-ms-win-*) ;;
    *) echo "make_packages: $needed is needed but neither shipped nor part of Windows" >&2; exit 1 ;;
  esac
done

# Text files for Windows' own editors.
find "$STAGE/licences" "$STAGE/README.txt" -type f | while read -r f; do
  if file -b --mime-type "$f" | grep -q '^text/'; then sed -i 's/\r*$/\r/' "$f"; fi
done

# The portable zip: one folder, Skyrend\, to unpack anywhere.
rm -f "$BUILD/$NAME.zip"
(cd "$BUILD/package" && TZ=UTC find Skyrend -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$SOURCE" log -1 --format=%ct 2>/dev/null || date +%s)}" {} + &&
  find Skyrend -type f | LC_ALL=C sort | zip -q -9 -X "$BUILD/$NAME.zip" -@)

# The installer: the uninstaller removes exactly these files and folders, deepest first.
LIST="$BUILD/package/uninstall_list.nsh"
(cd "$STAGE" && {
  find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g; s|^|  Delete "$INSTDIR\\|; s|$|"|'
  find . -mindepth 1 -type d | awk '{ print length($0) "\t" $0 }' | LC_ALL=C sort -rn | cut -f2 |
    sed 's|^\./||; s|/|\\|g; s|^|  RMDir "$INSTDIR\\|; s|$|"|'
}) >"$LIST"
"$MAKENSIS" -V2 -NOCD -DVERSION="$VERSION" -DVERSION4="$VERSION4" -DSTAGE="$STAGE" \
  -DOUTFILE="$BUILD/$NAME-setup.exe" -DICON="$BUILD/generated/skyrend.ico" -DUNINSTALL_LIST="$LIST" \
  "$SOURCE/packaging/windows/skyrend.nsi"

ls -l "$BUILD/$NAME.zip" "$BUILD/$NAME-setup.exe" | awk '{ print $5, $9 }'
