// Packs one effect description into an fx_2_0 binary: parse, write the default states
// into every pass and sampler, expand and assemble each shader with its constant table,
// and lay out the file. The library behind tools/effectpack; tests call it in-process.
//
// Defaults each pass gets unless the description sets the state itself (so no pass
// depends on what an earlier draw left on the device):
//   ZEnable FALSE, CullMode NONE, Lighting FALSE, AlphaBlendEnable FALSE,
//   TexCoordIndex[0] 0, TextureTransformFlags[0] DISABLE,
//   and when the pass blends, BlendOp ADD (SrcBlend and DestBlend must be written).
// Defaults of each sampler: AddressU/V CLAMP, MinFilter/MagFilter LINEAR, MipFilter NONE.
#pragma once

#include "Diagnostics.h"
#include "FxEffect.h"
#include "SourceFiles.h"

#include <cstdint>
#include <string>
#include <vector>

struct PackResult {
    std::vector<uint8_t> bytes;   // the .fxo contents; empty when there are errors
    DiagnosticList errors;
    bool Ok() const { return errors.Empty() && !bytes.empty(); }
};

PackResult PackEffect(const std::string& path, const SourceProvider& files);

// The default pass and sampler states, in the order they are written.
const std::vector<FxState>& DefaultPassStates();
const std::vector<FxState>& DefaultSamplerStates();
