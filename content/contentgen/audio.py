# SPDX-License-Identifier: Apache-2.0
"""Sound synthesis and the spoken words.

Everything is made here: effects and music from a small wavetable synthesiser, words from the
espeak-ng command-line tool. Output is 16-bit PCM WAV at 44.1 kHz. The synthesiser is pure Python
(no numpy on the build machine), so it keeps its inner loops short: an interpolated table lookup
per sample and voice.
"""

import array
import os
import math
import random
import subprocess
import wave
import zlib

from .errors import ContentError

kRate = 44100
kTable = 4096

_tables = {}


def _Table(partials):
    key = tuple(partials)
    if key not in _tables:
        t = [0.0] * kTable
        for ratio, amp in partials:
            for i in range(kTable):
                t[i] += amp * math.sin(2 * math.pi * ratio * i / kTable)
        peak = max(abs(v) for v in t) or 1.0
        _tables[key] = [v / peak for v in t]
    return _tables[key]


MUSIC_BOX = ((1, 1.0), (2, 0.28), (3, 0.08), (4, 0.04))
SOFT = ((1, 1.0), (2, 0.12))
SINE = ((1, 1.0),)


def Freq(name):
    """Note name to Hz: "C4", "F#5", "Bb3"."""
    names = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    semis = names[name[0]]
    rest = name[1:]
    if rest[0] == "#":
        semis += 1
        rest = rest[1:]
    elif rest[0] == "b":
        semis -= 1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


def Buffer(seconds):
    return [0.0] * int(round(seconds * kRate))


def Note(buf, start, freq, dur, amp, timbre=MUSIC_BOX, attack=0.008, decay=0.45):
    """Adds a plucked note: a short linear attack, then an exponential decay with a tail fade."""
    i0 = int(start * kRate)
    n = min(int(dur * kRate), len(buf) - i0)
    if n <= 0:
        return
    note = _RenderNote(freq, int(dur * kRate), amp, timbre, attack, decay)
    buf[i0:i0 + n] = [x + y for x, y in zip(buf[i0:i0 + n], note)]


_notes = {}


def _RenderNote(freq, n, amp, timbre, attack, decay):
    # Tunes repeat the same few notes, so each distinct note is rendered once per process.
    key = (freq, n, amp, timbre, attack, decay)
    if key in _notes:
        return _notes[key]
    table = _Table(timbre)
    step = freq * kTable / kRate
    na = max(1, int(attack * kRate))
    fall = math.exp(-1.0 / (decay * kRate))
    tail = max(1, int(0.03 * kRate))
    mask = kTable - 1
    out = [0.0] * n
    phase = 0.0
    env = 0.0
    for i in range(n):
        if i < na:
            env = amp * i / na
        else:
            env *= fall
        g = env if i < n - tail else env * (n - i) / tail
        j = int(phase)
        a = table[j & mask]
        out[i] = g * (a + (table[(j + 1) & mask] - a) * (phase - j))
        phase += step
    if len(_notes) < 512:
        _notes[key] = out
    return out


def Sweep(buf, start, f0, f1, dur, amp, timbre=SOFT):
    """A tone gliding from f0 to f1 with a rise-and-fall envelope."""
    table = _Table(timbre)
    i0 = int(start * kRate)
    n = min(int(dur * kRate), len(buf) - i0)
    phase = 0.0
    for i in range(n):
        t = i / n
        f = f0 * (f1 / f0) ** t
        env = amp * math.sin(math.pi * min(1.0, t * 1.0)) ** 0.6 * (1 - t) ** 0.5
        j = int(phase)
        a = table[j & (kTable - 1)]
        buf[i0 + i] += env * (a + (table[(j + 1) & (kTable - 1)] - a) * (phase - j))
        phase += f * kTable / kRate


def Swish(buf, start, dur, amp, seed=7):
    """Filtered noise whose brightness rises and falls: the sound of a card turning over."""
    rnd = random.Random(seed)
    i0 = int(start * kRate)
    n = min(int(dur * kRate), len(buf) - i0)
    low = 0.0
    band = 0.0
    for i in range(n):
        t = i / n
        cut = 0.04 + 0.35 * math.sin(math.pi * t)
        low += cut * (rnd.uniform(-1, 1) - low)
        band += 0.5 * (low - band)
        env = amp * math.sin(math.pi * t) ** 1.5
        buf[i0 + i] += env * (low - band) * 3.0


def Bell(buf, start, freq, dur, amp):
    Note(buf, start, freq, dur, amp, SINE, 0.004, dur * 0.35)
    Note(buf, start, freq * 2.0, dur * 0.6, amp * 0.35, SINE, 0.004, dur * 0.15)
    Note(buf, start, freq * 3.01, dur * 0.3, amp * 0.12, SINE, 0.002, dur * 0.06)


