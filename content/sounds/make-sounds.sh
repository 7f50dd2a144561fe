#!/usr/bin/env bash
# Writes the demo's compressed sounds into the folder given: surf.mp3, 6 s of surf (low
# rumbling noise that swells and breaks twice), 22.05 kHz mono, encoded by lame at
# 32 kbit/s. The noise is seeded, so every build makes the same file.
set -euo pipefail
out="$1"
mkdir -p "$out"
tmp="$(mktemp --suffix=.wav)"
trap 'rm -f "$tmp"' EXIT
python3 - "$tmp" <<'PY'
import math, random, struct, sys, wave
rate, seconds = 22050, 6.0
rng = random.Random(7)
low = 0.0
frames = bytearray()
n = int(rate * seconds)
for i in range(n):
    t = i / rate
    low += 0.04 * (rng.uniform(-1, 1) - low)        # one-pole low pass: a rumble
    swell = 0.35 + 0.65 * math.sin(math.pi * (t % 3.0) / 3.0) ** 2
    fade = min(1.0, t / 0.05, (seconds - t) / 0.05)  # no click at the loop point
    frames += struct.pack("<h", int(max(-1.0, min(1.0, low * 9 * swell * fade)) * 20000))
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(bytes(frames))
PY
lame --quiet -b 32 "$tmp" "$out/surf.mp3"
