// What the packer's output must do on a real device: parameters (matrices too) bind by
// name through each shader's constant table, vertex and pixel shaders run from the pass,
// the default and written states reach the device in every pass, and the behaviour the
// effects rely on ("The packed form" in content/effects/README.md) holds for effects
// packed from descriptions.
#include "EffectFixture.h"

#include "EffectPacker.h"

#include <d3dx9math.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// One technique "Main" whose pixel shader is `body` after "ps_2_0"; `head` declares.
// A non-empty `vertexBody` is the pass's vertex shader after "vs_2_0".
std::string OnePass(const std::string& head, const std::string& body, const std::string& states = "",
                    const std::string& vertexBody = "")
{
    const std::string vertexShader = vertexBody.empty() ? "" : "vertexshader\nvs_2_0\n" + vertexBody + "\nend\n";
    return head + "\nconst Zero = 0, 0, 0, 0\nconst One = 1, 1, 1, 1\n"
                  "technique Main\npass P0\n" + states + "\n" + vertexShader + "pixelshader\nps_2_0\n" + body +
           "\nend\nend\nend\n";
}

// A pixel shader that shows t0 as colour: red = u, green = v.
const char kShowTexCoords[] = "dcl t0.xy\nmov r0, $Zero\nmov r0.xy, t0\nmov r0.w, $One.x\nmov oC0, r0";

struct ExpectedPixel {
    int x, y;
    Rgba colour;
};

void ExpectPixels(const PixelProbe& probe, const std::vector<ExpectedPixel>& pixels, int tolerance = 3)
{
    for (const ExpectedPixel& p : pixels) EXPECT_TRUE(probe.Near(p.x, p.y, p.colour, tolerance));
}

class PackerFormat : public EffectFixture {};

TEST_F(PackerFormat, ParameterSetByNameReachesTheShader)
{
    auto effect = PackAndCreate(OnePass("float4 Tint = 1, 1, 1, 1", "mov r0, $Tint\nmov oC0, r0"));
    Draw(effect.Get(), "Main");
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {255, 255, 255}));  // the compiled default
    const float tint[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    ASSERT_EQ(effect->SetFloatArray("Tint", tint, 4), S_OK);
    Draw(effect.Get(), "Main");
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {128, 64, 255}));
}

// A pass with a pixel shader and no vertex shader over an FVF XYZ|TEX1 quad sees the
// untransformed coordinate set 0, whatever texture-coordinate state earlier draws left.
TEST_F(PackerFormat, PixelShaderAloneSeesUntransformedTexCoords)
{
    auto effect = PackAndCreate(OnePass("", kShowTexCoords));
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DMATRIX scale{};
    scale._11 = 0.25f; scale._22 = 0.25f; scale._33 = 1; scale._44 = 1;
    device_->SetTransform(D3DTS_TEXTURE0, &scale);
    Draw(effect.Get(), "Main");
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(4, 128, {5, 128, 0}));
    EXPECT_TRUE(probe.Near(250, 128, {250, 128, 0}));
    EXPECT_TRUE(probe.Near(128, 20, {128, 21, 0}));
}

struct DeviceStates {
    DWORD zEnable, cull, lighting, blend, src, dest, op, texCoordIndex, transformFlags;
    DWORD addressU, addressV, minFilter, magFilter, mipFilter;
};

const char kStateEffect[] =
    "texture Tex\n"
    "sampler Plain = Tex\nend\n"
    "sampler Mirrored = Tex\nAddressU = MIRROR\nAddressV = MIRROR\nMinFilter = POINT\nMagFilter = POINT\nend\n"
    "snippet read s\ndcl t0.xy\ndcl_2d %s\ntexld r0, t0, %s\nmov oC0, r0\nend\n"
    "technique Plain\npass P0\npixelshader\nps_2_0\n@read $Plain\nend\nend\nend\n"
    "technique Blend\npass P0\nAlphaBlendEnable = TRUE\nSrcBlend = SRCALPHA\nDestBlend = INVSRCALPHA\n"
    "pixelshader\nps_2_0\n@read $Mirrored\nend\nend\nend\n"
    "technique Override\npass P0\nCullMode = CW\nZEnable = TRUE\nLighting = TRUE\nTexCoordIndex[0] = 1\n"
    "end\nend\n";

