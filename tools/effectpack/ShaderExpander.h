// Turns a shader block of a description into plain assembly for D3DXAssembleShader:
// expands `@snippet args` lines, replaces every `$name` with the register the packer
// gives it (cN for numeric parameters and consts, sN for samplers), adds a `def` for
// each const used, and lists the parameter bindings for the shader's constant table.
// Shaders never name constant or sampler registers themselves, so a parameter can
// never land on a register a `def` fills.
#pragma once

#include "ConstantTable.h"
#include "Diagnostics.h"
#include "EffectDescription.h"

#include <optional>
#include <string>
#include <vector>

// Where a line of expanded assembly came from: its description line, and for snippet
// lines the place the snippet was used.
struct LineOrigin {
    SourceLocation where;
    std::string note;  // "in @sine used at copy.fxd:20", or empty
};

struct ExpandedShader {
    std::string text;                   // one instruction per line
    std::vector<LineOrigin> origins;    // origins[n - 1] for line n of `text`
    std::vector<ConstantBinding> bindings;
    SourceLocation where;               // the shader block
};

std::optional<ExpandedShader> ExpandShader(const ShaderSource& shader, const EffectDescription& description,
                                           DiagnosticList& errors);
