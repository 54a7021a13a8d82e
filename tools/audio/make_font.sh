#!/usr/bin/env bash
# Fetches the Jersey 10 pixel font (SIL Open Font License 1.1) from the npm registry,
# joins its Latin and Latin Extended web-font files into one TrueType file and
# ships it with its licence:
#   assets/fonts/jersey_10.ttf       the UI font ([ui] font_file)
#   assets/fonts/jersey_10_ofl.txt   its licence
# Usage: tools/audio/make_font.sh
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
OUT="$ROOT/assets/fonts"
PACKAGE="@fontsource/jersey-10@5.3.0"

"$HERE/../install_packages.sh" python3-fonttools python3-brotli
# npm may come from Debian or from a Node.js install of its own; install it only when absent.
command -v npm >/dev/null || "$HERE/../install_packages.sh" npm

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

(cd "$WORK" && npm pack --silent "$PACKAGE" >/dev/null)
tar -xzf "$WORK"/fontsource-jersey-10-*.tgz -C "$WORK"
FILES="$WORK/package/files"

mkdir -p "$OUT"
/usr/bin/python3 "$HERE/join_font.py" \
  "$OUT/jersey_10.ttf" \
  "$FILES/jersey-10-latin-400-normal.woff2" \
  "$FILES/jersey-10-latin-ext-400-normal.woff2"
cp "$WORK/package/LICENSE" "$OUT/jersey_10_ofl.txt"
echo "Wrote $OUT/jersey_10.ttf and $OUT/jersey_10_ofl.txt"
