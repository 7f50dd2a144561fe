/*
 * Builds the inputs particle scene tests share: procedural pictures wrapped as embedded images
 * under distinct links, a ready aurora, and the random state to expect after a known number of
 * draws. The texel functions compute a colour from coordinates alone, so expected pixels can be
 * derived without an image file.
 */
#include "ParticleSceneFixture.h"

#include "objects/generators/AirBrushes.h"
#include "params/SceneRandom.h"

#include <algorithm>
#include <cmath>
#include <string>

D3DCOLOR DotTexel(UINT x, UINT y)
{
    const float dx = static_cast<float>(x) + 0.5f - 32.0f, dy = static_cast<float>(y) + 0.5f - 32.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    // At radius 22 this is 10 / 20 = 0.5, stored as 128. The colour stays white even where alpha
    // is 0, so filtering brings in no dark fringe.
    const float alpha = std::clamp((32.0f - r) / 20.0f, 0.0f, 1.0f);
    return (static_cast<D3DCOLOR>(alpha * 255.0f + 0.5f) << 24) | 0x00FFFFFFu;
}

D3DCOLOR QuadrantTexel(UINT x, UINT y)
{
    const bool right = x >= kParticlePictureSide / 2, bottom = y >= kParticlePictureSide / 2;
    if (!bottom) return right ? 0xFF00FF00 : 0xFFFF0000;
    return right ? 0xFFFFFF00 : 0xFF0000FF;
}

FileLinkKey ParticlePictureLink(int n)
{
    return {L"C:\\particles\\picture" + std::to_wstring(n) + L".png", 1767225600 + n};
}

EmbeddedImage ParticlePicture(const FileLinkKey& link, TexelFunction texel)
{
    EmbeddedImage image;
    image.link = link;
    image.frames.push_back({kParticlePictureSide, kParticlePictureSide, std::move(texel)});
    return image;
}

uint32_t StateAfterSeed(uint32_t seed, uint64_t count)
{
    const uint32_t kept = SceneRandom::State();
    SceneRandom::Seed(seed);
    SceneRandom::Skip(count);
    const uint32_t state = SceneRandom::State();
    // Restores the sequence, which works because Seed takes a value read from State.
    SceneRandom::Seed(kept);
    return state;
}

std::unique_ptr<DS_ABObj_Constructor> BenchAurora(const FileLinkKey& image)
{
    auto aurora = std::make_unique<DS_Aurora>();
    aurora->textures.emplace_back(DS_FileLink3(image));
    aurora->effectLink = ContentEffectLink(kParticleMaskLink);
    aurora->blendMode.value = 1;
    aurora->pointSize.value = 36;
    aurora->curtainHeight.value = 240;
    aurora->sway.amplitude.SetValue(20, nullptr);
    aurora->sway.speed.SetValue(30, nullptr);
    // The points run from x = 120 to 900, and the last argument grows with them from 0 to 780.
    for (int i = 0; i < 40; ++i) aurora->AddPoint(D3DXVECTOR3(120.0f + 20.0f * i, 300.0f, 0), 1, 0.75f, 0, 20.0f * i);
    return aurora;
}
