// The packed content effects: each loads, offers its techniques and parameters
// by name with the right types, writes the default states into every pass, carries a
// constant table in every shader, and visibly does its job with hand-set parameters.
#include "EffectFixture.h"

#include <d3dx9shader.h>

#include <d3dx9math.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using Kind = std::pair<D3DXPARAMETER_CLASS, D3DXPARAMETER_TYPE>;
const Kind kFloat{D3DXPC_SCALAR, D3DXPT_FLOAT}, kVector{D3DXPC_VECTOR, D3DXPT_FLOAT},
    kTexture{D3DXPC_OBJECT, D3DXPT_TEXTURE}, kMatrix{D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT};

struct Interface {
    EffectLinkId id;
    std::vector<const char*> techniques;                         // in file order
    std::vector<std::tuple<const char*, Kind, UINT>> parameters; // name, kind, columns
    std::set<std::string> blending;                              // techniques that blend over the target
    std::set<std::string> maximum = {};                          // of those, the ones blending by MAX
};

const std::vector<std::tuple<const char*, Kind, UINT>> kCommon{
    {"Scale", kVector, 4}, {"Mask", kTexture, 1}, {"Background", kTexture, 1}};

std::vector<std::tuple<const char*, Kind, UINT>> With(std::vector<std::tuple<const char*, Kind, UINT>> own)
{
    own.insert(own.end(), kCommon.begin(), kCommon.end());
    return own;
}

