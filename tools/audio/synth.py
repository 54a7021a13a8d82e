"""Small deterministic synthesis kit shared by the sound-effect and music generators.

Everything works on numpy float64 arrays at RATE samples per second, mono unless a
function says stereo (shape (n, 2)). Random draws always come from a generator the
caller passes in, so every file comes out the same on every run.
"""
import functools
import wave

import numpy as np
from scipy import signal

RATE = 44100
NYQUIST = RATE / 2.0


# ----------------------------------------------------------------------------- time


def seconds(n_samples):
    """Length in seconds of n_samples."""
    return n_samples / RATE


def samples(duration_s):
    """Whole number of samples in duration_s seconds (at least 1)."""
    return max(1, int(round(duration_s * RATE)))


def midi_to_hz(note):
    """Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz); fractional notes bend."""
    return 440.0 * 2.0 ** ((np.asarray(note, dtype=float) - 69.0) / 12.0)


def db_to_gain(db):
    """Linear gain of a level in decibels."""
    return 10.0 ** (db / 20.0)


# ------------------------------------------------------------------------ envelopes


def adsr(n, attack, decay, sustain, release, hold=None):
    """Attack-decay-sustain-release envelope of n samples; times in seconds.

    The release starts at `hold` seconds (default: n minus the release time) and
    falls to 0 by the last sample, so the envelope always ends silent.
    """
    env = np.zeros(n)
    a = min(n, samples(attack)) if attack > 0 else 0
    d = samples(decay) if decay > 0 else 0
    r = samples(release) if release > 0 else 1
    hold_end = n - r if hold is None else min(n, samples(hold))
    hold_end = max(0, hold_end)
    if a:
        env[:a] = np.linspace(0.0, 1.0, a, endpoint=False)
    pos = a
    if d and pos < n:
        end = min(n, pos + d)
        env[pos:end] = 1.0 + (sustain - 1.0) * (np.arange(end - pos) / d)
        pos = end
    if pos < n:
        env[pos:] = sustain
    level = env[hold_end - 1] if hold_end > 0 else (sustain if a == 0 else 0.0)
    tail = n - hold_end
    if tail > 0:
        env[hold_end:] = level * np.linspace(1.0, 0.0, tail) ** 2
    return env


def exp_decay(n, time_constant, start=1.0):
    """start * e^(-t / time_constant) over n samples."""
    return start * np.exp(-np.arange(n) / (time_constant * RATE))


def fade_edges(x, fade_in=0.002, fade_out=0.004):
    """Short raised-cosine fades at both ends, so a sound starts and stops without a click."""
    x = x.copy()
    fi = min(len(x), samples(fade_in))
    fo = min(len(x), samples(fade_out))
    if fi > 1:
        ramp = 0.5 - 0.5 * np.cos(np.linspace(0, np.pi, fi))
        x[:fi] *= ramp[:, None] if x.ndim == 2 else ramp
    if fo > 1:
        ramp = 0.5 + 0.5 * np.cos(np.linspace(0, np.pi, fo))
        x[-fo:] *= ramp[:, None] if x.ndim == 2 else ramp
    return x


# ---------------------------------------------------------------------- oscillators


def phase_of(freq, n=None):
    """Running phase in cycles of a frequency that is a constant or a per-sample array."""
    if np.isscalar(freq):
        return freq * np.arange(n) / RATE
    return np.cumsum(freq) / RATE


def sine(freq, n=None, phase0=0.0):
    """Sine wave of n samples; freq is Hz or a per-sample array of Hz."""
    return np.sin(2 * np.pi * (phase_of(freq, n) + phase0))


