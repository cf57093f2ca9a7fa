"""The game's five sounds, synthesised note by note (standard library only), levelled with sox
and encoded to MP3 with lame.

The music is written as a score below: a 12-bar loop at 120 beats per minute (24 s). Every
note decays before the loop's end and the first note starts from silence, so the last sample
meets the first one at zero and the loop repeats without a click.
"""
import array
import math
import os
import random
import subprocess
import tempfile
import wave

RATE = 44100

# Notes by name: octave 4 is the middle one; A4 = 440 Hz.
_STEPS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def freq(note):
    name, octave = note[:-1], int(note[-1])
    step = _STEPS[name[0]] + (1 if "#" in name else 0) - (1 if name.endswith("b") else 0)
    return 440.0 * 2 ** ((step + (octave - 4) * 12) / 12)


class Track:
    """A mono buffer of floats that notes are added into."""

    def __init__(self, seconds):
        self.buf = [0.0] * int(seconds * RATE)

    def add(self, start, samples, gain=1.0):
        i0 = int(start * RATE)
        n = len(samples)
        if i0 + n > len(self.buf):
            # A note cut by the buffer's end would end in a click (and break the loop's seam).
            raise ValueError(f"note at {start:.3f} s runs past the end of the track")
        for i in range(n):
            self.buf[i0 + i] += samples[i] * gain

    def normalised(self, peak=0.89):
        top = max(abs(v) for v in self.buf) or 1.0
        return [v * peak / top for v in self.buf]


