/*
 * Passes floats to a D3DX effect only when AllFinite accepts the whole array; the one-value setter
 * reuses it with count 1.
 */
#include "render/EffectParams.h"

#include "common/FiniteCheck.h"

void SetEffectFloats(ID3DXEffect* effect, const char* name, const float* values, size_t count)
{
    if (!effect || !AllFinite(values, count, name)) return;
    effect->SetFloatArray(name, values, static_cast<UINT>(count));
}

void SetEffectFloat(ID3DXEffect* effect, const char* name, float value) { SetEffectFloats(effect, name, &value, 1); }
