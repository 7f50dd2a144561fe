// Names the descriptions use for pass and sampler states, mapped to the fx_2_0 state
// table ids (positions in D3DX's table, not D3DRS_/D3DSAMP_ values) and to the
// Direct3D values their words stand for. Names and words compare without case, as in
// effect files: "SrcBlend = SRCALPHA" and "srcblend = SrcAlpha" are the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class StateScope { Render, TextureStage, Sampler };

struct StateInfo {
    const char* name;
    uint32_t id;
    StateScope scope;
    const struct ValueWords* words;  // named values this state accepts besides numbers; may be null
};

// Pass states: render states and (indexed by stage) texture-stage states. Sampler
// states belong in sampler blocks. Float-valued states are not offered.
const StateInfo* FindPassState(const std::string& name);
// Address, filter and other states inside a sampler block ("Texture" is separate).
const StateInfo* FindSamplerState(const std::string& name);

// TRUE/FALSE, a word the state knows, or a decimal or 0x hexadecimal number.
std::optional<uint32_t> ParseStateValue(const StateInfo& state, const std::string& text);

// State ids the packer writes on its own.
namespace StateId {
constexpr uint32_t ZEnable = 0, SrcBlend = 6, DestBlend = 7, CullMode = 8, AlphaBlendEnable = 13, Lighting = 48,
                   BlendOp = 75, TexCoordIndex = 116, TextureTransformFlags = 119, AddressU = 165,
                   AddressV = 166, MagFilter = 169, MinFilter = 170, MipFilter = 171;
}
