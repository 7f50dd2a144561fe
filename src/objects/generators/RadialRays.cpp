/*
 * Builds and draws a fan of quads around one point. Update only turns the clock into the rotation
 * matrix; BuildRays combines that matrix with the time line's visibility and rewrites batch 0, in
 * the device step and again at the start of Render, so a changed parameter shows in the next frame
 * without a new device step. An irregular fan borrows the shared scene random sequence, which is
 * why BuildRays saves a number before seeding and reseeds from it afterwards.
 */
#include "objects/generators/RadialRays.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kVersion = 1;
// A stored 30 becomes 30 x -0.01 + 1 = 0.7, the shortest length factor; a stored 0 gives 1, which
// is no spread at all.
constexpr float kSpreadScale = -0.01f, kSpreadOffset = 1.0f;
constexpr float kRotationSpeedScale = 0.02f;
constexpr float kFadeDepthScale = -0.01f, kFadeDepthOffset = 1.0f;
constexpr float kSwingScale = 0.02f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kInset = 0.01f;  // texture coordinates stay off the picture's edges
// Rays beyond this make no quads and no draws; far above a real fan.
constexpr uint32_t kMaxRays = kMaxQuadsPerBuffer;
constexpr int kTurnBack = 1, kSwing = 2;

}  // namespace

LUMEN_REGISTER_OBJECT(DS_RadialRays, L"DS_RadialRays");

DS_RadialRays::DS_RadialRays()
{
    lengthSpread.SetScale(kSpreadScale, kSpreadOffset);
    rotationSpeed.SetScale(kRotationSpeedScale, 0.0f);
    fadeDepth.SetScale(kFadeDepthScale, kFadeDepthOffset);
    swingAmplitude.SetScale(kSwingScale, 0.0f);
}

void DS_RadialRays::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_RadialRays");
    archive.WriteInt(kVersion);
    for (const auto* param : {&rayLength, &rayWidth, &rayCount}) WriteParam(archive, *param);
    WriteParam(archive, imageIndex);
    WriteParam(archive, irregular);
    WriteParam(archive, seed);
    WriteParam(archive, lengthSpread);
    archive.WriteUInt(rotationSpeed.value);
    WriteParam(archive, rotationMode);
    WriteParam(archive, fadeDepth);
    WriteParam(archive, swingAmplitude);
    WriteFields(archive);
}

void DS_RadialRays::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    // The order must mirror Write field by field; the class name and version that Write puts first
    // are not read here.
    for (auto* param : {&rayLength, &rayWidth, &rayCount}) ReadParamDirect(archive, *param);
    ReadParamDirect(archive, imageIndex);
    ReadParamDirect(archive, irregular);
    ReadParamDirect(archive, seed);
    ReadParamChanged(archive, lengthSpread);
    ReadParamChanged(archive, rotationSpeed);
    ReadParamDirect(archive, rotationMode);
    ReadParamChanged(archive, fadeDepth);
    ReadParamChanged(archive, swingAmplitude);
    DS_StaticGenerator::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> DS_RadialRays::Clone() const { return std::make_unique<DS_RadialRays>(*this); }

void DS_RadialRays::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    CreateMaskTarget();
    if (!object) return;
    object->ResizeBatches(1);
    BuildRays(*object);
}

