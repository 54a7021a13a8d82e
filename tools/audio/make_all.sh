#!/usr/bin/env bash
# Makes every sound, voice, music track and the font of the pack, then measures them.
# Usage: tools/audio/make_all.sh
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$HERE/make_sfx.sh"
"$HERE/make_announcer.sh"
"$HERE/make_music.sh"
"$HERE/make_font.sh"
"$HERE/check_audio.sh"
