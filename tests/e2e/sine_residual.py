#!/usr/bin/env python3
"""sine_residual.py WAV HZ SKIP SECONDS: fits a sine of HZ (with its amplitude, phase and an
offset) to the left channel of a 16-bit PCM WAV file, over SECONDS from SKIP seconds in, by least
squares, and prints the fitted amplitude and the RMS of what the fit leaves, both in 16-bit steps.
Plain Python, so it shares nothing with the program it measures."""
import math
import struct
import sys
import wave


def solve3(m, v):
    """Solves the 3 x 3 system m x = v by Cramer's rule."""
    def det(a):
        return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
                - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    d = det(m)
    result = []
    for column in range(3):
        replaced = [[v[r] if c == column else m[r][c] for c in range(3)] for r in range(3)]
        result.append(det(replaced) / d)
    return result


def main():
    path, hz, skip, seconds = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit("%s is not 16-bit PCM" % path)
        channels, rate = w.getnchannels(), w.getframerate()
        w.setpos(int(skip * rate))
        count = int(seconds * rate)
        data = w.readframes(count)
    if len(data) < count * 2 * channels:
        sys.exit("%s holds less than %g s past %g s" % (path, seconds, skip))
    samples = struct.unpack("<%dh" % (count * channels), data)[::channels]
    step = 2.0 * math.pi * hz / rate
    basis = [(math.sin(step * n), math.cos(step * n), 1.0) for n in range(count)]
    m = [[sum(b[i] * b[j] for b in basis) for j in range(3)] for i in range(3)]
    v = [sum(b[i] * x for b, x in zip(basis, samples)) for i in range(3)]
    a, b, c = solve3(m, v)
    residual = sum((x - (a * s + b * k + c)) ** 2 for (s, k, _), x in zip(basis, samples))
    print("amplitude=%.3f residual_rms=%.4f" % (math.hypot(a, b), math.sqrt(residual / count)))


if __name__ == "__main__":
    main()