// The states each pass holds after BeginPass, over a device set to other values.
DeviceStates StatesInPass(IDirect3DDevice9* d, ID3DXEffect* effect, const char* technique)
{
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 2);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    for (D3DSAMPLERSTATETYPE s : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV}) d->SetSamplerState(0, s, D3DTADDRESS_WRAP);
    for (D3DSAMPLERSTATETYPE s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
        d->SetSamplerState(0, s, D3DTEXF_ANISOTROPIC);
    DeviceStates out{};
    effect->SetTechnique(technique);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    d->GetRenderState(D3DRS_ZENABLE, &out.zEnable);
    d->GetRenderState(D3DRS_CULLMODE, &out.cull);
    d->GetRenderState(D3DRS_LIGHTING, &out.lighting);
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &out.blend);
    d->GetRenderState(D3DRS_SRCBLEND, &out.src);
    d->GetRenderState(D3DRS_DESTBLEND, &out.dest);
    d->GetRenderState(D3DRS_BLENDOP, &out.op);
    d->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &out.texCoordIndex);
    d->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &out.transformFlags);
    d->GetSamplerState(0, D3DSAMP_ADDRESSU, &out.addressU);
    d->GetSamplerState(0, D3DSAMP_ADDRESSV, &out.addressV);
    d->GetSamplerState(0, D3DSAMP_MINFILTER, &out.minFilter);
    d->GetSamplerState(0, D3DSAMP_MAGFILTER, &out.magFilter);
    d->GetSamplerState(0, D3DSAMP_MIPFILTER, &out.mipFilter);
    effect->EndPass();
    effect->End();
    return out;
}

