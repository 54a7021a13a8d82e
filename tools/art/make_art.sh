#!/usr/bin/env bash
# Redraws every picture of the pack into assets/ (sprites, effects, menu, backgrounds).
# Installs Debian's python3-pil and python3-numpy first when they are missing.
#   tools/art/make_art.sh                 # everything
#   tools/art/make_art.sh --only turret   # one group; --help lists them
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
for p in python3-pil python3-numpy; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

exec /usr/bin/python3 tools/art/generate.py "$@"
