// An effect description as parsed, before its shaders are assembled: what the text
// says, with the place each piece came from, so that later stages can report errors
// against the description's own lines.
#pragma once

#include "Diagnostics.h"
#include "FxEffect.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct SourceLine {
    std::string text;  // comments removed
    SourceLocation where;
};

enum class ShaderStage { Vertex, Pixel };

struct ShaderSource {
    ShaderStage stage = ShaderStage::Pixel;
    SourceLocation where;            // the "pixelshader" / "vertexshader" line
    std::vector<SourceLine> lines;   // the assembly, version line first
};

struct ParameterDecl {
    FxParameter fx;
    SourceLocation where;
};

struct StateDecl {
    FxState state;
    SourceLocation where;
};

struct PassDecl {
    std::string name;
    SourceLocation where;
    std::vector<StateDecl> states;   // as written; the packer adds the defaults
    std::optional<ShaderSource> vertexShader, pixelShader;
};

struct TechniqueDecl {
    std::string name;
    SourceLocation where;
    std::vector<PassDecl> passes;
};

// A literal vector shaders use by name; each shader that uses it gets a `def`.
struct ConstantDecl {
    std::string name;
    std::array<float, 4> values{};
    SourceLocation where;
};

// A piece of assembly with named arguments, expanded where a shader writes `@name args`.
struct SnippetDecl {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<SourceLine> body;
    SourceLocation where;
};

struct EffectDescription {
    std::vector<ParameterDecl> parameters;   // in file order (includes first where they stand)
    std::vector<TechniqueDecl> techniques;
    std::vector<ConstantDecl> constants;
    std::vector<SnippetDecl> snippets;

    const ParameterDecl* FindParameter(const std::string& name) const;
    const ConstantDecl* FindConstant(const std::string& name) const;
    const SnippetDecl* FindSnippet(const std::string& name) const;
};
