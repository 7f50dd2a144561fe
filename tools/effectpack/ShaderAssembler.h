// Assembles an expanded shader with D3DXAssembleShader and inserts its constant table.
// Assembler messages are reported against the description lines they came from.
#pragma once

#include "Diagnostics.h"
#include "ShaderExpander.h"

#include <cstdint>
#include <optional>
#include <vector>

// The shader's tokens with its constant table, or nothing after reporting the errors.
std::optional<std::vector<uint32_t>> AssembleShader(const ExpandedShader& shader, DiagnosticList& errors);
