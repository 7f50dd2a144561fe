/*
 * Sizes the one sprite an explosion is painted on and feeds its shader two noise offsets, a drift
 * and the phases of the time line. UpdateParticle advances the drift clock and turns the time
 * line's state into size and alpha; SetEffectParams steps the offsets and then derives the shader
 * values from the same state. The two share the drift clock and the sequence, which ResetSequence
 * puts back to the start on each invisible update. CreateDeviceResources has to run first, since
 * SetEffectParams answers false without its two textures.
 */
#include "objects/sprites/Explosion.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "objects/sprites/SpriteObjects.h"
#include "objects/sprites/SpriteState.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "render/EffectParams.h"
#include "resources/DocResManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kWrittenVersion = 2;
constexpr unsigned int kDefaultNoise1 = 21;
constexpr float kNoise1Scale = -0.01f;
constexpr float kNoise1Offset = 1.0f;
constexpr unsigned int kDefaultNoise2 = 15;
constexpr unsigned int kDefaultNoise3 = 42;
constexpr float kNoiseScale = 0.01f;
constexpr unsigned int kDefaultDriftSpeed = 50;
constexpr float kDriftSpeedScale = 0.005f;
constexpr unsigned long kDefaultSecondColour = 0x000000;
constexpr unsigned int kDefaultSpriteSize = 250;
constexpr unsigned int kDefaultViewSpeed = 100;
constexpr int kInvisible = 1, kFadingIn = 2, kFadingOut = 3;

// Splits a colour from its lowest byte up, which is red first in a COLORREF: 0x0000FF gives 1, 0,
// 0.
void ColourFloats(unsigned long colour, float out[3])
{
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>((colour >> (8 * i)) & 0xFFu) / 255.0f;
}

}  // namespace

LUMEN_REGISTER_OBJECT(DS_ExplosionConstructor, L"DS_ExplosionConstructor");

DS_ExplosionConstructor::DS_ExplosionConstructor() : secondColour(kDefaultSecondColour)
{
    noise1.SetScale(kNoise1Scale, kNoise1Offset);
    noise1.SetValue(kDefaultNoise1, nullptr);
    noise2.SetScale(kNoiseScale, 0.0f);
    noise2.SetValue(kDefaultNoise2, nullptr);
    noise3.SetScale(kNoiseScale, 0.0f);
    noise3.SetValue(kDefaultNoise3, nullptr);
    driftSpeed.SetScale(kDriftSpeedScale, 0.0f);
    driftSpeed.SetValue(kDefaultDriftSpeed, nullptr);
    spriteSize.SetValue(kDefaultSpriteSize, nullptr);
    speed.SetValue(kDefaultViewSpeed, nullptr);
}

void DS_ExplosionConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_ExplosionConstructor");
    archive.WriteInt(static_cast<int32_t>(kWrittenVersion));
    WriteParam(archive, noise1);
    WriteParam(archive, noise2);
    WriteParam(archive, noise3);
    WriteParam(archive, driftDirection);
    WriteParam(archive, driftSpeed);
    WriteParam(archive, seed);
    WriteParam(archive, randomMode);
    WriteParam(archive, secondColour);
    WritePart(archive);
}

void DS_ExplosionConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    ReadParamChanged(archive, noise1);
    ReadParamChanged(archive, noise2);
    ReadParamChanged(archive, noise3);
    ReadParamDirect(archive, driftDirection);
    ReadParamChanged(archive, driftSpeed);
    // The unsigned comparison sends only versions 0 and 1 down the old path; a negative version
    // becomes a huge number and is read as the current layout.
    const bool legacy = static_cast<uint32_t>(version) < 2;
    uint32_t timings[5] = {};
    bool timingsRead = false;
    if (legacy) {
        timingsRead = true;
        // The read stands left of && so that it still runs after an earlier failure. One failed
        // read leaves the flag false, and then none of the five values is applied.
        for (uint32_t& t : timings) timingsRead = archive.ReadUInt(t) && timingsRead;
    }
    ReadParamDirect(archive, seed);
    ReadParamDirect(archive, randomMode);
    ReadParamDirect(archive, secondColour);
    DS_StatBaseFXCtrl::ReadFields(archive);
    // After the base part, so that a stored time line cannot overwrite them.
    if (timingsRead) ApplyLegacyTimings(timings);
}

