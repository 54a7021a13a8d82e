"""The music's instruments: each voice turns one note (or one drum hit) into a mono
buffer. Voices take the frequency in Hz, the held length in seconds, a velocity in
(0, 1] and a random generator; a note rings on past its held length by its release.
"""
import numpy as np

import synth as s


def _vibrato(n, rate_hz=5.2, depth_semitones=0.12, delay_s=0.25, rng=None):
    """Pitch factor per sample: a vibrato that fades in after delay_s."""
    t = np.arange(n) / s.RATE
    fade = np.clip((t - delay_s) / 0.3, 0.0, 1.0)
    phase = rng.uniform(0, 2 * np.pi) if rng is not None else 0.0
    return 2.0 ** (depth_semitones * fade * np.sin(2 * np.pi * rate_hz * t + phase) / 12.0)


def _release_length(dur, release):
    return s.samples(dur + release)


# ------------------------------------------------------------------------ melodic


def brass(freq, dur, vel, rng, voices=3, brightness=0.68):
    """Horn section: detuned saws that scoop up into the note and open with the breath."""
    release = 0.22
    n = _release_length(dur, release)
    t = np.arange(n) / s.RATE
    scoop = 2.0 ** (-0.35 * np.exp(-t / 0.03) / 12.0)
    vib = _vibrato(n, 5.0, 0.1, 0.3, rng)
    open_to = brightness * (0.8 + 0.2 * vel)
    swell = 0.35 + (open_to - 0.35) * (1 - np.exp(-t / 0.08))
    out = np.zeros(n)
    for v in range(voices):
        detune = 2.0 ** ((v - (voices - 1) / 2) * 0.07 / 12.0)
        out += s.osc("saw", freq * detune * scoop * vib, n, brightness=swell, phase0=rng.uniform())
    env = s.adsr(n, 0.035, 0.15, 0.8, release, hold=dur)
    return out / voices * env * vel


def strings(freq, dur, vel, rng, voices=4, attack=0.18, brightness=0.62):
    """String section: a chorus of detuned saws with a slow bow attack and vibrato."""
    release = 0.45
    n = _release_length(dur, release)
    out = np.zeros(n)
    for v in range(voices):
        detune = 2.0 ** ((v - (voices - 1) / 2) * 0.09 / 12.0)
        vib = _vibrato(n, 5.4 + 0.3 * v, 0.09, 0.15, rng)
        out += s.osc("saw", freq * detune * vib, n, brightness=brightness, phase0=rng.uniform())
    env = s.adsr(n, attack, 0.3, 0.85, release, hold=dur)
    return out / voices * env * vel


def staccato_strings(freq, dur, vel, rng):
    """Short bowed strokes for driving ostinatos."""
    return strings(freq, min(dur, 0.12), vel, rng, voices=3, attack=0.008, brightness=0.68)


def choir(freq, dur, vel, rng):
    """Wordless 'ah' choir: soft detuned pulses; the choir's bus adds the vowel."""
    release = 0.6
    n = _release_length(dur, release)
    out = np.zeros(n)
    for v in range(4):
        detune = 2.0 ** ((v - 1.5) * 0.12 / 12.0)
        vib = _vibrato(n, 4.6 + 0.4 * v, 0.14, 0.1, rng)
        out += s.osc("pulse25", freq * detune * vib, n, brightness=0.5, phase0=rng.uniform())
        out += 0.6 * s.osc("triangle", freq * detune * vib, n, phase0=rng.uniform())
    env = s.adsr(n, 0.35, 0.4, 0.9, release, hold=dur)
    return out / 4 * env * vel