@functools.lru_cache(maxsize=None)
def _table(shape, brightness, base_hz):
    """One cycle (2048 points) of a band-limited wave for notes around base_hz.

    brightness in [0, 1] sets a soft 12 dB/octave low-pass on the harmonics, its
    cut-off sweeping exponentially from 150 Hz (0) to 20 kHz (1), like a filter.
    """
    size = 2048
    k_max = max(1, int(NYQUIST * 0.9 / base_hz))
    k = np.arange(1, k_max + 1)
    if shape == "saw":
        amps = 1.0 / k
    elif shape == "square":
        amps = np.where(k % 2 == 1, 1.0 / k, 0.0)
    elif shape == "triangle":
        amps = np.where(k % 2 == 1, 1.0 / k ** 2, 0.0) * np.where((k // 2) % 2 == 0, 1.0, -1.0)
    elif shape == "pulse25":
        amps = np.abs(np.sin(np.pi * k * 0.25)) / k
    else:
        raise ValueError(shape)
    cutoff = 150.0 * (20000.0 / 150.0) ** brightness  # Hz: 0 -> 150 Hz, 0.5 -> 1.7 kHz, 1 -> 20 kHz
    amps = amps / np.sqrt(1.0 + (k * base_hz / cutoff) ** 4)
    x = np.arange(size) / size
    cycle = (amps[:, None] * np.sin(2 * np.pi * k[:, None] * x[None, :])).sum(axis=0)
    cycle /= max(1e-9, np.max(np.abs(cycle)))
    return np.append(cycle, cycle[0])


def _lookup(table, phase):
    pos = (phase % 1.0) * (len(table) - 1)
    i = pos.astype(np.int64)
    frac = pos - i
    return table[i] * (1 - frac) + table[i + 1] * frac


def osc(shape, freq, n, brightness=1.0, phase0=0.0):
    """Band-limited wave ('saw', 'square', 'triangle', 'pulse25') of n samples.

    brightness is a constant or a per-sample array in [0, 1]; an array blends the
    tables at eight brightness steps, which acts like a filter envelope.
    """
    f = np.full(n, float(freq)) if np.isscalar(freq) else np.asarray(freq, float)
    base = float(np.max(f))
    # Tables are shared by notes within a sixth of an octave (rounded up, so no
    # harmonic of the highest pitch in the note passes the Nyquist limit).
    base_key = float(2.0 ** (np.ceil(np.log2(max(base, 1.0)) * 6) / 6))
    phase = phase_of(f) + phase0
    if np.isscalar(brightness):
        return _lookup(_table(shape, round(float(brightness), 2), base_key), phase)
    steps = 8
    b = np.clip(np.asarray(brightness, float), 0.0, 1.0) * (steps - 1)
    lo = np.floor(b).astype(int)
    out = np.zeros(n)
    for s in range(steps):
        weight = np.where(lo == s, 1 - (b - lo), 0.0) + np.where(lo + 1 == s, b - lo, 0.0)
        if np.any(weight > 0):
            out += weight * _lookup(_table(shape, round(s / (steps - 1), 2), base_key), phase)
    return out


def noise(n, rng):
    """White noise in [-1, 1]."""
    return rng.uniform(-1.0, 1.0, n)


def fm(carrier_hz, ratio, index, n, phase0=0.0):
    """Two-operator FM: a sine at carrier_hz whose phase a sine at ratio x carrier_hz
    modulates; index is a constant or a per-sample array (the modulation depth)."""
    mod = np.sin(2 * np.pi * phase_of(carrier_hz * ratio, n))
    return np.sin(2 * np.pi * (phase_of(carrier_hz, n) + phase0) + index * mod)


# -------------------------------------------------------------------------- filters


def _sos(kind, freq, order=2):
    if kind == "bandpass":
        lo, hi = freq
        return signal.butter(order, [max(lo, 10.0), min(hi, NYQUIST * 0.98)], "bandpass",
                             fs=RATE, output="sos")
    return signal.butter(order, min(freq, NYQUIST * 0.98), kind, fs=RATE, output="sos")


def lowpass(x, freq, order=2):
    """Butterworth low-pass at freq Hz (works on mono or stereo)."""
    return signal.sosfilt(_sos("lowpass", freq, order), x, axis=0)


def highpass(x, freq, order=2):
    """Butterworth high-pass at freq Hz."""
    return signal.sosfilt(_sos("highpass", freq, order), x, axis=0)


def bandpass(x, lo, hi, order=2):
    """Butterworth band-pass from lo to hi Hz."""
    return signal.sosfilt(_sos("bandpass", (lo, hi), order), x, axis=0)


def peak_eq(x, freq, gain_db, q=1.0):
    """Peaking equaliser: boost or cut of gain_db around freq Hz (RBJ biquad)."""
    a = 10 ** (gain_db / 40.0)
    w0 = 2 * np.pi * freq / RATE
    alpha = np.sin(w0) / (2 * q)
    b = [1 + alpha * a, -2 * np.cos(w0), 1 - alpha * a]
    den = [1 + alpha / a, -2 * np.cos(w0), 1 - alpha / a]
    return signal.lfilter(np.array(b) / den[0], np.array(den) / den[0], x, axis=0)


def sweep_lowpass(x, start_hz, end_hz, blocks=64):
    """Low-pass whose cut-off glides exponentially from start_hz to end_hz over x,
    applied block by block with the filter state carried across blocks."""
    out = np.zeros_like(x)
    edges = np.linspace(0, len(x), blocks + 1).astype(int)
    zi = None
    for i in range(blocks):
        f = start_hz * (end_hz / start_hz) ** (i / max(1, blocks - 1))
        sos = _sos("lowpass", f)
        if zi is None:
            zi = np.zeros((sos.shape[0], 2) + x.shape[1:])
        out[edges[i]:edges[i + 1]], zi = signal.sosfilt(sos, x[edges[i]:edges[i + 1]], axis=0, zi=zi)
    return out


# -------------------------------------------------------------------------- effects


def saturate(x, drive=1.0):
    """Soft clipping: tanh(drive * x) scaled back so small signals keep their level."""
    return np.tanh(drive * x) / np.tanh(drive) if drive > 0 else x


def reverb_ir(duration_s, rng, decay_s=None, damping_hz=6000.0, predelay_s=0.012, stereo=True):
    """Impulse response of a hall: decaying noise, darker as it fades, with a few
    early reflections; stereo channels decorrelated. Normalised to unit energy."""
    n = samples(duration_s)
    decay_s = decay_s or duration_s / 3.0
    channels = []
    for _ in range(2 if stereo else 1):
        tail = noise(n, rng) * np.exp(-np.arange(n) / (decay_s * RATE / 6.9))
        # Darken the later part: blend a low-passed copy in as the tail ages.
        dark = lowpass(tail, damping_hz * 0.35)
        age = np.linspace(0.0, 1.0, n) ** 0.7
        tail = lowpass(tail * (1 - age) + dark * age, damping_hz)
        early = np.zeros(n)
        for _ in range(8):
            at = samples(rng.uniform(0.005, 0.06))
            if at < n:
                early[at] += rng.uniform(-0.6, 0.6)
        ir = np.concatenate([np.zeros(samples(predelay_s)), tail + early])[:n]
        channels.append(ir / np.sqrt(np.sum(ir ** 2)))
    return np.stack(channels, axis=1) if stereo else channels[0]


def convolve(x, ir):
    """Convolution of a mono or stereo signal with a mono or stereo impulse response;
    the result is as long as x plus the response."""
    if x.ndim == 1 and ir.ndim == 1:
        return signal.fftconvolve(x, ir)
    if x.ndim == 1:
        x = np.stack([x, x], axis=1)
    if ir.ndim == 1:
        ir = np.stack([ir, ir], axis=1)
    return np.stack([signal.fftconvolve(x[:, c], ir[:, c]) for c in range(2)], axis=1)


def feedback_delay(x, delay_s, feedback, repeats=8, ping_pong=False, tone_hz=5000.0):
    """Echoes of x every delay_s seconds, each `feedback` times the last and a little
    darker; ping_pong alternates them between the channels of a stereo signal.
    The result is longer than x by the repeats."""
    d = samples(delay_s)
    out = np.zeros((len(x) + d * repeats,) + x.shape[1:])
    echo = x.copy()
    for r in range(1, repeats + 1):
        echo = lowpass(echo, tone_hz, order=1) * feedback
        if ping_pong and echo.ndim == 2:
            echo = echo[:, ::-1]
        out[r * d:r * d + len(x)] += echo
    return out


def pan_gains(pan):
    """Equal-power left and right gains for pan in [-1, 1]."""
    p = np.clip(pan, -1.0, 1.0)
    return np.sqrt(0.5 * (1 - p)), np.sqrt(0.5 * (1 + p))


def to_stereo(x, pan=0.0):
    """Mono signal placed at pan (equal power)."""
    left, right = pan_gains(pan)
    return np.stack([x * left, x * right], axis=1)


def limit(x, ceiling_db=-1.0, release_s=0.12, block=64):
    """Peak limiter: the gain falls ahead of each peak so no sample exceeds ceiling_db,
    then recovers over release_s. Gain is worked out per block of samples and
    interpolated, so it moves smoothly. Mono or stereo; returns the same shape."""
    ceiling = db_to_gain(ceiling_db)
    level = np.abs(x) if x.ndim == 1 else np.max(np.abs(x), axis=1)
    n_blocks = -(-len(level) // block)
    padded = np.zeros(n_blocks * block)
    padded[:len(level)] = level
    want = np.minimum(1.0, ceiling / np.maximum(padded.reshape(n_blocks, block).max(axis=1), 1e-9))
    # Look one block either way, so the gain is already down when the peak arrives.
    want = np.minimum(want, np.minimum(np.roll(want, 1), np.roll(want, -1)))
    rise = 1.0 - np.exp(-block / (release_s * RATE))
    gain = np.empty(n_blocks)
    g = 1.0
    for i, w in enumerate(want):
        g = w if w < g else g + (w - g) * rise
        gain[i] = g
    centres = (np.arange(n_blocks) + 0.5) * block
    per_sample = np.interp(np.arange(len(level)), centres, gain)
    y = x * (per_sample if x.ndim == 1 else per_sample[:, None])
    return np.clip(y, -ceiling, ceiling)


def normalize_peak(x, peak_db=-1.0):
    """Scaled so the largest sample sits at peak_db dBFS."""
    peak = np.max(np.abs(x))
    return x if peak <= 0 else x * (db_to_gain(peak_db) / peak)


# ------------------------------------------------------------------------------ files


def write_wav(path, x, peak_db=None):
    """Writes x (mono, or stereo shape (n, 2)) as 16-bit PCM WAV at RATE.

    With peak_db the sound is first normalised to that peak. Samples are clipped
    to the 16-bit range, never wrapped.
    """
    if peak_db is not None:
        x = normalize_peak(x, peak_db)
    pcm = np.clip(np.round(x * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(str(path), "wb") as f:
        f.setnchannels(1 if x.ndim == 1 else 2)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(pcm.tobytes())
