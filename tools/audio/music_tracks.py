"""The game's five pieces of music, written out bar by bar.

Two menu themes (heroic and wistful) and three battle tracks (tense and driving).
Each function returns a finished Song ready to mix; make_music.py renders them.
"""
import instruments as ins
import synth
from music_engine import Song, bass_note, voicing

# ----------------------------------------------------------------------- helpers


def pads(song, bus, voice, chords, start_bar, centre=60, vel=0.5, spread=0.6, bars_per_chord=1):
    """Holds each chord of the list for bars_per_chord bars from start_bar."""
    bar_beats = song.beats_per_bar
    for i, chord in enumerate(chords):
        beat = (start_bar + i * bars_per_chord) * bar_beats
        song.chord(bus, voice, chord, beat, bar_beats * bars_per_chord * 0.98, centre, vel, spread)


def arpeggio(song, bus, voice, chords, start_bar, order, step_beats=0.5, centre=64, vel=0.5,
             pan_swing=0.35):
    """Runs through each bar's chord tones in the given order (indices into the voiced
    chord; 10 + i is tone i an octave up) once per bar."""
    bar_beats = song.beats_per_bar
    steps = int(bar_beats / step_beats)
    for b, chord in enumerate(chords):
        notes = voicing(chord, centre)
        for k in range(steps):
            idx = order[k % len(order)]
            n = notes[idx % 10 % len(notes)] + 12 * (idx // 10)
            pan = pan_swing * (1 if k % 2 else -1)
            song.note(bus, voice, n, (start_bar + b) * bar_beats + k * step_beats, step_beats * 0.95,
                      vel * (1.0 if k % 4 == 0 else 0.82), pan)


def bassline(song, bus, voice, chords, start_bar, rhythm, low=33, vel=0.85):
    """Plays each bar's bass note to a rhythm of (beat, length, semitone offset)."""
    bar_beats = song.beats_per_bar
    for b, chord in enumerate(chords):
        root = bass_note(chord, low)
        for beat, length, offset in rhythm:
            song.note(bus, voice, root + offset, (start_bar + b) * bar_beats + beat, length,
                      vel * (1.0 if beat == 0 else 0.85))


def power_chords(song, bus, chords, start_bar, pattern, low=40):
    """Guitar power chords (root and fifth) on a sixteenth pattern for each bar:
    'X' accented and 'x' normal palm-muted strokes, 'O' an open ringing chord."""
    for b, chord in enumerate(chords):
        root = bass_note(chord, low)
        freqs = (float(synth.midi_to_hz(root)), float(synth.midi_to_hz(root + 7)))
        for i, v in enumerate(pattern):
            if v == ".":
                continue
            vel = 0.8 if v in "XO" else 0.6
            length = 1.5 * song.beat_s if v == "O" else 0.2
            sound = song.cached(("guitar", root, v), lambda: ins.guitar(freqs, length, vel, song.rng, muted=v != "O"))
            song.place(bus, sound, (start_bar + b) * song.beats_per_bar + i * 0.25)


def arp_with_brightness(brightness):
    """The arpeggio synth at a fixed brightness, as a voice of its own."""
    def voice(freq, dur, vel, rng):
        return ins.arp_synth(freq, dur, vel, rng, brightness=brightness)
    voice.__name__ = f"arp_synth_{brightness:.2f}"
    return voice


def drums(song, bar, bars, parts):
    """Repeats one-bar step patterns for a run of bars: parts is a list of
    (bus, drum, pattern, velocity, keyword arguments)."""
    for b in range(bar, bar + bars):
        for bus, drum, pattern, vel, kwargs in parts:
            song.steps(bus, drum, pattern, b, vel=vel, **kwargs)


# ------------------------------------------------------------- menu: "Homeland"


def menu_homeland():
    """Main menu theme in D minor, 76 BPM: a horn melody over strings that rises to a
    full heroic statement, then falls back to a wistful piano reprise. 32 bars."""
    song = Song(bpm=76, bars=32, seed=11)
    song.fader((0, -3.0), (4, -1.5), (12, -1.0), (13, 0.0), (20, 0.0), (21, -3.0), (32, -3.0))
    song.bus("strings", level_db=-24, reverb=0.55, width=0.5, lowpass=7000)
    song.bus("horn", level_db=-21, reverb=0.5, eq=((900, 2.0, 0.8),), lowpass=6000)
    song.bus("piano", level_db=-26, reverb=0.45, delay=0.18)
    song.bus("choir", level_db=-27, reverb=0.7, eq=((750, 5.0, 1.5), (1200, 3.0, 2.0), (3000, -6.0, 0.7)),
             lowpass=4500)
    song.bus("bass", level_db=-24, reverb=0.1, lowpass=1800)
    song.bus("drums", level_db=-27, reverb=0.35)
    song.bus("bells", level_db=-29, reverb=0.6, delay=0.25)

    intro = ["Dm", "Bb", "F", "C"]
    verse = ["Dm", "Bb", "F", "C", "Dm", "Bb", "Gm", "A"]
    chorus = ["Bb", "F", "C", "Dm", "Bb", "F", "Gm", "A"]
    coda = ["Bb", "Gm", "Asus4", "A"]

    # Bars 0-3: intro, strings and a soft piano arpeggio.
    pads(song, "strings", ins.strings, intro, 0, centre=57, vel=0.45)
    arpeggio(song, "piano", ins.epiano, intro, 0, [0, 1, 2, 11, 2, 1, 10, 1], 0.5, centre=62, vel=0.4)
    bassline(song, "bass", ins.round_bass, intro, 0, [(0, 3.9, 0)], low=38, vel=0.6)
    for b in range(3, 4):
        for k in range(8):
            song.hit("drums", ins.timpani, b * 4 + 2 + k * 0.25, 0.15 + 0.06 * k, freq=110.0)

    # Bars 4-11: the horn's theme.
    pads(song, "strings", ins.strings, verse, 4, centre=57, vel=0.5)
    arpeggio(song, "piano", ins.epiano, verse, 4, [0, 1, 2, 11, 2, 1, 10, 1], 0.5, centre=62, vel=0.3)
    bassline(song, "bass", ins.round_bass, verse, 4, [(0, 2.9, 0), (3, 0.9, 7)], low=38, vel=0.7)
    theme = ("D4:1 A4:2 G4:.5 F4:.5  F4:1 D5:2 C5:.5 Bb4:.5  A4:1.5 G4:.5 F4:1 C4:1  E4:3 r:1 "
             "D4:1 A4:2 G4:.5 F4:.5  F4:1 D5:1.5 E5:.5 F5:1  D5:1.5 C5:.5 Bb4:1 G4:1  A4:3 r:1")
    song.line("horn", ins.brass, theme, 4 * 4, vel=0.7)
    for b in range(4, 12):
        song.hit("drums", ins.timpani, b * 4, 0.35, freq=73.4 if b % 2 == 0 else 110.0)

    # Bars 12-19: the heroic chorus, everything in.
    pads(song, "strings", ins.strings, chorus, 12, centre=62, vel=0.6)
    pads(song, "choir", ins.choir, chorus, 12, centre=57, vel=0.55)
    bassline(song, "bass", ins.round_bass, chorus, 12, [(0, 1.4, 0), (1.5, 0.5, 0), (2, 1.4, 7), (3.5, 0.5, 12)],
             low=38, vel=0.8)
    hook = ("F5:2 D5:1 Bb4:1  C5:1.5 D5:.5 C5:1 A4:1  G4:1 C5:1 E5:1.5 D5:.5  D5:3 r:1 "
            "F5:2 G5:1 F5:1  E5:.5 F5:.5 E5:.5 D5:.5 C5:2  Bb4:1 D5:1 G5:1.5 F5:.5  E5:2 C#5:2")
    song.line("horn", ins.brass, hook, 12 * 4, vel=0.85)
    song.line("strings", ins.strings, hook, 12 * 4, vel=0.35, transpose=-12)
    march = [("drums", ins.tom, "X..x..x.x..x..x.", 0.55, {"freq": 98.0}),
             ("drums", ins.timpani, "X.......x.......", 0.6, {"freq": 73.4}),
             ("drums", ins.snare, "....o.......o.oo", 0.35, {})]
    drums(song, 12, 7, march)
    song.hit("drums", ins.crash, 12 * 4, 0.6)
    song.hit("drums", ins.crash, 16 * 4, 0.45)
    for k in range(16):  # a snare roll swelling into the reprise
        song.hit("drums", ins.snare, 19 * 4 + k * 0.25, 0.2 + 0.04 * k)
    for b, chord in enumerate(chorus):
        song.note("bells", ins.bell, voicing(chord, 79)[-1], (12 + b) * 4, 1.0, 0.5)

    # Bars 20-27: the reprise, quieter; the theme on piano and bells, strings answer.
    pads(song, "strings", ins.strings, verse, 20, centre=55, vel=0.42)
    bassline(song, "bass", ins.round_bass, verse, 20, [(0, 3.9, 0)], low=38, vel=0.6)
    song.line("piano", ins.epiano, theme, 20 * 4, vel=0.55, transpose=12)
    song.line("bells", ins.bell, theme, 20 * 4, vel=0.3, transpose=12)
    answer = "r:2 A4:2  r:2 F4:2  r:2 C5:2  r:2 G4:2  r:2 A4:2  r:2 Bb4:2  r:2 D5:2  r:2 C#5:2"
    song.line("horn", ins.brass, answer, 20 * 4, vel=0.45, transpose=-12)
    song.hit("drums", ins.crash, 20 * 4, 0.35)
    for b in range(20, 28):
        song.hit("drums", ins.timpani, b * 4, 0.25, freq=73.4)

    # Bars 28-31: coda, settling onto the dominant that leads back to the intro.
    pads(song, "strings", ins.strings, coda, 28, centre=57, vel=0.45)
    pads(song, "choir", ins.choir, coda, 28, centre=57, vel=0.35)
    bassline(song, "bass", ins.round_bass, coda, 28, [(0, 3.9, 0)], low=38, vel=0.6)
    song.line("horn", ins.brass, "D5:2 Bb4:2  Bb4:2 G4:2  A4:3 G4:1  E4:2 C#4:2", 28 * 4, vel=0.55)
    arpeggio(song, "piano", ins.epiano, coda, 28, [0, 1, 2, 11, 2, 1, 10, 1], 0.5, centre=62, vel=0.25)
    song.hit("drums", ins.timpani, 30 * 4, 0.4, freq=110.0)
    return song


# --------------------------------------------------------------- menu: "Embers"


def menu_embers():
    """Second menu theme in A minor, 92 BPM: a plucked ostinato and a flute tune that
    passes to strings, lifts to C major in the bridge and turns home. 36 bars."""
    song = Song(bpm=92, bars=36, seed=23)
    song.fader((0, -3.0), (4, -2.0), (12, -1.0), (20, 0.0), (28, 0.0), (30, -2.0), (36, -3.0))
    song.bus("pluck", level_db=-26, reverb=0.35, delay=0.3, width=0.4, highpass=150)
    song.bus("pad", level_db=-28, reverb=0.6, lowpass=3500, width=0.6)
    song.bus("flute", level_db=-21, reverb=0.45, delay=0.2)
    song.bus("strings", level_db=-23, reverb=0.55, width=0.5, lowpass=7000)
    song.bus("bells", level_db=-29, reverb=0.6, delay=0.3)
    song.bus("bass", level_db=-24, reverb=0.05, lowpass=1500)
    song.bus("drums", level_db=-26, reverb=0.25)

    intro = ["Am", "F", "C", "G"]
    verse = ["Am", "F", "C", "G", "Am", "F", "G", "Em"]
    rise = ["F", "G", "Em", "Am", "Dm", "Em", "F", "G"]
    bridge = ["C", "G", "Am", "F", "C", "G", "F", "E"]
    home = ["Am", "F", "C", "G", "F", "G", "Esus4", "E"]
    ostinato = [0, 1, 2, 11, 12, 11, 2, 1]

    groove = [("drums", ins.kick, "X.......x.......", 0.7, {}),
              ("drums", ins.snare, "........o.......", 0.5, {"tone_hz": 240.0}),
              ("drums", ins.shaker, "x.o.x.o.x.o.x.oo", 0.5, {})]
    full = [("drums", ins.kick, "X.....x.x.......", 0.8, {}),
            ("drums", ins.snare, "....x.......x...", 0.55, {"tone_hz": 220.0}),
            ("drums", ins.hat, "x.o.x.o.x.o.x.o.", 0.4, {}),
            ("drums", ins.shaker, "..o...o...o...o.", 0.4, {})]

    # Bars 0-3: the ostinato alone over a pad.
    arpeggio(song, "pluck", ins.pluck, intro, 0, ostinato, 0.5, centre=62, vel=0.5)
    pads(song, "pad", ins.strings, intro, 0, centre=55, vel=0.35)
    song.hit("drums", ins.crash, 0, 0.25)

    # Bars 4-11: the flute's tune.
    arpeggio(song, "pluck", ins.pluck, verse, 4, ostinato, 0.5, centre=62, vel=0.45)
    pads(song, "pad", ins.strings, verse, 4, centre=55, vel=0.4)
    bassline(song, "bass", ins.round_bass, verse, 4, [(0, 1.9, 0), (2.5, 1.4, 0)], low=33, vel=0.7)
    tune = ("E5:1.5 D5:.5 C5:1 B4:1  A4:2 C5:1 F5:1  E5:1.5 D5:.5 C5:1 G4:1  B4:3 r:1 "
            "E5:1.5 D5:.5 C5:1 E5:1  A5:2 G5:1 F5:1  D5:1.5 E5:.5 D5:1 B4:1  E5:3 r:1")
    song.line("flute", ins.flute, tune, 4 * 4, vel=0.75)
    drums(song, 4, 8, groove)

    # Bars 12-19: strings take the tune up; fuller groove.
    arpeggio(song, "pluck", ins.pluck, rise, 12, ostinato, 0.5, centre=64, vel=0.42)
    pads(song, "pad", ins.choir, rise, 12, centre=57, vel=0.45)
    bassline(song, "bass", ins.round_bass, rise, 12, [(0, 1.4, 0), (1.5, 0.9, 7), (2.5, 1.4, 12)],
             low=33, vel=0.75)
    climb = ("C5:2 A4:1 C5:1  D5:2 B4:1 D5:1  E5:1.5 G5:.5 E5:1 B4:1  C5:3 r:1 "
             "F5:2 E5:1 D5:1  G5:2 E5:1 B4:1  A5:1.5 G5:.5 F5:1 E5:1  D5:2 B4:2")
    song.line("strings", ins.strings, climb, 12 * 4, vel=0.7)
    song.line("flute", ins.flute, climb, 12 * 4, vel=0.45, transpose=12)
    drums(song, 12, 8, full)
    song.hit("drums", ins.crash, 12 * 4, 0.45)
    for k in range(8):
        song.hit("drums", ins.tom, 19 * 4 + 2 + k * 0.25, 0.35 + 0.05 * k, freq=150.0 - 8 * k)

    # Bars 20-27: the bridge in C major, bells over the flute.
    arpeggio(song, "pluck", ins.pluck, bridge, 20, ostinato, 0.5, centre=64, vel=0.4)
    pads(song, "pad", ins.strings, bridge, 20, centre=60, vel=0.5)
    pads(song, "pad", ins.choir, bridge, 20, centre=55, vel=0.35)
    bassline(song, "bass", ins.round_bass, bridge, 20, [(0, 1.9, 0), (2, 0.9, 7), (3, 0.9, 12)], low=33, vel=0.75)
    soar = ("G5:3 E5:.5 F5:.5  G5:2 D5:2  E5:1.5 F5:.5 E5:1 C5:1  A4:3 r:1 "
            "G5:2 A5:1 G5:1  F5:1 E5:1 D5:1 B4:1  C5:1.5 D5:.5 E5:1 A5:1  G#5:2 E5:1 B4:1")
    song.line("flute", ins.flute, soar, 20 * 4, vel=0.8)
    song.line("bells", ins.bell, soar, 20 * 4, vel=0.35)
    drums(song, 20, 8, full)
    song.hit("drums", ins.crash, 20 * 4, 0.5)
    song.hit("drums", ins.crash, 24 * 4, 0.4)

    # Bars 28-35: home again, thinning out to the ostinato that starts the loop.
    arpeggio(song, "pluck", ins.pluck, home, 28, ostinato, 0.5, centre=62, vel=0.45)
    pads(song, "pad", ins.strings, home, 28, centre=55, vel=0.38)
    bassline(song, "bass", ins.round_bass, home, 28, [(0, 3.9, 0)], low=33, vel=0.65)
    ending = "E5:1.5 D5:.5 C5:1 B4:1  A4:2 C5:1 F5:1  E5:1.5 D5:.5 C5:1 G4:1  B4:3 r:1 " \
             "C5:2 A4:2  B4:2 D5:2  E5:4  r:4"
    song.line("flute", ins.flute, ending, 28 * 4, vel=0.6)
    song.line("bells", ins.bell, "r:16 A5:2 F5:2 G5:2 B5:2 E5:4 r:4", 28 * 4, vel=0.25)
    drums(song, 28, 4, groove)
    return song


# ----------------------------------------------------------- battle: "Skyrend"


def battle_skyrend():
    """Battle track in E minor, 140 BPM: muted power chords, a sixteenth bass and a
    rock beat under a synth lead; a half-time breakdown with taiko, then all in again.
    48 bars."""
    song = Song(bpm=140, bars=48, seed=37)
    song.fader((0, -5.0), (3.5, -3.0), (4, 0.0), (20, 0.0), (20.1, -4.5), (26, -4.5), (28, 0.0))
    song.bus("drums", level_db=-18, reverb=0.18)
    song.bus("guitar", level_db=-26, reverb=0.12, width=0.8, duck=0.3)
    song.bus("bass", level_db=-21, lowpass=2500, duck=0.45)
    song.bus("lead", level_db=-21, reverb=0.3, delay=0.25)
    song.bus("strings", level_db=-25, reverb=0.45, width=0.5, duck=0.3)
    song.bus("brass", level_db=-25, reverb=0.35, eq=((1000, 2.0, 0.8),))
    song.bus("choir", level_db=-28, reverb=0.7, eq=((750, 5.0, 1.5), (3000, -6.0, 0.7)), lowpass=4500)
    song.bus("fx", level_db=-30, reverb=0.4)

    verse = ["Em", "Em", "C", "D", "Em", "Em", "C", "B"]
    chorus = ["C", "D", "Em", "Em", "C", "D", "B", "B"]
    breakdown = ["Am", "Em", "Am", "B", "Am", "Em", "C", "B"]
    turnaround = ["Em", "C", "D", "B"]

    rock = [("drums", ins.kick, "X.....x.X.x.....", 1.0, {}),
            ("drums", ins.snare, "....X.......X..o", 0.9, {}),
            ("drums", ins.hat, "x.o.x.o.x.o.x.o.", 0.55, {})]
    drive = [("drums", ins.kick, "X.x...x.X.x...x.", 1.0, {}),
             ("drums", ins.snare, "....X.......X...", 0.95, {}),
             ("drums", ins.hat, "xoxoxoxoxoxoxoxo", 0.5, {}),
             ("drums", ins.hat, "..............x.", 0.5, {"open_": True})]
    half = [("drums", ins.taiko, "X.......x.....x.", 0.9, {}),
            ("drums", ins.snare, "........X.......", 0.8, {}),
            ("drums", ins.hat, "x...x...x...x...", 0.4, {})]

    def chug(chords, start, pattern):
        power_chords(song, "guitar", chords, start, pattern)

    def sixteenths(chords, start, vel=0.8):
        bassline(song, "bass", ins.bass, chords, start,
                 [(k * 0.25, 0.22, 12 if k in (6, 14) else 0) for k in range(16)], low=28, vel=vel)

    # Bars 0-3: strings ostinato and taiko, a riser into the riff.
    for b in range(4):
        for k in range(16):
            n = [64, 71, 76, 71][k % 4] if k < 12 else [64, 71, 74, 78][k % 4]
            song.note("strings", ins.staccato_strings, n, b * 4 + k * 0.25, 0.2, 0.45 + 0.1 * (k % 4 == 0))
    drums(song, 0, 4, [("drums", ins.taiko, "X.......X...x.x.", 0.8, {})])
    song.place("fx", ins.riser(4 * song.beat_s * 2, song.rng), 8)
    for k in range(8):
        song.hit("drums", ins.snare, 3 * 4 + 2 + k * 0.25, 0.4 + 0.07 * k)

    # Bars 4-11 and 28-35: the riff and the lead's theme.
    theme = ("E5:1.5 B4:.5 E5:.5 F#5:.5 G5:1  F#5:1 E5:.5 D5:.5 E5:2  G5:1.5 E5:.5 G5:.5 A5:.5 B5:1 "
             "A5:1 F#5:1 D5:1 F#5:1  E5:1.5 B4:.5 E5:.5 F#5:.5 G5:1  B5:1 A5:.5 G5:.5 F#5:1 E5:1 "
             "G5:1 E5:1 C6:1 B5:.5 A5:.5  B5:2 D#5:1 F#5:1")
    for start in (4, 28):
        chug(verse, start, "X.xxX.xxX.xxX.x.")
        sixteenths(verse, start)
        song.line("lead", ins.lead, theme, start * 4, vel=0.8)
        drums(song, start, 8, rock)
        song.hit("drums", ins.crash, start * 4, 0.8)
        pads(song, "strings", ins.strings, verse, start, centre=59, vel=0.35)
    counter = "B5:4 G5:4 E5:4 F#5:4 B5:4 B5:4 C6:4 D#6:4"
    song.line("strings", ins.strings, counter, 28 * 4, vel=0.45)

    # Bars 12-19 and 36-43: the chorus, brass hits and the lead up high.
    hook = ("C6:1.5 B5:.5 A5:1 G5:1  A5:1.5 G5:.5 F#5:1 D5:1  E5:.5 F#5:.5 G5:.5 A5:.5 B5:2 "
            "B5:1 A5:.5 B5:.5 E6:2  C6:1.5 B5:.5 A5:1 G5:1  A5:1 B5:1 C6:1 D6:1  D#6:2 B5:1 F#5:1  B5:3 r:1")
    for start in (12, 36):
        chug(chorus, start, "X.x.X.xxX.x.X.xx")
        sixteenths(chorus, start, vel=0.85)
        song.line("lead", ins.lead, hook, start * 4, vel=0.85)
        drums(song, start, 8, drive)
        song.hit("drums", ins.crash, start * 4, 0.85)
        song.hit("drums", ins.crash, (start + 4) * 4, 0.7)
        for b, chord in enumerate(chorus):
            for beat in (0, 1.5, 3):
                song.chord("brass", ins.brass, chord, (start + b) * 4 + beat, 0.4, centre=64, vel=0.6)
        pads(song, "choir", ins.choir, chorus, start, centre=60, vel=0.5)

    # Bars 20-27: half-time breakdown, long notes, a build at the end.
    pads(song, "strings", ins.strings, breakdown, 20, centre=60, vel=0.55)
    pads(song, "choir", ins.choir, breakdown, 20, centre=55, vel=0.55)
    bassline(song, "bass", ins.bass, breakdown, 20, [(0, 1.9, 0), (2, 1.9, 0)], low=28, vel=0.7)
    song.line("lead", ins.lead, "E5:4 B4:4 C5:4 D#5:4 E5:2 A5:2 G5:4 E5:2 G5:2 F#5:4", 20 * 4, vel=0.6)
    drums(song, 20, 6, half)
    for k in range(32):
        song.hit("drums", ins.snare, 26 * 4 + k * 0.25, 0.25 + 0.022 * k)
    song.place("fx", ins.riser(8 * song.beat_s, song.rng), 26 * 4)
    for b in range(26, 28):
        for k in range(16):
            song.note("strings", ins.staccato_strings, [64, 71, 76, 71][k % 4] + (2 if b == 27 and k >= 8 else 0),
                      b * 4 + k * 0.25, 0.2, 0.5)

    # Bars 44-47: turnaround; the drums fill into the loop's quiet start.
    chug(turnaround, 44, "X.xxX.xxX.xxX...")
    sixteenths(turnaround, 44)
    song.line("lead", ins.lead, "E5:1 G5:1 B5:2  C6:2 G5:2  A5:1 F#5:1 D5:2  D#5:2 F#5:1 B5:1", 44 * 4, vel=0.75)
    drums(song, 44, 3, rock)
    song.hit("drums", ins.crash, 44 * 4, 0.7)
    for k, f in enumerate([180, 180, 160, 160, 140, 140, 120, 120, 100, 100, 90, 90, 80, 80, 70, 70]):
        song.hit("drums", ins.tom, 47 * 4 + k * 0.25, 0.5 + 0.03 * k, freq=float(f))
    return song


# -------------------------------------------------------- battle: "Iron Rain"


def battle_iron_rain():
    """Battle track in D minor, 152 BPM: a galloping bass and string ostinato, toms
    and a big brass theme with a darker flat second; a breakdown of choir and bells.
    48 bars."""
    song = Song(bpm=152, bars=48, seed=41)
    song.fader((0, -6.0), (4, 0.0), (20, 0.0), (20.1, -5.0), (27, -4.0), (28, 0.0))
    song.bus("drums", level_db=-18, reverb=0.2)
    song.bus("bass", level_db=-21, lowpass=2200, duck=0.4)
    song.bus("ostinato", level_db=-24, reverb=0.35, width=0.6, duck=0.25)
    song.bus("brass", level_db=-21, reverb=0.4, eq=((1100, 2.5, 0.8),))
    song.bus("lead", level_db=-22, reverb=0.3, delay=0.25)
    song.bus("guitar", level_db=-27, reverb=0.1, width=0.8, duck=0.3)
    song.bus("choir", level_db=-27, reverb=0.7, eq=((750, 5.0, 1.5), (3000, -6.0, 0.7)), lowpass=4500)
    song.bus("bells", level_db=-26, reverb=0.6, delay=0.3)
    song.bus("fx", level_db=-30, reverb=0.4)

    theme_chords = ["Dm", "Eb", "Dm", "C", "Dm", "Eb", "Bb", "A"]
    lead_chords = ["Bb", "C", "Dm", "Dm", "Gm", "A", "Dm", "A"]
    breakdown = ["Gm", "Dm", "Gm", "A", "Gm", "Dm", "Eb", "A"]
    turnaround = ["Dm", "Eb", "C", "A"]
    gallop = "X.xxX.xxX.xxX.xx"

    def gallop_bass(chords, start, vel=0.85):
        rhythm = [(k * 0.25, 0.22 if k % 4 == 0 else 0.2, 0) for k in range(16) if gallop[k] != "."]
        bassline(song, "bass", ins.bass, chords, start, rhythm, low=26, vel=vel)

    def gallop_strings(chords, start, vel=0.5):
        for b, chord in enumerate(chords):
            notes = voicing(chord, 62)
            for k in range(16):
                if gallop[k] != ".":
                    n = notes[(k // 4) % len(notes)] if k % 4 == 0 else notes[0] + 12
                    song.note("ostinato", ins.staccato_strings, n, (start + b) * 4 + k * 0.25, 0.2,
                              vel * (1.0 if k % 4 == 0 else 0.8))

    battle = [("drums", ins.kick, "X.x.X.x.X.x.X.x.", 0.95, {}),
              ("drums", ins.snare, "....X.......X...", 0.9, {}),
              ("drums", ins.hat, "x.x.x.x.x.x.x.x.", 0.5, {}),
              ("drums", ins.tom, "..x.......x.....", 0.5, {"freq": 120.0})]
    pound = [("drums", ins.kick, "X.xxX.xxX.xxX.xx", 0.9, {}),
             ("drums", ins.snare, "....X.......X...", 0.95, {}),
             ("drums", ins.hat, "xoxoxoxoxoxoxoxo", 0.5, {}),
             ("drums", ins.taiko, "X.......X.......", 0.6, {})]
    half = [("drums", ins.taiko, "X.....x...x.....", 0.9, {}),
            ("drums", ins.tom, "........X...x.x.", 0.6, {"freq": 100.0}),
            ("drums", ins.ride, "x...x...x...x...", 0.6, {})]

    # Bars 0-3: the gallop builds on a D pedal.
    for b in range(4):
        gallop_strings(["Dm"], b, vel=0.3 + 0.08 * b)
    gallop_bass(["Dm"] * 4, 0, vel=0.6)
    drums(song, 0, 4, [("drums", ins.tom, "X...x...X...x.x.", 0.6, {"freq": 90.0})])
    song.place("fx", ins.riser(8 * song.beat_s, song.rng), 8)
    for k in range(16):
        song.hit("drums", ins.snare, 3 * 4 + k * 0.25, 0.25 + 0.045 * k)

    # Bars 4-11 and 28-35: the brass theme.
    theme = ("D4:1 A4:1.5 G4:.5 A4:1  Bb4:1 A4:.5 G4:.5 Eb4:2  F4:1 A4:1 D5:1.5 C5:.5  C5:1 G4:1 E4:2 "
             "D4:1 A4:1.5 G4:.5 A4:1  Bb4:1 C5:.5 D5:.5 Eb5:2  D5:1 C5:.5 Bb4:.5 F4:1 Bb4:1  A4:2 C#5:1 E5:1")
    for start in (4, 28):
        gallop_bass(theme_chords, start)
        gallop_strings(theme_chords, start)
        song.line("brass", ins.brass, theme, start * 4, vel=0.85)
        song.line("brass", ins.brass, theme, start * 4, vel=0.6, transpose=-12)
        drums(song, start, 8, battle)
        song.hit("drums", ins.crash, start * 4, 0.85)
        power_chords(song, "guitar", theme_chords, start, "O.......O.......")
    song.line("lead", ins.lead, "D6:4 Eb6:4 F6:4 E6:4 D6:4 G6:4 F6:4 E6:4", 28 * 4, vel=0.4)

    # Bars 12-19 and 36-43: the synth lead over pounding drums.
    hook = ("F5:1.5 D5:.5 F5:1 Bb5:1  G5:1.5 E5:.5 C5:1 G5:1  A5:2 F5:1 D5:1  E5:.5 F5:.5 E5:.5 D5:.5 A4:2 "
            "Bb5:1.5 A5:.5 G5:1 D5:1  C#5:1 E5:1 A5:1 G5:1  F5:1 E5:.5 D5:.5 A5:2  A5:2 G5:1 E5:1")
    for start in (12, 36):
        gallop_bass(lead_chords, start, vel=0.9)
        gallop_strings(lead_chords, start, vel=0.55)
        song.line("lead", ins.lead, hook, start * 4, vel=0.85)
        power_chords(song, "guitar", lead_chords, start, "X.xxX.xxX.xxX.xx")
        drums(song, start, 8, pound)
        song.hit("drums", ins.crash, start * 4, 0.9)
        song.hit("drums", ins.crash, (start + 4) * 4, 0.7)
        pads(song, "choir", ins.choir, lead_chords, start, centre=57, vel=0.45)

    # Bars 20-27: the breakdown, half time.
    pads(song, "choir", ins.choir, breakdown, 20, centre=60, vel=0.6)
    pads(song, "ostinato", ins.strings, breakdown, 20, centre=55, vel=0.45)
    bassline(song, "bass", ins.bass, breakdown, 20, [(0, 3.8, 0)], low=26, vel=0.7)
    song.line("bells", ins.bell, "D5:4 A4:4 Bb4:2 D5:2 C#5:4 G5:2 F5:1 D5:1 F5:2 A4:2 G5:2 Bb5:2 A5:4",
              20 * 4, vel=0.55)
    song.line("brass", ins.brass, "r:16 G4:4 F4:4 G4:4 E4:4", 20 * 4, vel=0.5)
    drums(song, 20, 7, half)
    for k in range(16):
        song.hit("drums", ins.snare, 27 * 4 + k * 0.25, 0.3 + 0.04 * k)
    song.place("fx", ins.riser(4 * song.beat_s, song.rng), 27 * 4)

    # Bars 44-47: turnaround back to the opening gallop.
    gallop_bass(turnaround, 44)
    gallop_strings(turnaround, 44)
    song.line("brass", ins.brass, "D5:2 A4:2  Bb4:2 G4:2  G4:2 E4:2  E4:2 C#4:2", 44 * 4, vel=0.8)
    drums(song, 44, 3, battle)
    song.hit("drums", ins.crash, 44 * 4, 0.7)
    for k in range(8):
        song.hit("drums", ins.tom, 47 * 4 + k * 0.5, 0.6, freq=float(160 - 12 * k))
    return song


# ------------------------------------------------------- battle: "Last Stand"


def battle_last_stand():
    """Battle track in C minor, 128 BPM: a pulsing synth arpeggio and taiko under a
    string melody, big brass in double time, a choir and piano breakdown. 44 bars."""
    song = Song(bpm=128, bars=44, seed=53)
    song.fader((0, -5.0), (4, -0.5), (12, 0.0), (20, 0.0), (20.1, -6.0), (24, -5.0), (28, 0.0))
    song.bus("drums", level_db=-18, reverb=0.2)
    song.bus("arp", level_db=-26, reverb=0.3, delay=0.35, width=0.6, duck=0.35, highpass=200)
    song.bus("bass", level_db=-21, lowpass=2000, duck=0.45)
    song.bus("strings", level_db=-22, reverb=0.5, width=0.5, lowpass=8000)
    song.bus("brass", level_db=-21, reverb=0.4, eq=((1000, 2.5, 0.8),))
    song.bus("choir", level_db=-27, reverb=0.75, eq=((750, 5.0, 1.5), (3000, -6.0, 0.7)), lowpass=4500)
    song.bus("piano", level_db=-24, reverb=0.5, delay=0.2)
    song.bus("fx", level_db=-30, reverb=0.4)

    intro = ["Cm", "Ab", "Eb", "Bb"]
    verse = ["Cm", "Ab", "Eb", "Bb", "Cm", "Ab", "Fm", "G"]
    chorus = ["Ab", "Bb", "Cm", "Cm", "Ab", "Bb", "G", "G"]
    breakdown = ["Fm", "Cm", "Fm", "G", "Ab", "Eb", "Fm", "G"]
    pulse = [0, 1, 2, 10, 2, 1, 0, 1]

    halftime = [("drums", ins.kick, "X.........x.....", 0.95, {}),
                ("drums", ins.taiko, "X.......X.....x.", 0.7, {}),
                ("drums", ins.clap, "........X.......", 0.7, {}),
                ("drums", ins.hat, "x.x.x.x.x.x.x.x.", 0.45, {})]
    double = [("drums", ins.kick, "X...X...X...X.x.", 1.0, {}),
              ("drums", ins.snare, "....X.......X...", 0.95, {}),
              ("drums", ins.clap, "....x.......x...", 0.5, {}),
              ("drums", ins.hat, "xoxoxoxoxoxoxoxo", 0.5, {}),
              ("drums", ins.taiko, "X.......X.......", 0.5, {})]

    def pulse_bass(chords, start, vel=0.8):
        bassline(song, "bass", ins.bass, chords, start,
                 [(k * 0.5, 0.45, 0 if k % 4 != 3 else 12) for k in range(8)], low=24, vel=vel)

    # Bars 0-3: the arpeggio alone, its filter opening.
    opening = [arp_with_brightness(0.4 + 0.1 * b) for b in range(4)]
    for b in range(4):
        for k in range(16):
            notes = voicing(intro[b], 63)
            n = notes[pulse[k % 8] % 10 % len(notes)] + 12 * (pulse[k % 8] // 10)
            song.note("arp", opening[b], n, b * 4 + k * 0.25, 0.22, 0.5, pan=0.3 * (1 if k % 2 else -1))
    pads(song, "choir", ins.choir, intro, 0, centre=55, vel=0.35)
    song.place("fx", ins.riser(8 * song.beat_s, song.rng), 8)

    # Bars 4-11 and 28-35: strings carry the melody over the half-time beat.
    melody = ("C5:1.5 D5:.5 Eb5:1 G5:1  F5:1.5 Eb5:.5 C5:2  Bb4:1.5 C5:.5 Eb5:1 G5:1  F5:3 D5:1 "
              "C5:1.5 D5:.5 Eb5:1 G5:1  Ab5:1.5 G5:.5 F5:1 Eb5:1  F5:1 Ab5:1 C6:1.5 Bb5:.5  B5:2 G5:1 D5:1")
    for start in (4, 28):
        arpeggio(song, "arp", ins.arp_synth, verse, start, pulse, 0.25, centre=63, vel=0.5)
        pulse_bass(verse, start)
        song.line("strings", ins.strings, melody, start * 4, vel=0.8)
        song.line("strings", ins.strings, melody, start * 4, vel=0.5, transpose=-12)
        drums(song, start, 8, halftime)
        song.hit("drums", ins.crash, start * 4, 0.7)
        pads(song, "choir", ins.choir, verse, start, centre=55, vel=0.35)
    song.line("piano", ins.epiano, "G5:4 Ab5:4 G5:4 F5:4 G5:4 C6:4 C6:4 D6:4", 28 * 4, vel=0.45)

    # Bars 12-19 and 36-43: double time, brass theme.
    brass_theme = ("Eb5:2 C5:1 Eb5:1  F5:2 D5:1 F5:1  G5:1.5 F5:.5 Eb5:1 D5:1  C5:3 r:1 "
                   "Ab5:2 G5:1 F5:1  G5:1.5 F5:.5 D5:1 Bb4:1  B4:1 D5:1 G5:1 F5:1  D5:2 B4:2")
    for start in (12, 36):
        arpeggio(song, "arp", ins.arp_synth, chorus, start, pulse, 0.25, centre=63, vel=0.55)
        bassline(song, "bass", ins.bass, chorus, start, [(k * 0.25, 0.22, 12 if k % 8 == 7 else 0) for k in range(16)],
                 low=24, vel=0.85)
        song.line("brass", ins.brass, brass_theme, start * 4, vel=0.9)
        song.line("brass", ins.brass, brass_theme, start * 4, vel=0.6, transpose=-12)
        pads(song, "strings", ins.strings, chorus, start, centre=60, vel=0.45)
        pads(song, "choir", ins.choir, chorus, start, centre=67, vel=0.4)
        drums(song, start, 8, double)
        song.hit("drums", ins.crash, start * 4, 0.9)
        song.hit("drums", ins.crash, (start + 4) * 4, 0.7)
    for k in range(16):
        song.hit("drums", ins.snare, 43 * 4 + k * 0.25, 0.3 + 0.04 * k)

    # Bars 20-27: breakdown, choir and piano, the taiko returning to build.
    pads(song, "choir", ins.choir, breakdown, 20, centre=60, vel=0.6)
    pads(song, "strings", ins.strings, breakdown, 20, centre=55, vel=0.4)
    bassline(song, "bass", ins.round_bass, breakdown, 20, [(0, 3.8, 0)], low=24, vel=0.75)
    song.line("piano", ins.epiano, "Ab4:4 G4:4 C5:2 Ab4:2 B4:4 C5:2 Eb5:2 G5:2 Bb4:2 Ab5:2 F5:2 G5:2 B4:1 D5:1",
              20 * 4, vel=0.6)
    arpeggio(song, "piano", ins.epiano, breakdown, 20, [0, 1, 2, 1], 1.0, centre=67, vel=0.3)
    drums(song, 24, 3, [("drums", ins.taiko, "X.......X.......", 0.7, {}),
                        ("drums", ins.tom, "............x.x.", 0.5, {"freq": 110.0})])
    drums(song, 27, 1, [("drums", ins.taiko, "X.x.X.x.X.xxX.xx", 0.85, {})])
    song.place("fx", ins.riser(4 * song.beat_s, song.rng), 27 * 4)
    return song


def campaign_complete_anthem():
    """The campaign complete screen's theme in D major, 96 BPM: a brass fanfare over timpani, the
    homeland hymn taken up by strings and choir, a bright bridge and a broad close. 28 bars."""
    song = Song(bpm=96, bars=28, seed=41)
    song.fader((0, -2.0), (4, -1.0), (8, 0.0), (24, 0.0), (27, -1.5), (28, -3.0))
    song.bus("brass", level_db=-20, reverb=0.5, width=0.4)
    song.bus("strings", level_db=-22, reverb=0.55, width=0.6, lowpass=8000)
    song.bus("choir", level_db=-27, reverb=0.65, width=0.6, lowpass=6000)
    song.bus("bells", level_db=-28, reverb=0.6, delay=0.25)
    song.bus("bass", level_db=-24, reverb=0.05, lowpass=1400)
    song.bus("drums", level_db=-24, reverb=0.3)

    fanfare = ["D", "G", "A", "D"]
    hymn = ["D", "Bm", "G", "A", "D", "G", "Em", "A"]
    bridge = ["G", "D", "Em", "Bm", "G", "D", "E", "A"]
    close = ["D", "G", "A", "D"]
    march = [("drums", ins.snare, "x..x..x.x.x.x...", 0.45, {"tone_hz": 210.0}),
             ("drums", ins.kick, "X.......X.......", 0.7, {})]

    # Bars 0-3: the fanfare, brass over timpani rolls.
    pads(song, "strings", ins.strings, fanfare, 0, centre=57, vel=0.35)
    song.line("brass", ins.brass, "D4:.75 D4:.25 D4:1 A4:2  B4:.75 B4:.25 B4:1 G4:2  "
              "A4:.75 A4:.25 C#5:1 E5:2  D5:4", 0, vel=0.8)
    for bar in range(4):
        for k in range(4):
            song.hit("drums", ins.timpani, bar * 4 + k, 0.5 + 0.1 * (k == 0), freq=73.4 if bar % 2 == 0 else 98.0)
    song.hit("drums", ins.crash, 0, 0.4)

    # Bars 4-11: the hymn on strings, choir beneath.
    pads(song, "choir", ins.choir, hymn, 4, centre=55, vel=0.45)
    bassline(song, "bass", ins.round_bass, hymn, 4, [(0, 1.9, 0), (2, 1.9, 7)], low=38, vel=0.7)
    tune = ("F#5:1.5 E5:.5 D5:1 A4:1  B4:2 D5:2  G5:1.5 F#5:.5 E5:1 D5:1  E5:3 r:1 "
            "F#5:1.5 E5:.5 D5:1 F#5:1  G5:2 B5:2  A5:1.5 G5:.5 F#5:1 E5:1  D5:3 r:1")
    song.line("strings", ins.strings, tune, 4 * 4, vel=0.72)
    drums(song, 4, 8, march)

    # Bars 12-19: the brass takes the hymn, bells above, a fuller march.
    pads(song, "strings", ins.strings, hymn, 12, centre=60, vel=0.45)
    pads(song, "choir", ins.choir, hymn, 12, centre=55, vel=0.5)
    bassline(song, "bass", ins.round_bass, hymn, 12, [(0, 1.4, 0), (1.5, 0.9, 7), (2.5, 1.4, 12)], low=38, vel=0.78)
    song.line("brass", ins.brass, tune, 12 * 4, vel=0.78, transpose=-12)
    song.line("bells", ins.bell, tune, 12 * 4, vel=0.35, transpose=12)
    drums(song, 12, 8, march + [("drums", ins.hat, "x.x.x.x.x.x.x.x.", 0.35, {})])
    song.hit("drums", ins.crash, 12 * 4, 0.45)

    # Bars 20-23: the bridge, strings rising.
    pads(song, "choir", ins.choir, bridge[:4], 20, centre=57, vel=0.5)
    bassline(song, "bass", ins.round_bass, bridge[:4], 20, [(0, 3.8, 0)], low=38, vel=0.7)
    song.line("strings", ins.strings, "B4:2 D5:2  A4:2 F#5:2  G5:2 E5:2  F#5:2 D5:2", 20 * 4, vel=0.7)
    for k in range(8):
        song.hit("drums", ins.tom, 23 * 4 + 2 + k * 0.25, 0.3 + 0.05 * k, freq=140.0 - 7 * k)

    # Bars 24-27: the close, everything on the home chord.
    pads(song, "strings", ins.strings, close, 24, centre=60, vel=0.55)
    pads(song, "choir", ins.choir, close, 24, centre=55, vel=0.55)
    bassline(song, "bass", ins.round_bass, close, 24, [(0, 3.8, 0)], low=38, vel=0.8)
    song.line("brass", ins.brass, "A4:2 F#4:2  G4:2 B4:2  C#5:2 E5:2  D5:4", 24 * 4, vel=0.8)
    song.hit("drums", ins.crash, 24 * 4, 0.5)
    song.hit("drums", ins.timpani, 27 * 4, 0.8, freq=73.4)
    return song