TEST_F(PackerFormat, DefaultStatesAreWrittenIntoEveryPassUnlessOverridden)
{
    auto effect = PackAndCreate(kStateEffect);
    ASSERT_TRUE(effect);
    const DeviceStates plain = StatesInPass(device_.Get(), effect.Get(), "Plain");
    EXPECT_EQ(plain.zEnable, DWORD(D3DZB_FALSE));
    EXPECT_EQ(plain.cull, DWORD(D3DCULL_NONE));
    EXPECT_EQ(plain.lighting, DWORD(FALSE));
    EXPECT_EQ(plain.blend, DWORD(FALSE));
    EXPECT_EQ(plain.texCoordIndex, 0u);
    EXPECT_EQ(plain.transformFlags, DWORD(D3DTTFF_DISABLE));
    // The sampler's own defaults, over a device sampler set otherwise.
    EXPECT_EQ(plain.addressU, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(plain.addressV, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(plain.minFilter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(plain.magFilter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(plain.mipFilter, DWORD(D3DTEXF_NONE));

    const DeviceStates blend = StatesInPass(device_.Get(), effect.Get(), "Blend");
    EXPECT_EQ(blend.blend, DWORD(TRUE));
    EXPECT_EQ(blend.src, DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(blend.dest, DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(blend.op, DWORD(D3DBLENDOP_ADD)) << "BlendOp is written when a pass blends";
    EXPECT_EQ(blend.cull, DWORD(D3DCULL_NONE));
    EXPECT_EQ(blend.addressU, DWORD(D3DTADDRESS_MIRROR));
    EXPECT_EQ(blend.minFilter, DWORD(D3DTEXF_POINT));
    EXPECT_EQ(blend.mipFilter, DWORD(D3DTEXF_NONE));

    const DeviceStates own = StatesInPass(device_.Get(), effect.Get(), "Override");
    EXPECT_EQ(own.cull, DWORD(D3DCULL_CW));
    EXPECT_EQ(own.zEnable, DWORD(D3DZB_TRUE));
    EXPECT_EQ(own.lighting, DWORD(TRUE));
    EXPECT_EQ(own.texCoordIndex, 1u);
    EXPECT_EQ(own.transformFlags, DWORD(D3DTTFF_DISABLE));
    EXPECT_EQ(own.blend, DWORD(FALSE));
}

TEST_F(PackerFormat, TwoSamplersInOneShader)
{
    auto effect = PackAndCreate(OnePass("texture TexA\ntexture TexB\nsampler SampA = TexA\nend\nsampler SampB = TexB\nend",
                                        "dcl t0.xy\ndcl_2d $SampA\ndcl_2d $SampB\ntexld r0, t0, $SampA\n"
                                        "texld r1, t0, $SampB\nmov r0.y, r1.y\nmov r0.z, $Zero.x\nmov oC0, r0"));
    auto a = Solid(0xFFC08040), b = Solid(0xFF20A060);
    effect->SetTexture("TexA", a.Get());
    effect->SetTexture("TexB", b.Get());
    Draw(effect.Get(), "Main");
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {0xC0, 0xA0, 0}));
    effect->SetTexture("TexA", b.Get());
    effect->SetTexture("TexB", a.Get());
    Draw(effect.Get(), "Main");
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {0x20, 0x80, 0}));
}

// Three samplers in one shader get three registers, and dp3 weighs a colour: out =
// (dot(A, (1, 0.5, 0.25)), B.g, C.b).
TEST_F(PackerFormat, ThreeSamplersAndADotProductInOneShader)
{
    auto effect = PackAndCreate(OnePass("texture TexA\ntexture TexB\ntexture TexC\nsampler SampA = TexA\nend\n"
                                        "sampler SampB = TexB\nend\nsampler SampC = TexC\nend\n"
                                        "const Weights = 1, 0.5, 0.25, 0",
                                        "dcl t0.xy\ndcl_2d $SampA\ndcl_2d $SampB\ndcl_2d $SampC\n"
                                        "texld r0, t0, $SampA\ntexld r1, t0, $SampB\ntexld r2, t0, $SampC\n"
                                        "dp3 r3.x, r0, $Weights\nmov r3.y, r1.y\nmov r3.z, r2.z\n"
                                        "mov r3.w, $One.x\nmov oC0, r3"));
    ASSERT_TRUE(effect);
    auto a = Solid(0xFF408080), b = Solid(0xFF20A060), c = Solid(0xFF000000 | 0xC0);
    effect->SetTexture("TexA", a.Get());
    effect->SetTexture("TexB", b.Get());
    effect->SetTexture("TexC", c.Get());
    Draw(effect.Get(), "Main");
    // 0x40 + 0x80 / 2 + 0x80 / 4 = 0xA0.
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {0xA0, 0xA0, 0xC0}));
}

TEST_F(PackerFormat, FreshEffectsCurrentTechniqueIsTheFirstInFileOrder)
{
    std::string text = "const Red = 1, 0, 0, 1\nconst Green = 0, 1, 0, 1\nconst Blue = 0, 0, 1, 1\n";
    for (const auto& [name, colour] : {std::pair{"Zeta", "Red"}, {"Alpha", "Green"}, {"Mid", "Blue"}})
        text += std::string("technique ") + name + "\npass P0\npixelshader\nps_2_0\nmov r0, $" + colour +
                "\nmov oC0, r0\nend\nend\nend\n";
    auto effect = PackAndCreate(text);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechnique(0));
    D3DXTECHNIQUE_DESC desc{};
    effect->GetTechniqueDesc(effect->GetCurrentTechnique(), &desc);
    EXPECT_STREQ(desc.Name, "Zeta");
    Draw(effect.Get());
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {255, 0, 0}));
}

