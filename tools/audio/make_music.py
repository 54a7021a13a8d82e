#!/usr/bin/env python3
"""Renders the game's music into assets/music/ as Ogg Vorbis loops.

Usage: tools/audio/make_music.sh   (or /usr/bin/python3 tools/audio/make_music.py
       [--out DIR] [--keep-wav DIR] [TRACK ...])

Each track is composed in music_tracks.py, mixed and mastered as a seamless loop,
written as 16-bit stereo WAV at 44.1 kHz and encoded with oggenc at a fixed
quality and stream serial number, so the files come out the same every run.
"""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

import music_tracks as tracks
import synth as s
from music_engine import master

ROOT = pathlib.Path(__file__).resolve().parents[2]

# file name, composition, loudness (RMS dBFS), Vorbis quality
TRACKS = [
    ("menu_homeland.ogg", tracks.menu_homeland, -19.0, 3),
    ("menu_embers.ogg", tracks.menu_embers, -19.0, 3),
    ("battle_skyrend.ogg", tracks.battle_skyrend, -16.5, 3),
    ("battle_iron_rain.ogg", tracks.battle_iron_rain, -16.5, 3),
    ("battle_last_stand.ogg", tracks.battle_last_stand, -16.5, 3),
    ("campaign_complete_anthem.ogg", tracks.campaign_complete_anthem, -19.0, 3),
]


def render(name, compose, rms_db, quality, out_dir, wav_dir, report=False):
    song = compose()
    mixed = master(song.mix(report=report), rms_db)
    wav_path = wav_dir / (pathlib.Path(name).stem + ".wav")
    s.write_wav(wav_path, mixed)
    ogg_path = out_dir / name
    serial = sum(ord(c) for c in name) * 7919
    subprocess.run(["oggenc", "--quiet", "-q", str(quality), "--serial", str(serial),
                    "-o", str(ogg_path), str(wav_path)], check=True)
    print(f"{ogg_path}: {s.seconds(len(mixed)):.1f} s, {song.bars} bars at {song.bpm} BPM, "
          f"{ogg_path.stat().st_size / 1e6:.2f} MB")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=pathlib.Path, default=ROOT / "assets" / "music")
    parser.add_argument("--keep-wav", type=pathlib.Path, help="also keep the rendered WAV files here")
    parser.add_argument("--report", action="store_true", help="print each bus's level")
    parser.add_argument("tracks", nargs="*", help="file names to render (default: all)")
    args = parser.parse_args(argv[1:])
    if shutil.which("oggenc") is None:
        print("error: oggenc not found (Debian package vorbis-tools)", file=sys.stderr)
        return 1
    chosen = [t for t in TRACKS if not args.tracks or t[0] in args.tracks]
    unknown = set(args.tracks) - {t[0] for t in TRACKS}
    if unknown:
        print(f"error: no such track: {', '.join(sorted(unknown))}", file=sys.stderr)
        return 1
    args.out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav_dir = args.keep_wav or pathlib.Path(tmp)
        wav_dir.mkdir(parents=True, exist_ok=True)
        for name, compose, rms_db, quality in chosen:
            render(name, compose, rms_db, quality, args.out, wav_dir, args.report)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
