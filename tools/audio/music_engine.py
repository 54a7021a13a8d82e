"""Arranges notes on a beat grid into buses, mixes them with reverb and echo, and
masters one seamless loop.

A Song is a fixed number of bars. Notes are placed by beat; a note or a reverb tail
that rings past the last bar is folded back onto the start, so the file loops
without a gap or a click: its end leads straight back into its beginning.
"""
import re

import numpy as np

import instruments as ins
import synth as s

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

CHORD_SHAPES = {
    "": (0, 4, 7), "m": (0, 3, 7), "5": (0, 7), "sus4": (0, 5, 7), "sus2": (0, 2, 7),
    "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10), "maj7": (0, 4, 7, 11), "add9": (0, 4, 7, 14),
    "madd9": (0, 3, 7, 14), "dim": (0, 3, 6), "6": (0, 4, 7, 9), "m6": (0, 3, 7, 9),
}


def note_number(name):
    """MIDI number of a note name such as 'C4', 'F#3' or 'Bb5' (C4 = 60)."""
    m = re.fullmatch(r"([A-G])([#b]?)(-?\d)", name)
    if not m:
        raise ValueError(f"bad note {name!r}")
    letter, accidental, octave = m.groups()
    shift = {"#": 1, "b": -1, "": 0}[accidental]
    return 12 * (int(octave) + 1) + NOTE_NAMES[letter] + shift


def parse_chord(symbol):
    """(root pitch class, intervals, bass pitch class) of a chord symbol like 'F#m7' or 'C/E'."""
    main, _, slash = symbol.partition("/")
    m = re.fullmatch(r"([A-G])([#b]?)(.*)", main)
    if not m:
        raise ValueError(f"bad chord {symbol!r}")
    letter, accidental, kind = m.groups()
    root = (NOTE_NAMES[letter] + {"#": 1, "b": -1, "": 0}[accidental]) % 12
    if kind not in CHORD_SHAPES:
        raise ValueError(f"unknown chord kind {kind!r} in {symbol!r}")
    bass = root
    if slash:
        bass = (NOTE_NAMES[slash[0]] + {"#": 1, "b": -1}.get(slash[1:2], 0)) % 12
    return root, CHORD_SHAPES[kind], bass


def voicing(symbol, centre):
    """The chord's notes placed close around the MIDI note centre (within a sixth)."""
    root, shape, _ = parse_chord(symbol)
    notes = []
    for interval in shape:
        pc = (root + interval) % 12
        candidates = [pc + 12 * k for k in range(11)]
        notes.append(min(candidates, key=lambda n: abs(n - centre)))
    return sorted(set(notes))


def bass_note(symbol, low=31):
    """The chord's bass note in the octave from MIDI note low up."""
    _, _, bass = parse_chord(symbol)
    n = low + ((bass - low) % 12)
    return n


def parse_line(text):
    """Notes of a melody line: 'E5:1.5 D5:.5 r:1 ...' gives (beat, length, midi or None,
    accent) in beats from the line's start; a trailing '!' accents a note."""
    events, beat = [], 0.0
    for token in text.split():
        name, _, length = token.partition(":")
        accent = name.endswith("!")
        name = name.rstrip("!")
        length = float(length) if length else 1.0
        midi = None if name == "r" else note_number(name)
        events.append((beat, length, midi, accent))
        beat += length
    return events


STEP_VELOCITY = {"X": 1.0, "x": 0.78, "o": 0.45, ".": 0.0, "-": 0.0}


def parse_steps(pattern):
    """Velocities of a step pattern such as 'X..xo...': X accent, x normal, o ghost."""
    return [STEP_VELOCITY[c] for c in pattern.replace(" ", "").replace("|", "")]