const Interface kInterfaces[] = {
    {kCopyLink, {"Main", "MainFX", "Unmasked"}, With({{"offset", kVector, 2}}), {"Main"}},
    {kWavesLink,
     {"Main", "MainFX", "Unmasked"},
     With({{"direction", kVector, 2}, {"direction_n", kVector, 2}, {"frequency", kFloat, 1}, {"amplitude", kFloat, 1},
           {"time", kFloat, 1}}),
     {"Main"}},
    {kUnderwaterLink, {"Main", "MainFX", "Unmasked"},
     With({{"frequency", kVector, 2}, {"amplitude", kFloat, 1}, {"time", kFloat, 1}}), {}},
    {kLightLink,
     {"Blend_Normal", "Blend_Screen", "PS_ColorDodge", "Blend_Sum", "Main", "MainFX", "UnmaskedFX",
      "Blend_Normal_Unmasked", "Blend_Screen_Unmasked", "PS_ColorDodge_Unmasked", "Blend_Sum_Unmasked"},
     With({{"multiplier", kFloat, 1}, {"BlendColor", kVector, 4}, {"Texture1", kTexture, 1}, {"Texture2", kTexture, 1}}),
     {"Main"}},
    {kPatternLink,
     {"Main", "MainFX", "UnmaskedBlend", "UnmaskedFX"},
     With({{"mix_color", kVector, 4}, {"Pattern", kTexture, 1}, {"scale", kVector, 2}, {"offset", kVector, 2},
           {"coord_transf", kVector, 4}}),
     {"Main", "UnmaskedBlend"}},
    {kWaterLink,
     {"Main", "MainFX", "Unmasked"},
     With({{"BumpMap", kTexture, 1}, {"BampTrans", kVector, 4}, {"P1", kVector, 3}, {"P2", kVector, 3}, {"Time", kFloat, 1},
           {"Shadows", kFloat, 1}, {"Direction1", kVector, 2}, {"Direction2", kVector, 2}, {"Scroll1", kVector, 2},
           {"Scroll2", kVector, 2}, {"Vhalf", kVector, 3}, {"Color", kVector, 3}}),
     {"Main"}},
    {kMoveLink, {"Main", "MainFX", "Unmasked"}, With({{"Direction", kVector, 2}}), {"Main"}},
    {kExpandLink, {"Main", "MainFX", "Unmasked"}, With({{"amplitude", kVector, 2}, {"center", kVector, 2}}), {"Main"}},
    {kRadialWaveLink,
     {"Main", "MainFX", "Unmasked"},
     With({{"bg_scale_factor", kVector, 2}, {"center", kVector, 2}, {"frequency", kFloat, 1}, {"amplitude", kFloat, 1},
           {"time", kFloat, 1}}),
     {"Main"}},
    {kRotationLink,
     {"Main", "MainFX", "UnmaskedBlend", "UnmaskedFX", "Unmasked"},
     With({{"coord_transf", kVector, 4}, {"offset", kVector, 2}, {"mix_color", kVector, 4}}),
     {"Main", "UnmaskedBlend"}},
    {kBendLink, {"Main", "MainFX", "Unmasked"}, With({{"Angle", kFloat, 1}, {"Bend", kFloat, 1}, {"Center", kVector, 2}}), {"Main"}},
    {kPerspectiveLink,
     {"Main", "MainFX", "Unmasked"},
     With({{"amplitude", kFloat, 1}, {"p_amplitude", kFloat, 1}, {"Ln", kVector, 3}, {"Lt", kVector, 3},
           {"t", kVector, 2}, {"n", kVector, 2}, {"Center", kVector, 2}}),
     {"Main"}},
    {kWaterfallLink,
     {"Noise", "ColorWaves"},
     {{"NoiseMap", kTexture, 1}, {"noise_shift", kVector, 2}, {"bump_scale", kVector, 2}, {"noise_amplitude", kFloat, 1},
      {"shift", kVector, 2}, {"treshold", kFloat, 1}, {"transluency", kFloat, 1}, {"base_color", kVector, 3},
      {"Mask", kTexture, 1}, {"Background", kTexture, 1}},
     {"Noise", "ColorWaves"}},
    {kCloudLink,
     {"Main", "MainFX"},
     {{"Scale", kVector, 2}, {"Velocity", kVector, 2}, {"Threshold", kFloat, 1}, {"Density", kFloat, 1},
      {"PX_Transform", kFloat, 1}, {"PY_TransformH", kFloat, 1}, {"PY_TransformZ", kFloat, 1},
      {"ColorK1", kVector, 3}, {"ColorK2", kVector, 3}, {"mask_tex_shift", kVector, 4}, {"tex_shift", kVector, 4},
      {"Mask", kTexture, 1}, {"Background", kTexture, 1}},
     {"Main", "MainFX"}},
    {kDayToNightLink,
     {"Main", "MainFX"},
     With({{"mul_color", kVector, 4}, {"soft_light_color", kVector, 4}, {"Fade", kFloat, 1}, {"Disaturate", kFloat, 1}}),
     {"Main"}},
    {kFireLink,
     {"Main", "AsEffect"},
     {{"WorldViewProj", kMatrix, 4}, {"ViewProj", kMatrix, 4}, {"Noise", kTexture, 1}, {"Pattern", kTexture, 1},
      {"Mask", kTexture, 1}, {"Background", kTexture, 1}, {"c11", kVector, 2}, {"c12", kVector, 2}, {"c13", kVector, 2},
      {"bg_scale_factor", kVector, 2}, {"ColorK1", kVector, 3}, {"ColorK2", kVector, 3}, {"Brightness", kFloat, 1},
      {"Density", kFloat, 1}},
     {"Main", "AsEffect"}},
    {kFlameDistortionLink,
     {"BumpmapDistortLow2"},
     {{"SceneTex", kTexture, 1}, {"Bumpmap", kTexture, 1}, {"stenght", kFloat, 1}, {"Offset", kVector, 2},
      {"bump_scale", kVector, 2}},
     {}},
    {kSpriteGlowLink,
     {"Blend_Max", "Blend_Screen", "Blend_Normal", "Common"},
     {{"Texture1", kTexture, 1}, {"Texture2", kTexture, 1}, {"BlendColor", kVector, 4}},
     {"Blend_Max", "Common"},
     {"Blend_Max"}},
    {kExplosionLink,
     {"Main"},
     {{"GradientTex", kTexture, 1}, {"NoiseTex", kTexture, 1}, {"color1", kVector, 3}, {"color2", kVector, 3},
      {"noise_shift", kVector, 4}, {"noise_params", kVector, 3}, {"time", kVector, 2}, {"phase_3rd", kVector, 2},
      {"phase_1st", kFloat, 1}},
     {"Main"}},
    {kTextLink,
     {"CommonVretexColor", "ScrollText"},
     {{"Texture1", kTexture, 1}, {"Shift", kVector, 2}},
     {"CommonVretexColor", "ScrollText"}},
    {kParticleMaskLink,
     {"BlendMask", "JoinMask", "CommonTex", "Blend_SumTex", "Blend_ScreenTex", "Blend_ColorDodgeTex"},
     {{"Texture1", kTexture, 1}, {"Texture2", kTexture, 1}},
     {"BlendMask", "JoinMask", "CommonTex", "Blend_SumTex"}},
    {kGlowLink,
     {"BlendMask_Max", "Main"},
     {{"Texture1", kTexture, 1}, {"Texture2", kTexture, 1}, {"Texture3", kTexture, 1}},
     {"BlendMask_Max"},
     {"BlendMask_Max"}},
    {kPlantLink,
     {"Main"},
     {{"Texture", kTexture, 1}, {"Time", kFloat, 1}, {"Frequency", kFloat, 1}, {"WMagnitude", kFloat, 1},
      {"BMagnitude", kFloat, 1}, {"color", kVector, 4}},
     {"Main"}},
    {kAnimationLink, {"Blend_Normal"}, {{"Texture", kTexture, 1}, {"Color", kVector, 4}}, {"Blend_Normal"}},
};

class ContentEffects : public EffectFixture {
protected:
    static void SetFloats(ID3DXEffect* effect, const char* name, std::initializer_list<float> values)
    {
        ASSERT_EQ(effect->SetFloatArray(name, values.begin(), UINT(values.size())), S_OK) << name;
    }

    Rgba Band(int index) const { return ToRgba(kBandColours[size_t(index)]); }
};

