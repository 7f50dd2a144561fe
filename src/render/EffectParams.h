// The effect parameter setters every scene object goes through: the third choke point
// of the finiteness rule (FiniteCheck.h). A non-finite value is reported and not set,
// so the parameter keeps its last (finite) value.
#pragma once

#include <d3dx9effect.h>

#include <cstddef>

// `count` floats into parameter `name`; a float4 set with two floats changes x and y only.
void SetEffectFloats(ID3DXEffect* effect, const char* name, const float* values, size_t count);
void SetEffectFloat(ID3DXEffect* effect, const char* name, float value);