void DS_ExplosionConstructor::ApplyLegacyTimings(const uint32_t timings[5])
{
    DS_TimeLineControl& timeLine = TimeLine();
    timeLine.SetCycleMilliseconds(timings[0], timings[1], timings[2], uint64_t{timings[3]} + timings[4]);
    timeLine.mode.SetValue(1, nullptr);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_ExplosionConstructor::Clone() const
{
    return std::make_unique<DS_ExplosionConstructor>(*this);
}

void DS_ExplosionConstructor::CreateDeviceResources()
{
    DS_StatBaseFXCtrl::CreateDeviceResources();
    gradient_.Share(g_docResManager ? g_docResManager->GetImageSet(firstImage).CurrentFrame() : nullptr);
    noise_.Share(g_docResManager ? g_docResManager->GetImageSet(secondImage).CurrentFrame() : nullptr);
    NextNoiseOffset();
}

void DS_ExplosionConstructor::ResetSequence()
{
    // lastWholeSecond_ is left alone, so the zero offsets stay until the clock enters a new
    // second.
    sequenceIndex_ = 1;
    currentOffset_ = nextOffset_ = D3DXVECTOR2(0.0f, 0.0f);
    driftSpeed.ResetClock();
}

void DS_ExplosionConstructor::Restart() { ResetSequence(); }

void DS_ExplosionConstructor::PresetClocks(double shownSeconds)
{
    DS_StatBaseFXCtrl::PresetClocks(shownSeconds);
    if (TimeLine().mode.value == 0) driftSpeed.Preset(Clock(), Clock());
}

void DS_ExplosionConstructor::NextNoiseOffset()
{
    if (randomMode.value == 0) {
        SceneRandom::Seed(seed.value);
        // The index starts at 1, so the first call skips nothing; at index 3 it skips 4 numbers
        // and the draws below take the fifth and sixth. Seeding anew makes the pair depend on seed
        // and index alone, whatever other objects have drawn.
        SceneRandom::Skip(2 * (sequenceIndex_ - 1));
        ++sequenceIndex_;
    }
    // x has a statement of its own because C++ does not fix the order of two calls in one argument
    // list, and x must take the first number.
    const float x = RandomRange(0.0f, 1.0f);
    nextOffset_ = D3DXVECTOR2(x, RandomRange(0.0f, 1.0f));
}

void DS_ExplosionConstructor::UpdateParticle(SpriteState& sprite)
{
    driftSpeed.Update(Clock());
    const DS_TimeLineControl& timeLine = TimeLine();
    const int state = timeLine.GetStateCode();
    if (state == kInvisible) ResetSequence();
    sprite.position = position.value;
    float k = 1.0f;
    if (state == kFadingIn) {
        const float visibility = timeLine.GetVisibility();
        sprite.alpha = std::min(visibility * 5.0f, 1.0f);
        sprite.UpdateColour(*this);
        // The sprite grows from a quarter of its size to all of it: visibility 0 gives 0.25, 0.5
        // gives 0.625 and 1 gives 1. Alpha is quicker and is full from visibility 0.2 on.
        k = visibility * 3.0f * 0.25f + 0.25f;
    }
    // The shift drops an odd unit, so sizes 250 and 251 both give 125. While fading out k stays 1;
    // that phase reaches the shader through phase_3rd instead.
    const float half = state == kInvisible ? 0.0f : static_cast<float>(spriteSize.value >> 1) * k;
    sprite.halfWidth = sprite.halfHeight = half;
}

bool DS_ExplosionConstructor::SetEffectParams(DS_2D_Light&, ParticleGeomArray&)
{
    const double whole = std::floor(Clock());
    const auto fraction = static_cast<float>(Clock() - whole);
    // One step per call, however far the clock has jumped: from 3.9 to 7.2 the offsets move on
    // once.
    if (lastWholeSecond_ < whole) {
        currentOffset_ = nextOffset_;
        NextNoiseOffset();
        lastWholeSecond_ = whole;
    }
    ID3DXEffect* effect = Effect();
    if (!effect || !gradient_ || !noise_) return false;

    float colour1[3], colour2[3];
    ColourFloats(colour.value, colour1);
    ColourFloats(secondColour.value, colour2);
    const double drift = driftSpeed.AccumulatedTime();
    const D3DXVECTOR4& axis = driftDirection.XAxis();
    // The whole part is dropped while the value is still a double, because a float from 2^24 up
    // holds no fraction and the noise would stop drifting smoothly.
    const auto driftX = static_cast<float>(DropWholePart(-axis.x * drift));
    const auto driftY = static_cast<float>(DropWholePart(-axis.y * drift));
    const float shift[4] = {currentOffset_.x + driftX, currentOffset_.y + driftY, nextOffset_.x + driftX,
                            nextOffset_.y + driftY};
    const float params[3] = {noise1.Result(), noise2.Result(), noise3.Result()};
    const float time[2] = {fraction, 1.0f - fraction};
    const int state = TimeLine().GetStateCode();
    const float visibility = TimeLine().GetVisibility();
    const float phase3 = state == kFadingOut ? 1.0f - visibility : 0.0f;
    const float phase3rd[2] = {phase3, 1.0f - phase3};
    // Falls from 2 to 0 during the fade-in, passing 1 at visibility 0.5.
    const float phase1st = state == kFadingIn ? (1.0f - visibility) * 2.0f : 0.0f;

    effect->SetTechnique("Main");
    effect->SetTexture("GradientTex", gradient_.Get());
    effect->SetTexture("NoiseTex", noise_.Get());
    SetEffectFloats(effect, "color1", colour1, 3);
    SetEffectFloats(effect, "color2", colour2, 3);
    SetEffectFloats(effect, "noise_shift", shift, 4);
    SetEffectFloats(effect, "noise_params", params, 3);
    SetEffectFloats(effect, "time", time, 2);
    SetEffectFloats(effect, "phase_3rd", phase3rd, 2);
    SetEffectFloat(effect, "phase_1st", phase1st);
    return true;
}