TEST_F(ContentEffects, OfferTheirTechniquesAndParametersByName)
{
    for (const Interface& expected : kInterfaces) {
        SCOPED_TRACE(expected.id);
        auto effect = LoadPacked(expected.id);
        ASSERT_TRUE(effect);
        D3DXEFFECT_DESC desc{};
        effect->GetDesc(&desc);
        EXPECT_EQ(desc.Techniques, expected.techniques.size());
        for (size_t i = 0; i < expected.techniques.size(); ++i)
            EXPECT_EQ(effect->GetTechniqueByName(expected.techniques[i]), effect->GetTechnique(UINT(i)))
                << expected.techniques[i];
        EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechnique(0));
        for (const auto& [name, kind, columns] : expected.parameters) {
            D3DXHANDLE handle = effect->GetParameterByName(nullptr, name);
            ASSERT_NE(handle, nullptr) << name;
            D3DXPARAMETER_DESC p{};
            effect->GetParameterDesc(handle, &p);
            EXPECT_EQ(p.Class, kind.first) << name;
            EXPECT_EQ(p.Type, kind.second) << name;
            if (kind.first != D3DXPC_OBJECT) {
                EXPECT_EQ(p.Columns, columns) << name;
            }
        }
    }
}

TEST_F(ContentEffects, EveryPassHasTheDefaultStatesAndEveryShaderAConstantTable)
{
    for (const Interface& expected : kInterfaces) {
        auto effect = LoadPacked(expected.id);
        ASSERT_TRUE(effect);
        for (const char* technique : expected.techniques) {
            SCOPED_TRACE(std::to_string(expected.id) + " " + technique);
            D3DXPASS_DESC pass{};
            effect->GetPassDesc(effect->GetPass(technique, 0), &pass);
            ASSERT_NE(pass.pPixelShaderFunction, nullptr);
            ComHolder<ID3DXConstantTable> table;
            ASSERT_EQ(D3DXGetShaderConstantTable(pass.pPixelShaderFunction, table.Receive()), S_OK);
            D3DXCONSTANTTABLE_DESC tableDesc{};
            table->GetDesc(&tableDesc);
            EXPECT_GT(tableDesc.Constants, 0u);
            for (UINT c = 0; c < tableDesc.Constants; ++c) {
                D3DXCONSTANT_DESC constant{};
                UINT one = 1;
                table->GetConstantDesc(table->GetConstant(nullptr, c), &constant, &one);
                EXPECT_NE(effect->GetParameterByName(nullptr, constant.Name), nullptr) << constant.Name;
            }

            IDirect3DDevice9* d = device_.Get();
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
            d->SetRenderState(D3DRS_LIGHTING, TRUE);
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, !expected.blending.count(technique));
            d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 3);
            d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            effect->SetTechnique(technique);
            UINT passes = 0;
            effect->Begin(&passes, 0);
            EXPECT_EQ(passes, 1u);
            effect->BeginPass(0);
            DWORD cull = 0, lighting = 1, z = 1, blend = 0, index = 9, flags = 9, op = 0;
            d->GetRenderState(D3DRS_CULLMODE, &cull);
            d->GetRenderState(D3DRS_LIGHTING, &lighting);
            d->GetRenderState(D3DRS_ZENABLE, &z);
            d->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
            d->GetRenderState(D3DRS_BLENDOP, &op);
            d->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &index);
            d->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
            effect->EndPass();
            effect->End();
            EXPECT_EQ(cull, DWORD(D3DCULL_NONE));
            EXPECT_EQ(lighting, DWORD(FALSE));
            EXPECT_EQ(z, DWORD(D3DZB_FALSE));
            EXPECT_EQ(blend, DWORD(expected.blending.count(technique) ? TRUE : FALSE));
            if (blend) {
                EXPECT_EQ(op, DWORD(expected.maximum.count(technique) ? D3DBLENDOP_MAX : D3DBLENDOP_ADD));
            }
            EXPECT_EQ(index, 0u);
            EXPECT_EQ(flags, DWORD(D3DTTFF_DISABLE));
        }
    }
}

// Copy: vertical bands; pixel x = 96 lies in band 1 (u = 0.38).
TEST_F(ContentEffects, CopyShowsTheShiftedAndMirroredPicture)
{
    auto effect = LoadPacked(kCopyLink);
    auto bands = Bands(true);
    effect->SetTexture("Background", bands.Get());
    SetFloats(effect.Get(), "Scale", {4.0f / 3, 1.0f});
    struct Row {
        float dx;
        int x, band;
    };
    for (const char* technique : {"Main", "MainFX"}) {
        for (const Row& r : {Row{0, 96, 1}, Row{0.25f, 96, 0}, Row{-0.25f, 96, 2}, Row{1.25f, 96, 3}, Row{1.25f, 224, 1}}) {
            SetFloats(effect.Get(), "offset", {r.dx, 0});
            Draw(effect.Get(), technique);
            EXPECT_TRUE(ProbeBackBuffer().Near(r.x, 128, Band(r.band), 3)) << technique << " offset " << r.dx;
        }
    }
}

