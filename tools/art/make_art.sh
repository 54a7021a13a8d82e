#!/usr/bin/env bash
# Redraws every picture of the pack into assets/ (sprites, effects, menu, backgrounds).
# Installs Debian's python3-pil and python3-numpy first when they are missing.
#   tools/art/make_art.sh                 # everything
#   tools/art/make_art.sh --only turret   # one group; --help lists them
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install_packages.sh python3-pil python3-numpy

exec /usr/bin/python3 tools/art/generate.py "$@"
