#!/usr/bin/env python3
"""Synthesises the program's default sounds into data/Sounds: 16-bit mono PCM wave files at
22050 Hz, each well under 100 KB, made from sines with simple envelopes (no samples, no
randomness, so every run gives the same bytes).

Regenerate after a change with

    python3 scripts/make_sounds.py

(plain Python 3, standard library only) and commit the wave files with the script. The test
"ProgramSounds" in tests/sound/uWaveTest.cpp reads them back and knows their lengths and
pitches; change it with them.

File                   Played for
BDown.wav              a skinned button drawn pressed (event sound "BDown", off by default)
BUp.wav                a skinned button drawn released (event sound "BUp", off by default)
SystemAsterisk.wav     the end of a scan (system sound "SystemAsterisk"): a two-note chime
SystemExclamation.wav  information, warning and debug messages ("SystemExclamation")
SystemHand.wav         error messages ("SystemHand")
SystemQuestion.wav     questions ("SystemQuestion")
Default.wav            the default beep (".Default", whose leading dot would hide the file)
"""
import math
import os
import struct
import wave

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Sounds"))
RATE = 22050
FULL_SCALE = 32767


def frames(seconds):
    return round(seconds * RATE)


def raised_cosine(x):
    """0 at x <= 0, 1 at x >= 1, smooth in between."""
    x = min(max(x, 0.0), 1.0)
    return 0.5 - 0.5 * math.cos(math.pi * x)


def note(length, start, freq, partials, decay, attack=0.004, release=0.02):
    """One note placed at start seconds in a buffer of length seconds: partials are
    (multiple, amplitude, decay factor) triples summed as sines with an exponential decay of
    time constant decay / factor, faded in over attack and out to silence over release."""
    out = [0.0] * frames(length)
    first = frames(start)
    for i in range(first, len(out)):
        t = (i - first) / RATE
        level = sum(a * math.exp(-t * f / decay) * math.sin(2 * math.pi * freq * m * t)
                    for m, a, f in partials)
        out[i] = level * raised_cosine(t / attack)
    return fade_out(out, release)


def beep(length, start, duration, freq, partials, attack=0.004, release=0.02):
    """A steady tone of duration seconds at start, with soft edges, silent elsewhere."""
    out = [0.0] * frames(length)
    first = frames(start)
    for i in range(first, min(first + frames(duration), len(out))):
        t = (i - first) / RATE
        edge = raised_cosine(t / attack) * raised_cosine((duration - t) / release)
        out[i] = edge * sum(a * math.sin(2 * math.pi * freq * m * t) for m, a, _ in partials)
    return out


def fade_out(samples, release):
    """Fades the last release seconds down to exact silence."""
    n = frames(release)
    for k in range(n):
        samples[len(samples) - 1 - k] *= raised_cosine(k / n)
    return samples


def mix(*tracks):
    return [sum(values) for values in zip(*tracks)]


def normalised(samples, peak):
    """Scaled so that the loudest sample is peak x full scale, as 16-bit integers."""
    top = max(abs(s) for s in samples) or 1.0
    return [round(s / top * peak * FULL_SCALE) for s in samples]


def click(freq, second, decay):
    """A short tick: a fundamental and a bright partial that die away within milliseconds."""
    return note(0.04, 0, freq, [(1, 1.0, 1.0), (second / freq, 0.5, 2.0)], decay,
                attack=0.0005, release=0.005)


BELL = [(1, 1.0, 1.0), (2, 0.35, 1.6), (3, 0.12, 2.4)]
SOFT = [(1, 1.0, 1.0), (2, 0.2, 1.5)]
ODD = [(1, 1.0, 1.0), (3, 0.2, 1.0)]
RICH = [(1, 1.0, 1.0), (2, 0.5, 1.0), (3, 0.3, 1.0), (4, 0.15, 1.0)]

SOUNDS = {
    "BDown": (click(1200, 2900, 0.006), 0.5),
    "BUp": (click(1800, 4100, 0.004), 0.35),
    # G5 then C6, the second struck while the first still rings.
    "SystemAsterisk": (mix(note(0.8, 0, 783.99, BELL, 0.25),
                           note(0.8, 0.16, 1046.50, BELL, 0.25)), 0.6),
    "Default": (beep(0.4, 0, 0.4, 660, SOFT, attack=0.01, release=0.15), 0.5),
    "SystemExclamation": (mix(beep(0.3, 0, 0.09, 880, ODD),
                              beep(0.3, 0.15, 0.09, 880, ODD)), 0.5),
    "SystemHand": (mix(beep(0.44, 0, 0.15, 330, RICH),
                       beep(0.44, 0.17, 0.25, 220, RICH, release=0.08)), 0.55),
    "SystemQuestion": (mix(beep(0.36, 0, 0.12, 523.25, SOFT),
                           beep(0.36, 0.14, 0.2, 784, SOFT, release=0.08)), 0.5),
}


def write(name, samples):
    path = os.path.join(ROOT, name + ".wav")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples))
    print(f"{path}: {len(samples)} frames, {os.path.getsize(path)} bytes")


def main():
    os.makedirs(ROOT, exist_ok=True)
    for name, (samples, peak) in SOUNDS.items():
        write(name, normalised(samples, peak))


if __name__ == "__main__":
    main()