// A transparent mask leaves the frame (Main) or the scene (MainFX) as it was.
TEST_F(ContentEffects, CopyIsWeightedByTheMask)
{
    auto effect = LoadPacked(kCopyLink);
    auto bands = Bands(true);
    auto clearMask = Solid(0x00FFFFFF);
    effect->SetTexture("Background", bands.Get());
    effect->SetTexture("Mask", clearMask.Get());
    SetFloats(effect.Get(), "offset", {0.25f, 0});
    Draw(effect.Get(), "Main", 0xFF808080);
    EXPECT_TRUE(ProbeBackBuffer().Near(96, 128, {128, 128, 128}, 3));
    Draw(effect.Get(), "MainFX", 0xFF808080);
    EXPECT_TRUE(ProbeBackBuffer().Near(96, 128, Band(1), 3));
}

// Waves: horizontal bands displaced vertically by 0.125 sin(2 pi u + time).
TEST_F(ContentEffects, WavesDisplaceTheStripesAndTravelWithTime)
{
    auto effect = LoadPacked(kWavesLink);
    auto bands = Bands(false);
    effect->SetTexture("Background", bands.Get());
    SetFloats(effect.Get(), "Scale", {1, 1});
    SetFloats(effect.Get(), "direction", {1, 0});
    SetFloats(effect.Get(), "direction_n", {0, 1});
    effect->SetFloat("frequency", 6.2831853f);
    struct Row {
        float amplitude, time;
        int x, y, band;
    };
    const Row rows[] = {
        {0, 0, 64, 110, 1},                // calm: the band under the pixel
        {0, 0, 64, 150, 2},
        {0.125f, 0, 64, 110, 2},           // crest: reads 32 pixels lower
        {0.125f, 0, 192, 150, 1},          // trough: reads 32 pixels higher
        {0.125f, 3.1415927f, 64, 150, 1},  // half a period later the trough is here
        {0.125f, 3.1415927f, 192, 110, 2}, // and the crest there
    };
    for (const char* technique : {"Main", "MainFX"}) {
        for (const Row& r : rows) {
            effect->SetFloat("amplitude", r.amplitude);
            effect->SetFloat("time", r.time);
            Draw(effect.Get(), technique);
            EXPECT_TRUE(ProbeBackBuffer().Near(r.x, r.y, Band(r.band), 3))
                << technique << " amplitude " << r.amplitude << " time " << r.time << " at " << r.x << "," << r.y;
        }
    }
}

// Underwater: vertical bands wavering sideways by 0.125 sin(2 pi v); drawn opaque, so
// a picture with alpha 0 still covers a target of another colour.
TEST_F(ContentEffects, UnderwaterWaversThePictureOpaque)
{
    auto effect = LoadPacked(kUnderwaterLink);
    auto bands = Bands(true, 0);
    effect->SetTexture("Background", bands.Get());
    SetFloats(effect.Get(), "frequency", {6.2831853f, 6.2831853f});
    effect->SetFloat("time", 0);
    struct Row {
        float amplitude;
        int x, y, band;
    };
    const Row rows[] = {{0, 110, 64, 1}, {0.125f, 110, 64, 2}, {0.125f, 110, 192, 1}, {0.125f, 150, 192, 1},
                        {0, 150, 192, 2}};
    for (const char* technique : {"Main", "MainFX"}) {
        for (const Row& r : rows) {
            effect->SetFloat("amplitude", r.amplitude);
            Draw(effect.Get(), technique, 0xFF804020);
            EXPECT_TRUE(ProbeBackBuffer().Near(r.x, r.y, Band(r.band), 3))
                << technique << " amplitude " << r.amplitude << " at " << r.x << "," << r.y;
        }
    }
}

// The unmasked techniques, which an object without a mask draws with, give the pixels
// their masked twins give with a null mask: "Unmasked" those of "Main" (over any frame)
// and of "MainFX" (the whole effect, opaque) at full strength; the weighted effects'
// "UnmaskedBlend" those of "Main" and "UnmaskedFX" those of "MainFX" at a strength
// ("mix_color".a) of 0.6. The bands have alpha 0, so a technique that blended by the
// picture's alpha would show the frame.
TEST_F(ContentEffects, UnmaskedDrawsWhatANullMaskGivesInEitherMode)
{
    struct Pair {
        const char* unmasked;
        const char* masked;
        float strength;
    };
    using Pairs = std::vector<Pair>;
    const Pairs either{{"Unmasked", "Main", 1}, {"Unmasked", "MainFX", 1}};
    const Pairs weighted{{"UnmaskedBlend", "Main", 0.6f}, {"UnmaskedFX", "MainFX", 0.6f}};
    Pairs turned = weighted;
    turned.insert(turned.end(), either.begin(), either.end());
    const std::pair<EffectLinkId, Pairs> rows[] = {
        {kCopyLink, either},   {kWavesLink, either},      {kUnderwaterLink, either}, {kWaterLink, either},
        {kMoveLink, either},   {kExpandLink, either},     {kRadialWaveLink, either}, {kBendLink, either},
        {kPerspectiveLink, either}, {kRotationLink, turned}, {kPatternLink, weighted}};
    auto bands = Bands(true, 0);
    auto pattern = Bands(false, 200);
    for (const auto& [link, pairs] : rows) {
        auto effect = LoadPacked(link);
        ASSERT_TRUE(effect) << link;
        effect->SetTexture("Background", bands.Get());
        effect->SetTexture("Pattern", pattern.Get());
        effect->SetTexture("Mask", nullptr);
        for (const auto& [unmaskedTechnique, maskedTechnique, strength] : pairs) {
            const D3DXVECTOR4 mix(1, 1, 1, strength);
            effect->SetVector("mix_color", &mix);  // the weighted effects' strength; others have none
            Draw(effect.Get(), unmaskedTechnique, 0xFF804020);
            const PixelProbe unmasked = ProbeBackBuffer();
            Draw(effect.Get(), maskedTechnique, 0xFF804020);
            const PixelProbe masked = ProbeBackBuffer();
            for (int y = 8; y < 256; y += 31) {
                for (int x = 8; x < 256; x += 31) {
                    ASSERT_TRUE(masked.Near(x, y, unmasked.At(x, y), 1))
                        << link << " " << unmaskedTechnique << " against " << maskedTechnique << " at " << x << "," << y;
                }
            }
        }
    }
}