TEST_F(PackerFormat, TwoFloatsIntoAFloat4ChangeOnlyXAndY)
{
    auto effect = PackAndCreate(OnePass("float4 V = 5, 6, 7, 8\nconst Tenth = 0.1",
                                        "mul r0, $V, $Tenth.x\nmov r0.w, $One.x\nmov oC0, r0"));
    const float two[2] = {1, 2};
    ASSERT_EQ(effect->SetFloatArray("V", two, 2), S_OK);
    float read[4] = {};
    effect->GetFloatArray("V", read, 4);
    EXPECT_EQ(read[0], 1.0f);
    EXPECT_EQ(read[1], 2.0f);
    EXPECT_EQ(read[2], 7.0f);
    EXPECT_EQ(read[3], 8.0f);
    Draw(effect.Get(), "Main");
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {26, 51, 179}));
}

TEST_F(PackerFormat, BlendStatesOfAPassApply)
{
    auto effect = PackAndCreate(OnePass("const Colour = 1, 0, 0, 0.25", "mov r0, $Colour\nmov oC0, r0",
                                        "AlphaBlendEnable = TRUE\nSrcBlend = SRCALPHA\nDestBlend = INVSRCALPHA"));
    Draw(effect.Get(), "Main", 0xFF0000FF);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {64, 0, 191}));
}

// BlendOp MAX with ONE / ONE keeps the larger of source and target in every channel,
// alpha included, in an A8R8G8B8 target: source (0.25, 0.5, 0.75, 0.75) over a clear
// of 0x80C04020.
TEST_F(PackerFormat, MaximumBlendKeepsTheLargerValuePerChannelAndAlpha)
{
    auto effect = PackAndCreate(OnePass("const Colour = 0.25, 0.5, 0.75, 0.75", "mov r0, $Colour\nmov oC0, r0",
                                        "AlphaBlendEnable = TRUE\nSrcBlend = ONE\nDestBlend = ONE\nBlendOp = MAX"));
    ComHolder<IDirect3DSurface9> target, saved;
    ASSERT_EQ(device_->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                          target.Receive(), nullptr), S_OK);
    device_->GetRenderTarget(0, saved.Receive());
    device_->SetRenderTarget(0, target.Get());
    Draw(effect.Get(), "Main", 0x80C04020);
    device_->SetRenderTarget(0, saved.Get());
    EXPECT_TRUE(ProbeSurface(target.Get()).Near(128, 128, {0xC0, 0x80, 0xBF, 0xBF}, 2, true));
}

// The sampler's own MIRROR, not the device's WRAP: u' = 2u across a 4-texel ramp.
TEST_F(PackerFormat, MirrorAddressingFromTheSamplersOwnStates)
{
    auto effect = PackAndCreate(OnePass(
        "texture Tex\nsampler Samp = Tex\nAddressU = MIRROR\nMinFilter = POINT\nMagFilter = POINT\nend\nconst Two = 2",
        "dcl t0.xy\ndcl_2d $Samp\nmov r1, $Zero\nmul r1.x, t0.x, $Two.x\ntexld r0, r1, $Samp\nmov oC0, r0"));
    auto ramp = MakeTexture(4, 1, [](UINT x, UINT) { return D3DCOLOR(0xFF000000 | (x * 0x40) << 16); });
    effect->SetTexture("Tex", ramp.Get());
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    Draw(effect.Get(), "Main");
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(51, 128, {0x40, 0, 0}));   // u' = 0.40: texel 1
    EXPECT_TRUE(probe.Near(179, 128, {0x80, 0, 0}));  // u' = 1.40: mirrored 0.60, texel 2 (wrap: 1, clamp: 3)
}

