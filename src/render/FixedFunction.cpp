/*
 * Writes one look and the states shared by such draws straight to the device, without saving what
 * was set before.
 */
#include "render/FixedFunction.h"

void ApplyFixedFunctionLook(IDirect3DDevice9* device, const FixedFunctionLook& look)
{
    if (!device) return;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, look.blend);
    // With blending off the factors stay as the device has them, so code that turns blending on by
    // itself must set its own.
    if (look.blend) {
        device->SetRenderState(D3DRS_SRCBLEND, look.sourceBlend);
        device->SetRenderState(D3DRS_DESTBLEND, look.destinationBlend);
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, look.colourOp);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, look.colourArg1);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, look.colourArg2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, look.alphaOp);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, look.alphaArg1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, look.alphaArg2);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // A stage whose colour operation is DISABLE ends the chain, so the result of stage 0 is final
    // and later stages need no reset.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}