def Normalise(buf, peak=0.89):
    top = max((abs(v) for v in buf), default=0.0)
    if top > 0:
        k = peak / top
        for i in range(len(buf)):
            buf[i] *= k
    return buf


def FadeEdges(buf, seconds=0.004):
    n = min(len(buf) // 2, int(seconds * kRate))
    for i in range(n):
        buf[i] *= i / n
        buf[-1 - i] *= i / n
    return buf


def WriteWav(path, channels):
    """channels: one list of floats (mono) or two (stereo), all the same length."""
    if len(channels) == 1:
        mixed = channels[0]
    else:
        mixed = [0.0] * (2 * len(channels[0]))
        mixed[0::2] = channels[0]
        mixed[1::2] = channels[1]
    ints = [int(round(v * 32767)) for v in mixed]
    frames = array.array("h", [32767 if v > 32767 else (-32768 if v < -32768 else v)
                               for v in ints])
    with wave.open(str(path), "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(kRate)
        w.writeframes(frames.tobytes())


def ReadWav(path):
    """Reads a 16-bit mono or stereo WAV as mono floats at its own rate: (samples, rate)."""
    with wave.open(str(path), "rb") as w:
        if w.getsampwidth() != 2:
            raise ContentError(f"{path}: expected 16-bit PCM")
        rate, ch = w.getframerate(), w.getnchannels()
        data = array.array("h", w.readframes(w.getnframes()))
    if ch == 2:
        data = [(data[i] + data[i + 1]) / 2 for i in range(0, len(data), 2)]
    return [v / 32768.0 for v in data], rate


def Resample(samples, rate):
    if rate == kRate:
        return list(samples)
    ratio = rate / kRate
    n = int(len(samples) / ratio)
    out = [0.0] * n
    last = len(samples) - 1
    for i in range(n):
        x = i * ratio
        j = int(x)
        f = x - j
        a = samples[j]
        b = samples[j + 1] if j < last else a
        out[i] = a + (b - a) * f
    return out


def TrimSilence(samples, threshold=0.02, pad=0.03):
    loud = [i for i, v in enumerate(samples) if abs(v) > threshold]
    if not loud:
        return samples
    p = int(pad * kRate)
    return samples[max(0, loud[0] - p):min(len(samples), loud[-1] + p)]


# --- the named sounds -------------------------------------------------------------------------

def Speak(word, path, espeak="espeak-ng"):
    """Speaks `word` with espeak-ng into a trimmed, normalised 44.1 kHz mono WAV at `path`.

    Returns the samples so a clip can mix the same word in.
    """
    raw = str(path) + ".espeak.wav"
    try:
        subprocess.run([espeak, "-v", "en-us+f3", "-s", "130", "-p", "62", "-a", "160", "-w", raw,
                        word], check=True, capture_output=True)
    except subprocess.CalledProcessError as e:
        raise ContentError(f"espeak-ng failed for the word {word!r}: "
                           f"{e.stderr.decode(errors='replace').strip()}") from e
    samples, rate = ReadWav(raw)
    os.remove(raw)
    voice = TrimSilence(Resample(samples, rate))
    voice = FadeEdges(Normalise(voice, 0.9))
    WriteWav(path, [voice])
    return voice


def Dock():
    buf = Buffer(0.32)
    Note(buf, 0.0, 170, 0.25, 0.6, SINE, 0.002, 0.06)
    Sweep(buf, 0.0, 520, 880, 0.14, 0.5)
    Note(buf, 0.1, Freq("E6"), 0.22, 0.28, MUSIC_BOX, 0.003, 0.07)
    return FadeEdges(Normalise(buf, 0.8))


def Undock():
    buf = Buffer(0.3)
    Sweep(buf, 0.0, 820, 440, 0.18, 0.5)
    Note(buf, 0.08, 150, 0.2, 0.4, SINE, 0.002, 0.05)
    return FadeEdges(Normalise(buf, 0.75))


def Flip():
    buf = Buffer(0.3)
    Swish(buf, 0.0, 0.26, 0.9)
    Note(buf, 0.2, Freq("A6"), 0.1, 0.12, SINE, 0.002, 0.03)
    return FadeEdges(Normalise(buf, 0.7))


def Win():
    buf = Buffer(1.8)
    for i, n in enumerate(("C5", "E5", "G5", "C6")):
        Bell(buf, i * 0.1, Freq(n), 0.6, 0.5)
    for n in ("C6", "E6", "G6"):
        Bell(buf, 0.45, Freq(n), 1.3, 0.35)
    for i, n in enumerate(("G6", "C7", "E7", "G7")):
        Note(buf, 0.55 + i * 0.07, Freq(n), 0.25, 0.12, SINE, 0.002, 0.05)
    return FadeEdges(Normalise(buf, 0.85))


# Four-beat bars at 120 beats per minute: 8 bars make the 16-second loop.
_BEAT = 0.5
_CHORDS = ("C", "Am", "F", "G", "C", "Am", "F", "G")
_CHORD_NOTES = {"C": ("C4", "E4", "G4"), "Am": ("A3", "C4", "E4"), "F": ("F3", "A3", "C4"),
                "G": ("G3", "B3", "D4")}
_ROOTS = {"C": "C3", "Am": "A2", "F": "F2", "G": "G2"}
# (note, beats) per bar; "-" is a rest.
_TUNE = (
    (("E5", 1), ("G5", 1), ("E5", 1), ("C5", 1)),
    (("A4", 1), ("C5", 1), ("E5", 2)),
    (("F5", 1), ("E5", 1), ("D5", 1), ("C5", 1)),
    (("D5", 1), ("G4", 1), ("B4", 2)),
    (("E5", 0.5), ("F5", 0.5), ("G5", 1), ("E5", 1), ("C5", 1)),
    (("A4", 1), ("C5", 1), ("E5", 1), ("A5", 1)),
    (("A5", 1), ("G5", 1), ("F5", 1), ("A4", 1)),
    (("G4", 1), ("B4", 1), ("D5", 1), ("-", 1)),
)


def Bgm():
    """A gentle music-box loop; the tail past the loop point is folded onto its start."""
    loop = len(_CHORDS) * 4 * _BEAT
    buf = Buffer(loop + 2.5)
    for bar, chord in enumerate(_CHORDS):
        t0 = bar * 4 * _BEAT
        Note(buf, t0, Freq(_ROOTS[chord]), 1.9, 0.30, SOFT, 0.01, 0.7)
        Note(buf, t0 + 2 * _BEAT, Freq(_ROOTS[chord]) * 1.5, 0.9, 0.16, SOFT, 0.01, 0.4)
        notes = _CHORD_NOTES[chord]
        for k in range(8):
            Note(buf, t0 + k * _BEAT / 2, Freq(notes[(0, 1, 2, 1)[k % 4]]), 0.5, 0.075,
                 MUSIC_BOX, 0.01, 0.22)
        t = t0
        for name, beats in _TUNE[bar]:
            if name != "-":
                Note(buf, t, Freq(name), beats * _BEAT + 0.6, 0.30, MUSIC_BOX, 0.006,
                     0.32 + 0.1 * beats)
            t += beats * _BEAT
    n = int(round(loop * kRate))
    out = buf[:n]
    for i, v in enumerate(buf[n:]):
        out[i % n] += v
    return Normalise(out, 0.7)


_PENTA = ("C5", "D5", "E5", "G5", "A5", "C6", "D6")


def ClipMelody(key, seconds, voice=None, voiceAt=0.7):
    """A short tune that differs per card (seeded by `key`), with the spoken word mixed in.

    Returns two equal channels: clips carry stereo audio.
    """
    rnd = random.Random(zlib.crc32(key.encode("utf-8")))
    tune = Buffer(seconds)
    step = rnd.choice((0.25, 0.333, 0.5))
    pos = rnd.randrange(len(_PENTA))
    t = 0.05
    while t < seconds - 0.5:
        Note(tune, t, Freq(_PENTA[pos]), min(0.7, seconds - t), 0.32, MUSIC_BOX, 0.006, 0.22)
        pos = max(0, min(len(_PENTA) - 1, pos + rnd.choice((-2, -1, -1, 1, 1, 2))))
        t += step * rnd.choice((1, 1, 1, 2))
    root = Freq(rnd.choice(("C3", "F3", "G3", "A2")))
    for b in range(int(seconds)):
        Note(tune, b, root * (1.0 if b % 2 == 0 else 1.5), 1.0, 0.2, SOFT, 0.01, 0.5)
    Normalise(tune, 0.45)
    left = list(tune)
    if voice:
        i0 = int(voiceAt * kRate)
        for i, v in enumerate(voice[:len(tune) - i0]):
            left[i0 + i] += 0.8 * v
    FadeEdges(left, 0.02)
    return [left, list(left)]


def SplashChime(seconds):
    buf = Buffer(seconds)
    for i, n in enumerate(("G5", "C6", "E6", "G6")):
        Bell(buf, 0.25 + i * 0.14, Freq(n), 1.6, 0.45)
    Bell(buf, 0.9, Freq("C7"), 1.5, 0.25)
    Normalise(buf, 0.7)
    FadeEdges(buf, 0.05)
    return [buf, list(buf)]
