// What an fx_2_0 effect holds, as the packer hands it to the binary writer: parameters
// (numbers, textures, samplers), techniques with passes, and per pass its DWORD states
// and its assembled shaders (bytecode that already carries a constant table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ParameterType { Float, Float2, Float3, Float4, Float4x4, Texture, Sampler };

// Floats a numeric parameter holds (0 for textures and samplers).
size_t FloatCount(ParameterType type);
// Constant registers a numeric parameter takes in a shader.
int RegisterCount(ParameterType type);
bool IsNumeric(ParameterType type);

// One state record: a state-table id, its index (stage, sampler or light number) and
// the ordinary Direct3D value.
struct FxState {
    uint32_t id = 0;
    uint32_t index = 0;
    uint32_t value = 0;
};

struct FxParameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    std::vector<float> value;        // numeric parameters: FloatCount(type) initial values
    std::string samplerTexture;      // samplers: the texture parameter they read
    std::vector<FxState> samplerStates;  // samplers: address, filter and other states
};

struct FxPass {
    std::string name;
    std::vector<FxState> states;            // applied before the shaders
    std::vector<uint32_t> vertexShader;     // empty: the pass sets no vertex shader
    std::vector<uint32_t> pixelShader;      // empty: the pass sets no pixel shader
};

struct FxTechnique {
    std::string name;
    std::vector<FxPass> passes;
};

struct FxEffect {
    std::vector<FxParameter> parameters;    // in file order: their index is their position
    std::vector<FxTechnique> techniques;    // the first is current on a fresh effect
};