// Water: a null bump map samples one constant texel, so both samples agree: no slope,
// calm water, the picture itself (even at a night's "Time").
TEST_F(ContentEffects, WaterWithoutABumpMapIsCalm)
{
    auto effect = LoadPacked(kWaterLink);
    auto bands = Bands(true);
    effect->SetTexture("Background", bands.Get());
    effect->SetFloat("Time", 61234.5f);
    effect->SetFloat("Shadows", 1.0f);
    for (const char* technique : {"Main", "MainFX"}) {
        Draw(effect.Get(), technique);
        const PixelProbe probe = ProbeBackBuffer();
        for (int x : {32, 96, 160, 224}) {
            EXPECT_TRUE(probe.Near(x, 128, Band(x / 64), 3)) << technique << " at " << x;
        }
    }
}

// Light: the frame (Main) or the scene (MainFX) brightened by 1 + multiplier x mask;
// "UnmaskedFX" gives what MainFX gives with a null mask.
TEST_F(ContentEffects, LightBrightensByTheMultiplier)
{
    auto effect = LoadPacked(kLightLink);
    auto grey = Solid(0xFF404040);
    effect->SetTexture("Background", grey.Get());
    struct Row {
        const char* technique;
        float multiplier;
        D3DCOLOR mask;  // 0: no mask
        uint8_t expected;
    };
    const Row rows[] = {{"MainFX", 0, 0, 0x40},   {"MainFX", 1, 0, 0x80},          {"MainFX", 0.5f, 0, 0x60},
                        {"MainFX", 1, 0x00FFFFFF, 0x40}, {"Main", 0, 0, 0x40},     {"Main", 0.5f, 0, 0x60},
                        {"Main", 1, 0x80FFFFFF, 0x60},   {"Main", 1, 0x00FFFFFF, 0x40}};
    for (const Row& r : rows) {
        const auto mask = BindSolid(effect.Get(), "Mask", r.mask);
        effect->SetFloat("multiplier", r.multiplier);
        const bool unmaskedToo = r.mask == 0 && std::string(r.technique) == "MainFX";
        for (const char* technique : {r.technique, unmaskedToo ? "UnmaskedFX" : nullptr}) {
            if (!technique) continue;
            Draw(effect.Get(), technique, 0xFF404040);  // Main brightens the frame already there
            EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {r.expected, r.expected, r.expected}, 2))
                << technique << " multiplier " << r.multiplier << " mask " << std::hex << r.mask;
        }
    }
}

// The second light: BlendColor over Texture1 at opacity BlendColor.a x Texture2.a.
// Base (0.5, 0.25, 0.125); every technique draws opaque. Each "_Unmasked" twin gives
// what its blend gives with a null mask.
TEST_F(ContentEffects, LightBlendTechniques)
{
    auto effect = LoadPacked(kLightLink);
    auto base = Solid(0xFF804020);
    effect->SetTexture("Texture1", base.Get());
    struct Row {
        const char* technique;
        std::array<float, 4> colour;
        D3DCOLOR mask;  // 0: no mask, the full opacity
        Rgba expected;
    };
    const Row rows[] = {
        {"Blend_Normal", {1, 0, 0, 0.5f}, 0, {192, 32, 16}},
        {"Blend_Normal", {1, 0, 0, 1}, 0x00FFFFFF, {128, 64, 32}},   // transparent mask: the scene
        {"Blend_Normal", {1, 0, 0, 1}, 0x80FFFFFF, {192, 32, 16}},
        {"Blend_Screen", {0.5f, 0.5f, 0.5f, 1}, 0, {191, 159, 143}},
        {"PS_ColorDodge", {0.5f, 0.5f, 0.5f, 1}, 0, {255, 128, 64}},
        {"PS_ColorDodge", {1, 1, 1, 1}, 0, {255, 255, 255}},         // white light: base > 0 saturates
        {"Blend_Sum", {0.75f, 0.5f, 0.25f, 1}, 0, {255, 191, 96}},
        {"Blend_Sum", {0.75f, 0.5f, 0.25f, 0}, 0, {128, 64, 32}},    // strength 0: the scene
    };
    for (const Row& r : rows) {
        const auto mask = BindSolid(effect.Get(), "Texture2", r.mask);
        SetFloats(effect.Get(), "BlendColor", {r.colour[0], r.colour[1], r.colour[2], r.colour[3]});
        const std::string unmasked = std::string(r.technique) + "_Unmasked";
        for (const char* technique : {r.technique, r.mask == 0 ? unmasked.c_str() : nullptr}) {
            if (!technique) continue;
            Draw(effect.Get(), technique, 0xFF00FF00);
            EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, r.expected, 3)) << technique << " alpha " << r.colour[3];
        }
    }
}

