// The device state every fixed-function draw of the render core relies on, set right
// before the draw instead of trusted from the slide's start: objects, effects and
// lights drawn earlier in the frame leave blending, stage operations, texture-coordinate
// generation, shaders and culling behind.
//
// A FixedFunctionLook names what differs between draws (blending and the stage-0
// combiners); ApplyFixedFunctionLook sets it together with what every such draw shares:
// NULL vertex and pixel shaders, LIGHTING FALSE, CULLMODE NONE (mirrored quads reverse
// their winding), ZENABLE FALSE, ALPHATESTENABLE FALSE, stage 0 reading texture
// coordinate set 0 untransformed, stage 1 disabled.
#pragma once

#include <d3d9.h>

#include <bit>

struct FixedFunctionLook {
    BOOL blend = FALSE;  // when TRUE: SRCBLEND and DESTBLEND below, BLENDOP ADD
    D3DBLEND sourceBlend = D3DBLEND_SRCALPHA;
    D3DBLEND destinationBlend = D3DBLEND_INVSRCALPHA;
    D3DTEXTUREOP colourOp = D3DTOP_SELECTARG1;
    DWORD colourArg1 = D3DTA_TEXTURE;
    DWORD colourArg2 = D3DTA_DIFFUSE;
    D3DTEXTUREOP alphaOp = D3DTOP_SELECTARG1;
    DWORD alphaArg1 = D3DTA_TEXTURE;
    DWORD alphaArg2 = D3DTA_DIFFUSE;
};

// The picture, its border bands and the copy of a composed scene: the texture, opaque.
inline constexpr FixedFunctionLook kOpaqueTextureLook{};
// The fade overlay and other coloured quads: vertex colour and alpha, blended.
inline constexpr FixedFunctionLook kVertexColourLook{TRUE,          D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                                     D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE,
                                                     D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE};
// Pre-transformed textured quads: the texture's colour, its alpha times the vertex alpha.
inline constexpr FixedFunctionLook kTextureFadedLook{TRUE,          D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                                     D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                                     D3DTOP_MODULATE,   D3DTA_TEXTURE, D3DTA_DIFFUSE};
// Sprites without an effect: texture times vertex colour, alpha likewise, blended.
inline constexpr FixedFunctionLook kModulatedSpriteLook{TRUE,          D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                                        D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                                        D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
// Textured meshes: the texture's colour, its alpha times the texture factor, blended.
inline constexpr FixedFunctionLook kTextureFactorAlphaLook{TRUE,          D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                                           D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                                           D3DTOP_MODULATE,   D3DTA_TEXTURE, D3DTA_TFACTOR};
// 3D mesh parts: texture times vertex colour (callers switch blending per part).
inline constexpr FixedFunctionLook kMeshPartLook{FALSE,           D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                                 D3DTOP_MODULATE, D3DTA_TEXTURE,     D3DTA_DIFFUSE,
                                                 D3DTOP_MODULATE, D3DTA_TEXTURE,     D3DTA_DIFFUSE};
// 3D mesh parts without a texture: the vertex colour alone.
inline constexpr FixedFunctionLook kUntexturedMeshLook{FALSE,             D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                                       D3DTOP_SELECTARG1, D3DTA_DIFFUSE,     D3DTA_DIFFUSE,
                                                       D3DTOP_SELECTARG1, D3DTA_DIFFUSE,     D3DTA_DIFFUSE};
// 3D arrays: the texture's colour and alpha, blended.
inline constexpr FixedFunctionLook kBlendedTextureLook{TRUE,              D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                                       D3DTOP_SELECTARG1, D3DTA_TEXTURE,     D3DTA_DIFFUSE,
                                                       D3DTOP_SELECTARG1, D3DTA_TEXTURE,     D3DTA_DIFFUSE};

// Sets `look` and the shared states above on `device` (nothing without a device).
void ApplyFixedFunctionLook(IDirect3DDevice9* device, const FixedFunctionLook& look);

// A float-valued texture stage state (the bump-environment matrix, scale and offset),
// passed as its bits.
inline void SetStageFloat(IDirect3DDevice9* device, DWORD stage, D3DTEXTURESTAGESTATETYPE state, float value)
{
    device->SetTextureStageState(stage, state, std::bit_cast<DWORD>(value));
}
