// The one way the render core hands a matrix to the device (world, view, projection,
// texture stages): a choke point of the finiteness rule (FiniteCheck.h). A non-finite
// matrix is reported and not set, and the caller is told, so that it skips the draw
// that relied on it instead of drawing with the previous transform.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

// False (nothing set) without a device or when any element is NaN or infinite.
bool SetFiniteTransform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE state, const D3DXMATRIX& matrix);
