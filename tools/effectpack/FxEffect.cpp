/*
 * Sizes per parameter type: a Float3 holds three floats yet takes one whole register, a Float4x4
 * holds sixteen in four registers, and textures and samplers count zero for both.
 */
#include "FxEffect.h"

size_t FloatCount(ParameterType type)
{
    switch (type) {
    case ParameterType::Float: return 1;
    case ParameterType::Float2: return 2;
    case ParameterType::Float3: return 3;
    case ParameterType::Float4: return 4;
    case ParameterType::Float4x4: return 16;
    default: return 0;
    }
}

int RegisterCount(ParameterType type)
{
    if (type == ParameterType::Float4x4) return 4;
    return IsNumeric(type) ? 1 : 0;
}

bool IsNumeric(ParameterType type)
{
    return type != ParameterType::Texture && type != ParameterType::Sampler;
}
