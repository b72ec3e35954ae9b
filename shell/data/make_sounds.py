#!/usr/bin/env python3
"""Writes the program's two sounds as 16-bit mono PCM WAV files.

sound002.wav, the attention sound: two falling tones.
sound003.wav, the success sound: three rising tones.
Run it again after changing a tone; the .wav files are committed.
"""
import math
import struct
import wave

RATE = 22050


def tone(freq, seconds, volume=0.45):
    n = int(RATE * seconds)
    fade = int(RATE * 0.01)
    out = []
    for i in range(n):
        env = min(1.0, i / fade, (n - i) / fade)
        # A little of the second harmonic makes the tone less thin.
        s = math.sin(2 * math.pi * freq * i / RATE) + 0.25 * math.sin(4 * math.pi * freq * i / RATE)
        out.append(int(32767 * volume * env * s / 1.25))
    return out


def silence(seconds):
    return [0] * int(RATE * seconds)


def write(name, samples):
    with wave.open(name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples))


write("sound002.wav", tone(880, 0.12) + silence(0.04) + tone(622, 0.18))
write("sound003.wav", tone(523, 0.09) + tone(659, 0.09) + tone(784, 0.18))
