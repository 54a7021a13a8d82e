#!/usr/bin/env bash
# Speaks the four streak calls with espeak-ng and dresses them with sox as an arena
# announcer: a deeper voice, a presence lift, hard compression, a little grit,
# a doubled voice, the slap and reverb of a big hall.
#   assets/sfx/announcer_nice.wav, announcer_great.wav,
#   assets/sfx/announcer_rampage.wav, announcer_unstoppable.wav
# 16-bit mono WAV at 44.1 kHz, peak at -1 dBFS.
# Usage: tools/audio/make_announcer.sh [OUT_DIR]
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
OUT="${1:-$ROOT/assets/sfx}"

"$HERE/../install_packages.sh" espeak-ng sox

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# name | words | words per minute | pitch (0-99)
CALLS=(
  "nice|Nice!|120|38"
  "great|Great!|120|36"
  "rampage|Rampage!|125|34"
  "unstoppable|Unstoppable!|135|34"
)

for call in "${CALLS[@]}"; do
  IFS='|' read -r name words speed pitch <<<"$call"
  raw="$WORK/$name.raw.wav"
  espeak-ng -v en-us+m3 -s "$speed" -p "$pitch" -a 160 -g 0 -w "$raw" "$words"
  # Voice: cut the silence espeak leaves around the word, then deepen and shape it.
  sox -R "$raw" -r 44100 -c 1 -b 32 -e floating-point "$WORK/$name.voice.wav" \
    silence 1 0.005 0.3% reverse silence 1 0.005 0.3% reverse \
    gain -10 \
    pitch -300 \
    highpass 90 \
    equalizer 180 1.2q +5 \
    equalizer 2600 1.0q +5 \
    equalizer 6000 1.5q -3 \
    compand 0.005,0.15 -70,-70,-40,-20,-20,-8,0,-2 -4 0 0.01 \
    overdrive 4 25 \
    chorus 0.7 0.8 30 0.35 0.3 1.5 -t \
    gain -n -3
  # Hall: short stadium slap plus a long tail, with room for it to ring out.
  sox -R "$WORK/$name.voice.wav" "$WORK/$name.hall.wav" \
    pad 0 1.1 \
    echo 0.9 0.8 140 0.22 \
    reverb 40 55 85 100 18 0 \
    lowpass 9000 \
    reverse silence 1 0.005 0.05% reverse
  # Finish: fade the last of the tail to silence, peak at -1 dBFS, 16 bits.
  sox -R "$WORK/$name.hall.wav" -b 16 "$OUT/announcer_$name.wav" \
    fade t 0 -0 0.25 gain -n -1 dither -s
  printf '%s: %.2f s\n' "$OUT/announcer_$name.wav" "$(soxi -D "$OUT/announcer_$name.wav")"
done
