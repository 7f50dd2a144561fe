// The two references the whole-show bench sets beside the show:
//   bare:   one full-screen textured quad a frame on the same window and device, the
//           least any frame showing a picture costs;
//   decode: every picture and mask the document stores, decoded onto the device
//           through D3DX exactly as the load does (the resource manager's body), and
//           nothing else made.
#pragma once

#include "TimingDevice.h"

#include <d3d9.h>

#include <cstddef>
#include <vector>

// `frames` frames of the bare quad (Clear, the quad, Present); answers each frame's
// milliseconds and sets `setUpMs` to the time the texture and quad took.
std::vector<double> PlayBareQuad(IDirect3DDevice9* device, size_t frames, double& setUpMs);

// Reads the document's bytes in phases and prints
//   pictures=N read_ms=R decode_ms=D peak_mb=P
// (N: textures the decoding made). False when the document was refused.
bool DecodePictures(const void* data, size_t size, TimingDevice& device);