def voice(f, seconds, partials, attack=0.005, decay=0.5, vibrato=0.0):
    """A tone: partials as (ratio, level, own decay factor) under an exponential envelope."""
    n = int(seconds * RATE)
    out = [0.0] * n
    for ratio, level, k in partials:
        w = 2 * math.pi * f * ratio / RATE
        d = decay * k
        phase = 0.0
        for i in range(n):
            t = i / RATE
            vib = 1 + vibrato * math.sin(2 * math.pi * 5.5 * t)
            phase += w * vib
            env = min(1.0, t / attack) * math.exp(-t / d)
            out[i] += level * env * math.sin(phase)
    # Every note ends at exact silence: a ramp over its last 30 ms (a quarter of a short one).
    ramp = max(1, min(n // 4, int(0.03 * RATE)))
    for i in range(ramp):
        out[n - 1 - i] *= i / ramp
    return out


def marimba(f, seconds):
    return voice(f, seconds, [(1, 1.0, 1.0), (3.9, 0.25, 0.25), (10.0, 0.06, 0.1)], 0.003, 0.32)


def bell(f, seconds):
    return voice(f, seconds, [(1, 1.0, 1.0), (2.76, 0.35, 0.5), (5.4, 0.12, 0.3)], 0.002, 0.5)


def bass(f, seconds):
    return voice(f, seconds, [(1, 1.0, 1.0), (2, 0.3, 0.6), (3, 0.1, 0.4)], 0.01, 0.45)


def pad(f, seconds):
    return voice(f, seconds, [(1, 1.0, 1.0), (2, 0.2, 0.8)], 0.04, 0.5)


def noise_tick(seconds, rng, brightness=0.6):
    n = int(seconds * RATE)
    out, prev = [0.0] * n, 0.0
    for i in range(n):
        v = rng.uniform(-1, 1)
        prev = prev + brightness * (v - prev)
        out[i] = (v - prev) * min(1.0, i / (0.002 * RATE)) * math.exp(-i / RATE / 0.012)
    return out


# ---- the music -------------------------------------------------------------------------------
BEAT = 0.5  # seconds (120 beats per minute)
TAIL = 0.1  # silence before the loop's seam
CHORDS = [  # one per bar (bar 11 changes on beat 3; the last bar rests after beat 2)
    ["C3", "E4", "G4", "C5"], ["A2", "E4", "A4", "C5"], ["F2", "F4", "A4", "C5"], ["G2", "D4", "G4", "B4"],
    ["C3", "E4", "G4", "C5"], ["A2", "E4", "A4", "C5"], ["D3", "D4", "F4", "A4"], ["G2", "D4", "G4", "B4"],
    ["F2", "F4", "A4", "C5"], ["G2", "D4", "G4", "B4"], ["E2", "E4", "G4", "B4"], ["D3", "D4", "F4", "A4"],
]
SECOND_HALF = {10: ["A2", "E4", "A4", "C5"]}
# Melody as (bar, beat, note, length in beats).
MELODY = [
    (0, 0, "E5", 1), (0, 1, "G5", 1), (0, 2, "C6", 1.5), (0, 3.5, "G5", 0.5),
    (1, 0, "A5", 1), (1, 1, "G5", 0.5), (1, 1.5, "E5", 0.5), (1, 2, "C5", 2),
    (2, 0, "F5", 1), (2, 1, "A5", 1), (2, 2, "C6", 1), (2, 3, "A5", 1),
    (3, 0, "G5", 1.5), (3, 1.5, "F5", 0.5), (3, 2, "D5", 2),
    (4, 0, "E5", 0.5), (4, 0.5, "F5", 0.5), (4, 1, "G5", 1), (4, 2, "E6", 1.5), (4, 3.5, "D6", 0.5),
    (5, 0, "C6", 1), (5, 1, "A5", 1), (5, 2, "E5", 2),
    (6, 0, "F5", 1), (6, 1, "E5", 0.5), (6, 1.5, "D5", 0.5), (6, 2, "A5", 1.5), (6, 3.5, "G5", 0.5),
    (7, 0, "G5", 1), (7, 1, "B5", 1), (7, 2, "D6", 2),
    (8, 0, "C6", 1), (8, 1, "A5", 0.5), (8, 1.5, "C6", 0.5), (8, 2, "F6", 1.5), (8, 3.5, "E6", 0.5),
    (9, 0, "D6", 1), (9, 1, "B5", 1), (9, 2, "G5", 2),
    (10, 0, "G5", 1), (10, 1, "B5", 1), (10, 2, "C6", 1), (10, 3, "E6", 1),
    (11, 0, "D6", 1.5), (11, 1.5, "C6", 0.5), (11, 2, "B5", 1),
]


def bgm():
    bars = len(CHORDS)
    length = bars * 4 * BEAT
    t = Track(length)
    rng = random.Random(7)
    for bar, chord in enumerate(CHORDS):
        start = bar * 4 * BEAT
        halves = [(0, chord)]
        if bar in SECOND_HALF:
            halves.append((2, SECOND_HALF[bar]))
        for beat0, notes in halves:
            span = 4 - beat0 if len(halves) == 1 or beat0 else 2
            last_bar = bar == bars - 1
            root = notes[0]
            t.add(start + beat0 * BEAT, bass(freq(root), (1.6 if last_bar else span * BEAT * 0.95)), 0.5)
            if span >= 4 and not last_bar:
                t.add(start + 2 * BEAT, bass(freq(root) * 1.5, 2 * BEAT * 0.95), 0.32)
            for k in range(int(span)):
                when = start + (beat0 + k + 0.5) * BEAT
                if last_bar and beat0 + k >= 2:
                    break
                for note in notes[1:]:
                    t.add(when, pad(freq(note), BEAT * 0.9), 0.1)
        for k in range(8):
            if bar == bars - 1 and k >= 6:
                break
            t.add(start + k * BEAT / 2, noise_tick(0.06, rng), 0.05 if k % 2 else 0.08)
    for bar, beat, note, beats in MELODY:
        when = (bar * 4 + beat) * BEAT
        # A marimba note rings past its written length, but never into the loop's seam.
        ring = min(beats * BEAT + 0.6, length - when - TAIL)
        t.add(when, marimba(freq(note), ring), 0.42)
    return t.normalised(0.8)


def correct_answer():
    t = Track(1.1)
    for k, note in enumerate(("C6", "E6", "G6")):
        t.add(k * 0.075, bell(freq(note), 0.4), 0.5)
    t.add(0.225, bell(freq("C7"), 0.85), 0.6)
    t.add(0.225, bell(freq("G6"), 0.85), 0.3)
    return t.normalised()


def incorrect_answer():
    t = Track(0.75)
    buzz = [(1, 1.0, 1.0), (2, 0.5, 1.0), (3, 0.33, 1.0), (4, 0.2, 0.8), (5, 0.14, 0.6)]
    t.add(0.0, voice(freq("D#4"), 0.2, buzz, 0.005, 0.5, 0.01), 0.5)
    t.add(0.22, voice(freq("A3"), 0.5, buzz, 0.005, 0.35, 0.02), 0.55)
    return t.normalised(0.8)


def play_tap():
    n = int(0.09 * RATE)
    out, phase = [0.0] * n, 0.0
    for i in range(n):
        tt = i / RATE
        f = 300 + 700 * math.exp(-tt / 0.018)
        phase += 2 * math.pi * f / RATE
        out[i] = math.sin(phase) * min(1, tt / 0.002) * math.exp(-tt / 0.03)
    ramp = int(0.004 * RATE)
    for i in range(ramp):
        out[n - 1 - i] *= i / ramp
    t = Track(0.1)
    t.add(0, out)
    return t.normalised(0.7)


def tap():
    t = Track(0.07)
    t.add(0, voice(1750, 0.06, [(1, 1.0, 1.0), (1.5, 0.5, 0.6), (2.7, 0.3, 0.4)], 0.001, 0.014), 1.0)
    return t.normalised(0.6)


# File name -> (synthesiser, peak level in dBFS). The music sits under the effects.
SOUNDS = {
    "bgm.mp3": (bgm, -6),
    "correct_answer.mp3": (correct_answer, -1),
    "incorrect_answer.mp3": (incorrect_answer, -1),
    "play_tap.mp3": (play_tap, -2),
    "tap.mp3": (tap, -2),
}


def write_wav(path, samples):
    pcm = array.array("h", (max(-32767, min(32767, int(round(v * 32767)))) for v in samples))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def generate(out_dir):
    """Writes every sound of the game into out_dir; returns their paths."""
    os.makedirs(out_dir, exist_ok=True)
    written = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, (make, peak) in SOUNDS.items():
            raw = os.path.join(tmp, "raw.wav")
            levelled = os.path.join(tmp, "levelled.wav")
            write_wav(raw, make())
            # sox sets the peak level (-R: repeatable output; -D: no dither, so silence stays
            # exact zeros); lame writes the encoder-delay tag that lets decoders loop gaplessly.
            subprocess.run(["sox", "-R", "-D", raw, levelled, "gain", "-n", str(peak)], check=True)
            target = os.path.join(out_dir, name)
            subprocess.run(["lame", "--quiet", "-m", "m", "-V", "4", "--noreplaygain", levelled, target], check=True)
            written.append(target)
    return written