// WRAP from the sampler's own states repeats the texture beyond 1, where the default
// CLAMP holds the edge texel; the device's sampler is set to MIRROR, a third answer.
// u' = 2u, v' = 2v over a 4 x 4 texture whose red is column x 0x40 and green row x 0x40.
TEST_F(PackerFormat, WrapAddressingRepeatsBeyondOneWhereTheDefaultClamps)
{
    const std::string point = "MinFilter = POINT\nMagFilter = POINT\n";
    std::string text = "texture Tex\nsampler Wrapped = Tex\nAddressU = WRAP\nAddressV = WRAP\n" + point +
                       "end\nsampler Clamped = Tex\n" + point + "end\nconst Zero = 0, 0, 0, 0\nconst Two = 2, 2, 0, 0\n";
    for (std::string sampler : {"Wrapped", "Clamped"})
        text += "technique " + sampler + "\npass P0\npixelshader\nps_2_0\ndcl t0.xy\ndcl_2d $" + sampler +
                "\nmov r1, $Zero\nmul r1.xy, t0, $Two\ntexld r0, r1, $" + sampler + "\nmov oC0, r0\nend\nend\nend\n";
    auto effect = PackAndCreate(text);
    ASSERT_TRUE(effect);
    auto grid = MakeTexture(4, 4, [](UINT x, UINT y) { return D3DCOLOR(0xFF000000 | (x * 0x40) << 16 | (y * 0x40) << 8); });
    effect->SetTexture("Tex", grid.Get());
    const struct {
        const char* technique;
        std::vector<ExpectedPixel> pixels;
    } cases[] = {
        // (u', v') = (0.40, 0.40), (1.40, 0.40), (0.40, 1.40), (1.10, 1.10)
        {"Wrapped", {{51, 51, {0x40, 0x40, 0}}, {179, 51, {0x40, 0x40, 0}}, {51, 179, {0x40, 0x40, 0}},
                     {140, 140, {0, 0, 0}}}},
        {"Clamped", {{51, 51, {0x40, 0x40, 0}}, {179, 51, {0xC0, 0x40, 0}}, {51, 179, {0x40, 0xC0, 0}},
                     {140, 140, {0xC0, 0xC0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.technique);
        for (D3DSAMPLERSTATETYPE s : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV}) device_->SetSamplerState(0, s, D3DTADDRESS_MIRROR);
        Draw(effect.Get(), c.technique);
        ExpectPixels(ProbeBackBuffer(), c.pixels, 2);
    }
}

// A coordinate read from one texture picks the texel of another: the four quarters of
// the lookup row hold the u of palette entries 2, 3, 0 and 1, so the quarters come out
// blue, white, red and green; a read at t0 would give red, green, blue, white.
TEST_F(PackerFormat, DependentReadSamplesAtACoordinateReadFromATexture)
{
    auto effect = PackAndCreate(OnePass("texture Lookup\ntexture Palette\n"
                                        "sampler LookupSampler = Lookup\nMinFilter = POINT\nMagFilter = POINT\nend\n"
                                        "sampler PaletteSampler = Palette\nMinFilter = POINT\nMagFilter = POINT\nend",
                                        "dcl t0.xy\ndcl_2d $LookupSampler\ndcl_2d $PaletteSampler\n"
                                        "texld r0, t0, $LookupSampler\nmov r1, $Zero\nmov r1.x, r0.x\n"
                                        "texld r2, r1, $PaletteSampler\nmov oC0, r2"));
    ASSERT_TRUE(effect);
    const D3DCOLOR paletteU[4] = {0xA0, 0xE0, 0x20, 0x60};  // inside texels 2, 3, 0, 1 of four
    auto lookup = MakeTexture(4, 1, [&](UINT x, UINT) { return 0xFF000000 | paletteU[x] << 16; });
    auto palette = MakeTexture(4, 1, [](UINT x, UINT) { return kBandColours[x]; });
    effect->SetTexture("Lookup", lookup.Get());
    effect->SetTexture("Palette", palette.Get());
    Draw(effect.Get(), "Main");
    const PixelProbe probe = ProbeBackBuffer();
    for (int quarter = 0; quarter < 4; ++quarter)
        EXPECT_TRUE(probe.Near(quarter * 64 + 32, 128, ToRgba(kBandColours[size_t(quarter + 2) % 4])));
}

// The pass's own vertex shader replaces the fixed-function transform: it moves the
// fixture's pixel-space quad onto the right half of the target and colours each vertex
// with its texture coordinates swapped (red = v, green = u).
TEST_F(PackerFormat, VertexShaderOfAPassMovesAndColoursTheVertices)
{
    auto effect = PackAndCreate(OnePass("const ToRightHalf = 0.00390625, -0.0078125, 0, 0\n"
                                        "const RightHalfOrigin = 0.001953125, 0.99609375, 0, 0",
                                        "dcl v0\nmov oC0, v0", "",
                                        "dcl_position v0\ndcl_texcoord v1\n"
                                        "mad oPos.xy, v0, $ToRightHalf, $RightHalfOrigin\nmov oPos.zw, v0\n"
                                        "mov r0, $Zero\nmov r0.xy, v1.yx\nmov r0.w, $One.x\nmov oD0, r0"));
    ASSERT_TRUE(effect);
    Draw(effect.Get(), "Main", 0xFF0000FF);
    // (u, v) = ((x - 128) / 128, y / 256) on the right half; the left half keeps the clear.
    ExpectPixels(ProbeBackBuffer(), {{64, 128, {0, 0, 255}}, {192, 64, {64, 128, 0}}, {240, 200, {199, 223, 0}}});
}

// A float4x4 reaches the shader as the program's D3DX matrix, rows as rows, so that
// `m4x4 oPos, v0, $Transform` computes v x M, both for the description's default and
// for SetMatrix. Each matrix keeps its translation in the fourth row: uploaded
// transposed, it would land in w and scatter the quad.
TEST_F(PackerFormat, MatrixParameterTransformsRowVectorTimesMatrix)
{
    auto effect = PackAndCreate(OnePass("float4x4 Transform = 0.00390625, 0, 0, 0,  0, -0.0078125, 0, 0,  0, 0, 1, 0,  "
                                        "0.001953125, 0.99609375, 0, 1",
                                        kShowTexCoords, "",
                                        "dcl_position v0\ndcl_texcoord v1\nm4x4 oPos, v0, $Transform\nmov oT0.xy, v1"));
    ASSERT_TRUE(effect);
    const Rgba clear{0, 0, 255};
    Draw(effect.Get(), "Main", 0xFF0000FF);
    // The default: the right half, upright; (u, v) = ((x - 128) / 128, y / 256).
    ExpectPixels(ProbeBackBuffer(), {{64, 128, clear}, {192, 64, {128, 64, 0}}, {240, 200, {223, 199, 0}}});

    // Pixels to the whole target, then mirrored left to right and squeezed into the bottom half.
    D3DXMATRIX halfPixel, pixelsToClip, mirrorAndSqueeze, down;
    D3DXMatrixTranslation(&halfPixel, 0.5f, 0.5f, 0.0f);
    D3DXMatrixOrthoOffCenterLH(&pixelsToClip, 0.0f, float(kWidth), float(kHeight), 0.0f, 0.0f, 1.0f);
    D3DXMatrixScaling(&mirrorAndSqueeze, -1.0f, 0.5f, 1.0f);
    D3DXMatrixTranslation(&down, 0.0f, -0.5f, 0.0f);
    const D3DXMATRIX transform = halfPixel * pixelsToClip * mirrorAndSqueeze * down;
    ASSERT_EQ(effect->SetMatrix("Transform", &transform), S_OK);
    Draw(effect.Get(), "Main", 0xFF0000FF);
    // (u, v) = (1 - x / 256, y / 128 - 1) on the bottom half.
    ExpectPixels(ProbeBackBuffer(), {{64, 64, clear}, {192, 64, clear}, {64, 192, {191, 128, 0}}, {192, 224, {64, 191, 0}}});
}

// A null texture samples as (0,0,0,1); the shader shows alpha in red: (a, b, g, r).
TEST_F(PackerFormat, NullTextureSamplesAsOpaqueBlack)
{
    auto effect = PackAndCreate(OnePass("texture Tex\nsampler Samp = Tex\nend",
                                        "dcl t0.xy\ndcl_2d $Samp\ntexld r1, t0, $Samp\nmov r0, r1.wzyx\nmov oC0, r0"));
    Draw(effect.Get(), "Main", 0xFF123456);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {255, 0, 0})) << "never set";
    auto green = Solid(0xFF00FF00);
    effect->SetTexture("Tex", green.Get());
    Draw(effect.Get(), "Main", 0xFF123456);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {255, 0, 255}));
    effect->SetTexture("Tex", nullptr);
    device_->SetTexture(0, green.Get());
    Draw(effect.Get(), "Main", 0xFF123456);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {255, 0, 0})) << "set to NULL after a texture";
}