// Colour dodge with a white light on black: 1 - c is floored at 1/255 before the
// reciprocal, so the result is finite black, read back from a float target.
TEST_F(ContentEffects, ColourDodgeOfWhiteOnBlackIsFinite)
{
    auto effect = LoadPacked(kLightLink);
    auto black = Solid(0xFF000000);
    effect->SetTexture("Texture1", black.Get());
    effect->SetTexture("Texture2", nullptr);
    SetFloats(effect.Get(), "BlendColor", {1, 1, 1, 1});
    ComHolder<IDirect3DSurface9> target, copy, saved;
    ASSERT_EQ(device_->CreateRenderTarget(kWidth, kHeight, D3DFMT_A32B32G32R32F, D3DMULTISAMPLE_NONE, 0, FALSE,
                                          target.Receive(), nullptr), S_OK);
    device_->GetRenderTarget(0, saved.Receive());
    device_->SetRenderTarget(0, target.Get());
    Draw(effect.Get(), "PS_ColorDodge", 0xFF00FF00);
    device_->SetRenderTarget(0, saved.Get());
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM,
                                                   copy.Receive(), nullptr), S_OK);
    ASSERT_EQ(device_->GetRenderTargetData(target.Get(), copy.Get()), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    const float* pixel = reinterpret_cast<const float*>(static_cast<const uint8_t*>(locked.pBits) + 128 * locked.Pitch) + 128 * 4;
    const std::array<float, 4> rgba{pixel[0], pixel[1], pixel[2], pixel[3]};
    copy->UnlockRect();
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(std::isfinite(rgba[size_t(c)])) << "channel " << c;
        EXPECT_NEAR(rgba[size_t(c)], 0.0f, 1e-4f) << "channel " << c;
    }
    EXPECT_NEAR(rgba[3], 1.0f, 1e-4f);
}

// The glow's halo over the scene (0.5, 0.25, 0.125): the glow colour at weight
// w = saturate(Texture2.r x BlendColor.a), opaque; a null glow target leaves the scene.
TEST_F(ContentEffects, SpriteGlowLaysItsColourOverTheSceneByTheHalo)
{
    auto effect = LoadPacked(kSpriteGlowLink);
    auto base = Solid(0xFF804020);
    effect->SetTexture("Texture1", base.Get());
    struct Row {
        const char* technique;
        std::array<float, 4> colour;
        D3DCOLOR halo;  // 0: a null glow target
        Rgba expected;
    };
    const Row rows[] = {
        {"Blend_Normal", {1, 0, 0, 1}, 0, {128, 64, 32}},           // null sampler: the scene unchanged
        {"Blend_Screen", {1, 1, 1, 1}, 0, {128, 64, 32}},
        {"Blend_Normal", {1, 0, 0, 1}, 0xFFFFFFFF, {255, 0, 0}},    // full halo: the colour
        {"Blend_Normal", {1, 0, 0, 0.5f}, 0xFFFFFFFF, {192, 32, 16}},
        {"Blend_Normal", {1, 0, 0, 1}, 0xFF808080, {192, 32, 16}},  // half halo
        {"Blend_Screen", {0.5f, 0.5f, 0.5f, 1}, 0xFFFFFFFF, {191, 159, 143}},
    };
    for (const Row& r : rows) {
        const auto halo = BindSolid(effect.Get(), "Texture2", r.halo);
        SetFloats(effect.Get(), "BlendColor", {r.colour[0], r.colour[1], r.colour[2], r.colour[3]});
        Draw(effect.Get(), r.technique, 0xFF00FF00);
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, r.expected, 3))
            << r.technique << " weight " << r.colour[3] << " halo " << std::hex << r.halo;
    }
}

