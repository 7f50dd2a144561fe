/*
 * Folds three failures, no device, a non-finite element and a refusal by Direct3D, into one false
 * result.
 */
#include "render/Transforms.h"

#include "common/FiniteCheck.h"

bool SetFiniteTransform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE state, const D3DXMATRIX& matrix)
{
    if (!device || !AllFinite(static_cast<const float*>(matrix), 16, "SetFiniteTransform")) return false;
    return SUCCEEDED(device->SetTransform(state, &matrix));
}