// The shared snippets of content/effects/common.fxs, in a shader of their own.
class SharedSnippets : public EffectFixture {
protected:
    ComHolder<ID3DXEffect> PackWithCommon(const std::string& body)
    {
        std::ifstream in(LUMEN_CONTENT_EFFECTS "/common.fxs");
        std::stringstream common;
        common << in.rdbuf();
        MemorySourceProvider files;
        files.Add("common.fxs", common.str());
        files.Add("test.fxd", "include \"common.fxs\"\nfloat value = 0\nconst Half = 0.5\nconst Quarter = 0.25\n"
                              "const FloorHalf = 0.5\ntechnique Main\npass P0\npixelshader\nps_2_0\n" + body +
                              "\nmov r0.w, $One.x\nmov oC0, r0\nend\nend\nend\n");
        const PackResult packed = PackEffect("test.fxd", files);
        EXPECT_TRUE(packed.Ok()) << packed.errors.Text();
        return packed.Ok() ? CreateEffect(packed.bytes) : ComHolder<ID3DXEffect>();
    }

    uint8_t RedFor(ID3DXEffect* effect, float value)
    {
        effect->SetFloat("value", value);
        Draw(effect, "Main");
        return ProbeBackBuffer().At(128, 128).r;
    }
};

TEST_F(SharedSnippets, SineIsCloseForAnyAngle)
{
    auto effect = PackWithCommon("mov r0, $Zero\n@sine r1.x, $value.x, r2\nmad r0.x, r1.x, $Half.x, $Half.x");
    ASSERT_TRUE(effect);
    for (float angle : {0.0f, 1.5707964f, -1.5707964f, 0.5f, 2.5f, -3.0f, 20.420352f, 100.0f, -37.3f}) {
        const int expected = int(std::lround((std::sin(angle) * 0.5 + 0.5) * 255.0));
        EXPECT_NEAR(RedFor(effect.Get(), angle), expected, 2) << "sin(" << angle << ")";
    }
}

