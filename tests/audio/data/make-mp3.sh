#!/usr/bin/env bash
# Writes short.mp3: a 1.3 s 440 Hz tone (8 kHz mono), encoded by lame at 16 kbit/s.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tmp="$(mktemp --suffix=.wav)"
python3 - "$tmp" <<'PY'
import math, struct, sys, wave
rate, seconds = 8000, 1.3
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                           for i in range(int(rate * seconds))))
PY
lame --quiet -b 16 "$tmp" "$here/short.mp3"
rm -f "$tmp"
