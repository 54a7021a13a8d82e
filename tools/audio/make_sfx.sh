#!/usr/bin/env bash
# Synthesises the sound effects into assets/sfx/ (see make_sfx.py for the list).
# Usage: tools/audio/make_sfx.sh [OUT_DIR]
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$HERE/../install_packages.sh" python3 python3-numpy python3-scipy
exec /usr/bin/python3 "$HERE/make_sfx.py" "$@"