TEST_F(SharedSnippets, SafeReciprocalHasAFloor)
{
    auto effect = PackWithCommon("mov r0, $Zero\n@safe_rcp r1.x, $value.x, $FloorHalf.x\nmul r0.x, r1.x, $Quarter.x");
    ASSERT_TRUE(effect);
    EXPECT_NEAR(RedFor(effect.Get(), 4.0f), 16, 1);    // 1/4 x 1/4
    EXPECT_NEAR(RedFor(effect.Get(), 0.0f), 128, 1);   // 1/0.5 x 1/4
    EXPECT_NEAR(RedFor(effect.Get(), -3.0f), 128, 1);
}

// (value, 0) normalised, its x shown as 0.5 + 0.5 x: a zero vector gives 0, not NaN,
// and one shorter than the floor's 0.001 comes out shorter than 1.
TEST_F(SharedSnippets, SafeNormalizeIsFiniteForAZeroVector)
{
    auto effect = PackWithCommon("mov r1, $Zero\nmov r1.x, $value.x\n@safe_normalize r2, r1, r3\n"
                                 "mov r0, $Zero\nmad r0.x, r2.x, $Half.x, $Half.x");
    ASSERT_TRUE(effect);
    EXPECT_NEAR(RedFor(effect.Get(), 3.0f), 255, 1);
    EXPECT_NEAR(RedFor(effect.Get(), -0.25f), 0, 1);
    EXPECT_NEAR(RedFor(effect.Get(), 0.0f), 128, 1);
    EXPECT_NEAR(RedFor(effect.Get(), 0.0005f), 191, 2);  // half the floor's length: x = 0.5
}

}  // namespace