// Fire over a clear of (32, 64, 96), drawn through "WorldViewProj" (the fixture's
// pixels to the target) with white flame tongues unless a row says otherwise. Main at the
// compiled class defaults; AsEffect reads none of the parameters a fire object sets. A
// null noise gives still, full flames, a null pattern none, a null mask the full fire.
TEST_F(ContentEffects, FireShowsTheFlamesWhereTheNoiseLeavesThemAndNoneWithoutAPattern)
{
    auto effect = LoadPacked(kFireLink);
    ASSERT_TRUE(effect);
    D3DXMATRIX pixelsToTarget;
    D3DXMatrixOrthoOffCenterLH(&pixelsToTarget, 0.0f, float(kWidth), float(kHeight), 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(effect->SetMatrix("WorldViewProj", &pixelsToTarget), S_OK);
    SetFloats(effect.Get(), "c13", {0, 12345.678f});  // any scroll: the textures are uniform
    const Rgba clear{32, 64, 96};
    const Rgba full{233, 236, 10};  // (1, 1, 0) at alpha 0.9
    struct Row {
        const char* technique;
        D3DCOLOR pattern, noise, mask;  // 0: null
        Rgba expected;
    };
    const Row rows[] = {
        {"Main", 0xFFFFFFFF, 0, 0, full},                   // a null noise: the whole pattern burns
        {"Main", 0xFFFFFFFF, 0xFF808080, 0, {132, 92, 53}}, // half the heat: (1, 0.5, 0) at 0.45
        {"Main", 0xFFFFFFFF, 0xFFFFFFFF, 0, clear},          // no heat where the noise is white
        {"Main", 0, 0, 0, clear},                            // a null pattern: no flames
        {"Main", 0xFFFFFFFF, 0, 0x00FFFFFF, clear},          // a transparent mask
        {"AsEffect", 0xFFFFFFFF, 0, 0x00FFFFFF, full},       // reads no mask
        {"AsEffect", 0, 0, 0, clear},
    };
    for (const Row& r : rows) {
        const auto pattern = BindSolid(effect.Get(), "Pattern", r.pattern);
        const auto noise = BindSolid(effect.Get(), "Noise", r.noise);
        const auto mask = BindSolid(effect.Get(), "Mask", r.mask);
        for (const bool ownValues : {false, true}) {
            // Values a fire object may leave behind change Main only.
            if (ownValues) SetFloats(effect.Get(), "ColorK1", {0, 0, 1});
            else SetFloats(effect.Get(), "ColorK1", {1, 0, 0});
            SetFloats(effect.Get(), "ColorK2", {0, 1, 0});
            effect->SetFloat("Brightness", ownValues ? 0.0f : 0.3f);
            effect->SetFloat("Density", ownValues ? -1.0f : 0.0f);
            if (ownValues && std::string(r.technique) == "Main") continue;
            Draw(effect.Get(), r.technique, 0xFF204060);
            EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, r.expected, 3))
                << r.technique << " pattern " << std::hex << r.pattern << " noise " << r.noise << " mask " << r.mask
                << (ownValues ? " after an invisible fire" : "");
        }
    }
}

// The heat shimmer: vertical bands displaced by (Bumpmap.rg - Bumpmap.b) x 2 x stenght,
// opaque. A null bump map, or a flat one at its zero level, leaves the scene as it is; a
// night's "Offset" is reduced in the shader (the map is uniform, so it shows nothing).
TEST_F(ContentEffects, FlameDistortionShiftsTheSceneByTheBumpMap)
{
    auto effect = LoadPacked(kFlameDistortionLink);
    ASSERT_TRUE(effect);
    auto bands = Bands(true, 0);
    effect->SetTexture("SceneTex", bands.Get());
    effect->SetFloat("stenght", 0.125f);
    SetFloats(effect.Get(), "bump_scale", {1, 1});
    SetFloats(effect.Get(), "Offset", {43200.25f, -43200.25f});
    struct Row {
        D3DCOLOR bump;  // 0: null
        int x, band;
    };
    const Row rows[] = {
        {0, 40, 0},          {0, 80, 1},          // no shimmer
        {0xFF808080, 80, 1},                      // the zero level
        {0xFFFF8080, 40, 1},                      // reads 0.125 further right
        {0xFF008080, 80, 0},                      // and left
    };
    for (const Row& r : rows) {
        const auto bump = BindSolid(effect.Get(), "Bumpmap", r.bump);
        Draw(effect.Get(), "BumpmapDistortLow2", 0xFF804020);
        EXPECT_TRUE(ProbeBackBuffer().Near(r.x, 128, Band(r.band), 3)) << std::hex << r.bump << std::dec << " at " << r.x;
    }
}

// Particle mask: the composites read the mask's colour m out of its premultiplied
// texel and lay it over the scene at the mask's coverage a. Mask 0x80400000: a = 0.5,
// m = (0.5, 0, 0); the scene (0.5, 0.25, 0.125), the frame below it for the two
// blending techniques.
TEST_F(ContentEffects, ParticleMaskComposesTheMaskColourAtItsCoverage)
{
    auto effect = LoadPacked(kParticleMaskLink);
    auto scene = Solid(0xFF804020);
    struct Row {
        const char* technique;
        bool readsScene;  // Texture1 the scene, Texture2 the mask; else Texture1 the mask
        D3DCOLOR mask;
        Rgba expected;
    };
    const Row rows[] = {
        {"CommonTex", false, 0x80400000, {128, 32, 16}},           // m a + frame (1 - a)
        {"Blend_SumTex", false, 0x80400000, {192, 64, 32}},        // frame + m a
        {"Blend_ScreenTex", true, 0x80400000, {160, 64, 32}},      // lerp(s, 1 - (1 - s)(1 - m), a)
        {"Blend_ColorDodgeTex", true, 0x80400000, {192, 64, 32}},  // lerp(s, min(s / (1 - m), 1), a)
        {"CommonTex", false, 0x00FFFFFF, {128, 64, 32}},           // coverage 0: as it was
        {"Blend_SumTex", false, 0x00FFFFFF, {128, 64, 32}},
        {"Blend_ScreenTex", true, 0x00FFFFFF, {128, 64, 32}},
        {"Blend_ColorDodgeTex", true, 0x00FFFFFF, {128, 64, 32}},
    };
    for (const Row& r : rows) {
        const ComHolder<IDirect3DTexture9> mask = BindSolid(effect.Get(), r.readsScene ? "Texture2" : "Texture1", r.mask);
        if (r.readsScene) effect->SetTexture("Texture1", scene.Get());
        Draw(effect.Get(), r.technique, 0xFF804020);
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, r.expected, 3)) << r.technique << " mask " << std::hex << r.mask;
    }
}