def lead(freq, dur, vel, rng):
    """Synth lead: two detuned saws and a square an octave down, with a bright bite
    that settles, and vibrato on held notes."""
    release = 0.12
    n = _release_length(dur, release)
    t = np.arange(n) / s.RATE
    vib = _vibrato(n, 5.8, 0.16, 0.22, rng)
    bright = 0.62 + 0.2 * np.exp(-t / 0.09)
    out = s.osc("saw", freq * vib * 2.0 ** (0.08 / 12), n, brightness=bright, phase0=rng.uniform())
    out += s.osc("saw", freq * vib * 2.0 ** (-0.08 / 12), n, brightness=bright, phase0=rng.uniform())
    out += 0.5 * s.osc("square", freq * 0.5 * vib, n, brightness=0.5)
    env = s.adsr(n, 0.006, 0.12, 0.75, release, hold=dur)
    return out / 2.5 * env * vel


def flute(freq, dur, vel, rng):
    """Flute: a near-sine tone with a breathy onset and gentle vibrato."""
    release = 0.15
    n = _release_length(dur, release)
    t = np.arange(n) / s.RATE
    vib = _vibrato(n, 4.8, 0.14, 0.2, rng)
    tone = s.sine(freq * vib, n) + 0.18 * s.sine(2 * freq * vib, n) + 0.05 * s.sine(3 * freq * vib, n)
    breath = s.bandpass(s.noise(n, rng), freq * 0.9, min(freq * 4.0, 15000.0)) \
        * (0.12 + 0.5 * np.exp(-t / 0.05))
    env = s.adsr(n, 0.05, 0.1, 0.85, release, hold=dur)
    return (tone + breath) * env * vel * 0.8


def epiano(freq, dur, vel, rng):
    """Electric piano: FM bell-and-tine attack that mellows into a round tone."""
    release = 0.35
    n = _release_length(dur + 0.6, release)
    t = np.arange(n) / s.RATE
    index = (0.6 + 1.6 * vel) * np.exp(-t / 0.35) + 0.15
    body = s.fm(freq, 1.0, index, n, phase0=rng.uniform())
    tine = s.fm(freq, 14.0, 0.7 * np.exp(-t / 0.02), n) * np.exp(-t / 0.05) * 0.25
    decay = np.exp(-t / (1.2 + 200.0 / freq))
    env = s.adsr(n, 0.002, 0.0, 1.0, release, hold=dur + 0.6) * decay
    return (body + tine) * env * vel * 0.8


def bell(freq, dur, vel, rng):
    """Glockenspiel-like bell: inharmonic FM with a long ring."""
    n = s.samples(max(dur, 1.6) + 0.2)
    t = np.arange(n) / s.RATE
    out = s.fm(freq, 3.5, 2.2 * np.exp(-t / 0.25), n) * np.exp(-t / 0.9)
    out += 0.3 * s.sine(freq * 2.0, n) * np.exp(-t / 0.3)
    return s.fade_edges(out * vel * 0.6, 0.001, 0.2)


def pluck(freq, dur, vel, rng):
    """Plucked synth for arpeggios: a square whose brightness snaps shut."""
    release = 0.1
    n = _release_length(max(dur, 0.18), release)
    t = np.arange(n) / s.RATE
    bright = 0.3 + 0.5 * np.exp(-t / 0.06)
    out = s.osc("square", freq, n, brightness=bright) * 0.6 + s.osc("saw", freq * 1.003, n, brightness=bright) * 0.5
    env = np.exp(-t / 0.32) * s.adsr(n, 0.002, 0.0, 1.0, release, hold=max(dur, 0.18))
    return out * env * vel


def arp_synth(freq, dur, vel, rng, brightness=0.75):
    """Tight sixteenth-note synth for driving arpeggios."""
    n = _release_length(min(dur, 0.2), 0.04)
    t = np.arange(n) / s.RATE
    bright = brightness * (0.55 + 0.45 * np.exp(-t / 0.05))
    out = s.osc("saw", freq, n, brightness=bright) + 0.7 * s.osc("pulse25", freq * 1.004, n, brightness=bright)
    env = s.adsr(n, 0.002, 0.06, 0.5, 0.04, hold=min(dur, 0.2))
    return out * env * vel * 0.6


