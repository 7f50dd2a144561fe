// The packed content effects, one id each: the test programs keep the packed bytes under
// it (tests/effects/PackedEffects.rc, tests/tools/PackedEffects.rc), and the effect tests
// link documents to it (ContentEffectLink, tests/effects/EffectSceneFixture.h). One
// table, so that ids never collide:
// - an effect whose class presets a module link ("common_res.dll", id) keeps that id and
//   is linked as that module resource;
// - an effect whose class names no module resource (rotation, bend, perspective,
//   explosion, texts, waterfall, cloud, day-to-night, rain-on-glass, particle mask, glow, plant) takes the next free id from
//   kFirstPlainEffectId and is linked as a plain file. The module ids the classes name
//   stop at 2016 (an image), so no module id reaches this range.
#pragma once

#include <cstdint>
#include <vector>

enum EffectLinkId : int32_t {
    kCopyLink = 75,
    kLightLink = 76,
    kWavesLink = 77,
    kPatternLink = 78,
    kUnderwaterLink = 88,
    kSpriteGlowLink = 97,
    kWaterLink = 90,
    kMoveLink = 91,
    kExpandLink = 102,
    kRadialWaveLink = 103,
    kFireLink = 92,
    kFlameDistortionLink = 63,
    kRotationLink = 3000,
    kBendLink = 3001,
    kPerspectiveLink = 3002,
    kExplosionLink = 3003,
    kTextLink = 3004,
    kWaterfallLink = 3005,
    kCloudLink = 3006,
    kDayToNightLink = 3007,
    kParticleMaskLink = 3008,
    kGlowLink = 3009,
    kPlantLink = 3010,
    kAnimationLink = 116,
};
constexpr int32_t kFirstPlainEffectId = 3000;
inline const std::vector<int32_t> kAllContentEffects{
    kCopyLink,  kLightLink,  kWavesLink,      kPatternLink,  kUnderwaterLink, kSpriteGlowLink, kWaterLink,
    kMoveLink,  kExpandLink, kRadialWaveLink, kRotationLink, kBendLink,       kPerspectiveLink,
    kExplosionLink, kTextLink, kWaterfallLink, kCloudLink, kDayToNightLink, kFireLink, kFlameDistortionLink,
    kParticleMaskLink, kGlowLink, kPlantLink, kAnimationLink,
};