class Song:
    """A loop of `bars` bars at `bpm`, built bus by bus and mixed at the end."""

    def __init__(self, bpm, bars, seed, beats_per_bar=4, tail_s=6.0):
        self.bpm = bpm
        self.bars = bars
        self.beats_per_bar = beats_per_bar
        self.beat_s = 60.0 / bpm
        self.length = s.samples(bars * beats_per_bar * self.beat_s)
        self.total = self.length + s.samples(tail_s)
        self.rng = np.random.default_rng(seed)
        self.buses = {}
        self.bus_settings = {}
        self._cache = {}
        self.kick_beats = []
        self.fader_points = [(0, 0.0)]

    # ------------------------------------------------------------- placement

    def bus(self, name, level_db=-24.0, reverb=0.0, delay=0.0, lowpass=None, highpass=None,
            eq=(), duck=0.0, width=0.0):
        """Declares a bus: its loudness while it plays (RMS dBFS over the stretches
        where it sounds), reverb and echo sends (0..1), filters, peaking EQ bands
        (freq, dB, q), how deep the kick ducks it (0..1) and stereo widening."""
        self.buses.setdefault(name, np.zeros((self.total, 2)))
        self.bus_settings[name] = dict(level_db=level_db, reverb=reverb, delay=delay, lowpass=lowpass,
                                       highpass=highpass, eq=eq, duck=duck, width=width)

    def beat_time(self, beat):
        return beat * self.beat_s

    def place(self, bus, sound, beat, pan=0.0, gain=1.0, jitter_s=0.0):
        """Adds a mono or stereo sound to a bus at a beat (0 = the loop's start)."""
        at = s.samples(self.beat_time(beat) + (self.rng.uniform(-jitter_s, jitter_s) if jitter_s else 0.0)) \
            if beat > 0 else 0
        if sound.ndim == 1:
            sound = s.to_stereo(sound, pan)
        end = min(self.total, at + len(sound))
        self.buses[bus][at:end] += gain * sound[: end - at]

    def cached(self, key, make, variants=3):
        """A few renderings of the same note or hit, used in turn so repeats differ a little."""
        slot = self._cache.setdefault(key, {"sounds": [], "next": 0})
        if len(slot["sounds"]) < variants:
            slot["sounds"].append(make())
            return slot["sounds"][-1]
        sound = slot["sounds"][slot["next"] % variants]
        slot["next"] += 1
        return sound

    def note(self, bus, voice, midi, beat, length_beats, vel=0.8, pan=0.0, transpose=0):
        """Plays one note of a voice from instruments (length in beats)."""
        midi = midi + transpose
        dur = length_beats * self.beat_s
        key = (voice.__name__, midi, round(dur, 3), round(vel, 2))
        sound = self.cached(key, lambda: voice(float(s.midi_to_hz(midi)), dur, vel, self.rng))
        self.place(bus, sound, beat, pan)

    def line(self, bus, voice, text, start_beat, vel=0.8, pan=0.0, transpose=0, legato=0.95):
        """Plays a melody line written for parse_line from start_beat."""
        for beat, length, midi, accent in parse_line(text):
            if midi is not None:
                self.note(bus, voice, midi, start_beat + beat, length * legato,
                          min(1.0, vel * (1.15 if accent else 1.0)), pan, transpose)

    def chord(self, bus, voice, symbol, beat, length_beats, centre=60, vel=0.6, spread=0.5):
        """Plays a chord voiced around centre, its notes spread across the stereo field."""
        notes = voicing(symbol, centre)
        for i, n in enumerate(notes):
            pan = spread * (2 * i / max(1, len(notes) - 1) - 1) if len(notes) > 1 else 0.0
            self.note(bus, voice, n, beat, length_beats, vel, pan)

    def hit(self, bus, drum, beat, vel=1.0, pan=0.0, jitter_s=0.003, **kwargs):
        """Plays a drum hit (a drum voice of instruments) at a beat."""
        key = (drum.__name__, round(vel, 2), tuple(sorted(kwargs.items())))
        sound = self.cached(key, lambda: drum(vel, self.rng, **kwargs), variants=4)
        self.place(bus, sound, beat, pan, jitter_s=jitter_s)
        if drum is ins.kick:
            self.kick_beats.append(beat)

    def steps(self, bus, drum, pattern, bar, step_beats=0.25, vel=1.0, pan=0.0, **kwargs):
        """Plays a step pattern (see parse_steps) starting at a bar; it may span bars."""
        start = bar * self.beats_per_bar
        for i, v in enumerate(parse_steps(pattern)):
            if v > 0:
                self.hit(bus, drum, start + i * step_beats, v * vel, pan, **kwargs)

    def fader(self, *points):
        """Section dynamics: (bar, dB) points of the whole mix's level, joined linearly
        and held past the last point (the overhang that folds onto the start included)."""
        self.fader_points = sorted(points)

    # -------------------------------------------------------------------- mix

    def _fader_gain(self):
        bars = np.minimum(np.arange(self.total), self.length) / s.RATE / (self.beats_per_bar * self.beat_s)
        at, db = zip(*self.fader_points)
        return s.db_to_gain(np.interp(bars, at, db))

    def _duck_envelope(self, depth):
        env = np.ones(self.total)
        release = s.samples(0.16)
        shape = 1.0 - depth * np.exp(-np.arange(release) / (0.05 * s.RATE)) * np.linspace(1, 0, release)
        attack = s.samples(0.004)
        for beat in self.kick_beats:
            at = s.samples(self.beat_time(beat))
            a0 = max(0, at - attack)
            env[a0:at] = np.minimum(env[a0:at], np.linspace(1.0, shape[0], at - a0))
            end = min(self.total, at + release)
            env[at:end] = np.minimum(env[at:end], shape[: end - at])
        return env

    def mix(self, ir_seconds=2.6, reverb_decay_s=2.0, delay_beats=0.75, delay_feedback=0.35, report=False):
        """Sums the buses through their settings and the shared reverb and echo; returns
        stereo samples exactly one loop long, with the overhang folded onto the start."""
        dry = np.zeros((self.total, 2))
        reverb_send = np.zeros((self.total, 2))
        delay_send = np.zeros((self.total, 2))
        for name, x in self.buses.items():
            cfg = self.bus_settings[name]
            if cfg["highpass"]:
                x = s.highpass(x, cfg["highpass"])
            if cfg["lowpass"]:
                x = s.lowpass(x, cfg["lowpass"])
            for freq, gain_db, q in cfg["eq"]:
                x = s.peak_eq(x, freq, gain_db, q)
            if cfg["width"]:
                # Haas widening: the right channel a few milliseconds late.
                lag = s.samples(0.012 * cfg["width"])
                x = np.stack([x[:, 0], np.concatenate([np.zeros(lag), x[:-lag, 1]])], axis=1)
            if cfg["duck"]:
                x = x * self._duck_envelope(cfg["duck"])[:, None]
            active = active_rms(x)
            x = x * (s.db_to_gain(cfg["level_db"]) / max(active, 1e-9))
            if report:
                print(f"  bus {name:10s} gain {20 * np.log10(s.db_to_gain(cfg['level_db']) / max(active, 1e-9)):6.1f} dB")
            dry += x
            reverb_send += cfg["reverb"] * x
            delay_send += cfg["delay"] * x
        ir = s.reverb_ir(ir_seconds, np.random.default_rng(7), decay_s=reverb_decay_s,
                         damping_hz=7000.0, predelay_s=0.02)
        wet = s.convolve(s.highpass(reverb_send, 200.0), ir)[: self.total]
        echoes = s.feedback_delay(delay_send, delay_beats * self.beat_s, delay_feedback,
                                  repeats=6, ping_pong=True, tone_hz=4500.0)[: self.total]
        out = (dry + 0.55 * wet + 0.5 * echoes) * self._fader_gain()[:, None]
        looped = out[: self.length].copy()
        overhang = out[self.length:]
        looped[: len(overhang)] += overhang[: self.length]
        return looped