void DS_RadialRays::PresetClocks(double shownSeconds)
{
    DS_StaticGenerator::PresetClocks(shownSeconds);
    rotationSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_RadialRays::Update(double objectTime, DS_ParticlesObj*)
{
    rotationSpeed.Update(objectTime);
    // The fan repeats every turn: reduced in double, so a week's clock still turns it smoothly.
    const auto a = static_cast<float>(WrapToPeriod(rotationSpeed.AccumulatedTime(), kTurnRadians));
    // The accumulated time is taken as radians: at a stored speed of 50 (50 x 0.02 = 1) one turn
    // lasts about 6.28 s.
    float angle = a;
    if (rotationMode.value == kTurnBack) angle = -a;
    else if (rotationMode.value == kSwing) angle = std::sin(a) * swingAmplitude.Result();
    D3DXMatrixRotationZ(&rotation, angle);
}

void DS_RadialRays::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!object) return;
    // Comes before the context test, so the batch is rebuilt and the random sequence moves on even
    // when there is nothing to draw with.
    BuildRays(*object);
    if (!context) return;
    IDirect3DTexture9* texture = CurrentFrameTexture(imageIndex.value);
    // The mask would read a missing image as black: the rays are drawn untextured instead.
    if (texture) DrawBlendMaskSprites(*context, texture, *object);
    else {
        const BatchImage rays[] = {{0, imageIndex.value}};
        DrawPlainBatches(*context, *object, rays);
    }
}

bool DS_RadialRays::NeedsBackground()
{
    // Tests the same frame as Render does, so no background is requested for rays that would be
    // drawn plainly.
    return DS_TexParticleGenerator::NeedsBackground() && CurrentFrameTexture(imageIndex.value);
}

void DS_RadialRays::BuildRays(DS_ParticlesObj& object)
{
    const int saved = SceneRandom::Next();
    const bool seeded = irregular.value != 0;
    if (seeded) SceneRandom::Seed(seed.value);
    const uint32_t n = std::min(rayCount.value, kMaxRays);
    object.ReserveBatch(0, static_cast<int32_t>(n));
    const bool locked = object.LockBatch(0);

    const DS_TimeLineControl& timeLine = TimeLine();
    float length = static_cast<float>(rayLength.value), width = static_cast<float>(rayWidth.value);
    float alpha = static_cast<float>(colour1.AlphaByte());
    const float f = fadeDepth.Result();
    // Fades between f and 1 as visibility goes from 0 to 1. A stored depth of 60 gives f = 0.4, so
    // visibility 0.5 yields 0.5 x 0.6 + 0.4 = 0.7. Couplings other than 0 and 1 leave u unused.
    const float u = timeLine.GetVisibility() * (1.0f - f) + f;
    if (timeLine.coupling.value == 0) {
        length *= u;
        width *= u;
    } else if (timeLine.coupling.value == 1) {
        alpha = static_cast<float>(SaturatingCast<int32_t>(u * alpha));
    }
    const D3DCOLOR colour = ParticleQuadColour(colour1, alpha / 255.0f);
    const D3DXVECTOR3 along(length, 0.0f, 0.0f);
    D3DXVECTOR3 d;
    // Only the first ray takes the fan's angle from the matrix; each later ray is turned on from
    // the one before.
    D3DXVec3TransformCoord(&d, &along, &rotation);
    const float step = n > 0 ? kFullTurn / static_cast<float>(n) : 0.0f;
    const float m = lengthSpread.Result();
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, step);
    for (uint32_t i = 0; i < n; ++i) {
        // With m = 0.7 the factor lies between 0.7 and 1. It scales length and width alike, so a
        // shorter ray keeps its proportions.
        const float s = seeded ? m + static_cast<float>(SceneRandom::Next()) / 32767.0f * (1.0f - m) : 1.0f;
        ParticleQuad quad;
        BuildSegmentQuad(quad, position.value, d * s, length * s, width * s, width * s);
        SetQuadUV(quad, kInset, 1.0f - kInset, kInset, 1.0f - kInset);
        SetQuadColour(quad, colour);
        // The range is centred on the regular step, so the fan closes only roughly: 8 rays with m
        // = 0.7 get gaps between 31.5 and 58.5 degrees.
        if (seeded) D3DXMatrixRotationZ(&turn, RandomRange(m * step, (2.0f - m) * step));
        D3DXVec3TransformCoord(&d, &d, &turn);
        object.WriteQuad(quad, 0, static_cast<int32_t>(i));
    }
    if (locked) object.UnlockBatch(0);
    // Without this the fixed seed would make the numbers drawn after the fan repeat every frame.
    if (seeded) SceneRandom::Seed(static_cast<uint32_t>(saved));
}
