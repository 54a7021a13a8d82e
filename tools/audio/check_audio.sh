#!/usr/bin/env bash
# Measures sound files: length, peak and RMS level; flags silence and peaks above
# -1 dBFS; checks that music loops without a click; draws a spectrogram of each.
# Usage: tools/audio/check_audio.sh [--png-dir DIR] [FILE ...]
#   default files: assets/sfx/*.wav and assets/music/*.ogg
#   default pictures: /tmp/skyrend-audio-check/NAME.png
# Exits non-zero when a file does not decode, is silent, clips or clicks at its loop.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
"$HERE/../install_packages.sh" sox python3-numpy

PNG_DIR="/tmp/skyrend-audio-check"
if [ "${1:-}" = "--png-dir" ]; then PNG_DIR="$2"; shift 2; fi
FILES=("$@")
if [ ${#FILES[@]} -eq 0 ]; then
  shopt -s nullglob
  FILES=("$ROOT"/assets/sfx/*.wav "$ROOT"/assets/music/*.ogg)
fi
mkdir -p "$PNG_DIR"

status=0
loops=()
printf '%-30s %8s %8s %8s\n' "file" "seconds" "peak dB" "RMS dB"
for f in "${FILES[@]}"; do
  name="$(basename "$f")"
  if ! stats="$(sox "$f" -n stats 2>&1)"; then
    echo "$name: does not decode"; status=1; continue
  fi
  len="$(soxi -D "$f")"
  peak="$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")"
  rms="$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")"
  printf '%-30s %8.2f %8s %8s\n' "$name" "$len" "$peak" "$rms"
  if awk -v p="$peak" 'BEGIN { exit !(p == "-inf" || p < -40) }'; then
    echo "  $name: silent"; status=1
  fi
  if awk -v p="$peak" 'BEGIN { exit !(p != "-inf" && p > -1.0) }'; then
    echo "  $name: peak above -1 dBFS"; status=1
  fi
  sox "$f" -n spectrogram -x 1000 -y 257 -t "$name" -o "$PNG_DIR/${name%.*}.png"
  [[ "$f" == *.ogg ]] && loops+=("$f")
done
if [ ${#loops[@]} -gt 0 ]; then
  /usr/bin/python3 "$HERE/check_loop.py" "${loops[@]}" || status=1
fi
echo "Spectrograms in $PNG_DIR"
exit $status