def active_rms(x, block_s=0.1, floor_db=-35.0):
    """RMS over the blocks where a signal sounds: blocks within floor_db of its loudest."""
    block = s.samples(block_s)
    n = len(x) // block
    if n == 0:
        return float(np.sqrt(np.mean(x ** 2)))
    blocks = np.mean(x[: n * block].reshape(n, block, -1) ** 2, axis=(1, 2))
    loud = blocks >= blocks.max() * 10 ** (floor_db / 10)
    return float(np.sqrt(np.mean(blocks[loud]))) if np.any(loud) else 0.0


def master(x, target_rms_db, ceiling_db=-1.5):
    """Brings a loop to a loudness with gentle bus compression and a peak limiter.
    The loop is processed twice over so the gain is settled where the end meets
    the start; returns the second pass."""
    twice = np.concatenate([x, x])
    level = np.sqrt(np.mean(twice ** 2))
    twice = twice * (s.db_to_gain(target_rms_db) / max(level, 1e-9))
    # Glue: a slow 2:1 compression above -14 dBFS short-term level.
    block = 1024
    n_blocks = -(-len(twice) // block)
    padded = np.zeros((n_blocks * block, 2))
    padded[: len(twice)] = twice
    rms = np.sqrt(np.mean(padded.reshape(n_blocks, block, 2) ** 2, axis=(1, 2)))
    rms_db = 20 * np.log10(np.maximum(rms, 1e-9))
    threshold = -14.0
    reduction_db = np.where(rms_db > threshold, (rms_db - threshold) * 0.5, 0.0)
    smooth = np.empty_like(reduction_db)
    r, att, rel = 0.0, 0.5, 0.06
    for i, want in enumerate(reduction_db):
        r += (want - r) * (att if want > r else rel)
        smooth[i] = r
    gain = s.db_to_gain(-np.interp(np.arange(len(twice)), (np.arange(n_blocks) + 0.5) * block, smooth))
    twice = twice * gain[:, None]
    twice = twice * (s.db_to_gain(target_rms_db) / max(np.sqrt(np.mean(twice ** 2)), 1e-9))
    twice = s.limit(twice, ceiling_db=ceiling_db, release_s=0.15)
    return twice[len(x):]
