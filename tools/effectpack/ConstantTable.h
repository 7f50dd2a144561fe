// The shader constant table ("CTAB" comment) D3DX reads to bind effect parameters to
// shader registers by name. D3DXAssembleShader writes none, so the packer inserts one
// into every shader, right after the version token (see "The packed form" in
// content/effects/README.md).
#pragma once

#include "FxEffect.h"

#include <cstdint>
#include <string>
#include <vector>

struct ConstantBinding {
    std::string name;        // the effect parameter's name (a sampler's own name for samplers)
    ParameterType type = ParameterType::Float;
    int registerIndex = 0;   // first cN, or sN for a sampler
};

// `bytecode` as assembled (version token first); returns it with the table inserted.
std::vector<uint32_t> InsertConstantTable(const std::vector<uint32_t>& bytecode,
                                          const std::vector<ConstantBinding>& bindings);
