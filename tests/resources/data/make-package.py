#!/usr/bin/env python3
# Writes package.bin: an animated-image package as a module stores it ("DDS" resource):
# uint32 duration count, the durations (floats), int32 record count, then each record in
# its stored form (uint32 id, string module, uint32 size, the bytes, string name).
# Three durations for two frames, as a package may hold: the third step shows no frame.
import os, struct

here = os.path.dirname(os.path.abspath(__file__))

def string(s):
    units = s.encode('utf-16-le')
    return b'\xff\xfe\xff' + bytes([len(s)]) + units

def record(name, data):
    return struct.pack('<I', 0) + string('') + struct.pack('<I', len(data)) + data + string(name)

def picture(name):
    with open(os.path.join(here, name), 'rb') as f:
        return f.read()

durations = [0.25, 0.5, 0.75]
frames = [('C:\\frames\\quadrants.png', picture('quadrants.png')), ('C:\\frames\\module.png', picture('module.png'))]
body = struct.pack('<I', len(durations)) + struct.pack('<%df' % len(durations), *durations)
body += struct.pack('<i', len(frames)) + b''.join(record(n, d) for n, d in frames)
with open(os.path.join(here, 'package.bin'), 'wb') as f:
    f.write(body)
