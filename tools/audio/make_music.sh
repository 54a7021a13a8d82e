#!/usr/bin/env bash
# Composes, renders and encodes the music into assets/music/ (see make_music.py).
# Usage: tools/audio/make_music.sh [--out DIR] [--keep-wav DIR] [--report] [TRACK.ogg ...]
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$HERE/../install_packages.sh" python3 python3-numpy python3-scipy vorbis-tools sox
exec /usr/bin/python3 "$HERE/make_music.py" "$@"