def bass(freq, dur, vel, rng):
    """Synth bass: saw and square with a plucky filter and a clean sub sine."""
    release = 0.05
    n = _release_length(dur, release)
    t = np.arange(n) / s.RATE
    bright = 0.28 + 0.3 * vel * np.exp(-t / 0.07)
    out = 0.7 * s.osc("saw", freq, n, brightness=bright) + 0.5 * s.osc("square", freq, n, brightness=bright * 0.9)
    out += 0.8 * s.sine(freq, n)
    env = s.adsr(n, 0.004, 0.12, 0.7, release, hold=dur)
    return s.saturate(out * env * vel, 1.3) * 0.8


def round_bass(freq, dur, vel, rng):
    """Warm, round bass for the menus: triangle and sine, soft attack."""
    release = 0.2
    n = _release_length(dur, release)
    out = s.osc("triangle", freq, n) * 0.6 + s.sine(freq, n) + 0.15 * s.osc("saw", freq, n, brightness=0.25)
    env = s.adsr(n, 0.02, 0.3, 0.8, release, hold=dur)
    return out * env * vel * 0.8


def guitar(freqs, dur, vel, rng, muted=True):
    """Overdriven power chord (several frequencies at once), palm-muted or open."""
    release = 0.05 if muted else 0.3
    length = min(dur, 0.16) if muted else dur
    n = _release_length(length, release)
    t = np.arange(n) / s.RATE
    out = np.zeros(n)
    for f in freqs:
        for d in (-0.06, 0.06):
            out += s.osc("saw", f * 2.0 ** (d / 12), n, brightness=0.55, phase0=rng.uniform())
    out = s.saturate(out * 3.0, 2.5)
    out = s.lowpass(s.highpass(out, 90.0), 3400.0 if muted else 4800.0, order=4)
    out = s.peak_eq(out, 800.0, -4.0, 0.8)
    env = s.adsr(n, 0.002, 0.08 if muted else 0.4, 0.55 if muted else 0.7, release, hold=length)
    if muted:
        env *= np.exp(-t / 0.09)
    return out * env * vel * 0.5


# -------------------------------------------------------------------------- drums


def kick(vel, rng, punch=1.0):
    """Kick drum: a sine falling from a click to a deep thump."""
    n = s.samples(0.45)
    t = np.arange(n) / s.RATE
    f = 44.0 + 110.0 * punch * np.exp(-t / 0.028)
    body = s.sine(f) * np.exp(-t / 0.2)
    click = s.highpass(s.noise(n, rng), 2500.0) * np.exp(-t / 0.003) * 0.5
    return s.fade_edges(s.saturate((body * 1.1 + click) * vel, 1.6), 0.0003, 0.02)


def snare(vel, rng, tone_hz=185.0):
    """Snare drum: a short tuned body and a wide burst of wire rattle."""
    n = s.samples(0.35)
    t = np.arange(n) / s.RATE
    body = (s.sine(tone_hz * (1 + 0.3 * np.exp(-t / 0.01))) + 0.5 * s.sine(tone_hz * 1.7, n)) * np.exp(-t / 0.05)
    wires = s.bandpass(s.noise(n, rng), 1200.0, 9000.0) * np.exp(-t / 0.11)
    return s.fade_edges((0.8 * body + 1.0 * wires) * vel, 0.0003, 0.03)


def clap(vel, rng):
    """Hand clap: three quick bursts and a short tail."""
    n = s.samples(0.3)
    t = np.arange(n) / s.RATE
    env = np.exp(-t / 0.09)
    for at in (0.0, 0.011, 0.022):
        env += np.where(t >= at, np.exp(-(t - at) / 0.006), 0.0) * (t >= at)
    return s.fade_edges(s.bandpass(s.noise(n, rng), 900.0, 6000.0) * env * vel * 0.6, 0.0003, 0.03)


_METAL = [205.3, 304.4, 369.6, 522.7, 540.0, 800.0]


def _metal(n, scale=1.0):
    t = np.arange(n) / s.RATE
    return sum(np.sign(np.sin(2 * np.pi * f * scale * t)) for f in _METAL) / len(_METAL)


