/*
 * Takes a description from text to effect bytes: parse it, build the effect in memory, then write
 * it out, with one error list running through the whole path. Building carries on after an error,
 * so one run can report trouble from several passes and shaders; the partly built effect is then
 * dropped, not written. States are matched by id and index together, both for the defaults and for
 * what the description writes.
 */
#include "EffectPacker.h"

#include "DescriptionParser.h"
#include "FxWriter.h"
#include "ShaderAssembler.h"
#include "StateNames.h"

#include <d3d9.h>

#include <algorithm>

namespace {

// The result points into `states`, so it holds only until that vector changes; the callers here
// read it at once.
const FxState* FindState(const std::vector<FxState>& states, uint32_t id, uint32_t index = 0)
{
    const auto found = std::find_if(states.begin(), states.end(),
                                    [&](const FxState& s) { return s.id == id && s.index == index; });
    return found == states.end() ? nullptr : &*found;
}

// The defaults in their order, each replaced by the written value, then the other written states.
std::vector<FxState> MergeStates(const std::vector<FxState>& defaults, const std::vector<FxState>& written)
{
    std::vector<FxState> merged;
    for (const FxState& d : defaults) {
        // A written TexCoordIndex[1] does not match the default for index 0: that default stays,
        // and the written state is appended by the second loop.
        const FxState* own = FindState(written, d.id, d.index);
        merged.push_back(own ? *own : d);
    }
    for (const FxState& w : written)
        if (!FindState(defaults, w.id, w.index)) merged.push_back(w);
    return merged;
}

std::vector<FxState> PassStates(const PassDecl& pass, DiagnosticList& errors)
{
    std::vector<FxState> written;
    for (const StateDecl& s : pass.states) written.push_back(s.state);
    std::vector<FxState> states = MergeStates(DefaultPassStates(), written);
    // Needs no null check: DefaultPassStates lists AlphaBlendEnable at index 0, and the merge
    // keeps an entry for each default's id and index.
    if (FindState(states, StateId::AlphaBlendEnable)->value != 0) {
        if (!FindState(states, StateId::SrcBlend) || !FindState(states, StateId::DestBlend))
            errors.Error(pass.where, "pass '" + pass.name + "' blends: set SrcBlend and DestBlend");
        if (!FindState(states, StateId::BlendOp)) states.push_back({StateId::BlendOp, 0, D3DBLENDOP_ADD});
    }
    return states;
}

// An empty result stands for a shader that was not written as well as one that failed. Only the
// error list tells them apart, so PackEffect must check it before writing.
std::vector<uint32_t> BuildShader(const std::optional<ShaderSource>& source, const EffectDescription& description,
                                  DiagnosticList& errors)
{
    if (!source) return {};
    const std::optional<ExpandedShader> expanded = ExpandShader(*source, description, errors);
    if (!expanded) return {};
    return AssembleShader(*expanded, errors).value_or(std::vector<uint32_t>{});
}

FxEffect BuildEffect(const EffectDescription& description, DiagnosticList& errors)
{
    FxEffect effect;
    for (const ParameterDecl& p : description.parameters) {
        effect.parameters.push_back(p.fx);
        // Replaces the states of the copy just pushed; the description itself stays as parsed.
        if (p.fx.type == ParameterType::Sampler)
            effect.parameters.back().samplerStates = MergeStates(DefaultSamplerStates(), p.fx.samplerStates);
    }
    for (const TechniqueDecl& t : description.techniques) {
        FxTechnique technique{t.name, {}};
        for (const PassDecl& p : t.passes)
            technique.passes.push_back({p.name, PassStates(p, errors), BuildShader(p.vertexShader, description, errors),
                                        BuildShader(p.pixelShader, description, errors)});
        effect.techniques.push_back(std::move(technique));
    }
    return effect;
}

}  // namespace

const std::vector<FxState>& DefaultPassStates()
{
    static const std::vector<FxState> states{
        {StateId::ZEnable, 0, D3DZB_FALSE},
        {StateId::CullMode, 0, D3DCULL_NONE},
        {StateId::Lighting, 0, FALSE},
        {StateId::AlphaBlendEnable, 0, FALSE},
        {StateId::TexCoordIndex, 0, 0},
        {StateId::TextureTransformFlags, 0, D3DTTFF_DISABLE},
    };
    return states;
}

const std::vector<FxState>& DefaultSamplerStates()
{
    static const std::vector<FxState> states{
        {StateId::AddressU, 0, D3DTADDRESS_CLAMP}, {StateId::AddressV, 0, D3DTADDRESS_CLAMP},
        {StateId::MinFilter, 0, D3DTEXF_LINEAR},  {StateId::MagFilter, 0, D3DTEXF_LINEAR},
        {StateId::MipFilter, 0, D3DTEXF_NONE},
    };
    return states;
}

PackResult PackEffect(const std::string& path, const SourceProvider& files)
{
    PackResult result;
    const EffectDescription description = ParseDescription(path, files, result.errors);
    if (!result.errors.Empty()) return result;
    const FxEffect effect = BuildEffect(description, result.errors);
    if (result.errors.Empty()) result.bytes = WriteFxEffect(effect);
    return result;
}
