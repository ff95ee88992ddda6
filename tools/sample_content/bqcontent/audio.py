"""Sound files: 16-bit PCM Core Audio Format (".caf") written with struct, and tones made from sines.

Everything is computed from the arguments alone (the noise comes from a fixed linear congruential
sequence), so the same call always gives the same bytes.
"""

import array
import math
import struct
import sys

RATE = 22050


def caf(samples, rate=RATE):
    """A mono 16-bit big-endian linear-PCM .caf file of the given samples (ints in -32768..32767)."""
    data = array.array("h", samples)
    if sys.byteorder == "little":
        data.byteswap()
    pcm = data.tobytes()
    header = b"caff" + struct.pack(">HH", 1, 0)
    # desc: sample rate, 'lpcm', flags 0 (big-endian integers), bytes per packet, frames per packet,
    # channels, bits per channel.
    desc = struct.pack(">d4sIIIII", float(rate), b"lpcm", 0, 2, 1, 1, 16)
    chunk_desc = b"desc" + struct.pack(">q", len(desc)) + desc
    data_body = struct.pack(">I", 0) + pcm
    chunk_data = b"data" + struct.pack(">q", len(data_body)) + data_body
    return header + chunk_desc + chunk_data


def _envelope(i, count, attack, release):
    if i < attack:
        return i / attack
    if i >= count - release:
        return max(0.0, (count - i) / release)
    return 1.0


def tone(freqs, seconds, volume=0.5, attack=0.005, release=0.05, sweep=1.0, harmonics=(1.0,), rate=RATE):
    """A chord of sines (frequencies in Hz) gliding by the factor sweep over its length."""
    count = int(seconds * rate)
    attack_n = max(1, int(attack * rate))
    release_n = max(1, int(release * rate))
    out = []
    phases = [0.0] * (len(freqs) * len(harmonics))
    for i in range(count):
        glide = sweep ** (i / count)
        value = 0.0
        slot = 0
        for freq in freqs:
            for order, weight in enumerate(harmonics, start=1):
                phases[slot] += 2 * math.pi * freq * order * glide / rate
                value += weight * math.sin(phases[slot])
                slot += 1
        value /= len(freqs) * sum(harmonics)
        out.append(int(max(-1.0, min(1.0, value * volume * _envelope(i, count, attack_n, release_n))) * 32767))
    return out


def noise(seconds, volume=0.3, attack=0.002, release=0.05, seed=1, smooth=0.0, rate=RATE):
    """Filtered noise from a fixed pseudo-random sequence (footsteps, wind)."""
    count = int(seconds * rate)
    attack_n = max(1, int(attack * rate))
    release_n = max(1, int(release * rate))
    state = seed & 0xFFFFFFFF
    previous = 0.0
    out = []
    for i in range(count):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        white = state / 2147483648.0 - 1.0
        previous = previous * smooth + white * (1.0 - smooth)
        out.append(int(max(-1.0, min(1.0, previous * volume * _envelope(i, count, attack_n, release_n))) * 32767))
    return out


def sequence(parts):
    """Samples of several sounds one after the other."""
    out = []
    for part in parts:
        out.extend(part)
    return out


def mix(*tracks):
    """Samples of several sounds played together, clipped."""
    length = max(len(track) for track in tracks)
    out = []
    for i in range(length):
        total = sum(track[i] for track in tracks if i < len(track))
        out.append(max(-32768, min(32767, total)))
    return out


def melody(notes, beat, volume=0.35, harmonics=(1.0, 0.4, 0.2), rate=RATE):
    """A line of notes (Hz, or 0 for a rest) of beat seconds each; a loop when the notes fill whole bars."""
    out = []
    for freq in notes:
        if freq <= 0:
            out.extend([0] * int(beat * rate))
        else:
            out.extend(tone([freq], beat, volume, attack=0.01, release=beat * 0.4, harmonics=harmonics, rate=rate))
    return out
