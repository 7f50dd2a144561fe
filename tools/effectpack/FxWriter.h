// Writes an FxEffect as the fx_2_0 binary D3DXCreateEffect loads (tag 01 09 FF FE).
// The layout (data area of typedefs, values and strings; structured area of
// parameters, techniques, blobs and resources; object ids) is summarised under "The
// packed form" in content/effects/README.md.
#pragma once

#include "FxEffect.h"

#include <cstdint>
#include <vector>

// The caller has checked the effect: unique parameter names, every sampler's texture
// names a texture parameter, numeric values of the right length.
std::vector<uint8_t> WriteFxEffect(const FxEffect& effect);