def hat(vel, rng, open_=False):
    """Hi-hat: metallic square cluster and noise, high-passed; closed or open."""
    n = s.samples(0.5 if open_ else 0.08)
    t = np.arange(n) / s.RATE
    raw = 0.6 * _metal(n, 1.0 + rng.uniform(-0.01, 0.01)) + 0.6 * s.noise(n, rng)
    out = s.highpass(raw, 7000.0, order=4) * np.exp(-t / (0.16 if open_ else 0.018))
    return s.fade_edges(out * vel * 0.7, 0.0002, 0.01)


def shaker(vel, rng):
    """Shaker: a soft swish of high noise."""
    n = s.samples(0.09)
    t = np.arange(n) / s.RATE
    env = (1 - np.exp(-t / 0.01)) * np.exp(-t / 0.025)
    return s.fade_edges(s.bandpass(s.noise(n, rng), 5000.0, 12000.0) * env * vel * 0.8, 0.0005, 0.01)


def crash(vel, rng):
    """Crash cymbal: bright metal and noise, long wash."""
    n = s.samples(2.4)
    t = np.arange(n) / s.RATE
    raw = 0.5 * _metal(n, 1.37) + s.noise(n, rng)
    out = s.highpass(raw, 3500.0, order=2) * (0.3 * np.exp(-t / 0.08) + 0.7 * np.exp(-t / 0.8))
    return s.fade_edges(out * vel * 0.5, 0.0005, 0.3)


def ride(vel, rng):
    """Ride cymbal ping."""
    n = s.samples(0.9)
    t = np.arange(n) / s.RATE
    raw = 0.7 * _metal(n, 2.1) + 0.4 * s.noise(n, rng)
    out = s.bandpass(raw, 3000.0, 12000.0) * (0.5 * np.exp(-t / 0.02) + 0.5 * np.exp(-t / 0.35))
    return s.fade_edges(out * vel * 0.35, 0.0003, 0.1)


def tom(vel, rng, freq=110.0):
    """Tom: a tuned drum head dropping a little in pitch."""
    n = s.samples(0.6)
    t = np.arange(n) / s.RATE
    body = s.sine(freq * (1 + 0.5 * np.exp(-t / 0.02))) * np.exp(-t / 0.22)
    skin = s.bandpass(s.noise(n, rng), 300.0, 3000.0) * np.exp(-t / 0.02) * 0.3
    return s.fade_edges((body + skin) * vel, 0.0003, 0.05)


def taiko(vel, rng):
    """Taiko: a huge low drum with a hard stick attack."""
    n = s.samples(1.1)
    t = np.arange(n) / s.RATE
    body = s.sine(62.0 + 45.0 * np.exp(-t / 0.04)) * np.exp(-t / 0.35)
    over = s.sine(140.0 * (1 + 0.2 * np.exp(-t / 0.02))) * np.exp(-t / 0.12) * 0.4
    stick = s.bandpass(s.noise(n, rng), 400.0, 4000.0) * np.exp(-t / 0.012) * 0.5
    return s.fade_edges(s.saturate((body + over + stick) * vel, 1.4), 0.0003, 0.1)


def timpani(vel, rng, freq=73.4):
    """Timpani: a tuned kettle drum with a long, warm ring."""
    n = s.samples(1.8)
    t = np.arange(n) / s.RATE
    body = (s.sine(freq, n) + 0.5 * s.sine(freq * 1.5, n) + 0.25 * s.sine(freq * 1.99, n)) * np.exp(-t / 0.55)
    hit = s.lowpass(s.noise(n, rng), 900.0) * np.exp(-t / 0.03) * 0.6
    return s.fade_edges((body + hit) * vel * 0.7, 0.0005, 0.2)


def riser(length_s, rng):
    """Rising noise sweep that builds into a downbeat."""
    n = s.samples(length_s)
    t = np.linspace(0.0, 1.0, n)
    raw = s.noise(n, rng)
    out = s.sweep_lowpass(s.highpass(raw, 300.0), 400.0, 12000.0)
    return s.fade_edges(out * t ** 2 * 0.5, 0.01, 0.01)