// Glow: Main lays halos h and cores c over the scene s (0.5, 0.25, 0.125), opaque:
// lerp(saturate(s + h.rgb x h.a), c.rgb, c.a). BlendMask_Max keeps the brighter of the
// strip texel and the mask below.
TEST_F(ContentEffects, GlowLaysHalosAndCoresOverTheScene)
{
    auto effect = LoadPacked(kGlowLink);
    auto scene = Solid(0xFF804020);
    effect->SetTexture("Texture1", scene.Get());
    const D3DCOLOR kEmpty = 0x00FFFFFF;
    struct Row {
        D3DCOLOR halo, core;
        Rgba expected;
    };
    const Row rows[] = {
        {kEmpty, kEmpty, {128, 64, 32}},         // empty masks: the scene
        {0x80FF0000, kEmpty, {255, 64, 32}},     // half a red halo adds 0.5 red, saturated
        {0xFF404040, kEmpty, {192, 128, 96}},
        {0xFF404040, 0xFF00FF00, {0, 255, 0}},   // a whole core covers everything
        {kEmpty, 0x8000FF00, {64, 160, 16}},     // half a core: halfway
        {kEmpty, 0, {0, 0, 0}},                  // a null core mask blackens: never drawn so
    };
    for (const Row& r : rows) {
        const auto halo = BindSolid(effect.Get(), "Texture2", r.halo);
        const auto core = BindSolid(effect.Get(), "Texture3", r.core);
        Draw(effect.Get(), "Main", 0xFF00FF00);
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, r.expected, 3)) << std::hex << r.halo << " " << r.core;
    }
    const auto strip = BindSolid(effect.Get(), "Texture1", 0xFF806040);
    Draw(effect.Get(), "BlendMask_Max", 0xFF4080A0);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {0x80, 0x80, 0xA0}, 3));
}

// Plant: vertical bands (red, green, blue, white) shifted sideways by
// (WMagnitude sin(Frequency v + Time) + BMagnitude sin(Time)) x (1 - v)^2: near the top
// the shift is whole, at the bottom row none; a night's "Time" gives the same sway.
TEST_F(ContentEffects, PlantSwaysItsTopAndKeepsItsRoot)
{
    auto effect = LoadPacked(kPlantLink);
    auto bands = Bands(true);
    effect->SetTexture("Texture", bands.Get());
    effect->SetFloat("Frequency", 0.0f);
    effect->SetFloat("WMagnitude", 0.0f);
    SetFloats(effect.Get(), "color", {1, 1, 1, 1});
    struct Row {
        float bend, time;
        int x, y, band;
    };
    const float quarter = 1.5707964f, night = 1.5707964f + 6.2831853f * 10000.0f;
    const Row rows[] = {
        {0, quarter, 40, 4, 0},          // no wind
        {0.25f, quarter, 40, 4, 1},      // the top reads a quarter further right
        {0.25f, quarter, 40, 252, 0},    // the root stays
        {0.25f, night, 40, 4, 1},
        {0.25f, -quarter, 104, 4, 0},    // and sways back
    };
    for (const Row& r : rows) {
        effect->SetFloat("BMagnitude", r.bend);
        effect->SetFloat("Time", r.time);
        Draw(effect.Get(), "Main");
        EXPECT_TRUE(ProbeBackBuffer().Near(r.x, r.y, Band(r.band), 4))
            << "bend " << r.bend << " time " << r.time << " at " << r.x << "," << r.y;
    }
    SetFloats(effect.Get(), "color", {1, 1, 1, 0.5f});
    effect->SetFloat("BMagnitude", 0.0f);
    Draw(effect.Get(), "Main");
    EXPECT_TRUE(ProbeBackBuffer().Near(40, 128, {128, 0, 0}, 3)) << "half the colour's alpha over black";
}

// Animation: the frame times "Color" over the target; texture (0.5, 0.25, 1), Color
// (1, 0.5, 1, 0.5) over black.
TEST_F(ContentEffects, AnimationTintsItsFrameByColour)
{
    auto effect = LoadPacked(kAnimationLink);
    auto frame = Solid(0xFF8040FF);
    effect->SetTexture("Texture", frame.Get());
    SetFloats(effect.Get(), "Color", {1, 0.5f, 1, 0.5f});
    Draw(effect.Get(), "Blend_Normal");
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {64, 16, 128}, 3));
}

}  // namespace
